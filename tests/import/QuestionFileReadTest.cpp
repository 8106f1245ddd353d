// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/ImportTexts.h"
#include "import/QuestionImport.h"
#include "pinyin/IMCode.h"
#include "platform/GbkCodec.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace ql::test {
namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;  // question, answer (UTF-8)

// The rows hold GBK bytes. They are converted to UTF-8 so they can be compared with the UTF-8
// literals in the cases.
Rows QuestionsAndAnswers(const QuestionImport& import)
{
    Rows out;
    for (const auto& row : import.Rows())
        out.emplace_back(GbkToUtf8(row.question), GbkToUtf8(row.answer));
    return out;
}

// skipped counts the non-empty lines that were dropped for having no bar.
struct ReadCase {
    const char* name;
    std::string fileUtf8;  // written to the file as GBK
    Rows expected;
    int skipped;
};

// gtest calls this PrintTo to show a failing parameter by its name rather than as a dump of its
// bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadQuestionFile : public testing::TestWithParam<ReadCase> { };

// Each case checks the rows, and that rowsRead and skippedLines agree with them. Each row's number
// is its 1-based position as text, and its spell is TextToSpell of the question with the same
// arguments the import uses.
TEST_P(ReadQuestionFile, GivesTheTrimmedRowsNumberedInOrder)
{
    const ReadCase& c = GetParam();
    TempDir dir;
    QuestionImport import;
    // Gbk(c.fileUtf8) writes the file in GBK, so these cases read through GBK detection.
    const auto r = import.ImportToPreview(dir.Write("q.txt", Gbk(c.fileUtf8)));
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(QuestionsAndAnswers(import), c.expected);
    EXPECT_EQ(import.Summary().rowsRead, static_cast<int>(c.expected.size()));
    EXPECT_EQ(import.Summary().skippedLines, c.skipped);
    for (size_t i = 0; i < import.Rows().size(); ++i) {
        const PreviewRow& row = import.Rows()[i];
        EXPECT_EQ(row.number, std::to_string(i + 1));
        EXPECT_EQ(row.spell, TextToSpell(row.question, 0, 255));
    }
}

// ASCII blanks and control characters are trimmed from both sides, but the full-width blank is
// kept. Empty and blank-only lines are dropped without being counted. Only the first bar splits a
// line. A line without a bar is skipped and counted. In the bar-byte case, the lone 亅 line has no
// real bar, so it is the one skipped line.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReadQuestionFile,
    testing::Values(ReadCase{"Empty", "", {}, 0},
                    ReadCase{"TrimsBlanksAndControls", "  题目一 \t|\t 答案一  \n", {{"题目一", "答案一"}}, 0},
                    ReadCase{"FullWidthBlankStays", "　题　|　答　\n", {{"　题　", "　答　"}}, 0},
                    ReadCase{"EmptyLinesLeaveNoGaps", "\n一|1\n\n\n二|2\n\n", {{"一", "1"}, {"二", "2"}}, 0},
                    ReadCase{"BlankOnlyLineIsEmpty", "一|1\n   \t \n二|2", {{"一", "1"}, {"二", "2"}}, 0},
                    ReadCase{"CrLf", "一|1\r\n二|2\r\n\r\n", {{"一", "1"}, {"二", "2"}}, 0},
                    ReadCase{"LastLineWithoutBreak", "一|1\n二|2", {{"一", "1"}, {"二", "2"}}, 0},
                    ReadCase{"FurtherBarsBelongToTheAnswer", "题|答|案\n", {{"题", "答|案"}}, 0},
                    ReadCase{"LeadingBarGivesEmptyQuestion", "|答案\n", {{"", "答案"}}, 0},
                    ReadCase{"LinesWithoutBarAreSkippedAndCounted",
                             "没有竖线\n一|1\nno bar either\r\n二|2\n",
                             {{"一", "1"}, {"二", "2"}},
                             2},
                    // 亅 is 81 7C in GBK: its second byte is a "|" and must not split the line.
                    ReadCase{"BarByteInsideDoubleByteCharacter", "亅字题|答\n亅\n", {{"亅字题", "答"}}, 1},
                    // NUL bytes cannot travel in an SQL text and are dropped (a few of
                    // them do not make the file UTF-16).
                    ReadCase{"NulBytesDropped", std::string("a\0b|c\0d\n", 8), {{"ab", "cd"}}, 0}),
    [](const testing::TestParamInfo<ReadCase>& p) { return std::string(p.param.name); });

