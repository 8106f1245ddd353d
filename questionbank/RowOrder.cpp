// SPDX-License-Identifier: GPL-3.0-or-later
#include "questionbank/RowOrder.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

namespace ql {
namespace {

// Rank of a value's storage class in the engine's order.
int ClassRank(uint8_t flags, bool question)
{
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
    if (ra == 0)
        return 0;
    return CompareBytes(a, b);
}

uint64_t Fnv(std::string_view bytes, uint64_t hash)
{
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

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
    if (orderBy == "Q, rowid")
        return RowOrder::QuestionRowId;
    if (orderBy == "Q, spell, rowid")
        return RowOrder::QuestionSpellRowId;
    return std::nullopt;
}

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
    std::vector<size_t> rows(columns.RowCount());
    std::iota(rows.begin(), rows.end(), size_t{0});
    std::sort(rows.begin(), rows.end(),
              [&](size_t a, size_t b) { return CompareRows(columns, a, columns, b, order) < 0; });
    ColumnsBuilder builder;
    builder.Reserve(rows.size(), columns.Questions().Size(), columns.Spells().Size());
    for (size_t row : rows)
        if (!builder.AppendRow(columns, row))
            return nullptr;
    return builder.Finish();
}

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
    uint64_t hash = Fnv(question, 14695981039346656037ull);
    hash = Fnv(std::string_view("\xff", 1), hash);  // so that bytes cannot move from one column to the other
    hash = Fnv(spell, hash);
    return Mix(hash ^ Mix(static_cast<uint64_t>(rowId) * 0x9E3779B97F4A7C15ull + flags));
}

uint64_t RowsDigest(const QuestionColumns& columns)
{
    uint64_t sum = 0;
    for (size_t row = 0; row < columns.RowCount(); ++row)
        sum += RowHash(columns.RowId(row), columns.Flags(row), columns.Question(row), columns.Spell(row));
    return sum;
}

}  // namespace ql
