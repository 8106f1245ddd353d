// SPDX-License-Identifier: GPL-3.0-or-later
// The report form on the offscreen platform, submitting through a collecting
// page that the test's own server (tests/support/http_test_server.py) serves
// on 127.0.0.1 and whose posts it records.
#include "report/gui/TFrmReportQuestion.h"

#include "app/config.h"
#include "app/gui/StartUp.h"
#include "app/gui/TFrmqlQuery.h"
#include "app/gui/WebPane.h"
#include "platform/qt/MessageBox.h"
#include "questionbank/BankDatabase.h"
#include "tests/support/FindChild.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ql::report::gui {
namespace {

using qt::MessageBox;
using test::HttpTestServer;
using test::TempDir;

// Turns a UTF-8 std::string into a QString.
QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// The longest wait for a page load, shared by every wait in this file.
constexpr int LoadTimeoutMs = 30000;

// Runs the event loop until `done` holds or the time is up. Unlike
// QTest::qWaitFor it never sleeps: the web engine's browser side runs on this
// thread, and every sleep would hold up each of its steps.
template <typename Predicate>
bool WaitUntil(Predicate done, int timeoutMs = LoadTimeoutMs)
{
    // A condition that already holds returns at once, without running the event loop.
    if (done())
        return true;
    QEventLoop loop;
    // Re-checks the condition every 5 ms while the loop handles events.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(5);
    // Bound to loop, so the timeout cannot fire once this loop is gone.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    // Re-checked here because the loop ends either on the condition or on the timeout.
    return done();
}

using Fields = std::vector<std::pair<std::string, std::string>>;

// Each test gets a temporary directory, a test server that records posts there, and at most one
// live form at a time.
class TFrmReportQuestionTest : public ::testing::Test {
protected:
    // Runs once for the suite on the shared application object.
    static void SetUpTestSuite()
    {
        // The program's own application set-up: its name heads every report.
        ql::gui::SetUpApplication(*qApp);
    }

    // Tests queue answers for message boxes. Clearing them first stops answers left by an earlier
    // test from being used here.
    void SetUp() override { MessageBox::ClearAnswered(); }
    // Every queued answer must have been used by a message box.
    void TearDown() override { EXPECT_FALSE(MessageBox::HasPendingAnswers()); }

    // The server reads extra parameters such as charset, variant, status and replyvariant from the
    // query string.
    std::string PageUrl(const std::string& params = "") const
    {
        return server_->Url("/User/Gbook/Index.asp?ID=101" + params);
    }

    // Opens the form on the address and records the info line after every
    // load event of its page (only when the text changed).
    TFrmReportQuestion& Open(const std::string& address)
    {
        // Assigning a new form deletes the previous one.
        form_ = std::make_unique<TFrmReportQuestion>(nullptr, QUrl(Q(address)));
        form_->show();
        // form_.get() is the connection's context, so the lambda is disconnected when that form is
        // deleted.
        QObject::connect(form_->wbEbook, &QWebEnginePage::loadingChanged, form_.get(),
                         [this](const QWebEngineLoadingInfo& load) {
                             // loadingChanged fires when a load starts and again when it ends,
                             // whether it succeeds or fails. Only the ends are counted.
                             if (load.status() != QWebEngineLoadingInfo::LoadStartedStatus)
                                 ++finishedLoads_;
                             const QString text = form_->lbl_info->text();
                             // Records the line only when its text changes. The first entry is
                             // added only if it is not empty.
                             if (infoTexts_.isEmpty() ? !text.isEmpty() : infoTexts_.back() != text)
                                 infoTexts_ << text;
                         });
        return *form_;
    }

    // Opens the form and waits until its page has loaded (or failed to).
    TFrmReportQuestion& OpenLoaded(const std::string& address)
    {
        Open(address);
        // Waits for the first load to finish, whether it succeeded or failed.
        EXPECT_TRUE(WaitUntil([this] { return finishedLoads_ > 0; })) << address;
        return *form_;
    }

    template <typename T>
    T* Find(const char* name) const
    {
        return test::FindChild<T>(form_.get(), name);
    }

