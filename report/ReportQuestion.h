// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The question report form's rules, without widgets: the page fields it fills
// and their values, when submitting is possible, the info line that follows
// the hidden page's load events, and what a failed fill tells the user.
// Text is UTF-8 throughout: it goes to a web page, not into the bank.

#include <string>
#include <string_view>
#include <vector>

namespace ql::report {

inline constexpr std::string_view FormCaption = "提交题目";

// The collecting page on the project's server; QLQUERY_REPORT_URL replaces it.
inline constexpr std::string_view CollectingPage = "https://qlquery.org/User/Gbook/Index.asp?ID=101";
std::string ReportPageAddress();

inline constexpr std::string_view SubmittingText = "正在提交,请稍后...";
inline constexpr std::string_view CompletedText = "提交完成!谢谢你的支持";
inline constexpr std::string_view ConnectFailedText = "连接题目接收服务器失败!";

inline constexpr std::string_view SexBoyValue = "先生";
inline constexpr std::string_view SexGirlValue = "小姐";
inline constexpr std::string_view AllowShowMark = "☆允许显示名称☆";

// What the page must hold under a name for the form to use it.
enum class FieldKind {
    TextInput,     // an <input> taking text
    OptionButton,  // a radio button or check box
    TextArea,      // a <textarea>
    Clickable,     // any element with a click action
};

struct PageField {
    std::string name;
    FieldKind kind;
    std::string value;  // empty for the Clickable one
    bool operator==(const PageField&) const = default;
};

// What the user entered on the form.
struct ReportEntry {
    std::string name;
    bool boy = true;
    std::string email;
    std::string website;
    std::string questionAndAnswer;
    bool allowShow = true;
};

// The page fields in the order they are set, ending with "Submit", whose
// click posts the page. `title` heads the Content field.
std::vector<PageField> PageFields(const ReportEntry& entry, std::string_view title);

// Content: the title, a CR, the memo as typed, and with allowShow a CR and
// the mark. No CR LF: the page's own form turns line breaks into CR LF.
std::string ContentValue(std::string_view title, std::string_view questionAndAnswer, bool allowShow);

// Submitting needs a name and a memo; blanks count as text.
bool SubmitEnabled(std::string_view name, std::string_view questionAndAnswer);

// Submitted and the info line, driven by the form's handlers.
class ReportInfoLine {
public:
    bool Submitted() const { return submitted_; }
    const std::string& Text() const { return text_; }
    // Once a navigation has failed the line stays red.
    bool Red() const { return red_; }

    void NameChanged() { text_.clear(); }
    void SetSubmitted(bool submitted) { submitted_ = submitted; }

    // The hidden page's load events.
    void DownloadBegin();
    void DocumentComplete();
    void NavigateError();

private:
    bool submitted_ = false;
    bool red_ = false;
    std::string text_;
};

// Why a submission stopped before the page was posted.
enum class FillFailure {
    NotLoaded,    // the page is still loading, or nothing has loaded yet
    LoadFailed,   // the page could not be opened
    Missing,      // no element of that name
    WrongKind,    // an element of that name, but not of the kind needed
    ScriptError,  // the page's document reported an error
};

// The message box text for a failure; `name` is the page element concerned,
// `detail` the document's own error message.
std::string FillFailureText(FillFailure failure, std::string_view name = {}, std::string_view detail = {});

}  // namespace ql::report
