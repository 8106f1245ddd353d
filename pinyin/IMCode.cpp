#include "pinyin/IMCode.h"

#include <algorithm>

namespace ql {

// Table order, not alphabetical: ji (92), qiao (127) and yao (220) stand where
// SyllableIndex expects them. lia, the empty 394 and jv/qv/xv are kept only so
// that the numbers hold. pinyin/tools/make_syllable_index.py reads this list.
const char SyllableTable[SyllableCount][7] = {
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

struct SpellOptions {
    bool full;
    bool markMissing;
    bool keepAll;
};

bool IsAsciiDigit(unsigned c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(unsigned c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char UpperAscii(unsigned c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c); }

char* AppendUpper(char* out, const char* piece)
{
    for (; *piece; ++piece)
        *out++ = UpperAscii(static_cast<unsigned char>(*piece));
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
    if (o.keepAll || c == ' ' || IsAsciiDigit(c) || IsAsciiLetter(c))
        *out++ = UpperAscii(c);
    return out;
}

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
    if (o.keepAll || IsAsciiDigit(c) || IsAsciiLetter(c))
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

char* ConvertHanzi(char* out, unsigned lead, unsigned trail, const SpellOptions& o)
{
    const unsigned number = SyllableIndex[SyllableIndexPosition(lead, trail)];
    if (number == 0)
        return AppendMissing(out, o);
    const char* syllable = SyllableTable[number - 1];
    if (o.full)
        return AppendUpper(out, syllable);
    if (*syllable)
        *out++ = UpperAscii(static_cast<unsigned char>(*syllable));
    return out;
}

char* ConvertDouble(char* out, unsigned lead, unsigned trail, const SpellOptions& o)
{
    switch (lead) {
    case 0xA2: return ConvertNumberSymbol(out, trail, o);
    case 0xA3: return ConvertFullWidth(out, trail, o);
    case 0xA6: return ConvertGreek(out, trail, o);
    default: return ConvertHanzi(out, lead, trail, o);
    }
}

// 0xFF is neither a lead nor a trail byte: it lies outside every table, and
// taking it as one would index past the end of SyllableIndex or into the next row.
bool StartsDoubleByte(unsigned lead, unsigned trail)
{
    return lead >= 0x81 && lead != 0xFF && trail >= 0x40 && trail != 0xFF;
}

// Most output bytes one input byte can give: a single byte gives one, a pair
// gives at most a six-letter syllable, or two characters without FullSpell.
constexpr std::size_t kMaxOutputPerByte = 3;

}  // namespace

std::string TextToSpell(std::string_view text, int Options, int MaxLength)
{
    if (Options < 0 || MaxLength <= 0 || text.empty())
        return {};
    const SpellOptions o{(Options & FullSpell) != 0, (Options & MarkMissing) != 0,
                         (Options & KeepAllBytes) != 0};

    // Conversion stops once MaxLength bytes are written, since only they are
    // kept; the buffer holds that much plus the longest piece.
    const std::size_t limit = std::min(static_cast<std::size_t>(MaxLength),
                                       text.size() * (o.full ? kMaxOutputPerByte : 1));
    std::string result(limit + 6, '\0');
    char* const begin = result.data();
    char* const stop = begin + limit;
    char* out = begin;

    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i + 1 < n && out < stop) {
        if (StartsDoubleByte(s[i], s[i + 1])) {
            out = ConvertDouble(out, s[i], s[i + 1], o);
            i += 2;
        } else {
            out = ConvertSingle(out, s[i], o);
            ++i;
        }
    }
    // The last byte has no follower, so even a lead byte stands alone.
    if (i < n && out < stop)
        out = ConvertSingle(out, s[i], o);

    result.resize(std::min(static_cast<std::size_t>(out - begin), static_cast<std::size_t>(MaxLength)));
    return result;
}

}  // namespace ql
