// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Large question banks for benchmarks: questions in the style of the real
// bank (GBK), made from the phrases of the classical poems and prose of
// fortunes-zh, with enciphered answers and spell codes. The same seed always
// gives the same questions, so figures can be compared between runs.

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace ql::bench {

struct SyntheticQuestion {
    std::string question;  // GBK
    std::string answer;    // GBK, plain
};

class SyntheticBank {
public:
    explicit SyntheticBank(uint32_t seed = 20080305);

    // The next question of the sequence.
    SyntheticQuestion Next();
    std::vector<SyntheticQuestion> Take(size_t count);

    // Writes a new bank of count questions at path: the schema of CreateBank,
    // then all rows in one transaction through one prepared statement, with
    // answers enciphered with AnswerKey and spell codes from TextToSpell. The
    // file appears only when complete; an existing file is never replaced.
    // Throws std::runtime_error on failure.
    static void Write(const std::string& path, size_t count, uint32_t seed = 20080305);

    // Path of a bank of count questions in the cache folder, written on first
    // use and reused afterwards. The folder is $QL_BENCH_BANKS, else the
    // build's bench-banks folder.
    static std::string Cached(size_t count);

    // Keywords (GBK) for benchmark searches on these banks.
    static std::string CommonKeyword();    // in about a quarter of the questions
    static std::string PoemKeyword();      // in a few in a thousand
    static std::string MissingKeyword();   // in none
    static std::string CommonInitials();   // spell code of CommonKeyword
    static std::string MissingInitials();  // in no spell code

private:
    const std::string& Phrase();

    std::mt19937 random_;
    const std::vector<std::string>* phrases_;
};

}  // namespace ql::bench
