// SPDX-License-Identifier: GPL-3.0-or-later
// qlq release-sign: signs a release information file, writing FILE.sig.
#include "cli/ArgParser.h"
#include "cli/CliTexts.h"
#include "cli/Command.h"
#include "cli/HelperCommands.h"
#include "platform/FileDescriptor.h"
#include "upgrade/UpdateInfo.h"
#include "upgrade/install/ReleaseSignature.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace ql::cli {
namespace {

using upgrade::ReleaseSecretKey;

// The window program's file name in its application directory.
constexpr std::string_view kWindowProgram = "qlquery";

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    if (!in || !(bytes << in.rdbuf()) || in.bad())
        throw std::runtime_error(path + ": " + std::strerror(errno));
    return bytes.str();
}

// Writes the signature beside the file, replacing an older one in one step.
void WriteSignatureFile(const std::string& path, const std::string& text)
{
    const std::string tmp = path + ".tmp" + std::to_string(::getpid());
    UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd.Valid())
        throw std::runtime_error(tmp + ": " + std::strerror(errno));
    bool ok = WriteAll(fd.Get(), text) && ::fsync(fd.Get()) == 0;
    const int error = errno;
    ok = fd.Close() && ok;
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        const int reason = ok ? errno : error;
        ::unlink(tmp.c_str());
        throw std::runtime_error(path + ": " + std::strerror(reason));
    }
}

int RunReleaseSign(const std::vector<std::string>& args)
{
    ArgParser p(args, ReleaseSignOptions.valueOptions, ReleaseSignOptions.flagOptions);
    p.ExpectPositional(2, 2);
    const ReleaseSecretKey key = ReleaseSecretKey::ReadFile(p.Positional()[0]);
    const std::string& file = p.Positional()[1];
    const std::string signaturePath = file + std::string(upgrade::kSignatureSuffix);
    const std::string text = ReadWholeFile(file);
    // The program reads every value short of the file's last two characters:
    // without a CR LF there the last value would lose its end.
    if (!text.ends_with("\r\n"))
        throw std::runtime_error(clitext::InfoFileWithoutCrLf(file));
    // Which download replaces the window program must be clear from the file.
    std::string names;
    for (const std::string& name : upgrade::ProgramCandidates(upgrade::ParseUpdateInfo(text), kWindowProgram))
        names += (names.empty() ? "" : ", ") + name;
    if (!names.empty())
        std::cerr << "qlq release-sign: " << clitext::UnclearProgramReplacement(file, names) << "\n";
    WriteSignatureFile(signaturePath, key.SignatureFile(text));
    if (key.PublicKey() != upgrade::BuiltInReleaseKey())
        std::cerr << "qlq release-sign: " << clitext::NotTheBuiltInKey(upgrade::ReleaseKeyText(key.PublicKey()))
                  << "\n";
    std::cout << signaturePath << "\n";
    return 0;
}

const CommandRegistration releaseSignCommand{ReleaseSignCommand(RunReleaseSign)};

}  // namespace
}  // namespace ql::cli
