// SPDX-License-Identifier: GPL-3.0-or-later
#include "questionbank/RowOrder.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ql {
namespace {

// Rank of a value's storage class in the engine's order.
int ClassRank(uint8_t flags, bool question)
{
    // NULL ranks 0, numbers 1, text 2, blobs 3; text has no flag bit and falls through to 2, and a
    // NULL bit wins over any other bit set with it.
    const uint8_t null = question ? QuestionColumns::NullQuestion : QuestionColumns::NullSpell;
    const uint8_t number = question ? QuestionColumns::NumberQuestion : QuestionColumns::NumberSpell;
    const uint8_t blob = question ? QuestionColumns::BlobQuestion : QuestionColumns::BlobSpell;
    if (flags & null)
        return 0;
    if (flags & number)
        return 1;
    if (flags & blob)
        return 3;
    return 2;
}

// Bytes compare as unsigned, and a shorter prefix sorts first: "AB" is before "ABC", and "AB" is
// before "B".
int CompareBytes(std::string_view a, std::string_view b)
{
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (c != 0)
        return c;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

int CompareValues(uint8_t fa, std::string_view a, uint8_t fb, std::string_view b, bool question)
{
    const int ra = ClassRank(fa, question), rb = ClassRank(fb, question);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    // Two NULLs are equal, whatever empty text they hold.
    if (ra == 0)
        return 0;
    return CompareBytes(a, b);
}

// FNV-1a: each byte is XORed in, then the hash is multiplied by the 64-bit FNV prime.
uint64_t Fnv(std::string_view bytes, uint64_t hash)
{
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Alternating shifts and multiplications spread every input bit over the whole output.
uint64_t Mix(uint64_t x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ull;
    x ^= x >> 33;
    return x;
}

}  // namespace

std::optional<RowOrder> RowOrderOf(std::string_view orderBy)
{
    // Only the two exact strings SearchOrderOf returns are recognised; any other spelling gives
    // nothing.
    if (orderBy == "Q, rowid")
        return RowOrder::QuestionRowId;
    if (orderBy == "Q, spell, rowid")
        return RowOrder::QuestionSpellRowId;
    return std::nullopt;
}

// The two rows may come from different column sets; spell is compared only for QuestionSpellRowId,
// and the rowid settles any tie, so two rows compare equal only if their rowids are equal too.
int CompareRows(const QuestionColumns& x, size_t a, const QuestionColumns& y, size_t b, RowOrder order)
{
    const uint8_t fa = x.Flags(a), fb = y.Flags(b);
    if (const int c = CompareValues(fa, x.Question(a), fb, y.Question(b), true))
        return c;
    if (order == RowOrder::QuestionSpellRowId)
        if (const int c = CompareValues(fa, x.Spell(a), fb, y.Spell(b), false))
            return c;
    const int64_t ia = x.RowId(a), ib = y.RowId(b);
    return ia < ib ? -1 : ia > ib ? 1 : 0;
}

std::shared_ptr<const QuestionColumns> SortRows(const QuestionColumns& columns, RowOrder order)
{
    // Each row's sort key read out once (the texts in place), so that a
    // comparison touches no offsets; the same order as CompareRows.
    struct Key {
        std::string_view question, spell;
        int64_t rowId;
        size_t row;
        uint8_t questionRank, spellRank;
    };
    std::vector<Key> keys;
    keys.reserve(columns.RowCount());
    const bool bySpell = order == RowOrder::QuestionSpellRowId;
    for (size_t row = 0; row < columns.RowCount(); ++row) {
        const uint8_t flags = columns.Flags(row);
        keys.push_back({columns.Question(row), bySpell ? columns.Spell(row) : std::string_view(), columns.RowId(row),
                        row, static_cast<uint8_t>(ClassRank(flags, true)),
                        static_cast<uint8_t>(bySpell ? ClassRank(flags, false) : 0)});
    }
    // string_view::compare on char compares bytes as unsigned, as CompareBytes does; a rank of 0
    // skips the text, so NULLs tie and fall through to the next key.
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.questionRank != b.questionRank)
            return a.questionRank < b.questionRank;
        if (a.questionRank != 0)
            if (const int c = a.question.compare(b.question))
                return c < 0;
        if (a.spellRank != b.spellRank)
            return a.spellRank < b.spellRank;
        if (a.spellRank != 0)
            if (const int c = a.spell.compare(b.spell))
                return c < 0;
        return a.rowId < b.rowId;
    });
    // The rows are copied in sorted order into new memory, sized up front from the source's byte
    // totals.
    ColumnsBuilder builder;
    builder.Reserve(keys.size(), columns.Questions().Size(), columns.Spells().Size());
    for (const Key& key : keys)
        if (!builder.AppendRow(columns, key.row))
            return nullptr;
    return builder.Finish();
}

// Both inputs must already be in order; on a tie (<= 0) the row from a goes first, and both rows
// are kept.
std::shared_ptr<const QuestionColumns> MergeRows(const QuestionColumns& a, const QuestionColumns& b, RowOrder order)
{
    ColumnsBuilder builder;
    builder.Reserve(a.RowCount() + b.RowCount(), a.Questions().Size() + b.Questions().Size(),
                    a.Spells().Size() + b.Spells().Size());
    size_t i = 0, j = 0;
    while (i < a.RowCount() || j < b.RowCount()) {
        const bool fromA = j == b.RowCount() || (i < a.RowCount() && CompareRows(a, i, b, j, order) <= 0);
        if (!(fromA ? builder.AppendRow(a, i++) : builder.AppendRow(b, j++)))
            return nullptr;
    }
    return builder.Finish();
}

uint64_t RowHash(int64_t rowId, uint8_t flags, std::string_view question, std::string_view spell)
{
    // The FNV offset basis starts the hash.
    uint64_t hash = Fnv(question, 14695981039346656037ull);
    hash = Fnv(std::string_view("\xff", 1), hash);  // so that bytes cannot move from one column to the other
    hash = Fnv(spell, hash);
    // The rowid is multiplied by an odd constant, the flags are added, and the result is mixed
    // before it is combined with the text hash, so the same texts under different rowids or
    // storage classes hash apart.
    return Mix(hash ^ Mix(static_cast<uint64_t>(rowId) * 0x9E3779B97F4A7C15ull + flags));
}

uint64_t RowsDigest(const QuestionColumns& columns)
{
    // The hashes are added, wrapping modulo 2^64, so the digest does not depend on row order:
    // sorted and merged columns holding the same rows give the same sum.
    uint64_t sum = 0;
    for (size_t row = 0; row < columns.RowCount(); ++row)
        sum += RowHash(columns.RowId(row), columns.Flags(row), columns.Question(row), columns.Spell(row));
    return sum;
}

}  // namespace ql
