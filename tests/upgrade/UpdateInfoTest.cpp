// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/UpdateInfo.h"

#include "upgrade/UpgradeOutcome.h"
#include "upgrade/texts/UpgradeTexts.h"

#include <gtest/gtest.h>

namespace ql::upgrade {
namespace {

using namespace std::chrono;

// Tests the reading of update information files. InfoValue pulls one key's value out of the raw
// text. ParseUpdateInfo turns the numbered #url keys into file entries, each paired by number with
// a digest and a size limit. Further functions parse and format release dates, compare version
// numbers, decide whether an update is newer and has files to fetch, and choose the message for a
// check's outcome. Date builds a VersionDate, and kToday is the fixed date passed wherever a
// function needs the current day.
constexpr VersionDate Date(int y, unsigned m, unsigned d) { return year_month_day{year{y}, month{m}, day{d}}; }
// 1 March 2012 is later than the installed release date 09/05/2011 used below, so a file with no
// readable date counts as newer.
constexpr VersionDate kToday = Date(2012, 3, 1);

// Keys match without regard to case. An unbraced value ends at the first control character, while
// a braced value runs to its closing brace across line breaks.
TEST(UpdateInfo, InfoValueReadsKeysAsTheFileWritesThem)
{
    const std::string file = "some text\r\n#DATE=09/06/2011\r\n#Version=1.2.3\r\n"
                             "#message={First line\r\nsecond line}\r\n#empty=\r\n#tab=a\tb\r\n#last=xyz\r\n";
    const struct {
        const char* key;
        bool braced;
        const char* expected;
    } cases[] = {
        {"#date", false, "09/06/2011"},  // keys in capitals are found
        {"#VERSION", false, "1.2.3"},
        {"#message", true, "First line\r\nsecond line"},  // braces span lines
        {"#message", false, "{First line"},               // unbraced stops at the line end
        {"#empty", false, "dflt"},                        // empty value gives the default
        {"#missing", false, "dflt"},
        {"#tab", false, "a"},  // any control character ends a value
        {"#last", false, "xyz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InfoValue(file, c.key, c.braced, "dflt"), c.expected) << c.key;

    // The file's last two characters never belong to a value.
    EXPECT_EQ(InfoValue("#url=abcdef", "#url", false), "abcd");
    // Here "{abc" has no closing brace, and its last two characters "bc" are excluded, which
    // leaves "a".
    EXPECT_EQ(InfoValue("#message={abc", "#message", true), "a");
    EXPECT_EQ(InfoValue("#url=", "#url", false, "none"), "none");
}

// The table pins down which numbered keys become entries. For example, #url1 is not read when #url
// is present, #url4 is not read after a gap at #url3, and an entry that repeats an earlier one
// ignoring case is dropped.
TEST(UpdateInfo, FileEntriesFollowTheNumberingRule)
{
    const struct {
        const char* name;
        const char* file;
        std::vector<std::string> entries;
    } cases[] = {
        {"url and numbered 1 and 2", "#url=a\r\n#url1=b\r\n#url2=c\r\n", {"a", "c"}},
        {"only numbered", "#url1=a\r\n#url2=b\r\n#url4=d\r\n", {"a", "b"}},
        {"url and url0", "#url=a\r\n#url0=z\r\n#url3=c\r\n#url4=d\r\n", {"a", "z", "c", "d"}},
        {"url0 alone", "#url0=z\r\n#url2=b\r\n", {"z", "b"}},
        {"capital keys",
         "#URL=http://h/a.exe\r\n#Url2=http://h/b.dll=%current%sub\\b.dll\r\n",
         {"http://h/a.exe", "http://h/b.dll=%current%sub\\b.dll"}},
        {"duplicates ignoring case",
         "#url1=http://h/A\r\n#url2=http://h/a\r\n#url3=http://h/b\r\n",
         {"http://h/A", "http://h/b"}},
        {"none", "#date=09/06/2011\r\n", {}},
    };
    for (const auto& c : cases) {
        const TauUpdateInfo info = ParseUpdateInfo(c.file);
        std::vector<std::string> got;
        for (int i = 0; i < info.files.Count(); ++i)
            got.push_back(info.files[i]);
        EXPECT_EQ(got, c.entries) << c.name;
        // The digest list always has one slot per entry, even when the file has no #sha256 keys.
        EXPECT_EQ(info.sha256.size(), got.size()) << c.name;
    }
}

// A digest key pairs with the url key of the same suffix: #sha256 with #url, #sha2563 with #url3.
// Its value is trimmed of spaces and lower-cased.
TEST(UpdateInfo, DigestsPairWithTheirUrlKeyBySuffix)
{
    const std::string a(64, 'A');
    const std::string b(64, 'b');
    const TauUpdateInfo info = ParseUpdateInfo("#url=http://h/x\r\n#sha256=" + a +
                                               "\r\n#url2=http://h/y\r\n"
                                               "#url3=http://h/z\r\n#SHA2563= " +
                                               b + " \r\n#method=1\r\n");
    ASSERT_EQ(info.files.Count(), 3);
    EXPECT_EQ(info.sha256[0], std::string(64, 'a'));  // lower-cased
    EXPECT_EQ(info.sha256[1], "");                    // no digest: as before
    EXPECT_EQ(info.sha256[2], b);
    EXPECT_EQ(info.method, TacUpgradeMethod::umUseExternalSetup);
}

// A key is found at its first occurrence that is directly followed by '=', even mid-line or inside
// another value. "#url" skips "#url2=" and reads "first". "#url2" reads the whole rest of its
// line, "#url=first".
TEST(UpdateInfo, KeysAreFoundWhereverTheyFirstStand)
{
    const std::string key70 = "#" + std::string(70, 'k');
    const std::string file = "x#url2=#url=first\r\n#url=second\r\n#a#b=c\r\n" + key70 + "=long\r\n#message={m}\r\n";
    EXPECT_EQ(InfoValue(file, "#url", false), "first");
    EXPECT_EQ(InfoValue(file, "#url2", false), "#url=first");
    EXPECT_EQ(InfoValue(file, "#b", false), "c");
    EXPECT_EQ(InfoValue(file, "#a#b", false), "c");
    EXPECT_EQ(InfoValue(file, key70, false), "long");
    // Without its '#', "url" likewise skips "url2" and stops at "url=first".
    EXPECT_EQ(InfoValue(file, "url", false), "first");
    EXPECT_EQ(InfoValue(file, "#message", false), "{m}");
}

// Each size pairs with its url by suffix. A missing size, one with trailing junk ("12x") or a
// negative one ("-5") gives kDefaultDownloadLimit, and " 7 " is trimmed to 7.
TEST(UpdateInfo, SizesPairWithTheirUrlKeyBySuffix)
{
    const TauUpdateInfo info =
        ParseUpdateInfo("#url=http://h/a\r\n#size=123\r\n#url2=http://h/b\r\n#url3=http://h/c\r\n"
                        "#SIZE3= 7 \r\n#url4=http://h/d\r\n#size4=12x\r\n#url5=http://h/e\r\n"
                        "#size5=-5\r\n");
    EXPECT_EQ(info.sizeLimit,
              (std::vector<int64_t>{123, kDefaultDownloadLimit, 7, kDefaultDownloadLimit, kDefaultDownloadLimit}));
}

// Exceeding a limit empties all three lists together rather than truncating them.
TEST(UpdateInfo, AFileBeyondTheLimitsOffersNoFiles)
{
    const auto entries = [](int count, const std::string& separator) {
        std::string text;
        for (int n = 1; n <= count; ++n)
            text += "#url" + std::to_string(n) + "=http://h/" + std::to_string(n) + separator;
        // The closing CRLF matters because a file's last two characters never belong to a value,
        // so without it the last entry would be cut short.
        return text + "\r\n";
    };
    EXPECT_EQ(ParseUpdateInfo(entries(kMaxInfoFiles, "\r\n")).files.Count(), kMaxInfoFiles);
    const TauUpdateInfo tooMany = ParseUpdateInfo(entries(kMaxInfoFiles + 1, "\r\n"));
    EXPECT_EQ(tooMany.files.Count(), 0);
    EXPECT_TRUE(tooMany.sha256.empty());
    EXPECT_TRUE(tooMany.sizeLimit.empty());
    // On one line each value runs to the line's end: together far more than
    // the file itself. Read key by key from the start, this took minutes.
    std::string oneLine = entries(kMaxInfoFiles / 2, "");
    // The spaces go in before the closing CRLF, so the text becomes exactly kMaxInfoFileSize bytes
    // and the CRLF stays last.
    oneLine.insert(oneLine.size() - 2, std::string(size_t(kMaxInfoFileSize) - oneLine.size(), ' '));
    EXPECT_EQ(ParseUpdateInfo(oneLine).files.Count(), 0);
}

TEST(UpdateInfo, MethodAndMessage)
{
    // Only a leading digit counts: "2 redirect" gives the redirect method, while "x1" and "" fall
    // back to self-upgrade.
    EXPECT_EQ(UpgradeMethodFromText("2 redirect"), TacUpgradeMethod::umRedirectToURL);
    EXPECT_EQ(UpgradeMethodFromText("0"), TacUpgradeMethod::umSelfUpgrade);
    EXPECT_EQ(UpgradeMethodFromText("x1"), TacUpgradeMethod::umSelfUpgrade);
    EXPECT_EQ(UpgradeMethodFromText(""), TacUpgradeMethod::umSelfUpgrade);
    // A braced value keeps its inner line breaks, including the one just before the closing brace.
    EXPECT_EQ(ParseUpdateInfo("#MESSAGE={Fixes:\r\n- more questions\r\n}\r\n").message,
              "Fixes:\r\n- more questions\r\n");
}

// Dates are month/day/year, with single digits allowed. A wrong separator, a missing part, month 0
// or 13, or 29 February in a non-leap year all give the fallback date.
TEST(UpdateInfo, VersionDatesParseOrFallBackToToday)
{
    const struct {
        const char* text;
        VersionDate expected;
    } cases[] = {
        {"09/05/2011", Date(2011, 9, 5)},
        {"9/5/2011", Date(2011, 9, 5)},
        {"12/31/1999", Date(1999, 12, 31)},
        {"02/29/2012", Date(2012, 2, 29)},
        {"02/29/2011", kToday},
        {"13/01/2011", kToday},
        {"00/10/2011", kToday},
        {"09/05", kToday},
        {"09-05-2011", kToday},
        {"a/b/c", kToday},
        {"09//2011", kToday},
        {"", kToday},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseVersionDate(c.text, kToday), c.expected) << c.text;
    // Formatting always pads month and day to two digits.
    EXPECT_EQ(FormatVersionDate(Date(2011, 9, 5)), "09/05/2011");
    EXPECT_EQ(FormatVersionDate(ParseVersionDate("1/2/2003", kToday)), "01/02/2003");
}

// Version texts made only of dotted numbers compare part by part. Missing parts count as zero and
// leading zeros are ignored, and twenty-digit parts still compare correctly. Any other text is
// compared byte by byte.
TEST(UpdateInfo, CompareVersionsByNumberOrElseByBytes)
{
    const struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"1.2.10", "1.2.9", 1},
        {"1.2.9", "1.2.10", -1},
        {"1.2", "1.2.0.0", 0},
        {"1", "1.0", 0},
        {"2.0", "1.99.99.99", 1},
        {"1.02", "1.2", 0},
        {"1.2.3.4", "1.2.3.5", -1},
        {"99999999999999999999", "99999999999999999998", 1},
        // not all numbers: the texts are compared byte by byte
        {"1.2a", "1.2", 1},
        {"1.2", "1.2b", -1},
        {"1..2", "1.0.2", -1},
        {"", "0", -1},
        {"1.2.3.4.5", "1.2.3.4", 1},
        {"abc", "abc", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

// byDate compares #date with the installed date 09/05/2011, and a file without a date is taken as
// dated today. byNumber compares #version with "1.2.9" and ignores #date. An update is available
// only when it is newer and at least one file entry exists.
TEST(UpdateInfo, NewerByDateOrByNumber)
{
    const TauVersionSettings byDate{TauVevuVavividuVersionControl::byDate, "09/05/2011", ""};
    const TauVersionSettings byNumber{TauVevuVavividuVersionControl::byNumber, "09/05/2011", "1.2.9"};
    const struct {
        const char* name;
        const TauVersionSettings& settings;
        const char* file;
        VersionDate today;
        bool newer;
        bool available;
    } cases[] = {
        {"a day later", byDate, "#date=09/06/2011\r\n#url=http://h/a\r\n", kToday, true, true},
        {"same day", byDate, "#date=09/05/2011\r\n#url=http://h/a\r\n", kToday, false, false},
        {"earlier", byDate, "#date=01/01/2010\r\n#url=http://h/a\r\n", kToday, false, false},
        {"newer but no file", byDate, "#date=09/06/2011\r\n", kToday, true, false},
        {"no date counts as today", byDate, "#url=http://h/a\r\n", kToday, true, true},
        {"no date on the release day", byDate, "#url=http://h/a\r\n", Date(2011, 9, 5), false, false},
        {"number newer", byNumber, "#version=1.2.10\r\n#url=http://h/a\r\n", kToday, true, true},
        {"number equal", byNumber, "#version=1.2.9.0\r\n#url=http://h/a\r\n", kToday, false, false},
        {"number ignores the date", byNumber, "#date=01/01/2030\r\n#version=1.2\r\n#url=h/a\r\n", kToday, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsNewer(c.file, c.settings, c.today), c.newer) << c.name;
        EXPECT_EQ(UpdateAvailable(c.file, c.settings, c.today), c.available) << c.name;
    }
}

// An entry's name is the text before its '=', and its value is the text after it. Add refuses a
// duplicate that differs only in case and returns false.
TEST(UpdateInfo, StringListNamesAndValues)
{
    TauStringList list;
    EXPECT_TRUE(list.Add("http://h/a.dll=%current%a.dll"));
    EXPECT_TRUE(list.Add("http://h/b.dll"));
    EXPECT_FALSE(list.Add("HTTP://H/B.DLL"));
    EXPECT_EQ(list.Name(0), "http://h/a.dll");
    EXPECT_EQ(list.Value(0), "%current%a.dll");
    EXPECT_EQ(list.Name(1), "http://h/b.dll");
    EXPECT_EQ(list.Value(1), "");
    list.SetValue(0, "/opt/app/a.dll");
    // SetValue changes only entries that already contain a '='.
    list.SetValue(1, "/opt/app/b.dll");  // no separator: unchanged
    EXPECT_EQ(list[0], "http://h/a.dll=/opt/app/a.dll");
    EXPECT_EQ(list[1], "http://h/b.dll");
}

TEST(UpdateInfo, OutcomeMessagesFollowShowMessages)
{
    // English is set so Text and FormatText give the texts OutcomeMessage is compared against.
    // DetectLanguage at the end restores the language for later tests.
    SetCurrentLanguage(TauVevuVavividuLanguage::wlEnglish);
    const auto all = TauVevuVavividuShowMessages{TauShowMessage::mConnLost, TauShowMessage::mHostUnreachable,
                                                 TauShowMessage::mNoInfoFile, TauShowMessage::mNoUpdateAvailable};
    const auto defaults = TauVevuVavividuShowMessages::Defaults();
    const struct {
        TauCheckOutcome outcome;
        TauVevuVavividuShowMessages show;
        bool automatic;
        int textIndex;  // -1: nothing shown
        int flags;
    } cases[] = {
        {TauCheckOutcome::NoUpdateAvailable, all, false, 24, 64},
        {TauCheckOutcome::NoUpdateAvailable, all, true, -1, 0},
        {TauCheckOutcome::NoUpdateAvailable, defaults, false, -1, 0},
        {TauCheckOutcome::NoInfoFile, all, true, 25, 16},
        {TauCheckOutcome::NoInfoFile, defaults, false, -1, 0},
        {TauCheckOutcome::HostUnreachable, all, false, 26, 16},
        {TauCheckOutcome::HostUnreachable, all, true, -1, 0},
        {TauCheckOutcome::HostUnreachable, defaults, false, -1, 0},
        {TauCheckOutcome::ConnectionLost, defaults, true, 30, 16},
        {TauCheckOutcome::ConnectionLost, {}, false, -1, 0},
    };
    for (const auto& c : cases) {
        const auto message = OutcomeMessage(c.outcome, c.show, c.automatic, "up.example");
        ASSERT_EQ(message.has_value(), c.textIndex >= 0) << int(c.outcome) << " " << c.automatic;
        if (!message)
            continue;
        EXPECT_EQ(message->flags, c.flags);
        const std::string expected = c.textIndex == 26 ? FormatText(26, "http://up.example") : Text(c.textIndex);
        EXPECT_EQ(message->text, expected);
        EXPECT_EQ(message->caption, Text(0));
    }
    DetectLanguage();
}

// Candidates are offered only if no entry is named after the program. Going by these cases, an
// entry with a target after '=' or with a dotted name is not a candidate.
TEST(ProgramCandidates, OnlyWhenNoEntryCarriesTheProgramsName)
{
    const struct {
        const char* info;
        std::vector<std::string> candidates;
    } cases[] = {
        {"#url=http://h/qlquery\r\n#url2=http://h/qlq\r\n", {}},
        {"#url=http://h/qlq\r\n#url2=http://h/help.htm\r\n#url3=http://h/tool\r\n", {"qlq", "tool"}},
        {"#url=http://h/qlq=%current%bin/qlq\r\n#url2=http://h/help.htm\r\n", {}},
        {"#url=http://h/help.htm\r\n", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgramCandidates(ParseUpdateInfo(c.info), "qlquery"), c.candidates) << c.info;
}

}  // namespace
}  // namespace ql::upgrade
