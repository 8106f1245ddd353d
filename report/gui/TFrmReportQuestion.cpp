// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/gui/TFrmReportQuestion.h"

#include "platform/qt/FormFont.h"
#include "platform/qt/FormParts.h"
#include "platform/qt/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace ql::report::gui {
namespace {

// Converts UTF-8 bytes with an explicit length, so the view need not end in a NUL.
QString U(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

const QColor InfoColor(0, 0, 255);
const QColor FailureColor(255, 0, 0);

// The scripts run in an isolated world, so the page's own scripts cannot
// change what they see of the DOM's functions. The values arrive as one JSON
// literal: data, never code.
constexpr char FillScriptHead[] = R"JS((function (fields) {
  'use strict';
  var textTypes = ['text', 'search', 'email', 'url', 'tel', 'password', 'hidden'];
  function fits(el, kind) {
    switch (kind) {
    case 'text': return el instanceof HTMLInputElement && textTypes.indexOf(el.type) >= 0;
    case 'option': return el instanceof HTMLInputElement && (el.type === 'radio' || el.type === 'checkbox');
    case 'textarea': return el instanceof HTMLTextAreaElement;
    default: return typeof el.click === 'function';
    }
  }
  var name = '';
  try {
    for (var i = 0; i < fields.length; ++i) {
      var field = fields[i];
      name = field.name;
      var el = document.getElementsByName(name)[0];
      if (!el) return JSON.stringify({failure: 'missing', name: name});
      if (!fits(el, field.kind)) return JSON.stringify({failure: 'kind', name: name});
      if (field.kind === 'click') {
        window.qlReportSubmit = el;
      } else {
        el.value = field.value;
        if (field.kind === 'option') el.checked = true;
      }
    }
    return JSON.stringify({failure: ''});
  } catch (e) {
    return JSON.stringify({failure: 'error', name: name, detail: String(e)});
  }
})()JS";
// The head ends by opening the call "})(", the JSON array is its one argument and this tail closes
// it.
constexpr char FillScriptTail[] = ")";

// The element found by the fill script, in the same document only: a page
// loaded in between has none, and nothing is clicked.
constexpr char ClickScript[] = R"JS((function () {
  'use strict';
  var el = window.qlReportSubmit;
  window.qlReportSubmit = undefined;
  if (!el || !el.isConnected) return JSON.stringify({failure: 'missing', name: 'Submit'});
  try {
    el.click();
    return JSON.stringify({failure: ''});
  } catch (e) {
    return JSON.stringify({failure: 'error', name: 'Submit', detail: String(e)});
  }
})())JS";

// These tags must match what the fill script tests: 'text', 'option' and 'textarea' have their own
// cases, and 'click' falls to its default branch and is the kind stored rather than filled.
QString KindTag(FieldKind kind)
{
    switch (kind) {
    case FieldKind::TextInput: return QStringLiteral("text");
    case FieldKind::OptionButton: return QStringLiteral("option");
    case FieldKind::TextArea: return QStringLiteral("textarea");
    case FieldKind::Clickable: return QStringLiteral("click");
    }
    return {};
}

QString FillScript(const std::vector<PageField>& fields)
{
    QJsonArray list;
    for (const PageField& field : fields)
        list.append(QJsonObject{{"name", U(field.name)}, {"kind", KindTag(field.kind)}, {"value", U(field.value)}});
    // Compact JSON makes the whole argument a single literal expression with every string escaped
    // by the JSON writer.
    QString json = QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
    // JSON allows these two raw in strings; older script engines end a line there.
    json.replace(QChar(0x2028), QStringLiteral("\\u2028")).replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return QString::fromLatin1(FillScriptHead) + json + QString::fromLatin1(FillScriptTail);
}

// The scripts' answer: empty failure for success.
struct ScriptResult {
    // answered stays false when the result is not a JSON object, which the callers report as a
    // page not loaded.
    bool answered = false;
    QString failure, name, detail;
};

ScriptResult ReadResult(const QVariant& result)
{
    // A result that is no string converts to an empty string, which fromJson rejects, so it ends
    // as not answered.
    const QJsonDocument doc = QJsonDocument::fromJson(result.toString().toUtf8());
    if (!doc.isObject())
        return {};
    const QJsonObject o = doc.object();
    return {true, o.value("failure").toString(), o.value("name").toString(), o.value("detail").toString()};
}

