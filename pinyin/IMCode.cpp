// SPDX-License-Identifier: GPL-3.0-or-later
#include "pinyin/IMCode.h"

#include "platform/GbkChar.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace ql {

// Table order, not alphabetical: ji (92), qiao (127) and yao (220) stand where
// SyllableIndex expects them. lia, the empty 394 and jv/qv/xv are kept only so
// that the numbers hold. pinyin/tools/make_syllable_index.py reads this list.
constexpr char SyllableTable[SyllableCount][8] = {
    "a",     "ai",     "an",     "ang",   "ao",   "ba",    "bai",   "ban",   "bang",  "bao",     // 1-10
    "bei",   "ben",    "beng",   "bi",    "bian", "biao",  "bie",   "bin",   "bing",  "bo",      // 11-20
    "bu",    "ca",     "cai",    "can",   "cang", "cao",   "ce",    "ceng",  "cha",   "chai",    // 21-30
    "chan",  "chang",  "chao",   "che",   "chen", "cheng", "chi",   "chong", "chou",  "chu",     // 31-40
    "chuai", "chuan",  "chuang", "chui",  "chun", "chuo",  "ci",    "cong",  "cou",   "cu",      // 41-50
    "cuan",  "cui",    "cun",    "cuo",   "da",   "dai",   "dan",   "dang",  "dao",   "de",      // 51-60
    "deng",  "di",     "dian",   "diao",  "die",  "ding",  "diu",   "dong",  "dou",   "du",      // 61-70
    "duan",  "dui",    "dun",    "duo",   "e",    "en",    "er",    "fa",    "fan",   "fang",    // 71-80
    "fei",   "fen",    "feng",   "fu",    "fou",  "ga",    "gai",   "gan",   "gang",  "gao",     // 81-90
    "ge",    "ji",     "gen",    "geng",  "gong", "gou",   "gu",    "gua",   "guai",  "guan",    // 91-100
    "guang", "gui",    "gun",    "guo",   "ha",   "hai",   "han",   "hang",  "hao",   "he",      // 101-110
    "hei",   "hen",    "heng",   "hong",  "hou",  "hu",    "hua",   "huai",  "huan",  "huang",   // 111-120
    "hui",   "hun",    "huo",    "jia",   "jian", "jiang", "qiao",  "jiao",  "jie",   "jin",     // 121-130
    "jing",  "jiong",  "jiu",    "ju",    "juan", "jue",   "jun",   "ka",    "kai",   "kan",     // 131-140
    "kang",  "kao",    "ke",     "ken",   "keng", "kong",  "kou",   "ku",    "kua",   "kuai",    // 141-150
    "kuan",  "kuang",  "kui",    "kun",   "kuo",  "la",    "lai",   "lan",   "lang",  "lao",     // 151-160
    "le",    "lei",    "leng",   "li",    "lia",  "lian",  "liang", "liao",  "lie",   "lin",     // 161-170
    "ling",  "liu",    "long",   "lou",   "lu",   "luan",  "lue",   "lun",   "luo",   "ma",      // 171-180
    "mai",   "man",    "mang",   "mao",   "me",   "mei",   "men",   "meng",  "mi",    "mian",    // 181-190
    "miao",  "mie",    "min",    "ming",  "miu",  "mo",    "mou",   "mu",    "na",    "nai",     // 191-200
    "nan",   "nang",   "nao",    "ne",    "nei",  "nen",   "neng",  "ni",    "nian",  "niang",   // 201-210
    "niao",  "nie",    "nin",    "ning",  "niu",  "nong",  "nu",    "nuan",  "nue",   "yao",     // 211-220
    "nuo",   "o",      "ou",     "pa",    "pai",  "pan",   "pang",  "pao",   "pei",   "pen",     // 221-230
    "peng",  "pi",     "pian",   "piao",  "pie",  "pin",   "ping",  "po",    "pou",   "pu",      // 231-240
    "qi",    "qia",    "qian",   "qiang", "qie",  "qin",   "qing",  "qiong", "qiu",   "qu",      // 241-250
    "quan",  "que",    "qun",    "ran",   "rang", "rao",   "re",    "ren",   "reng",  "ri",      // 251-260
    "rong",  "rou",    "ru",     "ruan",  "rui",  "run",   "ruo",   "sa",    "sai",   "san",     // 261-270
    "sang",  "sao",    "se",     "sen",   "seng", "sha",   "shai",  "shan",  "shang", "shao",    // 271-280
    "she",   "shen",   "sheng",  "shi",   "shou", "shu",   "shua",  "shuai", "shuan", "shuang",  // 281-290
    "shui",  "shun",   "shuo",   "si",    "song", "sou",   "su",    "suan",  "sui",   "sun",     // 291-300
    "suo",   "ta",     "tai",    "tan",   "tang", "tao",   "te",    "teng",  "ti",    "tian",    // 301-310
    "tiao",  "tie",    "ting",   "tong",  "tou",  "tu",    "tuan",  "tui",   "tun",   "tuo",     // 311-320
    "wa",    "wai",    "wan",    "wang",  "wei",  "wen",   "weng",  "wo",    "wu",    "xi",      // 321-330
    "xia",   "xian",   "xiang",  "xiao",  "xie",  "xin",   "xing",  "xiong", "xiu",   "xu",      // 331-340
    "xuan",  "xue",    "xun",    "ya",    "yan",  "yang",  "ye",    "yi",    "yin",   "ying",    // 341-350
    "yo",    "yong",   "you",    "yu",    "yuan", "yue",   "yun",   "za",    "zai",   "zan",     // 351-360
    "zang",  "zao",    "ze",     "zei",   "zen",  "zeng",  "zha",   "zhai",  "zhan",  "zhang",   // 361-370
    "zhao",  "zhe",    "zhen",   "zheng", "zhi",  "zhong", "zhou",  "zhu",   "zhua",  "zhuai",   // 371-380
    "zhuan", "zhuang", "zhui",   "zhun",  "zhuo", "zi",    "zong",  "zou",   "zu",    "zuan",    // 381-390
    "zui",   "zun",    "zuo",    "",      "ei",   "m",     "n",     "dia",   "cen",   "nou",     // 391-400
    "jv",    "qv",     "xv",     "lv",    "nv",                                                  // 401-405
};

