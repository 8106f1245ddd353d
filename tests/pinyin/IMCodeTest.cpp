// SPDX-License-Identifier: GPL-3.0-or-later
#include "pinyin/IMCode.h"
#include "platform/GbkCodec.h"
#include "tests/support/GbkText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace ql {
namespace {

using test::Gbk;

// One conversion case. name becomes the gtest parameter name, so it must be a valid identifier and
// unique within its instantiation. gbk holds the raw input bytes, which need not be valid GBK.
// options is a bit set. maxLength caps the output in bytes.
struct SpellCase {
    const char* name;
    std::string gbk;
    int options;
    int maxLength;
    std::string expected;
};

class TextToSpellCases : public ::testing::TestWithParam<SpellCase> { };

// Each case checks the whole output against the expected bytes.
TEST_P(TextToSpellCases, GivesExpectedBytes)
{
    const auto& c = GetParam();
    EXPECT_EQ(TextToSpell(c.gbk, c.options, c.maxLength), c.expected);
}

// Options 0 gives initials and FullSpell gives whole syllables. MaxLength cuts the finished
// output, so 10 bytes ends inside 人's syllable as "RE". ASCII letters are upper-cased and blanks
// are kept, while ASCII punctuation is dropped unless KeepAllBytes. Full-width letters keep their
// case. Numbered symbols and Greek letters give their whole transcription even as initials. A
// character without a syllable is dropped, or becomes "?" under MarkMissing, except the full-width
// comma, which is never marked. Zero MaxLength and negative options both give an empty result.
INSTANTIATE_TEST_SUITE_P(
    Documented, TextToSpellCases,
    ::testing::Values(SpellCase{"initials", Gbk("中文"), 0, 255, "ZW"},
                      SpellCase{"full", Gbk("中文"), FullSpell, 255, "ZHONGWEN"},
                      SpellCase{"phrase_initials", Gbk("中华人民共和国"), 0, 255, "ZHRMGHG"},
                      SpellCase{"cut_splits_syllable", Gbk("中华人民共和国"), FullSpell, 10, "ZHONGHUARE"},
                      SpellCase{"chosen_reading", Gbk("长城"), 0, 255, "ZC"},
                      SpellCase{"ascii_kept_and_upper", "Ab 1,x", 0, 255, "AB 1X"},
                      SpellCase{"keep_all_single_bytes", "a,b", KeepAllBytes, 255, "A,B"},
                      SpellCase{"fullwidth_keeps_case", Gbk("ＡＢ１ａ"), 0, 255, "AB1a"},
                      SpellCase{"fullwidth_keeps_case_full", Gbk("ＡＢ１ａ"), FullSpell, 255, "AB1a"},
                      SpellCase{"numbered_symbols", Gbk("①⑩⒛Ⅻ"), 0, 255, "1102012"},
                      SpellCase{"numbered_symbols_full", Gbk("①⑩⒛Ⅻ"), FullSpell, 255, "1102012"},
                      SpellCase{"greek_whole", Gbk("Ωθ"), 0, 255, "OTH"},
                      SpellCase{"greek_whole_full", Gbk("Ωθ"), FullSpell, 255, "OTH"},
                      SpellCase{"no_syllable_dropped", Gbk("佛给"), 0, 255, ""},
                      SpellCase{"no_syllable_marked", Gbk("佛给"), MarkMissing, 255, "??"},
                      SpellCase{"fullwidth_comma_dropped", Gbk("，"), 0, 255, ""},
                      SpellCase{"fullwidth_comma_never_marked", Gbk("，"), MarkMissing, 255, ""},
                      SpellCase{"fullwidth_comma_kept", Gbk("，"), KeepAllBytes, 255, ","},
                      SpellCase{"ideographic_comma_dropped", Gbk("、"), 0, 255, ""},
                      SpellCase{"ideographic_comma_marked", Gbk("、"), MarkMissing, 255, "?"},
                      SpellCase{"u_umlaut_as_v", Gbk("女"), FullSpell, 255, "NV"},
                      SpellCase{"lue_spelled_with_u", Gbk("略"), FullSpell, 255, "LUE"},
                      SpellCase{"lone_lead_at_end_dropped", "a\xB0", 0, 255, "A"},
                      SpellCase{"lone_lead_at_end_kept", "a\xB0", KeepAllBytes, 255, "A\xB0"},
                      SpellCase{"empty_text", "", FullSpell, 255, ""},
                      SpellCase{"zero_max_length", Gbk("中文"), 0, 0, ""},
                      SpellCase{"negative_options", Gbk("中文"), -1, 255, ""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Malformed and edge byte sequences. A lead followed by a byte that cannot trail (such as "1") is
// taken as a lone byte, and the next byte is converted on its own. Lone high bytes are dropped, or
// copied under KeepAllBytes. Option bits outside the three flags are ignored. The last case traces
// all flags: 中 gives ZHONG, ， gives ",", ① gives 1, 、 gives "?" and a gives A.
INSTANTIATE_TEST_SUITE_P(
    Bytes, TextToSpellCases,
    ::testing::Values(
        // 0xFF is never part of a pair: taking it as one would index outside the table.
        SpellCase{"ff_lead_dropped", "\xFF\x41", 0, 255, "A"},
        SpellCase{"ff_lead_kept", "\xFF\x41", KeepAllBytes, 255,
                  "\xFF"
                  "A"},
        SpellCase{"ff_trail_two_singles", "\xB0\xFF", MarkMissing, 255, ""},
        SpellCase{"ff_trail_two_singles_kept", "\xB0\xFF", KeepAllBytes, 255, "\xB0\xFF"},
        SpellCase{"ff_then_pair", "\xFF\xD6\xD0", 0, 255, "Z"},
        SpellCase{"last_row_last_column", "\xFE\xFE", MarkMissing, 255, "?"},
        SpellCase{"lead_before_low_byte",
                  "\xB0"
                  "1",
                  0, 255, "1"},
        SpellCase{"lead_before_low_byte_kept",
                  "\xB0"
                  "1",
                  KeepAllBytes, 255,
                  "\xB0"
                  "1"},
        SpellCase{"column_7f_is_missing", "\xB0\x7F", MarkMissing, 255, "?"},
        SpellCase{"byte_80_single", "\x80", KeepAllBytes, 255, "\x80"},
        SpellCase{"only_a_to_z_upper_cased", "z{~", KeepAllBytes, 255, "Z{~"},
        SpellCase{"tab_dropped_blank_kept", "a\tb c", 0, 255, "AB C"},
        SpellCase{"a2_low_trail_marked", "\xA2\x40", MarkMissing, 255, "?"},
        SpellCase{"a2_empty_entry_never_marked", "\xA2\xAB\xA2\xFE", MarkMissing, 255, ""},
        SpellCase{"a2_roman_ten", "\xA2\xAA", 0, 255, "10"},
        SpellCase{"a3_low_trail_dropped", "\xA3\x40", MarkMissing, 255, ""},
        SpellCase{"a3_low_trail_kept", "\xA3\x40", KeepAllBytes, 255, "\xC0"},
        SpellCase{"a3_80_kept_as_nul", "\xA3\x80", KeepAllBytes, 255, std::string(1, '\0')},
        SpellCase{"a3_fullwidth_blank_dropped", "\xA3\xA0", 0, 255, ""},
        SpellCase{"a3_fullwidth_blank_kept", "\xA3\xA0", KeepAllBytes, 255, " "},
        SpellCase{"greek_small_letters", Gbk("αψω"), 0, 255, "APSO"},
        SpellCase{"a6_outside_letters", "\xA6\xB9\xA6\xE0", MarkMissing, 255, "??"},
        SpellCase{"symbol_rows_a4_a5_missing", Gbk("あア"), MarkMissing, 255, "??"},
        SpellCase{"gbk3_and_gbk4", Gbk("們國學丂"), FullSpell, 255, "MENGUOXUEYU"},
        SpellCase{"unknown_bits_ignored", Gbk("中文"), 8 | FullSpell, 255, "ZHONGWEN"},
        SpellCase{"negative_max_length", Gbk("中文"), 0, -5, ""}, SpellCase{"max_length_cuts_ascii", "abc", 0, 2, "AB"},
        SpellCase{"all_options", Gbk("中，①、a"), FullSpell | MarkMissing | KeepAllBytes, 255, "ZHONG,1?A"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Book-title marks, quotes and the full-width question mark are dropped. The blanks, the digit and
// the upper-cased ASCII letters stay in place.
TEST(TextToSpell, ImportOptionsOnMixedQuestion)
{
    // The import converts with Options 0 and MaxLength 255.
    EXPECT_EQ(TextToSpell(Gbk("《诗经》中“关关雎鸠”的下一句是？ 2 Ab"), 0, 255), "SJZGGJJDXYJS 2 AB");
}

// The view stops after \xB0, so that byte must be handled as a lone lead at the end of the text.
// It is dropped without a mark even under MarkMissing, or copied under KeepAllBytes.
TEST(TextToSpell, NeverReadsPastTheEndOfTheText)
{
    // The byte after the view would make a valid pair with its last byte.
    const char buffer[] = "a\xB0\xA1";
    EXPECT_EQ(TextToSpell(std::string_view(buffer, 2), MarkMissing, 255), "A");
    EXPECT_EQ(TextToSpell(std::string_view(buffer, 2), KeepAllBytes, 255), "A\xB0");
}

// Cutting at every length from 0 to two past the whole output must give a prefix of the whole
// output. This holds for cuts inside a syllable, and a length past the end gives the whole output
// unchanged.
TEST(TextToSpell, CutAfterConversionAtEveryLength)
{
    // The trailing lone \xB0 puts the end-of-text lead case into every prefix check.
    const std::string text = Gbk("中华 Ωθ①⑩人民，、共和国ab12") + "\xB0";
    for (int options : {0, FullSpell, MarkMissing | KeepAllBytes, FullSpell | MarkMissing | KeepAllBytes}) {
        const std::string whole = TextToSpell(text, options, INT_MAX);
        // A non-empty whole output keeps the inner loop from checking only the empty string.
        ASSERT_FALSE(whole.empty());
        for (int length = 0; length <= static_cast<int>(whole.size()) + 2; ++length)
            EXPECT_EQ(TextToSpell(text, options, length), whole.substr(0, length))
                << "options " << options << ", length " << length;
    }
}

// The converter must give each piece's code exactly as if the piece were converted alone.
TEST(TextToSpell, LongTextEqualsItsPiecesConverted)
{
    // Whole characters convert on their own, so a long text gives its pieces'
    // codes in a row, wherever its pairs fall against the converter's blocks.
    const std::string withFF = Gbk("中华，Ωθ①a 1、學") + "\xFF"
                                                         "b";
    // The trailing "x" makes the piece an odd number of bytes, so repeated copies fall at
    // alternating byte offsets.
    const std::string validGbk = Gbk("朝辞白帝彩云间，ＡＢ１ａ！") + "x";
    for (const std::string& piece : {withFF, validGbk}) {
        // A one-byte lead of "z" shifts every copy by one byte against the start of the text.
        for (const std::string& lead : {std::string(), std::string("z")}) {
            for (int options : {0, FullSpell, MarkMissing | KeepAllBytes, FullSpell | MarkMissing | KeepAllBytes}) {
                std::string text = lead;
                std::string expected = TextToSpell(lead, options, INT_MAX);
                for (int k = 0; k < 400; ++k) {
                    text += piece;
                    expected += TextToSpell(piece, options, INT_MAX);
                }
                EXPECT_EQ(TextToSpell(text, options, INT_MAX), expected) << "options " << options;
                // With 400 copies the output is far past 3000 bytes, so the cut lands inside the
                // long text.
                EXPECT_EQ(TextToSpell(text, options, 3000), expected.substr(0, 3000)) << "options " << options;
            }
        }
    }
}

TEST(TextToSpell, GreekCapitalsAndSmallLettersShareOneTranscription)
{
    // Alpha to omega in GBK order, whole even for initials.
    const char* const letters[24] = {"A", "B", "G", "D", "E", "Z", "E", "TH", "I",  "K",  "L",  "M",
                                     "N", "X", "O", "P", "R", "S", "T", "U",  "PH", "KH", "PS", "O"};
    // Capitals are \xA6 followed by 0xA1 + k, and small letters are \xA6 followed by 0xC1 + k, for
    // the 24 letters.
    for (unsigned k = 0; k < 24; ++k) {
        const char capital[] = {'\xA6', static_cast<char>(0xA1 + k)};
        const char small[] = {'\xA6', static_cast<char>(0xC1 + k)};
        for (int options : {0, FullSpell, MarkMissing, FullSpell | KeepAllBytes}) {
            EXPECT_EQ(TextToSpell(std::string_view(capital, 2), options, 255), letters[k])
                << "capital " << k << ", options " << options;
            EXPECT_EQ(TextToSpell(std::string_view(small, 2), options, 255), letters[k])
                << "small " << k << ", options " << options;
        }
    }
}

// Each pair is followed by 'a', so a lead that forms no pair still has a next byte. The input
// never holds an ASCII '?', because leads are at least 0x81 and trails at least 0x40. Erasing
// every '?' therefore removes only the marks.
TEST(TextToSpell, CommonOptionsAgreeWithMarkedConversionOnEveryPair)
{
    // Options 0 and FullSpell take their own tables; with MarkMissing added the
    // rules are followed one by one. Past the marks, both must give the same.
    for (unsigned lead = 0x81; lead <= 0xFF; ++lead) {
        // The trail range includes 0x7F and 0xFF, which the Bytes cases show are not converted as
        // valid pairs.
        for (unsigned trail = 0x40; trail <= 0xFF; ++trail) {
            const char pair[] = {static_cast<char>(lead), static_cast<char>(trail), 'a'};
            const std::string_view text(pair, 3);
            for (int options : {0, FullSpell}) {
                std::string marked = TextToSpell(text, options | MarkMissing, 255);
                std::erase(marked, '?');
                EXPECT_EQ(TextToSpell(text, options, 255), marked)
                    << std::hex << lead << trail << ", options " << options;
            }
        }
    }
}

TEST(TextToSpell, EveryDoubleByteCodeGivesUpperCaseLettersOrMark)
{
    // Walks the whole lead/trail rectangle with FullSpell | MarkMissing: a hanzi
    // code gives its syllable, any other code a mark, and nothing else appears.
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        // Rows A2, A3 and A6 are skipped here. Rows A4 and A5 stay in, because they are marked as
        // missing.
        if (lead >= 0xA2 && lead <= 0xA6 && lead != 0xA4 && lead != 0xA5)
            continue;  // rows with tables of their own
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            const char pair[] = {static_cast<char>(lead), static_cast<char>(trail)};
            const std::string spell = TextToSpell(std::string_view(pair, 2), FullSpell | MarkMissing, 255);
            // SyllableIndex gives a 1-based number into SyllableTable, and 0 means the code has no
            // syllable.
            const unsigned number = SyllableIndex[SyllableIndexPosition(lead, trail)];
            if (number == 0) {
                EXPECT_EQ(spell, "?") << std::hex << lead << trail;
                continue;
            }
            // Checks the number before SyllableTable is indexed with it.
            ASSERT_LE(number, static_cast<unsigned>(SyllableCount));
            // The table's entries are compared letter by letter with each letter upper-cased, so
            // the output holds no other byte.
            ASSERT_EQ(spell.size(), std::strlen(SyllableTable[number - 1])) << std::hex << lead << trail;
            for (size_t k = 0; k < spell.size(); ++k)
                EXPECT_EQ(spell[k], SyllableTable[number - 1][k] - 'a' + 'A');
        }
    }
}

}  // namespace
}  // namespace ql