template <typename T>
T* Make(QWidget* parent, const char* name)
{
    T* widget = new T(parent);
    // The object name lets the widget be found by name, matching the member it is stored in.
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A one-line label of the form's 13-pixel font, as tall as its text, so it
// lines up with the edit box beside it.
QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, int left, int top)
{
    auto* label = qt::FormLabel(parent, name, QString::fromUtf8(caption), left, top);
    // Keeps the width FormLabel chose and only sets the height.
    label->resize(label->width(), 13);
    return label;
}

void SetTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

}  // namespace

// BuildWidgets must run first: FormCreate uses the submit button, the info label and the hidden
// panel it creates.
TFrmReportQuestion::TFrmReportQuestion(QWidget* owner, const QUrl& pageAddress) : QDialog(owner)
{
    setObjectName("FrmReportQuestion");
    BuildWidgets();
    FormCreate(pageAddress);
}

// The flag goes false before the page is deleted, so a script callback arriving during or after
// teardown finds it false or expired and does nothing.
TFrmReportQuestion::~TFrmReportQuestion()
{
    *alive_ = false;
    // The page goes before the widgets it reports to.
    delete wbEbook;
    wbEbook = nullptr;
}

void TFrmReportQuestion::BuildWidgets()
{
    setWindowTitle(U(FormCaption));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // A fixed size, with the flags above giving only a title bar and a close button.
    setFixedSize(363, 309);
    setFont(qt::FormFont(qt::FormFace::Song, 13));

    lbl_info = Make<QLabel>(this, "lbl_info");
    lbl_info->setGeometry(41, 5, 314, 13);
    SetTextColor(lbl_info, InfoColor);

    lbl_FriendName = MakeLabel(this, "lbl_FriendName", "提交人:", 44, 28);
    edt_FriendName = Make<QLineEdit>(this, "edt_FriendName");
    edt_FriendName->setGeometry(104, 24, 165, 21);
    edt_FriendName->setToolTip(QStringLiteral("姓名、QQ或者游戏中的名称"));
    lbl_star1 = MakeLabel(this, "lbl_star1", "*", 275, 28);
    SetTextColor(lbl_star1, FailureColor);
    chk_AllowShow = Make<QCheckBox>(this, "chk_AllowShow");
    chk_AllowShow->setText(QStringLiteral("允许显示"));
    chk_AllowShow->setGeometry(287, 27, 185, 17);
    chk_AllowShow->setChecked(true);
    chk_AllowShow->setToolTip(QStringLiteral("允许该姓名显示在答题器的有贡献者名单中"));

    lbl_sex = MakeLabel(this, "lbl_sex", "性别:", 41, 53);
    rbSexBoy = Make<QRadioButton>(this, "rbSexBoy");
    rbSexBoy->setText(QStringLiteral("帅哥"));
    rbSexBoy->setGeometry(104, 51, 81, 17);
    rbSexBoy->setChecked(true);
    rbSexGirl = Make<QRadioButton>(this, "rbSexGirl");
    rbSexGirl->setText(QStringLiteral("靓女"));
    rbSexGirl->setGeometry(200, 51, 57, 17);

    lbl_email = MakeLabel(this, "lbl_email", "E-mail:", 41, 82);
    edt_Email = Make<QLineEdit>(this, "edt_Email");
    edt_Email->setGeometry(104, 78, 205, 21);
    lbl_webSite = MakeLabel(this, "lbl_webSite", "个人主页:", 41, 111);
    edt_website = Make<QLineEdit>(this, "edt_website");
    edt_website->setGeometry(104, 107, 205, 21);

    lbl_QA = MakeLabel(this, "lbl_QA", "题目及答案:", 41, 141);
    lbl_star2 = MakeLabel(this, "lbl_star2", "*", 119, 141);
    SetTextColor(lbl_star2, FailureColor);
    mmo_QA = Make<QPlainTextEdit>(this, "mmo_QA");
    mmo_QA->setGeometry(41, 160, 314, 89);
    mmo_QA->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmo_QA->setTabChangesFocus(true);

    btn_submit = qt::FormButton(this, "btn_submit", QStringLiteral("提交"), {72, 266, 75, 25});
    btn_reset = qt::FormButton(this, "btn_reset", QStringLiteral("重置"), {200, 266, 75, 25});
    // Enter in an edit box never submits by accident.
    btn_submit->setAutoDefault(false);
    btn_reset->setAutoDefault(false);

    pnl_web = Make<QWidget>(this, "pnl_web");
    pnl_web->setGeometry(152, 134, 203, 22);
    // The hidden panel only owns the page object as its parent; nothing is drawn in it.
    pnl_web->setVisible(false);

    // Typing in either the name or the memo reruns the enabling rule; the name change also clears
    // the info line.
    connect(edt_FriendName, &QLineEdit::textChanged, this, &TFrmReportQuestion::edt_FriendNameChange);
    connect(mmo_QA, &QPlainTextEdit::textChanged, this, &TFrmReportQuestion::mmo_QAChange);
    connect(btn_submit, &QPushButton::clicked, this, &TFrmReportQuestion::btn_submitClick);
    connect(btn_reset, &QPushButton::clicked, this, &TFrmReportQuestion::btn_resetClick);
}

