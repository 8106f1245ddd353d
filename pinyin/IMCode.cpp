#include "pinyin/IMCode.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace ql {

// Table order, not alphabetical: ji (92), qiao (127) and yao (220) stand where
// SyllableIndex expects them. lia, the empty 394 and jv/qv/xv are kept only so
// that the numbers hold. pinyin/tools/make_syllable_index.py reads this list.
constexpr char SyllableTable[SyllableCount][8] = {
    "a", "ai", "an", "ang", "ao", "ba", "bai", "ban", "bang", "bao",  // 1-10
    "bei", "ben", "beng", "bi", "bian", "biao", "bie", "bin", "bing", "bo",  // 11-20
    "bu", "ca", "cai", "can", "cang", "cao", "ce", "ceng", "cha", "chai",  // 21-30
    "chan", "chang", "chao", "che", "chen", "cheng", "chi", "chong", "chou", "chu",  // 31-40
    "chuai", "chuan", "chuang", "chui", "chun", "chuo", "ci", "cong", "cou", "cu",  // 41-50
    "cuan", "cui", "cun", "cuo", "da", "dai", "dan", "dang", "dao", "de",  // 51-60
    "deng", "di", "dian", "diao", "die", "ding", "diu", "dong", "dou", "du",  // 61-70
    "duan", "dui", "dun", "duo", "e", "en", "er", "fa", "fan", "fang",  // 71-80
    "fei", "fen", "feng", "fu", "fou", "ga", "gai", "gan", "gang", "gao",  // 81-90
    "ge", "ji", "gen", "geng", "gong", "gou", "gu", "gua", "guai", "guan",  // 91-100
    "guang", "gui", "gun", "guo", "ha", "hai", "han", "hang", "hao", "he",  // 101-110
    "hei", "hen", "heng", "hong", "hou", "hu", "hua", "huai", "huan", "huang",  // 111-120
    "hui", "hun", "huo", "jia", "jian", "jiang", "qiao", "jiao", "jie", "jin",  // 121-130
    "jing", "jiong", "jiu", "ju", "juan", "jue", "jun", "ka", "kai", "kan",  // 131-140
    "kang", "kao", "ke", "ken", "keng", "kong", "kou", "ku", "kua", "kuai",  // 141-150
    "kuan", "kuang", "kui", "kun", "kuo", "la", "lai", "lan", "lang", "lao",  // 151-160
    "le", "lei", "leng", "li", "lia", "lian", "liang", "liao", "lie", "lin",  // 161-170
    "ling", "liu", "long", "lou", "lu", "luan", "lue", "lun", "luo", "ma",  // 171-180
    "mai", "man", "mang", "mao", "me", "mei", "men", "meng", "mi", "mian",  // 181-190
    "miao", "mie", "min", "ming", "miu", "mo", "mou", "mu", "na", "nai",  // 191-200
    "nan", "nang", "nao", "ne", "nei", "nen", "neng", "ni", "nian", "niang",  // 201-210
    "niao", "nie", "nin", "ning", "niu", "nong", "nu", "nuan", "nue", "yao",  // 211-220
    "nuo", "o", "ou", "pa", "pai", "pan", "pang", "pao", "pei", "pen",  // 221-230
    "peng", "pi", "pian", "piao", "pie", "pin", "ping", "po", "pou", "pu",  // 231-240
    "qi", "qia", "qian", "qiang", "qie", "qin", "qing", "qiong", "qiu", "qu",  // 241-250
    "quan", "que", "qun", "ran", "rang", "rao", "re", "ren", "reng", "ri",  // 251-260
    "rong", "rou", "ru", "ruan", "rui", "run", "ruo", "sa", "sai", "san",  // 261-270
    "sang", "sao", "se", "sen", "seng", "sha", "shai", "shan", "shang", "shao",  // 271-280
    "she", "shen", "sheng", "shi", "shou", "shu", "shua", "shuai", "shuan", "shuang",  // 281-290
    "shui", "shun", "shuo", "si", "song", "sou", "su", "suan", "sui", "sun",  // 291-300
    "suo", "ta", "tai", "tan", "tang", "tao", "te", "teng", "ti", "tian",  // 301-310
    "tiao", "tie", "ting", "tong", "tou", "tu", "tuan", "tui", "tun", "tuo",  // 311-320
    "wa", "wai", "wan", "wang", "wei", "wen", "weng", "wo", "wu", "xi",  // 321-330
    "xia", "xian", "xiang", "xiao", "xie", "xin", "xing", "xiong", "xiu", "xu",  // 331-340
    "xuan", "xue", "xun", "ya", "yan", "yang", "ye", "yi", "yin", "ying",  // 341-350
    "yo", "yong", "you", "yu", "yuan", "yue", "yun", "za", "zai", "zan",  // 351-360
    "zang", "zao", "ze", "zei", "zen", "zeng", "zha", "zhai", "zhan", "zhang",  // 361-370
    "zhao", "zhe", "zhen", "zheng", "zhi", "zhong", "zhou", "zhu", "zhua", "zhuai",  // 371-380
    "zhuan", "zhuang", "zhui", "zhun", "zhuo", "zi", "zong", "zou", "zu", "zuan",  // 381-390
    "zui", "zun", "zuo", "", "ei", "m", "n", "dia", "cen", "nou",  // 391-400
    "jv", "qv", "xv", "lv", "nv",  // 401-405
};

