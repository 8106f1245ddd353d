// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/config.h"

#include "platform/IniFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace ql {
namespace {

using test::ReadFile;
using test::TempDir;

// The eleven fields side by side, so a whole object compares in one check.
struct Fields {
    // The member order matches FieldsOf and the brace lists of kDefaults and the cases, so each
    // case gives all eleven values by position.
    std::int32_t Top, Left, Height, Width, AlphaValue, SearchType;
    bool AutoSendToQQ, UseGoogle, AutoPrintScreen;
    std::string Code;
    std::int32_t ResultCount;

    // Defaulted equality compares member by member, so one EXPECT_EQ reports a difference in any
    // field.
    bool operator==(const Fields&) const = default;
};

Fields FieldsOf(const TIniOptions& o)
{
    return {o.Top,          o.Left,      o.Height,          o.Width, o.AlphaValue, o.SearchType,
            o.AutoSendToQQ, o.UseGoogle, o.AutoPrintScreen, o.Code,  o.ResultCount};
}

// gtest finds this PrintTo by argument-dependent lookup and uses it to print both sides when a
// Fields comparison fails; Code is quoted so that an empty or blank-padded value stays visible.
void PrintTo(const Fields& f, std::ostream* os)
{
    *os << "{" << f.Top << "," << f.Left << "," << f.Height << "," << f.Width << "," << f.AlphaValue << ","
        << f.SearchType << "," << f.AutoSendToQQ << "," << f.UseGoogle << "," << f.AutoPrintScreen << ",'" << f.Code
        << "'," << f.ResultCount << "}";
}

const std::string kDefaultCode = "Zq7TkLm2Wd9XbR4pNc8VhY3sFg6JuA1e";
// The values a load gives for keys missing from an existing file. A missing file gives zeros
// instead, as the first-save test shows.
const Fields kDefaults{120, 284, 517, 565, 10, 0, false, false, false, kDefaultCode, 10};

// f is taken by value, so each case edits its own copy and kDefaults itself never changes.
Fields With(Fields f, void (*change)(Fields&))
{
    change(f);
    return f;
}

struct LoadCase {
    const char* name;
    std::string file;
    Fields expected;
};

class ConfigLoad : public ::testing::TestWithParam<LoadCase> { };

TEST_P(ConfigLoad, ReadsEveryKeyWithItsDefault)
{
    TempDir dir;
    TIniOptions options;
    options.LoadFromFile(dir.Write("config.ini", GetParam().file));
    EXPECT_EQ(FieldsOf(options), GetParam().expected);
}

// Worked number cases: "$FFFFFFFF" is 32 set bits and reads as -1, and "010" is decimal 10, not
// octal 8. "2147483648" and "0x100000000" do not fit 32 bits, and text after the digits ("12px",
// "0x1G") or a bare prefix ("0x", "$") also gives the default. A boolean key is true for any
// nonzero number, 5 and -1 included.
const LoadCase kLoads[] = {
    {"EmptyFileGivesAllDefaults", "", kDefaults},
    {"OnlyOptionSection", "[Option]\nSearchType=2\n", With(kDefaults, [](Fields& f) { f.SearchType = 2; })},
    {"FullFile",
     "[Win]\nTop=1\nLeft=2\nHeight=3\nWidth=4\nAlphaValue=5\n[Option]\nSearchType=1\n"
     "AutoSendToQQ=1\nUseGoogle=1\nAutoPrintScreen=1\n[Google]\nCode=abc\nResultCount=6\n",
     {1, 2, 3, 4, 5, 1, true, true, true, "abc", 6}},
    {"NamesIgnoreCaseAndCrLf", "[win]\r\ntop=7\r\n[GOOGLE]\r\ncode=\r\n",
     With(kDefaults,
          [](Fields& f) {
              f.Top = 7;
              f.Code = "";
          })},
    {"BooleanFiveIsTrue", "[Option]\nAutoPrintScreen=5\nUseGoogle=0\nAutoSendToQQ=-1\n",
     With(kDefaults,
          [](Fields& f) {
              f.AutoPrintScreen = true;
              f.AutoSendToQQ = true;
          })},
    {"BooleanNotANumberGivesItsDefault", "[Option]\nAutoPrintScreen=yes\n", kDefaults},
    {"HexWithPrefix0x", "[Win]\nTop=0x10\nLeft=0X1f\n",
     With(kDefaults,
          [](Fields& f) {
              f.Top = 16;
              f.Left = 31;
          })},
    {"HexWithDollar", "[Win]\nTop=$10\nLeft=-$10\nHeight=$FFFFFFFF\n",
     With(kDefaults,
          [](Fields& f) {
              f.Top = 16;
              f.Left = -16;
              f.Height = -1;
          })},
    {"DecimalSignsAndLimits", "[Win]\nTop=-5\nLeft=+7\nHeight=2147483647\nWidth=-2147483648\n",
     With(kDefaults,
          [](Fields& f) {
              f.Top = -5;
              f.Left = 7;
              f.Height = 2147483647;
              f.Width = INT32_MIN;
          })},
    {"LeadingZeroIsDecimal", "[Win]\nTop=010\n", With(kDefaults, [](Fields& f) { f.Top = 10; })},
    {"NotANumberGivesTheDefault",
     "[Win]\nTop=0x\nLeft=0x1G\nHeight=abc\nWidth=12px\nAlphaValue=2147483648\n[Google]\n"
     "ResultCount=$\n",
     kDefaults},
    {"HexTooLargeGivesTheDefault", "[Win]\nTop=0x100000000\n", kDefaults},
    {"QuotedNumber", "[Win]\nTop=\"12\"\n", With(kDefaults, [](Fields& f) { f.Top = 12; })},
    {"CodeIsGbkText", "[Google]\nCode=\xC0\xEE\xB0\xD7 x\n",
     With(kDefaults, [](Fields& f) { f.Code = "\xC0\xEE\xB0\xD7 x"; })},
};

// The lambda makes each case's name the test's suffix, so a failure names its case.
INSTANTIATE_TEST_SUITE_P(Settings, ConfigLoad, ::testing::ValuesIn(kLoads),
                         [](const auto& p) { return std::string(p.param.name); });

struct ModeCase {
    std::int32_t searchType;
    std::optional<std::uint8_t> mode;
};

TEST(SearchMode, FileNumberingAndMemoryNumberingSwapThePinyinModes)
{
    // File SearchType 1 and 2 map to modes 2 and 1, and 0 maps to 0. Every other number, negatives
    // included, has no mode.
    const ModeCase cases[] = {{0, 0}, {1, 2}, {2, 1}, {3, std::nullopt}, {7, std::nullopt}, {-1, std::nullopt}};
    for (const ModeCase& c : cases) {
        EXPECT_EQ(SearchTypeToMode(c.searchType), c.mode) << "SearchType " << c.searchType;
        // The way back is checked only for types that have a mode.
        if (c.mode) {
            EXPECT_EQ(SearchModeToType(*c.mode), c.searchType) << "mode " << int(*c.mode);
        }
    }
    EXPECT_EQ(SearchModeToType(0), 0);
    EXPECT_EQ(SearchModeToType(1), 2);
    EXPECT_EQ(SearchModeToType(2), 1);
}

TEST(SearchMode, UnknownSearchTypeLeavesModeZeroAndSavesZero)
{
    TempDir dir;
    // 7 is kept as stored at load time (the ASSERT below) rather than corrected.
    const std::string file = dir.Write("config.ini", "[Option]\nSearchType=7\n");
    TIniOptions options;
    options.LoadFromFile(file);
    ASSERT_EQ(options.SearchType, 7);
    // 7 has no mode, so value_or gives 0, and mode 0 maps back to SearchType 0, which is what the
    // file then holds.
    const std::uint8_t mode = SearchTypeToMode(options.SearchType).value_or(0);
    options.SearchType = SearchModeToType(mode);
    options.SaveToFile(file);
    // Newlines on both sides match the whole line, so a value such as "SearchType=70" would not
    // pass.
    EXPECT_NE(ReadFile(file).find("\nSearchType=0\n"), std::string::npos);
}

const std::string kFirstRunFile = "[Win]\nTop=0\nLeft=0\nHeight=220\nWidth=340\nAlphaValue=0\n"
                                  "[Option]\nSearchType=0\nAutoSendToQQ=0\nUseGoogle=0\nAutoPrintScreen=0\n"
                                  "[Google]\nCode=\nResultCount=0\n";

TEST(Config, NoFileKeepsTheEmptyStateAndTheFirstSaveWritesAllKeysInOrder)
{
    TempDir dir;
    const std::string file = dir.File("config.ini");
    TIniOptions options;
    options.LoadFromFile(file);
    // A missing file leaves the zero state, unlike an empty existing file, which yields kDefaults.
    EXPECT_EQ(FieldsOf(options), (Fields{0, 0, 0, 0, 0, 0, false, false, false, "", 0}));

    // What the window leaves at its minimum size, unmoved.
    options.LoadFromFile(file);
    // The second load from the still-missing file keeps the zeros; only the size is set before
    // saving.
    options.Height = 220;
    options.Width = 340;
    options.SaveToFile(file);
    // The save writes every key of the three sections in a fixed order, even though no file
    // existed.
    EXPECT_EQ(ReadFile(file), kFirstRunFile);
}

TEST(Config, LoadAndSaveKeepHandEditsCommentsAndUnknownKeys)
{
    TempDir dir;
    const std::string original =
        "; my settings\r\n[Win]\r\nTop=10\r\nLeft=20\r\nExtra=keep me\r\nHeight=300\r\n"
        "Width=400\r\nAlphaValue=77\r\n\r\n[Mine]\r\nx=\xC0\xEE\r\n\r\n[Option]\r\nSearchType=1\r\n"
        "AutoSendToQQ=1\r\nUseGoogle=1\r\nAutoPrintScreen=5\r\n[Google]\r\nCode=secret\r\n"
        "ResultCount=3\r\n";
    // The file mixes CRLF line ends, a comment, blank lines, an unknown key inside [Win] and a
    // whole unknown section with non-ASCII bytes. All of these must come back byte for byte.
    const std::string file = dir.Write("config.ini", original);

    TIniOptions options;
    options.LoadFromFile(file);
    // What shutdown does: reload, then put the window's own values.
    options.LoadFromFile(file);
    options.Top = 11;
    // SearchType 1 maps to mode 2 and back to 1, so this leaves the stored value as it was.
    options.SearchType = SearchModeToType(*SearchTypeToMode(options.SearchType));
    options.SaveToFile(file);

    std::string expected = original;
    // Only two texts change. Top becomes 11, and AutoPrintScreen, loaded from 5 as true, is
    // written back as 1. The numbers 6 and 17 are the lengths of the replaced texts.
    expected.replace(expected.find("Top=10"), 6, "Top=11");
    expected.replace(expected.find("AutoPrintScreen=5"), 17, "AutoPrintScreen=1");
    EXPECT_EQ(ReadFile(file), expected);
}

TEST(Config, ReloadTakesUnusedKeysFromTheFileAsItIsNow)
{
    TempDir dir;
    const std::string file = dir.Write("config.ini", "[Win]\nAlphaValue=1\n");
    TIniOptions options;
    options.LoadFromFile(file);
    // The file changes behind the loaded object, as another editor would change it.
    IniFile(file).WriteString("Google", "Code", "edited");
    options.LoadFromFile(file);
    // The second load picked up "edited", so the save writes that rather than the Code from the
    // first load.
    options.SaveToFile(file);
    TIniOptions reread;
    reread.LoadFromFile(file);
    EXPECT_EQ(reread.Code, "edited");
    EXPECT_EQ(reread.AlphaValue, 1);
}

TEST(Config, CodeIsCutAt2047BytesWithoutSplittingACharacter)
{
    TempDir dir;
    TIniOptions options;
    options.LoadFromFile(dir.Write("a.ini", "[Google]\nCode=" + std::string(3000, 'a') + "\n"));
    // 3000 ASCII bytes are cut to exactly 2047.
    EXPECT_EQ(options.Code, std::string(2047, 'a'));

    // 2046 ASCII bytes plus a two-byte character would make 2048. The whole character is dropped
    // rather than half of it kept.
    options.LoadFromFile(dir.Write("b.ini", "[Google]\nCode=" + std::string(2046, 'a') + "\xC0\xEE\n"));
    EXPECT_EQ(options.Code, std::string(2046, 'a'));

    options.LoadFromFile(dir.Write("c.ini", "[Google]\nCode=" + std::string(2045, 'a') + "\xC0\xEE\n"));
    // With 2045 ASCII bytes the character ends exactly at byte 2047 and stays.
    EXPECT_EQ(options.Code, std::string(2045, 'a') + "\xC0\xEE");
}

TEST(Config, UnwritableFileRaisesNamingIt)
{
    TempDir dir;
    // A path below a regular file cannot be written, not even by root.
    const std::string file = dir.Write("plain", "x") + "/config.ini";
    TIniOptions options;
    try {
        options.SaveToFile(file);
        FAIL() << "no exception";
    } catch (const IniWriteError& e) {
        // The message is exactly "Unable to write to " followed by the path given.
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + file);
    }
}

