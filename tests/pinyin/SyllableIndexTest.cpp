// SPDX-License-Identifier: GPL-3.0-or-later
#include "pinyin/IMCode.h"
#include "platform/GbkCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>

namespace ql {
namespace {

// An inclusive rectangle of lead bytes by trail bytes in the two-byte code space; each GBK
// character is addressed by one (lead, trail) pair.
struct Region {
    unsigned firstLead, lastLead, firstTrail, lastTrail;
};
constexpr Region kGb2312{0xB0, 0xF7, 0xA1, 0xFE};
constexpr Region kGbk3{0x81, 0xA0, 0x40, 0xFE};
constexpr Region kGbk4{0xAA, 0xFE, 0x40, 0xA0};

// Both bounds are inclusive, and trail 0x7F is always excluded. That exclusion only bites in kGbk3
// and kGbk4, whose trail ranges span it; for example, (0x81, 0x7F) is outside kGbk3. kGb2312
// starts its trails at 0xA1, so it never reaches 0x7F.
bool InRegion(const Region& r, unsigned lead, unsigned trail)
{
    return lead >= r.firstLead && lead <= r.lastLead && trail >= r.firstTrail && trail <= r.lastTrail && trail != 0x7F;
}

// The loops walk only the region itself, so the InRegion call serves to drop the 0x7F column. For
// example, kGbk3 holds 32 lead bytes times 190 usable trail bytes, which is 6,080 cells, of which
// 6,064 are expected to be filled.
int NonzeroIn(const Region& r)
{
    int count = 0;
    for (unsigned lead = r.firstLead; lead <= r.lastLead; ++lead)
        for (unsigned trail = r.firstTrail; trail <= r.lastTrail; ++trail)
            if (InRegion(r, lead, trail) && SyllableIndex[SyllableIndexPosition(lead, trail)] != 0)
                ++count;
    return count;
}

// The cast to unsigned char keeps high bytes as 0x80 to 0xFF instead of negative values.
// ADD_FAILURE is non-fatal, so the lookup still runs after a failed size check.
unsigned SyllableNumberOf(const char* utf8)
{
    const std::string gbk = Utf8ToGbk(utf8);
    if (gbk.size() != 2)
        ADD_FAILURE() << utf8 << " is not one double-byte character";
    return SyllableIndex[SyllableIndexPosition(static_cast<unsigned char>(gbk[0]), static_cast<unsigned char>(gbk[1]))];
}

// Syllable numbers start at 1 and the table at 0, so number n lives at SyllableTable[n - 1]; for
// example, 1 is index 0, "a". The rows pin places where the order is not alphabetical: 92 "ji"
// sits between "ge" and "gen", 127 "qiao" comes before 128 "jiao", and 220 "yao" sits between
// "nue" and "nuo".
TEST(SyllableTable, KeepsItsOwnOrderAndNumbers)
{
    const struct {
        int number;
        const char* syllable;
    } rows[] = {{1, "a"},       {20, "bo"},    {91, "ge"},   {92, "ji"},   {93, "gen"},  {126, "jiang"},
                {127, "qiao"},  {128, "jiao"}, {165, "lia"}, {219, "nue"}, {220, "yao"}, {221, "nuo"},
                {376, "zhong"}, {393, "zuo"},  {394, ""},    {395, "ei"},  {398, "dia"}, {400, "nou"},
                {401, "jv"},    {402, "qv"},   {403, "xv"},  {404, "lv"},  {405, "nv"}};
    for (const auto& r : rows)
        EXPECT_STREQ(SyllableTable[r.number - 1], r.syllable) << r.number;
}

TEST(SyllableTable, HoldsEachSyllableOnceInLowerCase)
{
    std::set<std::string> seen;
    for (int n = 1; n <= SyllableCount; ++n) {
        const std::string s = SyllableTable[n - 1];
        EXPECT_LE(s.size(), 6u);
        EXPECT_EQ(s.find_first_not_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << s;
        // Entry 394 is the one empty string (see the row {394, ""} above), so it is left out of
        // the non-empty and duplicate checks.
        if (n != 394) {
            EXPECT_FALSE(s.empty()) << n;
            EXPECT_TRUE(seen.insert(s).second) << s << " twice";
        }
    }
    // Neither "fo" nor "gei" is a syllable here, which is why 佛 and 给 look up 0 in the next test.
    EXPECT_EQ(seen.count("fo"), 0u);
    EXPECT_EQ(seen.count("gei"), 0u);
}

// Each row gives a character, its two-byte GBK code and its expected syllable number, where 0
// means no reading. Characters that share a reading share a number; for example, 中 and 重 are both
// 376 ("zhong"), and 觉 and 角 are both 128 ("jiao").
TEST(SyllableIndex, CharactersWithSettledReadings)
{
    const struct {
        const char* ch;
        unsigned code;
        unsigned number;
    } rows[] = {
        {"啊", 0xB0A1, 1},   {"阿", 0xB0A2, 1},   {"中", 0xD6D0, 376}, {"文", 0xCEC4, 326}, {"长", 0xB3A4, 370},
        {"行", 0xD0D0, 108}, {"重", 0xD6D8, 376}, {"乐", 0xC0D6, 161}, {"了", 0xC1CB, 161}, {"还", 0xBBB9, 119},
        {"觉", 0xBEF5, 128}, {"的", 0xB5C4, 60},  {"地", 0xB5D8, 62},  {"得", 0xB5C3, 60},  {"都", 0xB6BC, 69},
        {"着", 0xD7C5, 372}, {"便", 0xB1E3, 15},  {"参", 0xB2CE, 24},  {"藏", 0xB2D8, 25},  {"单", 0xB5A5, 57},
        {"角", 0xBDC7, 128}, {"模", 0xC4A3, 196}, {"省", 0xCAA1, 283}, {"传", 0xB4AB, 42},  {"度", 0xB6C8, 70},
        {"差", 0xB2EE, 29},  {"朝", 0xB3AF, 33},  {"调", 0xB5F7, 311}, {"似", 0xCBC6, 284}, {"厦", 0xCFC3, 276},
        {"仔", 0xD7D0, 359}, {"薄", 0xB1A1, 10},  {"曾", 0xD4F8, 28},  {"宿", 0xCBDE, 339}, {"几", 0xBCB8, 92},
        {"谁", 0xCBAD, 291}, {"率", 0xC2CA, 404}, {"绿", 0xC2CC, 404}, {"女", 0xC5AE, 405}, {"略", 0xC2D4, 177},
        {"虐", 0xC5B0, 219}, {"嗯", 0xE0C5, 76},  {"诶", 0xDAC0, 395}, {"嗲", 0xE0C7, 398}, {"佛", 0xB7F0, 0},
        {"给", 0xB8F8, 0},   {"丂", 0x8140, 354}, {"們", 0x8283, 187}, {"國", 0x87F8, 104}, {"學", 0x8C57, 342},
        {"、", 0xA1A2, 0},   {"髟", 0xF7D4, 0},   {"俩", 0xC1A9, 167},
    };
    for (const auto& r : rows) {
        const std::string gbk = Utf8ToGbk(r.ch);
        // The expected string puts the high byte first as the lead; for example, 0xD6D0 becomes
        // "\xD6\xD0". The check is an ASSERT so that a codec mismatch stops the test before the
        // index is blamed.
        ASSERT_EQ(gbk, std::string({static_cast<char>(r.code >> 8), static_cast<char>(r.code & 0xFF)})) << r.ch;
        EXPECT_EQ(SyllableNumberOf(r.ch), r.number) << r.ch;
    }
}

TEST(SyllableIndex, RegionCounts)
{
    // GB2312: every hanzi but 佛, 给 and 髟. The GBK regions have what the
    // Unihan readings of unicode-data give (more than the 5,988 and 7,997 of
    // the tool's first table); pinned exactly, so that a regenerated table
    // that gains or loses a single reading shows here.
    EXPECT_EQ(NonzeroIn(kGb2312), 6760);
    EXPECT_EQ(NonzeroIn(kGbk3), 6064);
    EXPECT_EQ(NonzeroIn(kGbk4), 8050);
    // The count over the whole array must equal the sum of the three regions, so no filled entry
    // can sit at any other position the array has.
    EXPECT_EQ(std::count_if(std::begin(SyllableIndex), std::end(SyllableIndex), [](auto n) { return n != 0; }),
              6760 + 6064 + 8050);
}

// The scan covers every lead from 0x81 to 0xFE and every trail from 0x40 to 0xFE, including 0x7F,
// so any filled cell outside the three regions is caught.
TEST(SyllableIndex, OnlyHanziRegionsAreFilled)
{
    // first starts past every position and last starts at 0, so the min/max below land on the
    // outermost filled cells; if nothing is filled, both final checks fail.
    std::size_t first = SyllableIndexSize, last = 0;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            const std::size_t pos = SyllableIndexPosition(lead, trail);
            const unsigned number = SyllableIndex[pos];
            if (number == 0)
                continue;
            first = std::min(first, pos);
            last = std::max(last, pos);
            EXPECT_TRUE(InRegion(kGb2312, lead, trail) || InRegion(kGbk3, lead, trail) || InRegion(kGbk4, lead, trail))
                << std::hex << lead << trail;
            // Keeping the number at or below SyllableCount keeps SyllableTable[number - 1] in
            // bounds.
            EXPECT_LE(number, static_cast<unsigned>(SyllableCount));
            // Syllables no character reads.
            for (unsigned unused : {165u, 394u, 401u, 402u, 403u})
                EXPECT_NE(number, unused) << std::hex << lead << trail;
        }
    }
    // 0x8140 is 丂, the first character row checked above.
    EXPECT_EQ(first, SyllableIndexPosition(0x81, 0x40));
    EXPECT_EQ(last, SyllableIndexPosition(0xFD, 0x9B));
}

// The table is indexed by trail minus 0xA1, so trail 0xA1 is entry 0. The rows pin the ends of
// each run and the empty gaps between runs; for example, 0xB1 holds "1" and 0xC4 holds "20", which
// are 20 entries apart.
TEST(NumberSymbolTable, FollowsTheNumberedSymbols)
{
    const struct {
        unsigned trail;
        const char* text;
    } rows[] = {{0xA1, "1"},  {0xAA, "10"}, {0xAB, ""},   {0xB0, ""},   {0xB1, "1"}, {0xC4, "20"}, {0xC5, "1"},
                {0xD8, "20"}, {0xD9, "1"},  {0xE2, "10"}, {0xE3, ""},   {0xE4, ""},  {0xE5, "1"},  {0xEE, "10"},
                {0xEF, ""},   {0xF0, ""},   {0xF1, "1"},  {0xFC, "12"}, {0xFD, ""},  {0xFE, ""}};
    for (const auto& r : rows)
        EXPECT_STREQ(NumberSymbolTable[r.trail - 0xA1], r.text) << std::hex << r.trail;
}

}  // namespace
}  // namespace ql