// The same text written as GBK, as UTF-8 and as UTF-8 with a BOM must give identical GBK rows. The
// first line ends in CRLF and the second in LF.
TEST(ReadQuestionFileEncoding, Utf8WithOrWithoutBomAndGbkGiveTheSameRows)
{
    const std::string text = "床前明月光的下一句|疑是地上霜\r\nQuenlor卡牌中底色为“绿色”的牌属于|防护类卡牌\n";
    struct Variant {
        const char* name;
        std::string bytes;
    };
    const std::vector<Variant> variants = {
        {"gbk", Gbk(text)},
        {"utf-8", text},
        {"utf-8 with bom", "\xEF\xBB\xBF" + text},
    };
    TempDir dir;
    for (const auto& v : variants) {
        SCOPED_TRACE(v.name);
        QuestionImport import;
        ASSERT_TRUE(import.ImportToPreview(dir.Write("q.txt", v.bytes)).ok());
        ASSERT_EQ(import.Rows().size(), 2u);
        EXPECT_EQ(import.Rows()[0].question, Gbk("床前明月光的下一句"));
        EXPECT_EQ(import.Rows()[0].answer, Gbk("疑是地上霜"));
        // The spell begins with the question's initials, CQMYG, for 床前明月光.
        EXPECT_EQ(import.Rows()[0].spell.substr(0, 5), "CQMYG");
        EXPECT_EQ(import.Rows()[1].question, Gbk("Quenlor卡牌中底色为“绿色”的牌属于"));
        // ASCII letters in a question go into the spell upper-cased, so Quenlor gives QUENLOR.
        EXPECT_EQ(import.Rows()[1].spell.substr(0, 7), "QUENLOR");
    }
}

// The first line is valid GBK but not valid UTF-8, so its bytes are taken as they are. The ASCII
// line is the same in either encoding.
TEST(ReadQuestionFileEncoding, PlainAsciiAndInvalidUtf8StayAsTheyAre)
{
    TempDir dir;
    // B4 B2 is GBK for 床 but not UTF-8; the file must not be touched.
    const std::string gbk = "\xB4\xB2|x\nabc|def\n";
    QuestionImport import;
    ASSERT_TRUE(import.ImportToPreview(dir.Write("q.txt", gbk)).ok());
    ASSERT_EQ(import.Rows().size(), 2u);
    EXPECT_EQ(import.Rows()[0].question, "\xB4\xB2");
    EXPECT_EQ(import.Rows()[1].question, "abc");
    EXPECT_EQ(import.Rows()[1].answer, "def");
}