const char NumberSymbolTable[94][3] = {
    // A2A1-A2AA small Roman numerals
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
    // A2AB-A2B0
    "", "", "", "", "", "",
    // A2B1-A2C4 numbers with a full stop
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
    "11", "12", "13", "14", "15", "16", "17", "18", "19", "20",
    // A2C5-A2D8 numbers in parentheses
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
    "11", "12", "13", "14", "15", "16", "17", "18", "19", "20",
    // A2D9-A2E2 circled numbers
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
    // A2E3-A2E4
    "", "",
    // A2E5-A2EE Chinese numerals in parentheses
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
    // A2EF-A2F0
    "", "",
    // A2F1-A2FC capital Roman numerals
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
    "11", "12",
    // A2FD-A2FE
    "", "",
};

const char GreekTable[24][3] = {
    "a", "b", "g", "d", "e", "z", "e", "th", "i", "k", "l", "m",
    "n", "x", "o", "p", "r", "s", "t", "u", "ph", "kh", "ps", "o",
};

namespace {

// Speed notes, measured on real text: the per-character loop is short enough
// that every instruction in it shows. The output pointer moves by amounts the
// branch predictor can guess (a plain "if" before each append) rather than by
// computed lengths, which stall the loop on the table loads; the rows with
// tables of their own are tested only when SyllableIndex gives 0.

struct SpellOptions {
    bool full;
    bool markMissing;
    bool keepAll;
};

bool IsAsciiAlnum(unsigned c) { return (c - '0' < 10u) | ((c | 0x20u) - 'a' < 26u); }
unsigned UpperAscii(unsigned c) { return c - ((c - 'a' < 26u) << 5); }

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

// 0xFF is neither a lead nor a trail byte: it lies outside every table, and
// taking it as one would index past the end of SyllableIndex or into the next
// row. A lead byte before a trail byte of 0xFF is a single byte too. Blocks
// without 0xFF, which is every block of valid GBK, skip that test.
template <bool MayHoldFF>
bool StartsDoubleByte(unsigned lead, unsigned trail)
{
    if constexpr (MayHoldFF)
        return lead - 0x81u < 0x7Eu && trail - 0x40u < 0xBFu;  // 81-FE, 40-FE
    else
        return lead >= 0x81 && trail >= 0x40;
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
char* ConvertFullWidth(char* out, unsigned trail, const SpellOptions& o)
{
    const unsigned c = (trail - 0x80) & 0xFF;
    if (o.keepAll || IsAsciiAlnum(c))
        *out++ = static_cast<char>(c);
    return out;
}

// Row A6: Greek letters give their whole transcription even for initials.
char* ConvertGreek(char* out, unsigned trail, const SpellOptions& o)
{
    if (trail >= 0xA1 && trail <= 0xB8)
        return AppendUpper(out, GreekTable[trail - 0xA1]);
    if (trail >= 0xC1 && trail <= 0xD8)
        return AppendUpper(out, GreekTable[trail - 0xC1]);
    return AppendMissing(out, o);
}

// Letters of each syllable, worked out by the compiler: one lookup beside the
// syllable's own, rather than a count made after loading it.
constexpr auto kSyllableLength = [] {
    std::array<std::uint8_t, SyllableCount> length{};
    for (int n = 0; n < SyllableCount; ++n)
        while (SyllableTable[n][length[n]] != '\0')
            ++length[n];
    return length;
}();

// Syllable number (nonzero) in upper case: the whole of it, or its first
// letter. The empty syllable 394 needs no test: no SyllableIndex entry holds
// it (the generator has no reading for it, and a test checks the table), just
// as none holds a number above 405.
template <bool Full>
char* AppendSyllable(char* out, unsigned number)
{
    const char* syllable = SyllableTable[number - 1];
    if constexpr (!Full) {
        *out = static_cast<char>(syllable[0] & 0xDF);
        return out + 1;
    } else {
        // The entry, zero-padded to 8 bytes, is moved as one word; clearing
        // bit 5 of every byte upper-cases the letters in either byte order.
        // The caller's buffer has room for the whole word.
        std::uint64_t word;
        std::memcpy(&word, syllable, sizeof word);
        word &= 0xDFDFDFDFDFDFDFDFull;
        std::memcpy(out, &word, sizeof word);
        return out + kSyllableLength[number - 1];
    }
}

// Output bytes one input byte can give at most: a pair gives at most a
// six-letter syllable, or two characters without FullSpell.
constexpr std::size_t MaxOutputPerByte(bool full) { return full ? 3 : 1; }

// Input bytes converted per block, and the block's output buffer: room for
// the most a block can give (its last pair may take one byte more), plus a
// syllable word written past the end.
constexpr std::size_t kBlockBytes = 1024;
constexpr std::size_t kBlockBufferSize = MaxOutputPerByte(true) * (kBlockBytes + 1) + 8;

struct BlockEnd {
    std::size_t next;  // index of the first byte not taken: end or end + 1
    char* out;         // end of the output
};

// Converts the characters that start before end, where end < text length, so
// that the byte after each start exists. MayHoldFF: s[i..end] may hold 0xFF.
template <bool Full, bool MayHoldFF>
BlockEnd ConvertBlock(const unsigned char* s, std::size_t i, std::size_t end, char* out, SpellOptions o)
{
    while (i < end) {
        const unsigned lead = s[i];
        const unsigned trail = s[i + 1];
        if (!StartsDoubleByte<MayHoldFF>(lead, trail)) {
            out = ConvertSingle(out, lead, o);
            ++i;
            continue;
        }
        i += 2;
        // SyllableIndex is 0 in rows A2, A3 and A6, which have tables of their own.
        const unsigned number = SyllableIndex[SyllableIndexPosition(lead, trail)];
        if (number != 0) {
            out = AppendSyllable<Full>(out, number);
        } else if (lead == kLeadFullWidth) {
            out = ConvertFullWidth(out, trail, o);
        } else if ((lead | 0x04) == kLeadGreek) [[unlikely]] {  // A2 or A6, both rare
            out = lead == kLeadGreek ? ConvertGreek(out, trail, o) : ConvertNumberSymbol(out, trail, o);
        } else if (o.markMissing) {
            *out++ = '?';
        }
    }
    return {i, out};
}

template <bool Full>
BlockEnd ConvertBlock(const unsigned char* s, std::size_t i, std::size_t end, char* out, SpellOptions o)
{
    if (std::memchr(s + i, 0xFF, end + 1 - i) != nullptr) [[unlikely]]
        return ConvertBlock<Full, true>(s, i, end, out, o);
    return ConvertBlock<Full, false>(s, i, end, out, o);
}

}  // namespace

std::string TextToSpell(std::string_view text, int Options, int MaxLength)
{
    if (Options < 0 || MaxLength <= 0 || text.empty())
        return {};
    const SpellOptions o{(Options & FullSpell) != 0, (Options & MarkMissing) != 0,
                         (Options & KeepAllBytes) != 0};
    const auto limit = static_cast<std::size_t>(MaxLength);
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();

    std::string result;
    result.reserve(std::min(limit, n * MaxOutputPerByte(o.full)));
    // Converted a block at a time into a small buffer, so that the loop checks
    // neither the output's room nor the text's end per character, and stops
    // once MaxLength bytes are there: the cut is made after conversion, so
    // later characters cannot change the bytes kept.
    char block[kBlockBufferSize];
    std::size_t i = 0;
    while (i + 1 < n && result.size() < limit) {
        const std::size_t end = std::min(n - 1, i + kBlockBytes);
        const BlockEnd done = o.full ? ConvertBlock<true>(s, i, end, block, o) : ConvertBlock<false>(s, i, end, block, o);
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
