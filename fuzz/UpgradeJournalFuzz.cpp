// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as an upgrade journal, the file a killed upgrade leaves behind and
// the next start acts on: a journal read back is written and read again as the
// same journal, and no part of it cut short by a crash (a prefix of what the
// program writes) is taken for a complete journal, whose moves a recovery
// would then carry out.
#include "fuzz/FuzzSupport.h"
#include "upgrade/install/UpgradeJournal.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ql::upgrade;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<UpgradeJournal> journal = ParseJournal(text);
    if (!journal)
        return 0;
    const std::string written = FormatJournal(*journal);
    const std::optional<UpgradeJournal> again = ParseJournal(written);
    QL_FUZZ_CHECK(again && *again == *journal);
    QL_FUZZ_CHECK(FormatJournal(*again) == written);
    // A crash can cut the file anywhere: every shorter piece is incomplete,
    // but for the one that lacks only the last line end, which holds it all.
    for (size_t cut = 0; cut + 1 < written.size(); ++cut)
        QL_FUZZ_CHECK(!ParseJournal(written.substr(0, cut)));
    return 0;
}
