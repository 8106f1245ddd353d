// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/EndingFailure.h"

#include "platform/FileDescriptor.h"
#include "platform/PrivateDir.h"

#include <iostream>
#include <unistd.h>

namespace ql {
namespace {

// A file larger than kMaxBytes is refused by ReadOwnFile rather than shown.
constexpr char kFileName[] = "EndingFailure.txt";
// A few lines; a larger file is not one of ours.
constexpr size_t kMaxBytes = 64 * 1024;

}  // namespace

void KeepEndingFailure(const std::string& text)
{
    std::cerr << "qlquery: " << text << "\n";
    // The stderr line comes first, so the failure is still reported when no state directory is
    // available and nothing can be kept.
    if (const std::optional<std::string> dir = StateDir())
        ReplaceFileDurably(*dir + kFileName, text, 0600);
}

std::optional<std::string> ReadEndingFailure()
{
    const std::optional<std::string> dir = ExistingStateDir();
    if (!dir)
        return std::nullopt;
    return ReadOwnFile(*dir + kFileName, kMaxBytes);
}

void RemoveEndingFailure()
{
    // unlink's result is ignored, so a file that is already gone leaves nothing to do.
    if (const std::optional<std::string> dir = ExistingStateDir())
        ::unlink((*dir + kFileName).c_str());
}

}  // namespace ql
