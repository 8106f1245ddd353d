// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/ReportQuestion.h"

#include <cstdlib>

namespace ql::report {

std::string ReportPageAddress()
{
    // An unset or empty variable falls back to the built-in collecting page.
    const char* address = std::getenv("QLQUERY_REPORT_URL");
    return address && *address ? std::string(address) : std::string(CollectingPage);
}

std::string ContentValue(std::string_view title, std::string_view questionAndAnswer, bool allowShow)
{
    std::string content(title);
    content += '\r';
    content += questionAndAnswer;
    if (allowShow) {
        content += '\r';
        content += AllowShowMark;
    }
    return content;
}

std::vector<PageField> PageFields(const ReportEntry& entry, std::string_view title)
{
    // The order is the order the fill script walks: every value field is set before the closing
    // Clickable entry, which the script stores for the later click instead of setting.
    return {
        {"UserName", FieldKind::TextInput, entry.name},
        {"Sex", FieldKind::OptionButton, std::string(entry.boy ? SexBoyValue : SexGirlValue)},
        {"Email", FieldKind::TextInput, entry.email},
        {"HomePage", FieldKind::TextInput, entry.website},
        {"Content", FieldKind::TextArea, ContentValue(title, entry.questionAndAnswer, entry.allowShow)},
        {"Submit", FieldKind::Clickable, {}},
    };
}

bool SubmitEnabled(std::string_view name, std::string_view questionAndAnswer)
{
    // Only emptiness is checked, so a name of spaces enables submitting.
    return !name.empty() && !questionAndAnswer.empty();
}

void ReportInfoLine::DownloadBegin()
{
    // Before the first submission the page's own loading leaves the info line as it is; only loads
    // after a submit show progress.
    if (submitted_)
        text_ = SubmittingText;
}

void ReportInfoLine::DocumentComplete()
{
    if (submitted_)
        text_ = CompletedText;
}

void ReportInfoLine::NavigateError()
{
    // A failed navigation shows regardless of submitted, and nothing in this class turns red_ off
    // again.
    text_ = ConnectFailedText;
    red_ = true;
}

namespace {

std::string_view KindName(std::string_view element)
{
    // The field names do not depend on the entry, so an empty entry and title are enough to look
    // up the kind a name needs; an unknown name gets the generic wording.
    for (const PageField& field : PageFields({}, {})) {
        if (field.name != element)
            continue;
        switch (field.kind) {
        case FieldKind::TextInput: return "文本输入框";
        case FieldKind::OptionButton: return "单选框或复选框";
        case FieldKind::TextArea: return "多行文本框";
        case FieldKind::Clickable: return "可以点击的元素";
        }
    }
    return "所需的元素";
}

std::string Quoted(std::string_view name) { return "“" + std::string(name) + "”"; }

}  // namespace

std::string FillFailureText(FillFailure failure, std::string_view name, std::string_view detail)
{
    switch (failure) {
    case FillFailure::NotLoaded: return "题目接收页面还没有打开,请稍后再提交。";
    case FillFailure::LoadFailed: return "连接题目接收服务器失败,无法提交。请稍后重新打开本窗口再提交。";
    case FillFailure::Missing: return "题目接收页面中没有" + Quoted(name) + ",无法提交。";
    case FillFailure::WrongKind:
        return "题目接收页面中的" + Quoted(name) + "不是" + std::string(KindName(name)) + ",无法提交。";
    case FillFailure::ScriptError: return "填写题目接收页面时出错:" + std::string(detail);
    }
    // Reached only for a value outside the enum's five members.
    return {};
}

}  // namespace ql::report
