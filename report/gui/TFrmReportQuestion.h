// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The question report form: the user's name, sex, e-mail, home page and a new
// question with its answer, sent through the collecting server's own web page.
// The page is loaded at creation into a web page that is never shown; a
// submission fills its fields by name and clicks its "Submit" element, and the
// page's load events drive the info line at the top.

#include "report/ReportQuestion.h"

#include <QDialog>
#include <QUrl>

#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWebEngineLoadingInfo;
class QWebEnginePage;

namespace ql::report::gui {

class TFrmReportQuestion : public QDialog {
    Q_OBJECT

public:
    // Starts loading the collecting page: `pageAddress`, or when empty
    // ReportPageAddress(). The application's name heads the question sent.
    explicit TFrmReportQuestion(QWidget* owner, const QUrl& pageAddress = {});
    ~TFrmReportQuestion() override;

    // True from the first submission on.
    bool Submitted() const { return info_.Submitted(); }

    void edt_FriendNameChange();
    void mmo_QAChange();
    void btn_submitClick();
    void btn_resetClick();
    void wbEbookDownloadBegin();
    void wbEbookDocumentComplete();
    void wbEbookNavigateError();

    QLabel* lbl_info = nullptr;
    QLabel* lbl_FriendName = nullptr;
    QLineEdit* edt_FriendName = nullptr;
    QLabel* lbl_star1 = nullptr;
    QCheckBox* chk_AllowShow = nullptr;
    QLabel* lbl_sex = nullptr;
    QRadioButton* rbSexBoy = nullptr;
    QRadioButton* rbSexGirl = nullptr;
    QLabel* lbl_email = nullptr;
    QLineEdit* edt_Email = nullptr;
    QLabel* lbl_webSite = nullptr;
    QLineEdit* edt_website = nullptr;
    QLabel* lbl_QA = nullptr;
    QLabel* lbl_star2 = nullptr;
    QPlainTextEdit* mmo_QA = nullptr;
    QPushButton* btn_submit = nullptr;
    QPushButton* btn_reset = nullptr;
    QWidget* pnl_web = nullptr;
    QWebEnginePage* wbEbook = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Where the page stands after its last load event.
    enum class PageState { Loading, Ready, Failed };

    void BuildWidgets();
    void FormCreate(const QUrl& pageAddress);
    void wbEbookLoadingChanged(const QWebEngineLoadingInfo& load);
    void ApplyEnablingRule();
    void ShowInfo();
    ReportEntry Entry() const;
    // The two steps of a submission: fill the fields and find "Submit", then
    // (with Submitted already set, so the post's events are shown) click it.
    void FillDone(const QVariant& result);
    void ClickDone(const QVariant& result, bool submittedBefore);
    // Stops a submission: Submitted as it was, btn_submit by the enabling rule.
    void Fail(FillFailure failure, const std::string& name = {}, const std::string& detail = {});

    ReportInfoLine info_;
    PageState pageState_ = PageState::Loading;
    bool submitting_ = false;
    // Cleared when the form goes, so late script results are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ql::report::gui