constexpr char NumberSymbolTable[94][3] = {
    // A2A1-A2AA small Roman numerals
    "1",
    "2",
    "3",
    "4",
    "5",
    "6",
    "7",
    "8",
    "9",
    "10",
    // A2AB-A2B0
    "",
    "",
    "",
    "",
    "",
    "",
    // A2B1-A2C4 numbers with a full stop
    "1",
    "2",
    "3",
    "4",
    "5",
    "6",
    "7",
    "8",
    "9",
    "10",
    "11",
    "12",
    "13",
    "14",
    "15",
    "16",
    "17",
    "18",
    "19",
    "20",
    // A2C5-A2D8 numbers in parentheses
    "1",
    "2",
    "3",
    "4",
    "5",
    "6",
    "7",
    "8",
    "9",
    "10",
    "11",
    "12",
    "13",
    "14",
    "15",
    "16",
    "17",
    "18",
    "19",
    "20",
    // A2D9-A2E2 circled numbers
    "1",
    "2",
    "3",
    "4",
    "5",
    "6",
    "7",
    "8",
    "9",
    "10",
    // A2E3-A2E4
    "",
    "",
    // A2E5-A2EE Chinese numerals in parentheses
    "1",
    "2",
    "3",
    "4",
    "5",
    "6",
    "7",
    "8",
    "9",
    "10",
    // A2EF-A2F0
    "",
    "",
    // A2F1-A2FC capital Roman numerals
    "1",
    "2",
    "3",
    "4",
    "5",
    "6",
    "7",
    "8",
    "9",
    "10",
    "11",
    "12",
    // A2FD-A2FE
    "",
    "",
};

constexpr char GreekTable[24][3] = {
    "a", "b", "g", "d", "e", "z", "e", "th", "i",  "k",  "l",  "m",
    "n", "x", "o", "p", "r", "s", "t", "u",  "ph", "kh", "ps", "o",
};