// Utf16 encodes each code point of the UTF-8 text as one 16-bit unit in the chosen byte order. For
// example, "|" (U+007C) becomes 00 7C big-endian and 7C 00 little-endian.
std::string Utf16(const std::string& utf8, bool bigEndian)
{
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        // NextCodePoint moves i past the whole UTF-8 sequence, which is how the loop advances.
        const char32_t cp = NextCodePoint(utf8, i);
        const auto unit = static_cast<unsigned>(cp);  // the texts here stay in the BMP
        const char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

// QL_SAMPLE_QUESTIONS is a path fixed at build time, and the sample file is in UTF-8.
std::string SampleQuestions() { return ReadFile(QL_SAMPLE_QUESTIONS); }

// forced is the encoding passed to the import, with Auto meaning detect. read is the encoding the
// summary must report. undecodable lists the 1-based numbers of the lines that were skipped.
struct EncodingCase {
    const char* name;
    std::string bytes;
    TextEncoding forced;
    TextEncoding read;
    Rows expected;
    std::vector<int> undecodable;
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class ReadQuestionFileEncodings : public testing::TestWithParam<EncodingCase> { };

// Each case also checks that every kept question and answer is valid GBK, whatever the file's
// encoding.
TEST_P(ReadQuestionFileEncodings, GivesTheRowsAndSkipsWhatDoesNotDecode)
{
    const EncodingCase& c = GetParam();
    TempDir dir;
    QuestionImport import;
    // {} leaves the progress callbacks empty.
    const auto r = import.ImportToPreview(dir.Write("q.txt", c.bytes), {}, c.forced);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(QuestionsAndAnswers(import), c.expected);
    EXPECT_EQ(import.Summary().undecodableLines, c.undecodable);
    EXPECT_EQ(import.Summary().encoding, c.read);
    for (const PreviewRow& row : import.Rows())
        EXPECT_TRUE(IsValidGbk(row.question) && IsValidGbk(row.answer)) << row.number;
}

// The two rows end in CRLF and LF, so each case also mixes line endings.
const std::string kTwoRows = "一|1\r\n二|2\n";
const Rows kTwoRowsRead = {{"一", "1"}, {"二", "2"}};

// A byte order mark decides the encoding. Without one, a short text valid in both encodings is
// read as GBK. A forced encoding is used even when it decodes nothing. Lone CR, CRLF and LF all
// end lines. A line that does not decode, or whose character GBK lacks, is skipped and reported by
// its number while the other rows are kept.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadQuestionFileEncodings,
    testing::Values(
        // 木|水 in GBK is C4 BE 7C CB AE, also valid UTF-8 (ľ|ˮ, which GBK lacks).
        EncodingCase{
            "ShortGbkThatIsValidUtf8", "\xC4\xBE|\xCB\xAE", TextEncoding::Auto, TextEncoding::Gbk, {{"木", "水"}}, {}},
        EncodingCase{"ShortGbkForcedAsUtf8", "\xC4\xBE|\xCB\xAE\n", TextEncoding::Utf8, TextEncoding::Utf8, {}, {1}},
        // café in UTF-8 (C3 A9) reads as caf茅 in GBK; é beside letters is the likelier.
        EncodingCase{
            "LatinWordInUtf8", "caf\xC3\xA9|coffee", TextEncoding::Auto, TextEncoding::Utf8, {{"café", "coffee"}}, {}},
        EncodingCase{"LatinWordForcedAsGbk",
                     "caf\xC3\xA9|coffee",
                     TextEncoding::Gbk,
                     TextEncoding::Gbk,
                     {{"caf茅", "coffee"}},
                     {}},
        EncodingCase{"Utf8Bom", "\xEF\xBB\xBF" + kTwoRows, TextEncoding::Auto, TextEncoding::Utf8, kTwoRowsRead, {}},
        EncodingCase{"Utf16LeBom",
                     "\xFF\xFE" + Utf16(kTwoRows, false),
                     TextEncoding::Auto,
                     TextEncoding::Utf16,
                     kTwoRowsRead,
                     {}},
        EncodingCase{"Utf16BeBom",
                     "\xFE\xFF" + Utf16(kTwoRows, true),
                     TextEncoding::Auto,
                     TextEncoding::Utf16,
                     kTwoRowsRead,
                     {}},
        EncodingCase{"Utf16ForcedWithoutBom",
                     Utf16(kTwoRows, false),
                     TextEncoding::Utf16,
                     TextEncoding::Utf16,
                     kTwoRowsRead,
                     {}},
        // Without a mark UTF-16 shows by the zero bytes of its ASCII, in either order.
        EncodingCase{
            "Utf16LeWithoutBom", Utf16(kTwoRows, false), TextEncoding::Auto, TextEncoding::Utf16, kTwoRowsRead, {}},
        EncodingCase{
            "Utf16BeWithoutBom", Utf16(kTwoRows, true), TextEncoding::Auto, TextEncoding::Utf16, kTwoRowsRead, {}},
        EncodingCase{"Utf16BeForcedWithoutBom",
                     Utf16(kTwoRows, true),
                     TextEncoding::Utf16,
                     TextEncoding::Utf16,
                     kTwoRowsRead,
                     {}},
        EncodingCase{"LoneCrLineEnds", Gbk("一|1\r二|2\r"), TextEncoding::Auto, TextEncoding::Gbk, kTwoRowsRead, {}},
        EncodingCase{"MixedLineEnds",
                     Gbk("一|1\r\n\r二|2\n三|3\r四|4"),
                     TextEncoding::Auto,
                     TextEncoding::Gbk,
                     {{"一", "1"}, {"二", "2"}, {"三", "3"}, {"四", "4"}},
                     {}},
        // 81 20: a lead byte before a blank is no GBK; line 2 is skipped and reported.
        EncodingCase{"UndecodableGbkLine",
                     Gbk("床前明月光|一\n") + "\x81 |bad\n" + Gbk("疑是地上霜|二\n"),
                     TextEncoding::Auto,
                     TextEncoding::Gbk,
                     {{"床前明月光", "一"}, {"疑是地上霜", "二"}},
                     {2}},
        EncodingCase{"Utf8CharacterGbkLacks",
                     "一|1\n\xF0\x9F\x98\x80|x\n二|2\n",
                     TextEncoding::Auto,
                     TextEncoding::Utf8,
                     kTwoRowsRead,
                     {2}}),
    [](const testing::TestParamInfo<EncodingCase>& p) { return std::string(p.param.name); });

TEST(ReadQuestionFileEncoding, Utf8WithOneStrayByteKeepsEveryOtherRow)
{
    // The sample questions in UTF-8 and one line that is not UTF-8: read as
    // GBK, the stray E9 would take the "|" after it as its trail byte.
    const std::string sample = SampleQuestions();
    ASSERT_FALSE(sample.empty());
    TempDir dir;
    QuestionImport expected;
    ASSERT_TRUE(expected.ImportToPreview(dir.Write("sample.txt", sample)).ok());
    // The sample gives 13 rows, which is the count the later checks rely on.
    ASSERT_EQ(expected.Rows().size(), 13u);

    QuestionImport import;
    // Read as UTF-8, the appended line is the only one that does not decode, so UTF-8 still wins
    // detection.
    ASSERT_TRUE(import.ImportToPreview(dir.Write("q.txt", sample + "caf\xE9|x\n")).ok());
    EXPECT_EQ(import.Summary().encoding, TextEncoding::Utf8);
    EXPECT_EQ(import.Summary().undecodableLines, std::vector<int>{14});
    EXPECT_EQ(QuestionsAndAnswers(import), QuestionsAndAnswers(expected));
    // Index 12 is the sample's last row, confirming that the skipped line took no earlier row with
    // it.
    EXPECT_EQ(import.Rows()[12].question, Gbk("“床前明月光”出自哪位诗人的作品"));
}

TEST(ReadQuestionFileEncoding, GbkSampleReadsAsGbk)
{
    TempDir dir;
    QuestionImport import;
    // The GBK copy of the same sample must be detected as GBK, with no lines skipped.
    ASSERT_TRUE(import.ImportToPreview(dir.Write("q.txt", Gbk(SampleQuestions()))).ok());
    EXPECT_EQ(import.Summary().encoding, TextEncoding::Gbk);
    EXPECT_EQ(import.Rows().size(), 13u);
    EXPECT_TRUE(import.Summary().undecodableLines.empty());
}

TEST(ReadQuestionFileFailure, FarTooLargeFilesAreRefused)
{
    TempDir dir;
    // A sparse file larger than the limit, and a device without end.
    const std::string big = dir.Write("big.txt", "");
    // truncate makes a sparse file one byte over MaxQuestionFileBytes without writing its contents
    // to disk.
    ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(MaxQuestionFileBytes + 1)), 0);
    // /dev/zero has no end, so reading it can only stop at the limit. Both inputs must give the
    // same refusal and leave no rows.
    for (const std::string& name : {big, std::string("/dev/zero")}) {
        SCOPED_TRACE(name);
        QuestionImport import;
        const auto r = import.ImportToPreview(name);
        EXPECT_EQ(r.status, ImportStepResult::Status::Failed);
        EXPECT_EQ(r.message, std::string(importtext::ImportFailedPrefix) + "文件大于256MB,不是题库文件");
        EXPECT_TRUE(import.Rows().empty());
    }
}

