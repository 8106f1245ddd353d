// SPDX-License-Identifier: GPL-3.0-or-later
// qlq release-key new: a new release signing key. The secret key never leaves
// its file; the public key printed is what programs are built with
// (QL_RELEASE_PUBLIC_KEY) or given through QLQUERY_UPDATE_KEY.
#include "cli/ArgParser.h"
#include "cli/CliTexts.h"
#include "cli/Command.h"
#include "cli/HelperCommands.h"
#include "upgrade/install/ReleaseSignature.h"

#include <iostream>

namespace ql::cli {
namespace {

using upgrade::ReleaseSecretKey;

int RunReleaseKey(const std::vector<std::string>& args)
{
    ArgParser p(args, ReleaseKeyOptions.valueOptions, ReleaseKeyOptions.flagOptions);
    p.ExpectPositional(2, 2);
    if (p.Positional()[0] != "new")
        throw UsageError(clitext::UnknownReleaseKeyAction(p.Positional()[0]));
    const std::string& file = p.Positional()[1];
    const ReleaseSecretKey key = ReleaseSecretKey::Generate();
    key.WriteFile(file);
    std::cout << upgrade::ReleaseKeyText(key.PublicKey()) << "\n";
    std::cerr << "qlq release-key: " << clitext::SecretKeyWritten(file) << "\n";
    return 0;
}

const CommandRegistration releaseKeyCommand{ReleaseKeyCommand(RunReleaseKey)};

}  // namespace
}  // namespace ql::cli