// Generated by pinyin/tools/make_syllable_index.py. Defined here, constexpr, so
// that the tables TextToSpell reads are derived from it by the compiler.
constexpr std::uint16_t SyllableIndex[SyllableIndexSize] = {
#include "pinyin/SyllableIndexData.inc"
};

namespace {

// Two paths. The options the import uses, none, and FullSpell alone read tables
// derived from the ones above by the compiler: one load per character gives its
// piece, so the loop never branches on what a character turns out to be. The
// other options, which nothing uses in bulk, follow the rules step by step.

struct SpellOptions {
    bool full;
    bool markMissing;
    bool keepAll;
};

constexpr bool IsAsciiAlnum(unsigned c) { return (c - '0' < 10u) | ((c | 0x20u) - 'a' < 26u); }
constexpr unsigned UpperAscii(unsigned c) { return c - ((c - 'a' < 26u) << 5); }

char* AppendUpper(char* out, const char* piece)
{
    for (; *piece; ++piece)
        *out++ = static_cast<char>(UpperAscii(static_cast<unsigned char>(*piece)));
    return out;
}

char* AppendMissing(char* out, const SpellOptions& o)
{
    if (o.markMissing)
        *out++ = '?';
    return out;
}

// A byte that does not start a double-byte character.
char* ConvertSingle(char* out, unsigned c, const SpellOptions& o)
{
    if (o.keepAll || c == ' ' || IsAsciiAlnum(c))
        *out++ = static_cast<char>(UpperAscii(c));
    return out;
}

// The GBK character rule (platform/GbkChar.h) but for 0x7F, which the spell
// rule takes as a trail byte: a lead byte before it is one character without
// a code (SyllableIndex has the column, all zero), not two single bytes.
// 0xFF is neither a lead nor a trail byte: it lies outside every table.
bool StartsDoubleByte(unsigned lead, unsigned trail)
{
    return IsGbkLeadByte(static_cast<unsigned char>(lead)) &&
           (IsGbkTrailByte(static_cast<unsigned char>(trail)) || trail == 0x7F);
}

constexpr unsigned kLeadNumberSymbols = 0xA2;
constexpr unsigned kLeadFullWidth = 0xA3;
constexpr unsigned kLeadGreek = 0xA6;

// Row A2: numbered symbols stand for their number.
char* ConvertNumberSymbol(char* out, unsigned trail, const SpellOptions& o)
{
    if (trail <= 0xA0)
        return AppendMissing(out, o);
    return AppendUpper(out, NumberSymbolTable[trail - 0xA1]);
}

// Row A3: full-width ASCII gives the ASCII byte, its case kept, never "?".
constexpr unsigned FullWidthAscii(unsigned trail) { return (trail - 0x80) & 0xFF; }

char* ConvertFullWidth(char* out, unsigned trail, const SpellOptions& o)
{
    const unsigned c = FullWidthAscii(trail);
    if (o.keepAll || IsAsciiAlnum(c))
        *out++ = static_cast<char>(c);
    return out;
}

// Row A6: Greek letters give their whole transcription even for initials.
// Capitals A1-B8 and small letters C1-D8 share GreekTable; -1 for any other trail byte.
constexpr int GreekIndex(unsigned trail)
{
    if (trail >= 0xA1 && trail <= 0xB8)
        return static_cast<int>(trail - 0xA1);
    if (trail >= 0xC1 && trail <= 0xD8)
        return static_cast<int>(trail - 0xC1);
    return -1;
}

char* ConvertGreek(char* out, unsigned trail, const SpellOptions& o)
{
    const int letter = GreekIndex(trail);
    return letter >= 0 ? AppendUpper(out, GreekTable[letter]) : AppendMissing(out, o);
}

// Rows A2 and A6, whose pieces may be two letters long.
char* ConvertSymbolRow(char* out, unsigned lead, unsigned trail, const SpellOptions& o)
{
    return lead == kLeadGreek ? ConvertGreek(out, trail, o) : ConvertNumberSymbol(out, trail, o);
}

// ---- Pieces ----

// Every piece a double-byte character can give with FullSpell alone, in the
// case it is appended in, zero-padded to 8 bytes so that it is stored with one
// move (the buffers written have room for the whole of it), and its length,
// looked up beside it rather than counted. The pieces: none (0), the
// syllables (their numbers), the full-width letters and digits, then the
// entries of rows A2 and A6.
constexpr std::size_t kPieceFullWidth = SyllableCount + 1;
constexpr std::size_t kPieceNumberSymbol = kPieceFullWidth + 128;
constexpr std::size_t kPieceGreek = kPieceNumberSymbol + 94;
constexpr std::size_t kPieceCount = kPieceGreek + 24;

using PieceLetters = std::array<char, 8>;

struct PieceTables {
    std::array<PieceLetters, kPieceCount> letters{};
    std::array<std::uint8_t, kPieceCount> lengths{};