    // Inputs for Fill. The defaults are a boy with the name shown.
    struct Entry {
        std::string name;
        bool girl = false;
        std::string email, website, memo;
        bool allowShow = true;
    };

    // Sets the widgets directly rather than typing, so key handling plays no part here.
    void Fill(const Entry& e)
    {
        form_->edt_FriendName->setText(Q(e.name));
        (e.girl ? form_->rbSexGirl : form_->rbSexBoy)->setChecked(true);
        form_->edt_Email->setText(Q(e.email));
        form_->edt_website->setText(Q(e.website));
        form_->mmo_QA->setPlainText(Q(e.memo));
        form_->chk_AllowShow->setChecked(e.allowShow);
    }

    // Clicks "提交" and waits for the page's answer to the post.
    void SubmitAndWaitForAnswer()
    {
        // Counts the finished loads before the click; the next finished load is the page that
        // answers the post.
        const int before = finishedLoads_;
        QTest::mouseClick(form_->btn_submit, Qt::LeftButton);
        EXPECT_TRUE(WaitUntil([&] { return finishedLoads_ > before; }));
    }

    // The posts the server received, each as its fields in order.
    std::vector<Fields> Posts() const
    {
        std::vector<Fields> posts;
        QFile file(Q(dir_.File("posted.jsonl")));
        if (!file.open(QIODevice::ReadOnly))
            return posts;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            Fields fields;
            for (const QJsonValue pair : QJsonDocument::fromJson(line).object().value("fields").toArray())
                fields.emplace_back(pair[0].toString().toStdString(), pair[1].toString().toStdString());
            posts.push_back(fields);
        }
        return posts;
    }

    // What the page's form posts: text areas send their line breaks as CR LF.
    static Fields Expected(const Entry& e)
    {
        auto crlf = [](std::string s) {
            std::string out;
            for (char c : s)
                out += c == '\n' ? std::string("\r\n") : std::string(1, c);
            return out;
        };
        std::string content = "Quenlorderer\r\n" + crlf(e.memo);
        if (e.allowShow)
            content += "\r\n☆允许显示名称☆";
        return {{"UserName", e.name}, {"Sex", e.girl ? "小姐" : "先生"},
                {"Email", e.email},   {"HomePage", e.website},
                {"Content", content}, {"Submit", "提交"}};
    }

    // The text colour of the info line.
    QColor InfoColor() const { return form_->lbl_info->palette().color(QPalette::WindowText); }

    TempDir dir_;
    // Declared after dir_ so the directory exists before the server is given its path.
    std::unique_ptr<HttpTestServer> server_ = std::make_unique<HttpTestServer>(dir_.Path());
    std::unique_ptr<TFrmReportQuestion> form_;
    QStringList infoTexts_;
    int finishedLoads_ = 0;
};

// Expected colours and texts of the info line.
const QColor Blue(0, 0, 255), Red(255, 0, 0);
const QString Submitting = QStringLiteral("正在提交,请稍后...");
const QString Completed = QStringLiteral("提交完成!谢谢你的支持");
const QString Failed = QStringLiteral("连接题目接收服务器失败!");

