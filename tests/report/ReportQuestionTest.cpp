// SPDX-License-Identifier: GPL-3.0-or-later
// The report form's rules without widgets: the page fields and their values,
// the enabling rule, the info line over the page's load events, the address.
#include "report/ReportQuestion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace ql::report {
namespace {

// PageFields lists six fields in a fixed order. The first flag picks 先生 when true and 小姐 when
// false. Content is the given name, "\r" and the memo, plus "\r☆允许显示名称☆" when the last flag is
// set.
TEST(ReportPageFields, AreFilledInOrderWithTheEntrysValuesUnchanged)
{
    struct Case {
        const char* what;
        ReportEntry entry;
        std::vector<std::string> values;  // UserName, Sex, Email, HomePage, Content
    };
    // Line breaks, quotes and backslashes in the memo must come through unescaped.
    const std::string memo = "床前明月光的下一句\n疑是地上霜 \"引号\" \\ '";
    const Case cases[] = {
        {"boy, shown",
         {"小明", true, "a@b.cn", "http://x.cn", memo, true},
         {"小明", "先生", "a@b.cn", "http://x.cn", "Quenlorderer\r" + memo + "\r☆允许显示名称☆"}},
        {"girl, not shown", {"小红", false, "", "", memo, false}, {"小红", "小姐", "", "", "Quenlorderer\r" + memo}},
        {"blanks kept", {"  ", true, " e ", " w ", " ", false}, {"  ", "先生", " e ", " w ", "Quenlorderer\r "}},
        {"CR LF in the memo passes as it is",
         {"n", false, "", "", "a\r\nb\r", true},
         {"n", "小姐", "", "", "Quenlorderer\ra\r\nb\r\r☆允许显示名称☆"}},
    };
    for (const Case& c : cases) {
        // "Quenlorderer" is the name that heads Content.
        const std::vector<PageField> fields = PageFields(c.entry, "Quenlorderer");
        // Submit is only to be clicked, so its value is empty.
        const std::vector<PageField> expected = {
            {"UserName", FieldKind::TextInput, c.values[0]}, {"Sex", FieldKind::OptionButton, c.values[1]},
            {"Email", FieldKind::TextInput, c.values[2]},    {"HomePage", FieldKind::TextInput, c.values[3]},
            {"Content", FieldKind::TextArea, c.values[4]},   {"Submit", FieldKind::Clickable, ""},
        };
        EXPECT_EQ(fields, expected) << c.what;
    }
}

// Both the name and the memo must be non-empty. Blanks and a lone line break count as content,
// because nothing is trimmed.
TEST(ReportSubmitEnabled, NeedsANameAndAMemoAndBlanksCount)
{
    struct Case {
        const char* name;
        const char* memo;
        bool enabled;
    };
    const Case cases[] = {
        {"", "", false},  {"小明", "", false}, {"", "题目|答案", false}, {"小明", "题目|答案", true},
        {" ", " ", true}, {"a", "\n", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SubmitEnabled(c.name, c.memo), c.enabled) << '"' << c.name << "\" \"" << c.memo << '"';
}

// The events the form passes on, and what the line shows after all of them.
TEST(ReportInfoLine, FollowsThePagesLoadEventsOnceSubmitted)
{
    // Each event stands for one ReportInfoLine call in the loop below.
    enum Event { Begin, Complete, Error, Submit, Name };
    struct Case {
        const char* what;
        std::vector<Event> events;
        std::vector<std::string> texts;  // after each event
        bool red;
    };
    // Short names keep the expected text lists readable.
    const std::string S(SubmittingText), C(CompletedText), F(ConnectFailedText);
    // Before SetSubmitted, load events leave the line empty, except an error, which shows F. After
    // it, each Begin shows S and each Complete shows C. Once an error has turned the line red, it
    // stays red. A name change empties only the text.
    const Case cases[] = {
        {"opening shows nothing", {Begin, Complete}, {"", ""}, false},
        {"a submission", {Begin, Complete, Submit, Begin, Complete}, {"", "", "", S, C}, false},
        {"opening fails", {Begin, Error}, {"", F}, true},
        {"the post fails", {Begin, Complete, Submit, Begin, Error}, {"", "", "", S, F}, true},
        {"red stays for later texts", {Begin, Error, Submit, Begin, Complete}, {"", F, F, S, C}, true},
        {"a name change clears the text, not the colour", {Begin, Error, Name}, {"", F, ""}, true},
        {"every later load shows the texts",
         {Submit, Begin, Complete, Begin, Complete, Name},
         {"", S, C, S, C, ""},
         false},
    };
    for (const Case& c : cases) {
        ReportInfoLine line;
        std::vector<std::string> texts;
        for (const Event e : c.events) {
            switch (e) {
            case Begin: line.DownloadBegin(); break;
            case Complete: line.DocumentComplete(); break;
            case Error: line.NavigateError(); break;
            case Submit: line.SetSubmitted(true); break;
            case Name: line.NameChanged(); break;
            }
            // One text is recorded after every event, so texts and events have the same length.
            texts.push_back(line.Text());
        }
        EXPECT_EQ(texts, c.texts) << c.what;
        EXPECT_EQ(line.Red(), c.red) << c.what;
    }
}

TEST(ReportFillFailureText, NamesTheElementAndWhatItShouldBe)
{
    EXPECT_EQ(FillFailureText(FillFailure::Missing, "Submit"), "题目接收页面中没有“Submit”,无法提交。");
    // For WrongKind the element's name picks the kind named in the text: Sex needs a radio or
    // check box, Content a multi-line box, and the others a text input.
    EXPECT_EQ(FillFailureText(FillFailure::WrongKind, "Sex"), "题目接收页面中的“Sex”不是单选框或复选框,无法提交。");
    EXPECT_EQ(FillFailureText(FillFailure::WrongKind, "Content"), "题目接收页面中的“Content”不是多行文本框,无法提交。");
    EXPECT_EQ(FillFailureText(FillFailure::WrongKind, "Email"), "题目接收页面中的“Email”不是文本输入框,无法提交。");
    // A script error reports its message; the element name is not part of the text.
    EXPECT_EQ(FillFailureText(FillFailure::ScriptError, "Email", "TypeError: x"),
              "填写题目接收页面时出错:TypeError: x");
}

// Saves QLQUERY_REPORT_URL before each test and puts it back afterwards.
class ReportPageAddressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* v = std::getenv("QLQUERY_REPORT_URL"))
            saved_ = v;
    }
    void TearDown() override
    {
        // Sets the variable back if it existed, or removes it, so the test's changes do not leak
        // into other tests.
        saved_ ? ::setenv("QLQUERY_REPORT_URL", saved_->c_str(), 1) : ::unsetenv("QLQUERY_REPORT_URL");
    }
    std::optional<std::string> saved_;
};

// With no variable, the built-in address is used.
TEST_F(ReportPageAddressTest, IsOursOverHttpsUnlessTheEnvironmentNamesAnother)
{
    ::unsetenv("QLQUERY_REPORT_URL");
    const std::string address = ReportPageAddress();
    EXPECT_EQ(address.rfind("https://", 0), 0u) << address;
    const std::string path = "/User/Gbook/Index.asp?ID=101";
    ASSERT_GT(address.size(), path.size());
    EXPECT_EQ(address.substr(address.size() - path.size()), path);
    EXPECT_EQ(address.find('/', 8), address.size() - path.size()) << "the path follows the host";

    ::setenv("QLQUERY_REPORT_URL", "", 1);
    // An empty value counts as unset and gives the built-in address.
    EXPECT_EQ(ReportPageAddress(), address);
    ::setenv("QLQUERY_REPORT_URL", "http://127.0.0.1:8/User/Gbook/Index.asp?ID=101", 1);
    // A non-empty value is returned exactly as given.
    EXPECT_EQ(ReportPageAddress(), "http://127.0.0.1:8/User/Gbook/Index.asp?ID=101");
}

}  // namespace
}  // namespace ql::report