    constexpr void Set(std::size_t piece, const char* text, bool upper = true)
    {
        std::uint8_t length = 0;
        for (; text[length] != '\0'; ++length) {
            const unsigned c = static_cast<unsigned char>(text[length]);
            letters[piece][length] = static_cast<char>(upper ? UpperAscii(c) : c);
        }
        lengths[piece] = length;
    }
};

constexpr PieceTables kPieces = [] {
    PieceTables pieces;
    for (int n = 1; n <= SyllableCount; ++n)
        pieces.Set(static_cast<std::size_t>(n), SyllableTable[n - 1]);
    for (unsigned c = 0; c < 128; ++c) {
        const char letter[2] = {static_cast<char>(c), '\0'};
        if (IsAsciiAlnum(c))
            pieces.Set(kPieceFullWidth + c, letter, false);  // case kept
    }
    for (std::size_t k = 0; k < 94; ++k)
        pieces.Set(kPieceNumberSymbol + k, NumberSymbolTable[k]);
    for (std::size_t k = 0; k < 24; ++k)
        pieces.Set(kPieceGreek + k, GreekTable[k]);
    return pieces;
}();

char* AppendPiece(char* out, std::size_t piece)
{
    std::memcpy(out, kPieces.letters[piece].data(), sizeof(PieceLetters));
    return out + kPieces.lengths[piece];
}

// ---- Blocks ----

// Output bytes one input byte can give at most: a pair gives at most a
// six-letter syllable, or two characters without FullSpell.
constexpr std::size_t MaxOutputPerByte(bool full) { return full ? 3 : 1; }

// Input bytes converted per block, and the block's output buffer: room for
// the most a block can give (its last pair may take one byte more), plus a
// word written past the end.
constexpr std::size_t kBlockBytes = 4096;
constexpr std::size_t kBlockBufferSize = MaxOutputPerByte(true) * (kBlockBytes + 1) + 8;

struct BlockEnd {
    std::size_t next;  // index of the first byte not taken: end or end + 1
    char* out;         // end of the output
};

// ---- The general path: every option, each rule in turn ----

// Syllable number (nonzero) in upper case: the whole of it, or its first
// letter. The empty syllable 394 needs no test: no SyllableIndex entry holds
// it (the generator has no reading for it, and a test checks the table), just
// as none holds a number above 405.
char* AppendSyllable(char* out, unsigned number, bool full)
{
    if (full)
        return AppendPiece(out, number);
    *out = kPieces.letters[number][0];
    return out + 1;
}

// Converts the characters that start before end, where end < text length, so
// that the byte after each start exists.
BlockEnd ConvertBlockGeneral(const unsigned char* s, std::size_t i, std::size_t end, char* out, SpellOptions o)
{
    while (i < end) {
        const unsigned lead = s[i];
        const unsigned trail = s[i + 1];
        if (!StartsDoubleByte(lead, trail)) {
            out = ConvertSingle(out, lead, o);
            ++i;
            continue;
        }
        i += 2;
        // SyllableIndex is 0 in rows A2, A3 and A6, which have tables of their own.
        const unsigned number = SyllableIndex[SyllableIndexPosition(lead, trail)];
        if (number != 0)
            out = AppendSyllable(out, number, o.full);
        else if (lead == kLeadFullWidth)
            out = ConvertFullWidth(out, trail, o);
        else if (lead == kLeadNumberSymbols || lead == kLeadGreek)
            out = ConvertSymbolRow(out, lead, trail, o);
        else
            out = AppendMissing(out, o);
    }
    return {i, out};
}

// ---- The common options: none, or FullSpell alone ----

// A single byte as it is appended, 0 for a byte that is dropped.
constexpr auto kSingleByteOut = [] {
    std::array<char, 256> out{};
    for (unsigned c = 0; c < 256; ++c)
        if (c == ' ' || IsAsciiAlnum(c))
            out[c] = static_cast<char>(UpperAscii(c));
    return out;
}();

// The pair tables are looked up by the two bytes at a position read as one
// number, the lead byte in its low half: compilers make that one 16-bit load,
// and the tests for a pair and the table position come from it directly, with
// no arithmetic between the load and the lookup.
constexpr unsigned PairKey(unsigned lead, unsigned trail) { return lead | trail << 8; }
unsigned LoadPairKey(const unsigned char* p) { return PairKey(p[0], p[1]); }
constexpr unsigned KeyLead(unsigned key) { return key & 0xFF; }
constexpr unsigned KeyTrail(unsigned key) { return key >> 8; }

// StartsDoubleByte's rule, one compare per byte: a lead byte (0x81 or above)
// before a trail byte (0x40 or above). Pairs with 0xFF pass this test too; their table entries send them to ConvertRarePair.
constexpr bool KeyStartsPair(unsigned key) { return KeyLead(key) >= 0x81 && key >= PairKey(0, 0x40); }

// One entry for every key, so that the key is the position as it is; the keys
// that are no pair are never looked up and hold 0.
template <typename T, typename PieceOf>
constexpr std::array<T, 0x10000> TableByPairKey(PieceOf pieceOf, T notAPair)
{
    std::array<T, 0x10000> table{};
    for (unsigned lead = 0x81; lead <= 0xFF; ++lead)
        for (unsigned trail = 0x40; trail <= 0xFF; ++trail)
            table[PairKey(lead, trail)] = lead == 0xFF || trail == 0xFF ? notAPair : pieceOf(lead, trail);
    return table;
}

// Initials: per pair the byte appended, 0 for nothing, or a value with the top
// bit set (no piece has it) for the rare pairs that ConvertRarePair takes.
constexpr unsigned char kSymbolRow = 0x80;  // rows A2 and A6: pieces of up to two letters
constexpr unsigned char kNotAPair = 0x81;   // 0xFF in the pair: the lead byte stands alone

constexpr unsigned char InitialOf(unsigned lead, unsigned trail)
{
    if (lead == kLeadFullWidth) {
        const unsigned c = FullWidthAscii(trail);
        return IsAsciiAlnum(c) ? static_cast<unsigned char>(c) : 0;
    }
    if (lead == kLeadGreek)
        return GreekIndex(trail) >= 0 ? kSymbolRow : 0;
    if (lead == kLeadNumberSymbols)
        return trail >= 0xA1 && NumberSymbolTable[trail - 0xA1][0] != '\0' ? kSymbolRow : 0;
    // The first letter of the syllable (number 0 gives the empty piece's 0).
    return static_cast<unsigned char>(kPieces.letters[SyllableIndex[SyllableIndexPosition(lead, trail)]][0]);
}

constexpr auto kInitialByKey = TableByPairKey<unsigned char>(InitialOf, kNotAPair);

// FullSpell: per pair its piece, or kPieceNotAPair.
constexpr std::uint16_t kPieceNotAPair = 0x8000;

constexpr std::uint16_t WholePieceOf(unsigned lead, unsigned trail)
{
    std::size_t piece = 0;
    if (lead == kLeadFullWidth) {
        const unsigned c = FullWidthAscii(trail);
        piece = IsAsciiAlnum(c) ? kPieceFullWidth + c : 0;
    } else if (lead == kLeadGreek) {
        const int letter = GreekIndex(trail);
        piece = letter >= 0 ? kPieceGreek + static_cast<std::size_t>(letter) : 0;
    } else if (lead == kLeadNumberSymbols) {
        piece = trail >= 0xA1 ? kPieceNumberSymbol + (trail - 0xA1) : 0;
    } else {
        piece = SyllableIndex[SyllableIndexPosition(lead, trail)];
    }
    return static_cast<std::uint16_t>(piece);
}

constexpr auto kWholePieceByKey = TableByPairKey<std::uint16_t>(WholePieceOf, kPieceNotAPair);

// The rare pairs, kept out of the fast loop: a pair with 0xFF, whose lead byte
// stands alone (and gives nothing, being 0x80 or above), or, for initials, a
// symbol of row A2 or A6.
struct RarePairEnd {
    std::size_t taken;  // input bytes taken
    char* out;
};

[[gnu::noinline]] RarePairEnd ConvertRarePair(char* out, unsigned key, bool notAPair)
{
    if (notAPair)
        return {1, out};
    return {2, ConvertSymbolRow(out, KeyLead(key), KeyTrail(key), SpellOptions{})};
}

// The piece is stored whatever it is (a zero byte for nothing) and the output
// advanced by its length, so no branch waits on the table load; the rare pairs
// leave the straight path by one test of the loaded entry.
template <bool Full>
BlockEnd ConvertBlockCommon(const unsigned char* s, std::size_t i, std::size_t end, char* out)
{
    while (i < end) {
        const unsigned key = LoadPairKey(s + i);
        if (!KeyStartsPair(key)) {
            const char c = kSingleByteOut[KeyLead(key)];
            *out = c;
            out += c != 0;
            ++i;
            continue;
        }
        if constexpr (Full) {
            const std::uint16_t piece = kWholePieceByKey[key];
            if (piece == kPieceNotAPair) [[unlikely]] {
                const RarePairEnd rare = ConvertRarePair(out, key, true);
                i += rare.taken;
                out = rare.out;
                continue;
            }
            out = AppendPiece(out, piece);
        } else {
            const unsigned char c = kInitialByKey[key];
            *out = static_cast<char>(c);
            out += c != 0;
            // Tested after the store, which then needs no branch of its own;
            // the rare pair overwrites the byte.
            if (c >= kSymbolRow) [[unlikely]] {
                const RarePairEnd rare = ConvertRarePair(out - 1, key, c == kNotAPair);
                i += rare.taken;
                out = rare.out;
                continue;
            }
        }
        i += 2;
    }
    return {i, out};
}

BlockEnd ConvertBlock(const unsigned char* s, std::size_t i, std::size_t end, char* out, SpellOptions o)
{
    if (o.markMissing || o.keepAll)
        return ConvertBlockGeneral(s, i, end, out, o);
    return o.full ? ConvertBlockCommon<true>(s, i, end, out) : ConvertBlockCommon<false>(s, i, end, out);
}

}  // namespace

