// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Random texts for differential tests: a run of pieces drawn from a test's own
// alphabet (whole GBK characters, ASCII, wildcards, stray lead bytes).

#include <random>
#include <string>
#include <vector>

namespace ql::test {

inline std::string RandomPieces(std::mt19937& rng, const std::vector<std::string>& pieces, int minPieces, int maxPieces)
{
    std::uniform_int_distribution<int> count(minPieces, maxPieces);
    std::uniform_int_distribution<size_t> piece(0, pieces.size() - 1);
    std::string text;
    for (int n = count(rng); n > 0; --n)
        text += pieces[piece(rng)];
    return text;
}

}  // namespace ql::test