TEST_F(TFrmReportQuestionTest, StartsWithItsComponentsCaptionsAndHints)
{
    TFrmReportQuestion& form = OpenLoaded(PageUrl());
    EXPECT_EQ(form.objectName(), "FrmReportQuestion");
    EXPECT_EQ(form.windowTitle(), QStringLiteral("提交题目"));
    EXPECT_EQ(form.size(), QSize(363, 309));
    // Equal minimum and maximum sizes make the form fixed in size.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_FALSE(form.windowFlags() & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowCloseButtonHint);

    struct Component {
        const char* name;
        const char* caption;  // text, or nullptr
        QPoint at;
    };
    const Component components[] = {
        {"lbl_info", "", {41, 5}},
        {"lbl_FriendName", "提交人:", {44, 28}},
        {"edt_FriendName", "", {104, 24}},
        {"lbl_star1", "*", {275, 28}},
        {"chk_AllowShow", "允许显示", {287, 27}},
        {"lbl_sex", "性别:", {41, 53}},
        {"rbSexBoy", "帅哥", {104, 51}},
        {"rbSexGirl", "靓女", {200, 51}},
        {"lbl_email", "E-mail:", {41, 82}},
        {"edt_Email", "", {104, 78}},
        {"lbl_webSite", "个人主页:", {41, 111}},
        {"edt_website", "", {104, 107}},
        {"lbl_QA", "题目及答案:", {41, 141}},
        {"lbl_star2", "*", {119, 141}},
        {"mmo_QA", nullptr, {41, 160}},
        {"btn_submit", "提交", {72, 266}},
        {"btn_reset", "重置", {200, 266}},
    };
    // Checks each component's place, that it is visible, and its text as its widget type holds it.
    for (const Component& c : components) {
        QWidget* w = Find<QWidget>(c.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->pos(), c.at) << c.name;
        EXPECT_TRUE(w->isVisible()) << c.name;
        QString text;
        // Labels, buttons and line edits are tried first. The only other component checked is
        // mmo_QA, a QPlainTextEdit.
        if (auto* label = qobject_cast<QLabel*>(w))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text();
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            text = edit->text();
        else
            text = qobject_cast<QPlainTextEdit*>(w)->toPlainText();
        EXPECT_EQ(text, QString::fromUtf8(c.caption ? c.caption : "")) << c.name;
    }
    EXPECT_EQ(form.edt_FriendName->size(), QSize(165, 21));
    EXPECT_EQ(form.mmo_QA->size(), QSize(314, 89));
    EXPECT_EQ(form.btn_submit->size(), QSize(75, 25));
    EXPECT_EQ(form.edt_FriendName->toolTip(), QStringLiteral("姓名、QQ或者游戏中的名称"));
    EXPECT_EQ(form.chk_AllowShow->toolTip(), QStringLiteral("允许该姓名显示在答题器的有贡献者名单中"));
    EXPECT_EQ(form.lbl_star1->palette().color(QPalette::WindowText), Red);
    EXPECT_EQ(form.lbl_star2->palette().color(QPalette::WindowText), Red);
    EXPECT_EQ(form.mmo_QA->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // The start state, also after the page has loaded.
    EXPECT_TRUE(form.chk_AllowShow->isChecked());
    EXPECT_TRUE(form.rbSexBoy->isChecked());
    EXPECT_FALSE(form.rbSexGirl->isChecked());
    EXPECT_FALSE(form.btn_submit->isEnabled());
    EXPECT_EQ(form.lbl_info->text(), QString());
    EXPECT_EQ(InfoColor(), Blue);
    EXPECT_FALSE(form.Submitted());

    // The page is there, loaded, and never shown.
    EXPECT_EQ(form.wbEbook->objectName(), "wbEbook");
    EXPECT_EQ(form.wbEbook->url(), QUrl(Q(PageUrl())));
    EXPECT_EQ(form.wbEbook->title(), QStringLiteral("留言本"));
    // The page lives on a hidden panel.
    EXPECT_FALSE(Find<QWidget>("pnl_web")->isVisible());
    EXPECT_TRUE(form.findChildren<QWidget*>(QString(), Qt::FindChildrenRecursively).size() > 0);
    // No child class has WebEngine in its name, so the page has no view among the form's widgets.
    for (QWidget* child : form.findChildren<QWidget*>())
        EXPECT_FALSE(QString::fromLatin1(child->metaObject()->className()).contains("WebEngine"))
            << "a visible web view";
}

TEST_F(TFrmReportQuestionTest, SubmitIsEnabledExactlyWithANameAndAMemoBlanksCounting)
{
    // about:blank needs no server, and this test never submits.
    TFrmReportQuestion& form = Open("about:blank");
    struct Step {
        const char* what;
        std::function<void()> change;
        bool enabled;
    };
    // The steps run in order on one form, each building on the state the step before left.
    const Step steps[] = {
        {"a name typed", [&] { QTest::keyClicks(form.edt_FriendName, "xiaoming"); }, false},
        {"a memo typed", [&] { QTest::keyClicks(form.mmo_QA, "q|a"); }, true},
        {"the name emptied", [&] { form.edt_FriendName->clear(); }, false},
        {"a blank for a name", [&] { QTest::keyClick(form.edt_FriendName, Qt::Key_Space); }, true},
        {"the memo emptied", [&] { form.mmo_QA->clear(); }, false},
        {"a line break for a memo", [&] { QTest::keyClick(form.mmo_QA, Qt::Key_Return); }, true},
        {"e-mail, home page, sex, check box change nothing",
         [&] {
             form.edt_FriendName->clear();
             form.edt_Email->setText("a@b.cn");
             form.edt_website->setText("http://x.cn");
             form.rbSexGirl->setChecked(true);
             form.chk_AllowShow->setChecked(false);
         },
         false},
        {"Chinese name", [&] { form.edt_FriendName->setText(QStringLiteral("小明")); }, true},
    };
    for (const Step& step : steps) {
        step.change();
        // The button's state is checked after every single change.
        EXPECT_EQ(form.btn_submit->isEnabled(), step.enabled) << step.what;
    }
}

TEST_F(TFrmReportQuestionTest, EnterInAnEditBoxDoesNotSubmitAndEscDoesNotClose)
{
    TFrmReportQuestion& form = OpenLoaded(PageUrl());
    Fill({"xiaoming", false, "", "", "q|a", true});
    ASSERT_TRUE(form.btn_submit->isEnabled());
    for (QWidget* edit : {static_cast<QWidget*>(form.edt_FriendName), static_cast<QWidget*>(form.edt_Email),
                          static_cast<QWidget*>(form.edt_website)}) {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
    }
    QTest::keyClick(form.edt_FriendName, Qt::Key_Escape);
    // The condition never holds, so this only runs events for 300 ms.
    WaitUntil([] { return false; }, 300);  // a post would have started by now
    // Only the page's first load finished, so no post took place.
    EXPECT_EQ(finishedLoads_, 1);
    EXPECT_TRUE(Posts().empty());
    EXPECT_FALSE(form.Submitted());
    EXPECT_TRUE(form.isVisible());
    // The dialog's result is still 0.
    EXPECT_EQ(form.result(), 0);
}

TEST_F(TFrmReportQuestionTest, ResetEmptiesTheInputsAndClearsTheInfoLineOnlyWhenTheNameChanges)
{
    // A server that is down puts the red failure text on the line.
    const std::string down = "http://127.0.0.1:" + std::to_string(test::RefusedPort()) + "/User/Gbook/Index.asp?ID=101";
    // With a name, Reset changes it and the line clears. Without one, the name is already empty,
    // Reset does not change it, and Failed stays.
    for (const bool withName : {true, false}) {
        infoTexts_.clear();
        finishedLoads_ = 0;
        TFrmReportQuestion& form = Open(down);
        Fill({withName ? "小明" : "", true, "a@b.cn", "http://x.cn", "题目|答案", false});
        EXPECT_TRUE(WaitUntil([&] { return finishedLoads_ > 0; }));
        ASSERT_EQ(form.lbl_info->text(), Failed);
        // Checked so that Reset has to put the boy button back.
        form.rbSexGirl->setChecked(true);

        QTest::mouseClick(form.btn_reset, Qt::LeftButton);

        EXPECT_EQ(form.edt_FriendName->text(), QString());
        EXPECT_EQ(form.edt_Email->text(), QString());
        EXPECT_EQ(form.edt_website->text(), QString());
        EXPECT_EQ(form.mmo_QA->toPlainText(), QString());
        EXPECT_TRUE(form.rbSexBoy->isChecked());
        EXPECT_FALSE(form.chk_AllowShow->isChecked()) << "left as it was";
        EXPECT_FALSE(form.btn_submit->isEnabled());
        EXPECT_EQ(form.lbl_info->text(), withName ? QString() : Failed) << withName;
        EXPECT_EQ(InfoColor(), Red) << "the colour stays";
    }
}

TEST_F(TFrmReportQuestionTest, ASubmissionReachesTheServerWithTheDocumentedValues)
{
    const std::string tricky =
        "床前明月光的下一句|疑是地上霜\n他说:\"好\" 'a' \\ \\n </script><script>document.title='x'</script>"
        "\n');alert(1);(' ${1} &amp; %41+ ☆";
    struct Case {
        const char* what;
        std::string params;  // the page's charset
        Entry entry;
    };
    // The variant makes the server send a page on which neither sex is chosen.
    const Case cases[] = {
        {"boy, shown",
         "",
         {"小明", false, "ming@example.cn", "http://ming.example.cn/", "海上生明月|天涯共此时", true}},
        {"girl, not shown", "", {"小红", true, "", "", "白日依山尽的作者|王之涣", false}},
        {"quotes, backslash, line breaks, script", "", {"  a\"b\\c  ", false, "x'y", "&?=#", tricky, true}},
        {"a page in UTF-8", "&charset=utf-8", {"小红", true, "e", "w", tricky, false}},
        {"a page with no sex chosen", "&variant=nosexchecked", {"小红", true, "", "", "q|a", true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        infoTexts_.clear();
        finishedLoads_ = 0;
        TFrmReportQuestion& form = OpenLoaded(PageUrl(c.params));
        Fill(c.entry);
        ASSERT_TRUE(form.btn_submit->isEnabled());
        // Posts pile up in the one file across the cases, so only the newest post is compared.
        const size_t before = Posts().size();

        SubmitAndWaitForAnswer();

        const std::vector<Fields> posts = Posts();
        ASSERT_EQ(posts.size(), before + 1);
        EXPECT_EQ(posts.back(), Expected(c.entry));
        // Exactly two texts: the submitting text when the post starts, then the completed text.
        EXPECT_EQ(infoTexts_, QStringList({Submitting, Completed}));
        EXPECT_EQ(form.lbl_info->text(), Completed);
        EXPECT_EQ(InfoColor(), Blue);
        EXPECT_TRUE(form.Submitted());
        EXPECT_FALSE(form.btn_submit->isEnabled());
        // A script from the memo running on the answer page would have changed the title.
        EXPECT_EQ(form.wbEbook->title(), QStringLiteral("留言本")) << "no script of the memo ran";
    }
}

TEST_F(TFrmReportQuestionTest, EditingTheMemoAfterASubmissionAllowsASecondOne)
{
    TFrmReportQuestion& form = OpenLoaded(PageUrl());
    Entry entry{"小明", false, "", "", "海上生明月|天涯共此时", true};
    Fill(entry);
    SubmitAndWaitForAnswer();
    ASSERT_FALSE(form.btn_submit->isEnabled());
    form.edt_Email->setText("late@example.cn");
    // The e-mail box does not re-enable Submit.
    EXPECT_FALSE(form.btn_submit->isEnabled()) << "only the name and the memo re-enable";

    // Ctrl+End then Backspace removes the memo's last character, 时.
    QTest::keyClick(form.mmo_QA, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(form.mmo_QA, Qt::Key_Backspace);
    ASSERT_TRUE(form.btn_submit->isEnabled());
    EXPECT_EQ(form.lbl_info->text(), Completed) << "a memo change leaves the line";
    SubmitAndWaitForAnswer();

    entry.memo = "海上生明月|天涯共此";
    entry.email = "late@example.cn";
    const std::vector<Fields> posts = Posts();
    ASSERT_EQ(posts.size(), 2u);
    // The second post leaves from the page that answered the first one, with the changed memo and
    // the later e-mail address.
    EXPECT_EQ(posts[1], Expected(entry)) << "the page that answered the first post";
    EXPECT_EQ(infoTexts_, QStringList({Submitting, Completed, Submitting, Completed}));
    EXPECT_TRUE(form.Submitted());
    EXPECT_FALSE(form.btn_submit->isEnabled());
}

TEST_F(TFrmReportQuestionTest, APageLackingAnElementOrHoldingTheWrongKindStopsTheSubmission)
{
    struct Case {
        const char* variant;
        const char* text;
    };
    // Each variant makes the server send a page with one element missing or of the wrong kind.
    const Case cases[] = {
        {"nosubmit", "题目接收页面中没有“Submit”,无法提交。"},
        {"nousername", "题目接收页面中没有“UserName”,无法提交。"},
        {"textsex", "题目接收页面中的“Sex”不是单选框或复选框,无法提交。"},
        {"inputcontent", "题目接收页面中的“Content”不是多行文本框,无法提交。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        finishedLoads_ = 0;
        MessageBox::ClearAnswered();
        TFrmReportQuestion& form = OpenLoaded(PageUrl(std::string("&variant=") + c.variant));
        Fill({"小明", false, "", "", "题目|答案", true});
        MessageBox::SetNextAnswer(QMessageBox::Ok);
        QTest::mouseClick(form.btn_submit, Qt::LeftButton);
        // A box answered means the submission stopped while the form was being filled in.
        ASSERT_TRUE(WaitUntil([] { return !MessageBox::Answered().empty(); }));

        const MessageBox::Request& box = MessageBox::Answered().front();
        EXPECT_EQ(box.caption, QStringLiteral("提交题目"));
        EXPECT_EQ(box.text, QString::fromUtf8(c.text));
        EXPECT_FALSE(form.Submitted());
        EXPECT_TRUE(form.btn_submit->isEnabled());
        EXPECT_EQ(form.lbl_info->text(), QString());
        WaitUntil([] { return false; }, 300);  // a click would have posted by now
        EXPECT_TRUE(Posts().empty());
        // No load came after the page, so nothing was posted.
        EXPECT_EQ(finishedLoads_, 1) << "nothing was loaded after the page";
    }
}

TEST_F(TFrmReportQuestionTest, AStoppedSecondSubmissionLeavesSubmittedAndTheInfoLineAsTheyWere)
{
    // The page that answers the first post has no "Submit".
    TFrmReportQuestion& form = OpenLoaded(PageUrl("&replyvariant=nosubmit"));
    Fill({"小明", false, "", "", "题目|答案", true});
    SubmitAndWaitForAnswer();
    ASSERT_TRUE(form.Submitted());
    form.mmo_QA->setPlainText(QStringLiteral("题目|答案2"));
    ASSERT_TRUE(form.btn_submit->isEnabled());

    MessageBox::SetNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(form.btn_submit, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([] { return !MessageBox::Answered().empty(); }));
    EXPECT_EQ(MessageBox::Answered()[0].text, QStringLiteral("题目接收页面中没有“Submit”,无法提交。"));
    EXPECT_TRUE(form.Submitted());
    EXPECT_TRUE(form.btn_submit->isEnabled());
    // The stopped attempt leaves the completed text and the submitted state as they were.
    EXPECT_EQ(form.lbl_info->text(), Completed);
    EXPECT_EQ(Posts().size(), 1u);
}

TEST_F(TFrmReportQuestionTest, APageNotLoadedYetOrThatFailedToOpenIsNotSubmitted)
{
    // Clicked before the page's first load event: still loading.
    TFrmReportQuestion& form = Open(PageUrl());
    Fill({"小明", false, "", "", "题目|答案", true});
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(form.btn_submit, Qt::LeftButton);
    // Checked at once, with no waiting: the box comes up during the click.
    ASSERT_EQ(MessageBox::Answered().size(), 1u);
    EXPECT_EQ(MessageBox::Answered()[0].caption, QStringLiteral("提交题目"));
    EXPECT_EQ(MessageBox::Answered()[0].text, QStringLiteral("题目接收页面还没有打开,请稍后再提交。"));
    EXPECT_FALSE(form.Submitted());
    EXPECT_TRUE(form.btn_submit->isEnabled());

    // A server that is down: the red failure text at once, and no submission.
    MessageBox::ClearAnswered();
    infoTexts_.clear();
    finishedLoads_ = 0;
    const std::string down = "http://127.0.0.1:" + std::to_string(test::RefusedPort()) + "/User/Gbook/Index.asp?ID=101";
    TFrmReportQuestion& failed = OpenLoaded(down);
    // The failure is the only text the line ever showed.
    EXPECT_EQ(infoTexts_, QStringList({Failed}));
    EXPECT_EQ(InfoColor(), Red);
    Fill({"小明", false, "", "", "题目|答案", true});
    // Fill sets the name, and a name change empties the line.
    EXPECT_EQ(failed.lbl_info->text(), QString()) << "a name change clears the line";
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(failed.btn_submit, Qt::LeftButton);
    ASSERT_EQ(MessageBox::Answered().size(), 1u);
    EXPECT_EQ(MessageBox::Answered()[0].text,
              QStringLiteral("连接题目接收服务器失败,无法提交。请稍后重新打开本窗口再提交。"));
    EXPECT_FALSE(failed.Submitted());
    EXPECT_TRUE(failed.btn_submit->isEnabled());
}

TEST_F(TFrmReportQuestionTest, APostThatFailsTurnsTheLineRedForGood)
{
    struct Case {
        const char* what;
        std::string params;
        bool stopServer;
    };
    const Case cases[] = {
        {"the server went down", "", true},
        {"the server answers 500", "&status=500", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case may have stopped the server, so it is started again.
        if (!server_)
            server_ = std::make_unique<HttpTestServer>(dir_.Path());
        infoTexts_.clear();
        finishedLoads_ = 0;
        TFrmReportQuestion& form = OpenLoaded(PageUrl(c.params));
        Fill({"小明", false, "", "", "题目|答案", true});
        // The server is stopped only after the page has loaded, so only the post fails.
        if (c.stopServer)
            server_.reset();
        SubmitAndWaitForAnswer();
        EXPECT_EQ(infoTexts_, QStringList({Submitting, Failed}));
        EXPECT_EQ(InfoColor(), Red);
        EXPECT_TRUE(form.Submitted()) << "the page was clicked";
        EXPECT_FALSE(form.btn_submit->isEnabled());
    }
}

TEST_F(TFrmReportQuestionTest, TheMainWindowsHiddenMenuItemOpensTheFormOnTheAddressOfTheEnvironment)
{
    // The main window's own web pane is turned off; the report form still loads its page.
    ql::gui::WebPane::SetEngineEnabled(false);
    qputenv("QLQUERY_START_PAGE", "about:blank");
    qputenv("QLQUERY_REPORT_URL", QByteArray::fromStdString(PageUrl()));
    CreateBank(dir_.File("GameData.mdb"));
    TIniOptions options;
    // The window is given the directory, with a trailing '/', in which the bank file was created.
    ql::gui::TFrmqlQuery window(options, dir_.Path() + "/");
    ASSERT_TRUE(window.Started());
    window.show();
    auto* item = window.findChild<QAction*>("menu_ReportQuestion");
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isVisible());

    QString caption, loadedUrl;
    bool modal = false;
    QWidget* parent = nullptr;
    // Looks at the modal form once its page has loaded, then closes it.
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, [&] {
        // The form comes from the web engine's plugin, a class of its own
        // copy: found by name.
        QWidget* form = QApplication::activeModalWidget();
        if (!form || form->objectName() != "FrmReportQuestion")
            return;
        auto* page = form->findChild<QWebEnginePage*>("wbEbook");
        // An empty title means the page has not loaded yet.
        if (!page || page->title().isEmpty())
            return;
        caption = form->windowTitle();
        modal = form->isModal();
        parent = form->parentWidget();
        loadedUrl = page->url().toString();
        poll->stop();
        form->close();
    });
    poll->start(50);
    // Closes whatever modal widget is open after the timeout, so the trigger returns even if the
    // form never loads.
    QTimer::singleShot(LoadTimeoutMs, poll,
                       [&] { QApplication::activeModalWidget() && QApplication::activeModalWidget()->close(); });
    // Returns only after the modal form has closed, as the checks below rely on.
    item->trigger();

    // Removed so later tests get the built-in address.
    qunsetenv("QLQUERY_REPORT_URL");
    EXPECT_EQ(caption, QStringLiteral("提交题目"));
    EXPECT_TRUE(modal);
    EXPECT_EQ(parent, &window);
    EXPECT_EQ(loadedUrl, Q(PageUrl()));
    // No form is left under the window once it has closed.
    EXPECT_EQ(window.findChild<QWidget*>("FrmReportQuestion"), nullptr) << "freed when it closed";
}

}  // namespace
}  // namespace ql::report::gui
