// SPDX-License-Identifier: GPL-3.0-or-later
#include "questionbank/ColumnIndex.h"
#include "questionbank/ColumnSearch.h"
#include "questionbank/GbkLike.h"

#include "tests/support/GbkText.h"
#include "tests/support/RandomPieces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace ql::test {
namespace {

uint32_t Id(const std::string& character)
{
    std::vector<uint16_t> ids;
    GbkCharIds(character, ids);
    return ids.size() == 1 ? ids[0] : 0xFFFFFFFFu;
}

struct BucketCase {
    const char* why;
    std::string pattern;
    uint32_t maxGram;
    std::optional<std::vector<uint32_t>> singles;  // the single-character lists expected
    size_t hashed;                                 // how many lists of grams
};

TEST(ColumnIndexTest, PatternBucketsFollowTheMatchersCharacters)
{
    // 乣 is 81 5F: its trail byte is no "_"; 乤 is 81 61: no letter "a".
    const std::vector<BucketCase> cases = {
        {"one letter, folded", "%a%", 2, std::vector<uint32_t>{'A'}, 0},
        {"one character", "%" + Gbk("明") + "%", 2, std::vector<uint32_t>{Id(Gbk("明"))}, 0},
        {"a trail byte 5F is no wildcard", "%" + Gbk("乣") + "%", 2, std::vector<uint32_t>{Id(Gbk("乣"))}, 0},
        {"a trail byte 61 is no letter", "%" + Gbk("乤") + "%", 2, std::vector<uint32_t>{256 + 0 * 192 + (0x61 - 0x40)},
         0},
        {"a lead byte before a wildcard is a character", "%\xC3%", 2, std::vector<uint32_t>{0xC3}, 0},
        {"a pair", "%AB%", 2, std::vector<uint32_t>{}, 1},
        {"three letters in pairs", "%ABC%", 2, std::vector<uint32_t>{}, 2},
        {"three letters as one triple", "%ABC%", 3, std::vector<uint32_t>{}, 1},
        {"two letters with a triple index", "%AB%", 3, std::vector<uint32_t>{}, 1},
        {"eight letters in fours", "%ZZZZZZZZ%", 4, std::vector<uint32_t>{}, 1},
        {"runs split by _", "%A_B%", 2, std::vector<uint32_t>{'A', 'B'}, 0},
        {"runs split by a blank made %", "%AB%C%", 2, std::vector<uint32_t>{'C'}, 1},
        {"the same character twice", "%A%a%", 2, std::vector<uint32_t>{'A'}, 0},
        {"wildcards alone", "%", 2, std::nullopt, 0},
        {"wildcards alone", "%_%", 2, std::nullopt, 0},
        {"wildcards alone", "%__%", 3, std::nullopt, 0},
    };
    for (const BucketCase& c : cases) {
        const auto lists = PatternBuckets(c.pattern, c.maxGram, 1024);
        ASSERT_EQ(lists.has_value(), c.singles.has_value()) << c.why;
        if (!lists)
            continue;
        std::vector<uint32_t> singles;
        size_t hashed = 0;
        for (uint32_t list : *lists) {
            if (list < GbkCharIdCount)
                singles.push_back(list);
            else
                ++hashed;
            EXPECT_LT(list, GbkCharIdCount + 1024) << c.why;
        }
        std::vector<uint32_t> expected = *c.singles;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(singles, expected) << c.why;
        EXPECT_EQ(hashed, c.hashed) << c.why;
    }
}

const std::vector<std::string>& Pieces()
{
    static const std::vector<std::string> pieces = {Gbk("乤"), Gbk("丄"), Gbk("乣"), Gbk("明"), Gbk("月"),
                                                    Gbk("的"), "a",       "A",       "b",       "Z",
                                                    "_",       "%",       " ",       "1",       "\xC3"};
    return pieces;
}

std::string RandomText(std::mt19937& rng, int minPieces, int maxPieces)
{
    return RandomPieces(rng, Pieces(), minPieces, maxPieces);
}

std::shared_ptr<const QuestionColumns> RandomColumns(std::mt19937& rng, size_t rows)
{
    ColumnsBuilder builder;
    std::uniform_int_distribution<int> oneIn(0, 49);
    for (size_t row = 0; row < rows; ++row) {
        const bool null = oneIn(rng) == 0;
        builder.Append(null ? "" : RandomText(rng, 0, 8), RandomText(rng, 0, 4),
                       null ? QuestionColumns::NullQuestion : 0, static_cast<int64_t>(row + 1));
    }
    return builder.Finish();
}

// The index lists each row of every matching pattern: through it the same
// rows come out as from a scan of every row, for lists long enough to be
// skipped through and for buckets shared by many grams.
TEST(ColumnIndexTest, IndexedRowsAreTheRowsOfAScan)
{
    std::mt19937 rng(7);
    const auto columns = RandomColumns(rng, 6000);
    for (uint32_t maxGram : {1u, 2u, 3u, 4u})
        for (uint32_t buckets : {1u, 64u, 4096u}) {
            const BuiltIndex index = BuildColumnIndex(columns->Questions(), maxGram, buckets);
            for (int i = 0; i < 300; ++i) {
                const std::string pattern = "%" + RandomText(rng, 1, 4) + "%";
                const auto indexed = FindIndexedRows(columns->Questions(), index.View(), pattern, 100000);
                const auto scanned = FindMatchingRows(columns->Questions(), pattern, 100000);
                if (!indexed) {
                    EXPECT_FALSE(PatternBuckets(pattern, maxGram, buckets)) << pattern;
                    continue;
                }
                ASSERT_EQ(*indexed, scanned) << pattern << " grams " << maxGram << " buckets " << buckets;
                // The limit cuts the same list short.
                const auto first = FindIndexedRows(columns->Questions(), index.View(), pattern, 24);
                ASSERT_EQ(*first,
                          std::vector<size_t>(scanned.begin(), scanned.begin() + std::min<size_t>(24, scanned.size())));
            }
        }
}

// An index read from a damaged file gives wrong candidates at worst: every
// row listed is a row of the column that matches, and nothing reads outside
// the lists given.
TEST(ColumnIndexTest, ADamagedIndexNeverReadsOutsideItsBytes)
{
    std::mt19937 rng(11);
    const auto columns = RandomColumns(rng, 3000);
    const BuiltIndex whole = BuildColumnIndex(columns->Questions(), 2, 256);
    std::uniform_int_distribution<uint32_t> any;
    for (int round = 0; round < 40; ++round) {
        BuiltIndex damaged = whole;
        // Bytes of the lists and of the entries, at random; now and then an
        // entry pointing far outside.
        for (int n = 0; n < 200; ++n) {
            damaged.postings[any(rng) % damaged.postings.size()] = static_cast<uint8_t>(any(rng));
            IndexListEntry& entry = damaged.lists[any(rng) % damaged.lists.size()];
            switch (any(rng) % 4) {
            case 0: entry.offset = any(rng); break;
            case 1: entry.count = any(rng); break;
            case 2: entry.bytes = any(rng); break;
            default: entry.offset = damaged.postings.size() - (any(rng) % 8); break;
            }
        }
        // Copies of exactly the bytes given, so that a read past them is a
        // read outside a heap block.
        std::vector<IndexListEntry> lists(damaged.lists);
        std::vector<uint8_t> postings(damaged.postings);
        const ColumnIndex view{2, 256, lists.data(), postings.data(), postings.size()};
        for (int i = 0; i < 50; ++i) {
            const std::string pattern = "%" + RandomText(rng, 1, 3) + "%";
            const auto rows = FindIndexedRows(columns->Questions(), view, pattern, 24);
            if (!rows)
                continue;
            EXPECT_LE(rows->size(), 24u);
            for (size_t row : *rows) {
                ASSERT_LT(row, columns->RowCount());
                EXPECT_TRUE(GbkLikeMatch(pattern, columns->Question(row)));
            }
        }
    }
}

}  // namespace
}  // namespace ql::test