TEST(ReadQuestionFileEncoding, NamesOfTheEncodings)
{
    // Encoding names are matched regardless of case, and UTF-8 may be written with or without the
    // hyphen.
    EXPECT_EQ(ParseTextEncoding("GBK"), TextEncoding::Gbk);
    EXPECT_EQ(ParseTextEncoding("utf-8"), TextEncoding::Utf8);
    EXPECT_EQ(ParseTextEncoding("UTF8"), TextEncoding::Utf8);
    EXPECT_EQ(ParseTextEncoding("utf-16"), TextEncoding::Utf16);
    EXPECT_EQ(ParseTextEncoding("auto"), TextEncoding::Auto);
    // An unknown name gives nullopt rather than a default encoding.
    EXPECT_EQ(ParseTextEncoding("latin1"), std::nullopt);
    // Every encoding's printed name must parse back to that same encoding.
    for (TextEncoding e : {TextEncoding::Auto, TextEncoding::Gbk, TextEncoding::Utf8, TextEncoding::Utf16})
        EXPECT_EQ(ParseTextEncoding(TextEncodingName(e)), e);
}

TEST(ReadQuestionFileAgain, AppendsAndNumbersOn)
{
    TempDir dir;
    const std::string file = dir.Write("q.txt", Gbk("一|1\n二|2\n"));
    QuestionImport import;
    ASSERT_TRUE(import.ImportToPreview(file).ok());
    // Reading the same file a second time appends its rows instead of replacing them, and
    // numbering continues from 3.
    ASSERT_TRUE(import.ImportToPreview(file).ok());
    EXPECT_EQ(QuestionsAndAnswers(import), (Rows{{"一", "1"}, {"二", "2"}, {"一", "1"}, {"二", "2"}}));
    EXPECT_EQ(import.Rows()[3].number, "4");
    EXPECT_EQ(import.Summary().rowsRead, 4);
}

