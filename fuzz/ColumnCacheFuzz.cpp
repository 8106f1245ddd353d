// SPDX-License-Identifier: GPL-3.0-or-later
// A column cache file damaged at the places the input names, then searched:
// opening it reads only its header, and every read of a row's text or of the
// index is bounds-checked, so no damage may make a search read outside the
// mapping (the sanitizer sees every such read), list more than a search lists,
// or lose the cache for the search that uses it.
//
// The input is a run of patches of five bytes: a little-endian offset (taken
// modulo the file's size) and the byte written there. A first byte that is odd
// keeps the patches off the file's header, so that most inputs reach the rows.
#include "fuzz/FuzzSupport.h"
#include "questionbank/BankDatabase.h"
#include "questionbank/ColumnCache.h"
#include "questionbank/KeywordSearch.h"
#include "questionbank/SearchTexts.h"
#include "questionbank/encrypt.h"
#include "sqlite/MkSqLite3.h"
#include "sqlite/SqlText.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace ql;

// Past the header and the bank's path: where the columns start in a cache of
// the scratch bank.
constexpr size_t kPastHeader = 512;

// Whole GBK characters (明 月 光 床 前 霜 地 上), some ASCII.
const std::vector<std::string> kPieces = {"\xC3\xF7", "\xD4\xC2", "\xB9\xE2", "\xB4\xB2", "\xC7\xB0",
                                          "\xCB\xAA", "\xB5\xD8", "\xC9\xCF", "A",        "7"};
const std::vector<std::string> kKeywords = {
    "\xC3\xF7", "\xC3\xF7\xD4\xC2", "\xB4\xB2\xC7\xB0\xC3\xF7", "\xC3\xF7%\xB9\xE2", "_", "%", "A7", "CQ", "MYG"};

struct Scratch {
    std::string bankPath;
    std::string cacheDir;
    std::string cachePath;
    std::string image;  // the cache file as made
    std::unique_ptr<TMkSqlite> bank;

    Scratch()
    {
        bankPath = fuzz::ScratchDir() + "/GameData.mdb";
        cacheDir = fuzz::ScratchDir() + "/cache";
        bank = CreateBank(bankPath);
        std::mt19937 rng(7);
        std::uniform_int_distribution<size_t> piece(0, kPieces.size() - 1), length(1, 12);
        for (int row = 0; row < 400; ++row) {
            std::string question, spell;
            for (size_t n = length(rng); n > 0; --n) {
                const std::string& p = kPieces[piece(rng)];
                question += p;
                spell += p.size() == 1 ? p : std::string(1, static_cast<char>('A' + (p[1] & 0x0F)));
            }
            bank->ExecSQL("insert into GameQ (Q, A, spell) values (" + SqlStringLiteral(question) + ", " +
                          SqlStringLiteral(Encrypt(question, AnswerKey)) + ", " + SqlStringLiteral(spell) + ")");
        }
        if (!LoadColumns(*bank, cacheDir, 0))
            std::abort();
        cachePath = ColumnCachePath(bankPath, cacheDir);
        std::ifstream in(cachePath, std::ios::binary);
        image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (image.size() <= kPastHeader)
            std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Scratch scratch;
    std::string damaged = scratch.image;
    const bool pastHeader = size > 0 && (data[0] & 1);
    for (size_t at = 1; at + 5 <= size; at += 5) {
        const uint32_t raw = uint32_t{data[at]} | uint32_t{data[at + 1]} << 8 | uint32_t{data[at + 2]} << 16 |
                             uint32_t{data[at + 3]} << 24;
        const size_t offset = pastHeader ? kPastHeader + raw % (damaged.size() - kPastHeader) : raw % damaged.size();
        damaged[offset] = static_cast<char>(data[at + 4]);
    }
    std::ofstream(scratch.cachePath, std::ios::binary | std::ios::trunc) << damaged;

    const auto mapped = MapColumnCache(scratch.cachePath, scratch.bankPath);
    if (!mapped)
        return 0;  // a header that no longer holds: refused as a whole
    KeywordSearch search(*scratch.bank);
    search.UseColumns(mapped, {}, scratch.cacheDir);
    for (const std::string& keyword : kKeywords) {
        for (const SearchMode mode : {SearchByChinese, SearchByInitials}) {
            search.Run(keyword, mode);
            QL_FUZZ_CHECK(search.Hits().size() <= static_cast<size_t>(MaxSearchResults));
        }
    }
    // The bank is unchanged: with its header whole (the bank's stamp in it), a
    // damaged cache is searched as it is, never dropped for the engine's walk.
    if (pastHeader)
        QL_FUZZ_CHECK(search.HasColumns());
    return 0;
}