std::string TextToSpell(std::string_view text, int Options, int MaxLength)
{
    if (Options < 0 || MaxLength <= 0 || text.empty())
        return {};
    const SpellOptions o{(Options & FullSpell) != 0, (Options & MarkMissing) != 0, (Options & KeepAllBytes) != 0};
    const auto limit = static_cast<std::size_t>(MaxLength);
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();

    std::string result;
    result.reserve(std::min(limit, n * MaxOutputPerByte(o.full)));
    // Converted a block at a time into a buffer on the stack, so that the loop checks
    // neither the output's room nor the text's end per character, and stops
    // once MaxLength bytes are there: the cut is made after conversion, so
    // later characters cannot change the bytes kept.
    char block[kBlockBufferSize];
    std::size_t i = 0;
    while (i + 1 < n && result.size() < limit) {
        const std::size_t end = std::min(n - 1, i + kBlockBytes);
        const BlockEnd done = ConvertBlock(s, i, end, block, o);
        result.append(block, static_cast<std::size_t>(done.out - block));
        i = done.next;
    }
    // The last byte has no follower, so even a lead byte stands alone.
    if (i + 1 == n && result.size() < limit) {
        char* const out = ConvertSingle(block, s[i], o);
        result.append(block, static_cast<std::size_t>(out - block));
    }
    if (result.size() > limit)
        result.resize(limit);
    return result;
}

}  // namespace ql