void TFrmReportQuestion::FormCreate(const QUrl& pageAddress)
{
    // The form starts unsubmitted with an empty info line, so loading the page at first shows
    // nothing.
    info_.SetSubmitted(false);
    ApplyEnablingRule();
    ShowInfo();
    // A page with no view: it is never shown, only filled and clicked.
    wbEbook = new QWebEnginePage(pnl_web);
    wbEbook->setObjectName("wbEbook");
    connect(wbEbook, &QWebEnginePage::loadingChanged, this, &TFrmReportQuestion::wbEbookLoadingChanged);
    // An empty address given by the caller falls back to the environment variable or the built-in
    // page.
    wbEbook->load(pageAddress.isEmpty() ? QUrl(U(ReportPageAddress())) : pageAddress);
}

void TFrmReportQuestion::keyPressEvent(QKeyEvent* event)
{
    // Esc does not close the form and throw away what was typed.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    // Every other key, including Esc with a modifier, keeps the dialog's usual handling.
    QDialog::keyPressEvent(event);
}

void TFrmReportQuestion::ApplyEnablingRule()
{
    // toStdString yields UTF-8, the encoding the rules here expect.
    btn_submit->setEnabled(SubmitEnabled(edt_FriendName->text().toStdString(), mmo_QA->toPlainText().toStdString()));
}

void TFrmReportQuestion::ShowInfo()
{
    lbl_info->setText(U(info_.Text()));
    SetTextColor(lbl_info, info_.Red() ? FailureColor : InfoColor);
}

void TFrmReportQuestion::edt_FriendNameChange()
{
    // The text is cleared but the red colour set by a failed navigation stays.
    info_.NameChanged();
    ShowInfo();
    ApplyEnablingRule();
}

void TFrmReportQuestion::mmo_QAChange() { ApplyEnablingRule(); }

// The allow-show box and the info line stay as they are; clearing the name and memo fires their
// change signals, which disable submitting again.
void TFrmReportQuestion::btn_resetClick()
{
    edt_FriendName->clear();
    edt_Email->clear();
    edt_website->clear();
    mmo_QA->clear();
    rbSexBoy->setChecked(true);
}

ReportEntry TFrmReportQuestion::Entry() const
{
    ReportEntry entry;
    entry.name = edt_FriendName->text().toStdString();
    entry.boy = rbSexBoy->isChecked();
    entry.email = edt_Email->text().toStdString();
    entry.website = edt_website->text().toStdString();
    entry.questionAndAnswer = mmo_QA->toPlainText().toStdString();
    entry.allowShow = chk_AllowShow->isChecked();
    return entry;
}

void TFrmReportQuestion::btn_submitClick()
{
    // submitting_ blocks a second click while a fill or click script is still pending.
    if (submitting_ || !btn_submit->isEnabled())
        return;
    // Without a finished page nothing can be filled: a failed load and a load still running get
    // different messages.
    if (pageState_ != PageState::Ready) {
        Fail(pageState_ == PageState::Failed ? FillFailure::LoadFailed : FillFailure::NotLoaded);
        return;
    }
    submitting_ = true;
    // The callback holds only a weak copy of the alive flag, so it cannot keep the form alive or
    // run into a deleted one.
    const std::weak_ptr<bool> alive = alive_;
    // The application's name becomes the title heading the Content field.
    const QString script = FillScript(PageFields(Entry(), QCoreApplication::applicationName().toStdString()));
    wbEbook->runJavaScript(script, QWebEngineScript::ApplicationWorld, [this, alive](const QVariant& result) {
        if (const auto form = alive.lock(); form && *form)
            FillDone(result);
    });
}