TEST(ReadQuestionFileFailure, MissingFileOrDirectoryChangesNothing)
{
    TempDir dir;
    QuestionImport import;
    // One row is read first, so the checks below can show that a failed read keeps it.
    ASSERT_TRUE(import.ImportToPreview(dir.Write("q.txt", "a|b\n")).ok());
    // An absent file, a directory, and a directory with a trailing slash are all reported as a
    // missing file.
    for (const std::string& name : {dir.File("absent.txt"), dir.Path(), dir.Path() + "/"}) {
        SCOPED_TRACE(name);
        const auto r = import.ImportToPreview(name);
        EXPECT_EQ(r.status, ImportStepResult::Status::FileMissing);
        EXPECT_EQ(r.message, "题库文件不存在!");
        EXPECT_EQ(import.Rows().size(), 1u);
    }
}

TEST(ReadQuestionFileFailure, UnreadableFileIsReportedWithThePrefix)
{
    // /proc/self/mem exists but reading it from offset 0 fails (EIO), also
    // for root, whom file permissions would not stop.
    QuestionImport import;
    // The message is the failure prefix followed by a reason. Its length must be greater than the
    // prefix alone, and no rows are added.
    const auto r = import.ImportToPreview("/proc/self/mem");
    EXPECT_EQ(r.status, ImportStepResult::Status::Failed);
    EXPECT_EQ(r.message.rfind(importtext::ImportFailedPrefix, 0), 0u) << r.message;
    EXPECT_GT(r.message.size(), std::string(importtext::ImportFailedPrefix).size());
    EXPECT_TRUE(import.Rows().empty());
}

TEST(ReadQuestionFileProgress, RisesToExactlyOneHundredAndRetitles)
{
    TempDir dir;
    std::string text;
    // 500 lines give enough steps for more than ten progress reports.
    for (int i = 0; i < 500; ++i)
        text += "question " + std::to_string(i) + "|answer\n";
    std::vector<int> positions;
    std::vector<std::string> titles;
    // The first callback receives each position, and the second receives each new title.
    const ImportProgress progress{[&](int p) { positions.push_back(p); },
                                  [&](const std::string& t) { titles.push_back(t); }};
    QuestionImport import;
    ASSERT_TRUE(import.ImportToPreview(dir.Write("q.txt", text), progress).ok());
    ASSERT_GT(positions.size(), 10u);
    EXPECT_EQ(positions.back(), 100);
    // The positions rise strictly, so no value repeats, and the last one must be exactly 100.
    for (size_t i = 1; i < positions.size(); ++i)
        EXPECT_LT(positions[i - 1], positions[i]);
    // The title is set exactly once, to FlagTitle, during the whole read.
    EXPECT_EQ(titles, std::vector<std::string>{importtext::FlagTitle});
}

}  // namespace
}  // namespace ql::test