TEST(Config, KeysWrittenBeforeAFailureStay)
{
    TempDir dir;
    const std::string file = dir.File("config.ini");
    TIniOptions options;
    options.Top = 5;
    options.AutoPrintScreen = true;
    options.Code = "two\nlines";  // refused: it would break the file's structure
    EXPECT_THROW(options.SaveToFile(file), IniWriteError);
    // Keys are written one after another: [Win] and [Option] reach the file before Code is
    // refused, nothing of [Google] is written, and nothing already written is undone.
    EXPECT_EQ(ReadFile(file), "[Win]\nTop=5\nLeft=0\nHeight=0\nWidth=0\nAlphaValue=0\n"
                              "[Option]\nSearchType=0\nAutoSendToQQ=0\nUseGoogle=0\nAutoPrintScreen=1\n");
}

TEST(Config, AbsentFileObjectDoesNothing)
{
    TIniOptions options;
    options.Top = 3;
    // Both calls accept a null file object and leave the fields as they were set.
    options.ReadFrom(nullptr);
    options.WriteTo(nullptr);
    EXPECT_EQ(options.Top, 3);
}

TEST(Config, OneInstancePerProcess)
{
    TIniOptions& a = IniOptions();
    // IniOptions returns the same object on every call. The zero check holds only while nothing
    // else in this process has loaded or changed it.
    EXPECT_EQ(&a, &IniOptions());
    EXPECT_EQ(FieldsOf(a), (Fields{0, 0, 0, 0, 0, 0, false, false, false, "", 0}));
}

}  // namespace
}  // namespace ql