void TFrmReportQuestion::FillDone(const QVariant& result)
{
    const ScriptResult r = ReadResult(result);
    // Any failure before the click clears submitting_ and leaves submitted untouched, since
    // nothing was posted.
    if (!r.answered || !r.failure.isEmpty()) {
        submitting_ = false;
        // No readable answer means the script did not return its JSON, reported as a page not
        // loaded.
        if (!r.answered)
            Fail(FillFailure::NotLoaded);
        else if (r.failure == "missing")
            Fail(FillFailure::Missing, r.name.toStdString());
        else if (r.failure == "kind")
            Fail(FillFailure::WrongKind, r.name.toStdString());
        else
            Fail(FillFailure::ScriptError, r.name.toStdString(), r.detail.toStdString());
        return;
    }
    // Submitted before the click, so the post's first event already finds it.
    const bool submittedBefore = info_.Submitted();
    info_.SetSubmitted(true);
    // The button stays disabled while the click runs; Fail enables it again by the rule if the
    // click does not happen.
    btn_submit->setEnabled(false);
    const std::weak_ptr<bool> alive = alive_;
    wbEbook->runJavaScript(QString::fromLatin1(ClickScript), QWebEngineScript::ApplicationWorld,
                           [this, alive, submittedBefore](const QVariant& clicked) {
                               if (const auto form = alive.lock(); form && *form)
                                   ClickDone(clicked, submittedBefore);
                           });
}

void TFrmReportQuestion::ClickDone(const QVariant& result, bool submittedBefore)
{
    // Every click answer, success or not, ends the pending submission.
    submitting_ = false;
    const ScriptResult r = ReadResult(result);
    // On success the button stays disabled and the info line follows the post through the load
    // events.
    if (r.answered && r.failure.isEmpty())
        return;
    // The submitted state goes back to what it was before this attempt, so a later load does not
    // show submitting text for a post that never happened.
    info_.SetSubmitted(submittedBefore);
    // The click script reports only a missing element or an error, so there is no wrong-kind case
    // here.
    if (!r.answered)
        Fail(FillFailure::NotLoaded);
    else if (r.failure == "missing")
        Fail(FillFailure::Missing, r.name.toStdString());
    else
        Fail(FillFailure::ScriptError, r.name.toStdString(), r.detail.toStdString());
}

void TFrmReportQuestion::Fail(FillFailure failure, const std::string& name, const std::string& detail)
{
    // The enabling rule runs first so a button disabled for the click becomes usable again before
    // the message box shows.
    ApplyEnablingRule();
    qt::ErrorBox(U(FillFailureText(failure, name, detail)), U(FormCaption));
}

void TFrmReportQuestion::wbEbookLoadingChanged(const QWebEngineLoadingInfo& load)
{
    switch (load.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        // Loading until the load ends, so a submit in between gets the not-loaded message.
        pageState_ = PageState::Loading;
        wbEbookDownloadBegin();
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        // A page the server sent with an error status is no success.
        if (load.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain && load.errorCode() >= 400) {
            pageState_ = PageState::Failed;
            wbEbookNavigateError();
        } else {
            pageState_ = PageState::Ready;
            wbEbookDocumentComplete();
        }
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        // A failed load marks the page unusable and turns the info line red through NavigateError.
        pageState_ = PageState::Failed;
        wbEbookNavigateError();
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        // Stopped for another navigation, or by the engine: the page holds
        // whatever document it had; the fill finds out what that holds.
        pageState_ = PageState::Ready;
        break;
    }
}

// Each load event goes to ReportInfoLine first, then ShowInfo repaints both text and colour from
// it.
void TFrmReportQuestion::wbEbookDownloadBegin()
{
    info_.DownloadBegin();
    ShowInfo();
}

void TFrmReportQuestion::wbEbookDocumentComplete()
{
    info_.DocumentComplete();
    ShowInfo();
}

void TFrmReportQuestion::wbEbookNavigateError()
{
    info_.NavigateError();
    ShowInfo();
}

}  // namespace ql::report::gui
