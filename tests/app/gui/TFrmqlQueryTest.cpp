// The main window driven through its object names on the offscreen platform,
// on a small bank of its own in a temporary application directory.
#include "app/gui/TFrmqlQuery.h"

#include "app/capture/ScreenCapture.h"
#include "app/config.h"
#include "app/gui/WebPane.h"
#include "platform/IniFile.h"
#include "platform/qt/MessageBox.h"
#include "questionbank/BankDatabase.h"
#include "questionbank/ColumnCache.h"
#include "tests/support/FindChild.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TestBank.h"
#include "tests/support/TempDir.h"
#include "tests/support/UrlRecorder.h"
#include "upgrade/gui/TauVevuVavividu.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace ql::gui {
namespace {

using qt::MessageBox;
using test::Gbk;
using test::TempDir;
using test::UrlRecorder;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Fixture for the main-window tests: each test gets a fresh temporary application directory
// holding a four-question bank, empty options and no window until Open() builds one, so every test
// starts from a first start with no config.ini.
class TFrmqlQueryTest : public ::testing::Test {
protected:
    // Runs once before the whole suite, before any window exists, so the window reads these values
    // when it is built; the tests below compare the pane's requested addresses against exactly
    // these strings.
    static void SetUpTestSuite()
    {
        // With the engine off the web pane only records what it was asked to load, which is what
        // the tests read back through RequestedUrl().
        WebPane::SetEngineEnabled(false);
        qputenv("QLQUERY_START_PAGE", "about:blank");
        // The %s is where the typed keyword goes; the Enter/Esc test shows it replaced by the
        // percent-encoded, untrimmed text.
        qputenv("QLQUERY_SEARCH_URL", "http://127.0.0.1:9/s?wd=%s&x=1");
        qputenv("QLQUERY_HOME_PAGE", "http://127.0.0.1:9/home");
    }

    // Builds the bank before any window opens, because the window loads it from the application
    // directory while it is being constructed.
    void SetUp() override
    {
        // Clears the record of boxes shown, so a test's count of answered boxes covers only its
        // own boxes.
        MessageBox::ClearAnswered();
        // The bank handle is released at the end of SetUp, before a test opens the window on the
        // same file.
        auto bank = CreateBank(dir_.File("GameData.mdb"));
        // The last argument is the spell column searched in initials mode; three questions share
        // 明月 so searches for it give three hits, while 白日 gives one.
        test::AddQuestion(*bank, Gbk("明月几时有的下一句"), Gbk("把酒问青天"), "MYJSYDXYJ");
        test::AddQuestion(*bank, Gbk("床前明月光的下一句"), Gbk("疑是地上霜"), "CQMYGDXYJ");
        test::AddQuestion(*bank, Gbk("海上生明月的下一句"), Gbk("天涯共此时"), "HSSMYDXYJ");
        test::AddQuestion(*bank, Gbk("白日依山尽的作者"), Gbk("王之涣"), "BRYSJDZZ");
    }

    // An answer queued with SetNextAnswer but never taken by a box fails the test, so a box a test
    // expects that never appears is caught here.
    void TearDown() override { EXPECT_FALSE(MessageBox::HasPendingAnswers()); }

    // The window takes the directory with a trailing slash; paths it derives are plain
    // concatenations, as AppDir() + "ScreenPic" and AppDir() + "help.htm" in the tests show.
    std::string AppDir() const { return dir_.Path() + "/"; }

    // Builds the window on the fixture's options and directory, then shows and activates it and
    // waits for activation, because the key-click tests need the window to have keyboard focus.
    TFrmqlQuery& Open()
    {
        window_ = std::make_unique<TFrmqlQuery>(options_, AppDir());
        // Started() is false when start-up fails, for example with no bank or an unreadable one,
        // as StartUpFailureTest shows.
        EXPECT_TRUE(window_->Started());
        window_->show();
        window_->activateWindow();
        // EXPECT rather than ASSERT: a slow activation is reported but the test still returns the
        // window and goes on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        return *window_;
    }

    template <typename T>
    T* Find(const char* name) const
    {
        // Looks a child up by its object name under the current window, so it needs Open() first;
        // a missing name gives nullptr.
        return test::FindChild<T>(window_.get(), name);
    }

    QLineEdit* Keyword() const { return Find<QLineEdit>("lbledt_content"); }
    QListWidget* Questions() const { return Find<QListWidget>("lst_backQuestion"); }
    QListWidget* Answers() const { return Find<QListWidget>("lst_backAnswer"); }
    QTextEdit* Pane() const { return Find<QTextEdit>("redt_result"); }

    // Types the keyword and presses Enter; with search-as-you-type on, setText alone already
    // searches, so Enter then searches a second time.
    void Search(const char* keyword)
    {
        Keyword()->setText(Q(keyword));
        QTest::keyClick(Keyword(), Qt::Key_Return);
    }

    static QStringList Items(QListWidget* list)
    {
        // Texts in row order, so comparisons check order as well as content.
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
        return items;
    }

    // The pane's lines with their colours.
    struct Line {
        QString text;
        QColor color;
        bool operator==(const Line&) const = default;
    };
    std::vector<Line> PaneLines() const
    {
        std::vector<Line> lines;
        for (QTextBlock b = Pane()->document()->begin(); b.isValid(); b = b.next()) {
            // An empty document still has one empty block, so skipping empty blocks makes an empty
            // pane give an empty vector.
            if (b.text().isEmpty())
                continue;
            lines.push_back({b.text(), b.begin().fragment().charFormat().foreground().color()});
        }
        return lines;
    }

    std::string ReadIni(const char* section, const char* key)
    {
        IniFile ini(dir_.File("config.ini"));
        // An absent key gives "<missing>", so tests can tell a key that was never written from one
        // written empty.
        return ini.ReadString(section, key).value_or("<missing>");
    }

    TempDir dir_;
    TIniOptions options_;
    std::unique_ptr<TFrmqlQuery> window_;
};

// The pane's colours: black for the question line, blue for the answer line, red for a miss or a
// failure.
const QColor Black(0, 0, 0), Blue(0, 0, 255), Red(255, 0, 0);

TEST_F(TFrmqlQueryTest, StartsWithCaptionModeTextTipAndWebPaneInFront)
{
    TFrmqlQuery& w = Open();
    EXPECT_EQ(w.windowTitle(), Q("Quenlor科举vire1.5.5"));
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(w.minimumSize(), QSize(340, 220));
    // 340 x 220 is both the minimum size and the first-start size.
    EXPECT_EQ(w.size(), QSize(340, 220));  // no config.ini: the smallest size
    EXPECT_EQ(w.PanelText(0), Q("按汉字搜索"));
    EXPECT_EQ(w.PanelText(1), QString());
    // The status tips start at index 2 rather than 0; the rotation test relies on this.
    EXPECT_EQ(w.PanelText(2), QString::fromStdString(GoodSayText(2)));
    auto* pages = Find<QTabWidget>("pgc_search");
    // At start the current page is index 1, whose tab header is hidden, so only the local-results
    // header shows; a search switches to index 0.
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_TRUE(pages->isTabVisible(0));
    EXPECT_FALSE(pages->isTabVisible(1));
    EXPECT_EQ(pages->tabText(0), Q("本地搜索结果"));
    EXPECT_EQ(Find<WebPane>("wbAds")->RequestedUrl(), QUrl("about:blank"));
    // With an empty keyword both buttons are disabled.
    EXPECT_FALSE(Find<QPushButton>("btn_Search")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>("btn_baidu")->isEnabled());
    EXPECT_TRUE(Find<QDockWidget>("SizePnl_answer")->isHidden());
    EXPECT_EQ(Keyword()->toolTip(), Q("在这里输入关键字"));
    EXPECT_EQ(Find<QToolButton>("btn_PrintScreen")->toolTip(), Q("屏幕截图"));
}

TEST_F(TFrmqlQueryTest, AtTheSmallestSizeTheAnswerAndTheSearchStatusStayWhole)
{
    // 340 x 220 is the size of a first start: the answer pane still shows
    // the question and answer lines, and the search status is never cut; in
    // a wider window the mode text is whole too.
    TFrmqlQuery& w = Open();
    // Ctrl+F3 is the initials-mode shortcut, which sets the mode text.
    QTest::keyClick(&w, Qt::Key_F3, Qt::ControlModifier);  // the longest mode text
    Search("qqmyg");  // a miss: the longest status text
    ASSERT_EQ(w.size(), QSize(340, 220));
    QApplication::processEvents();
    // Two line spacings are needed so that both the question line and the answer line fit in the
    // pane.
    EXPECT_GE(Pane()->viewport()->height(), 2 * QFontMetrics(Pane()->font()).lineSpacing());
    EXPECT_GT(Questions()->viewport()->height(), 0);
    const auto whole = [&](const char* name) {
        auto* panel = Find<QLabel>(name);
        // A label is whole when its contents width is at least the pixel width of its text in its
        // own font.
        return panel->contentsRect().width() >= panel->fontMetrics().horizontalAdvance(panel->text());
    };
    EXPECT_TRUE(whole("stat_main_1")) << Find<QLabel>("stat_main_1")->text().toStdString();
    // Only the status panel is checked at the smallest size; the mode panel is checked once the
    // window is wider.
    w.resize(565, 517);
    QApplication::processEvents();
    EXPECT_TRUE(whole("stat_main_0"));
    EXPECT_TRUE(whole("stat_main_1"));
}

TEST_F(TFrmqlQueryTest, MenusHaveTheirItemsCaptionsAndShortcuts)
{
    Open();
    struct Item {
        const char* name;
        const char* caption;
        QKeySequence shortcut;
        bool visible;
        bool checkable;
    };
    // Hidden items still exist with their captions and shortcuts; the full-spell item's Ctrl+F4
    // still works although the item is hidden, as the mode test shows.
    const Item items[] = {
        {"menu_SearchByChinese", "按汉字搜索(&C)", QKeySequence("Ctrl+F2"), true, true},
        {"menu_SearchByShortSpell", "拼音首字母搜索(&S)", QKeySequence("Ctrl+F3"), true, true},
        {"menu_searchByFullSpell", "拼音全拼搜索(&F)", QKeySequence("Ctrl+F4"), false, true},
        {"menu_PrintScreen", "无答案自动截图(&P)", {}, true, true},
        {"menu_Alpha80", "80%", {}, true, false},
        {"menu_Alpha50", "50%", {}, true, false},
        {"menu_Alpha20", "20%", {}, true, false},
        {"menu_Alpha0", "0", {}, true, false},
        {"menu_CustomerData", "自定义题库(&C)", {}, true, false},
        {"menu_ReportQuestion", "新题提交(&R)", {}, false, false},
        {"I1", "帮助主题(&I)", QKeySequence("F1"), true, false},
        {"menu_Update", "更新(&U)", {}, true, false},
        {"menu_website", "主页(&M)", {}, true, false},
        {"menu_About", "关于(&A)", {}, true, false},
        {"pop_showMainForm", "显示主窗体", {}, true, false},
        {"pop_update", "更新(&U)", {}, true, false},
        {"pop_webSite", "主页(&M)", {}, true, false},
        {"pop_About", "关于(&A)", {}, true, false},
        {"pop_Exit", "退出(&E)", {}, true, false},
    };
    // ASSERT stops at the first missing action, because the checks after it would dereference
    // nullptr.
    for (const Item& item : items) {
        auto* action = Find<QAction>(item.name);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), Q(item.caption)) << item.name;
        EXPECT_EQ(action->shortcut(), item.shortcut) << item.name;
        EXPECT_EQ(action->isVisible(), item.visible) << item.name;
        EXPECT_EQ(action->isCheckable(), item.checkable) << item.name;
    }
    EXPECT_EQ(Find<QMenu>("menu_Option")->title(), Q("选项(&O)"));
    EXPECT_EQ(Find<QMenu>("menu_Tools")->title(), Q("工具(&T)"));
    EXPECT_EQ(Find<QMenu>("menu_Help")->title(), Q("帮助(&H)"));
    EXPECT_EQ(Find<QMenu>("menu_Alpha")->title(), Q("透明度(&A)"));
    // The tray menu's actions by object name, in order; N3 and N4 are listed as they stand.
    QStringList tray;
    for (QAction* a : Find<QMenu>("pm_zt")->actions())
        tray << a->objectName();
    EXPECT_EQ(tray, (QStringList{"pop_showMainForm", "pop_update", "pop_webSite", "N3", "pop_About", "N4", "pop_Exit"}));
}

TEST_F(TFrmqlQueryTest, EnterListsHitsNumberedFromOneAndShowsTheFirstInColour)
{
    TFrmqlQuery& w = Open();
    Search("明月");
    // Hits are numbered "n)" from 1, in an order other than the order of insertion; the answers
    // list runs in step row for row.
    EXPECT_EQ(Items(Questions()),
              (QStringList{Q("1)床前明月光的下一句"), Q("2)海上生明月的下一句"), Q("3)明月几时有的下一句")}));
    EXPECT_EQ(Items(Answers()), (QStringList{Q("疑是地上霜"), Q("天涯共此时"), Q("把酒问青天")}));
    // The pane shows the first hit without any row being selected: the question line in black with
    // "问:", the answer line in blue with "答:".
    EXPECT_EQ(PaneLines(), (std::vector<Line>{{Q("问:1)床前明月光的下一句"), Black}, {Q("答:疑是地上霜"), Blue}}));
    EXPECT_TRUE(Questions()->selectedItems().isEmpty());
    EXPECT_TRUE(Answers()->selectedItems().isEmpty());
    // The status text holds the hit count and the time taken in seconds; only its start and end
    // are fixed, because the time varies.
    EXPECT_TRUE(w.PanelText(1).startsWith(Q("找到3条记录 耗时"))) << w.PanelText(1).toStdString();
    EXPECT_TRUE(w.PanelText(1).endsWith(Q("秒")));
    // A search switches from the web page to the local-results page.
    EXPECT_EQ(Find<QTabWidget>("pgc_search")->currentIndex(), 0);
    EXPECT_TRUE(Find<QPushButton>("btn_Search")->isEnabled());
}

TEST_F(TFrmqlQueryTest, ALargeBankIsSearchedThroughItsColumnsThatFollowAnotherProgramsChanges)
{
    // The column cache goes under XDG_CACHE_HOME, so it is sent into the temporary directory and
    // restored at the end of the test.
    const QByteArray cacheHome = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", dir_.File("cache").c_str());
    {
        // Filler questions that match none of the searches, enough to pass
        // the size below which a bank is left to the engine.
        auto bank = OpenBank(dir_.File("GameData.mdb"));
        // A recursive CTE inserts 25000 rows, each padded with 64 'x' characters; none of them
        // contains 明月 or 望明, so the expected hits stay the same.
        bank->ExecSQL("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 25000) "
                      "INSERT INTO GameQ (Q, A, spell) SELECT 'filler question ' || i || '" +
                      std::string(64, 'x') + "', '00', 'FQ' FROM n");
    }
    // Checks that the bank really is past the threshold, so the window builds columns for it
    // rather than leaving the search to the database.
    ASSERT_GE(std::filesystem::file_size(dir_.File("GameData.mdb")), MinCachedBankBytes);
    TFrmqlQuery& w = Open();
    // Columns are built in the background; this polls every 50 ms for at most 200 rounds, about 10
    // s, and returns whether they are in use.
    const auto waitForColumns = [&] {
        for (int i = 0; i < 200 && !w.SearchUsesColumns(); ++i)
            QTest::qWait(50);
        return w.SearchUsesColumns();
    };
    ASSERT_TRUE(waitForColumns());
    Search("明月");
    EXPECT_EQ(Items(Questions()),
              (QStringList{Q("1)床前明月光的下一句"), Q("2)海上生明月的下一句"), Q("3)明月几时有的下一句")}));

    // 举头望明月 and its answer, from the sqlite3 shell.
    const std::string answer = Encrypt(Gbk("低头思故乡"), AnswerKey);
    // A separate process changes the file behind the window's back, so the window has to notice
    // the change on its own.
    const test::ProcessResult shell = test::RunProcess(
        "/usr/bin/sqlite3", {dir_.File("GameData.mdb"),
                             "INSERT INTO GameQ (Q,A,spell) VALUES(CAST(x'BED9CDB7CDFBC3F7D4C2' AS TEXT),'" + answer +
                                 "','JTWMY')"});
    ASSERT_EQ(shell.exitCode, 0) << shell.err;
    // The new row is found at once, before the columns are rebuilt, and sorts between the existing
    // hits as row 3.
    Search("明月");
    EXPECT_EQ(Items(Questions()), (QStringList{Q("1)床前明月光的下一句"), Q("2)海上生明月的下一句"),
                                               Q("3)举头望明月"), Q("4)明月几时有的下一句")}));
    EXPECT_EQ(Items(Answers())[2], Q("低头思故乡"));
    // The columns are made again in the background and used once there.
    ASSERT_TRUE(waitForColumns());
    Search("望明");
    // 望明 occurs only in the new row, so this hit must come from the rebuilt columns.
    EXPECT_EQ(Items(Questions()), QStringList{Q("1)举头望明月")});
    // The window is destroyed before the environment is restored, so anything it does on close
    // still uses the temporary cache directory.
    window_.reset();
    qputenv("XDG_CACHE_HOME", cacheHome);
}

TEST_F(TFrmqlQueryTest, MissWithCaptureOffListsNothingAndSaysSoInRed)
{
    TFrmqlQuery& w = Open();
    int captures = 0;
    // Replaces the real capture with a counter, so no screenshot is taken.
    w.SetCaptureScreenToFile([&](const std::string&) { ++captures; });
    // A hit first fills the lists, so the miss after it is seen to clear them.
    Search("明月");
    Search("不存在的题");
    EXPECT_EQ(Questions()->count(), 0);
    EXPECT_EQ(Answers()->count(), 0);
    EXPECT_EQ(PaneLines(), (std::vector<Line>{{Q("未找到相关记录!"), Red}}));
    EXPECT_TRUE(w.PanelText(1).startsWith(Q("未找到相关记录! 耗时"))) << w.PanelText(1).toStdString();
    EXPECT_EQ(captures, 0);
}

TEST_F(TFrmqlQueryTest, MissWithCaptureOnCapturesOnceAndAFailedCaptureShowsTheException)
{
    TFrmqlQuery& w = Open();
    // Turns capture on through the menu item, which is checkable.
    Find<QAction>("menu_PrintScreen")->trigger();
    ASSERT_TRUE(w.AutoCapture());
    std::vector<std::string> captured;
    w.SetCaptureScreenToFile([&](const std::string& dir) { captured.push_back(dir); });
    Search("明月");
    // A hit never captures; only the miss after it does, once, into ScreenPic under the
    // application directory.
    EXPECT_TRUE(captured.empty());
    Search("不存在的题");
    EXPECT_EQ(captured, std::vector<std::string>{AppDir() + "ScreenPic"});
    EXPECT_TRUE(w.PanelText(1).startsWith(Q("未找到相关记录!")));

    // The platform refuses the grab (an empty picture): no file, the pane
    // says the display failed, and the status bar still reports the miss.
    w.SetCaptureScreenToFile([](const std::string& dir) { ql::CaptureScreenToFile(dir, [] { return QImage(); }); });
    Search("也不存在");
    EXPECT_EQ(PaneLines(), (std::vector<Line>{{Q("查询发生异常"), Red}}));
    EXPECT_TRUE(w.PanelText(1).startsWith(Q("未找到相关记录! 耗时"))) << w.PanelText(1).toStdString();
    // Passes when ScreenPic was never made or is empty, so no picture was written.
    EXPECT_FALSE(std::filesystem::exists(dir_.File("ScreenPic")) &&
                 !std::filesystem::is_empty(dir_.File("ScreenPic")));
}

TEST_F(TFrmqlQueryTest, QueryErrorShowsTheBoxWithTheWindowCaptionAndKeepsThePreviousResults)
{
    TFrmqlQuery& w = Open();
    Search("明月");
    // Dropping the table makes the next query fail inside the database.
    w.Bank()->ExecSQL("drop table GameQ");
    // The answer is queued before the search because the box is shown during the search; TearDown
    // fails if it is never used.
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    Search("白日");
    ASSERT_EQ(MessageBox::Answered().size(), 1u);
    const auto& box = MessageBox::Answered()[0];
    EXPECT_EQ(box.caption, Q("Quenlor科举vire1.5.5"));
    EXPECT_TRUE(box.text.startsWith(Q("查询发生错误1:"))) << box.text.toStdString();
    // The box text starts with the fixed prefix and carries the database's message, which names
    // the missing table.
    EXPECT_TRUE(box.text.contains("GameQ")) << box.text.toStdString();
    // A failed query leaves the lists, the status and the pane as the last successful search left
    // them.
    EXPECT_EQ(Questions()->count(), 3);
    EXPECT_EQ(Questions()->item(0)->text(), Q("1)床前明月光的下一句"));
    EXPECT_TRUE(w.PanelText(1).startsWith(Q("找到3条记录 耗时")));
    EXPECT_EQ(PaneLines()[0].text, Q("问:1)床前明月光的下一句"));
}

TEST_F(TFrmqlQueryTest, SearchAsYouTypeSearchesEachChangeWithoutBoxOrScreenshotAndIsSavedOnceSet)
{
    TFrmqlQuery& w = Open();
    int captures = 0;
    w.SetCaptureScreenToFile([&](const std::string&) { ++captures; });
    QAction* item = Find<QAction>("menu_SearchAsYouType");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), Q("输入即搜索"));
    EXPECT_FALSE(item->isChecked());
    // With the option off, changing the text does not search.
    Keyword()->setText(Q("明月"));
    EXPECT_EQ(Questions()->count(), 0);  // off: only Enter searches

    item->trigger();
    EXPECT_TRUE(w.SearchAsYouTypeOn());
    // Each text change searches, so the intermediate "明" search also runs; only the last result is
    // checked.
    Keyword()->setText(Q("明"));
    Keyword()->setText(Q("明月几"));
    EXPECT_EQ(Items(Questions()), QStringList{Q("1)明月几时有的下一句")});
    EXPECT_EQ(PaneLines(), (std::vector<Line>{{Q("问:1)明月几时有的下一句"), Black}, {Q("答:把酒问青天"), Blue}}));
    EXPECT_TRUE(w.PanelText(1).startsWith(Q("找到1条记录 耗时")));

    // A miss with capture on: no screenshot while typing; Enter still takes one.
    Find<QAction>("menu_PrintScreen")->trigger();
    ASSERT_TRUE(w.AutoCapture());
    // A typed miss shows the red line but never captures; Enter on the same text captures once.
    Keyword()->setText(Q("明月几何"));
    EXPECT_EQ(PaneLines(), (std::vector<Line>{{Q("未找到相关记录!"), Red}}));
    EXPECT_EQ(captures, 0);
    QTest::keyClick(Keyword(), Qt::Key_Return);
    EXPECT_EQ(captures, 1);

    // A failure goes to the status bar, with no box per keystroke.
    Keyword()->setText(Q("明月"));
    w.Bank()->ExecSQL("drop table GameQ");
    Keyword()->setText(Q("明月几"));
    // No SetNextAnswer is queued here, so a box would show up in Answered and the check would
    // fail.
    EXPECT_TRUE(MessageBox::Answered().empty());
    EXPECT_TRUE(w.PanelText(1).startsWith(Q("查询发生错误1:"))) << w.PanelText(1).toStdString();
    EXPECT_EQ(Questions()->count(), 3);  // the last results stay

    // Destroying the window writes the settings; the option is then read back, checked on
    // reopening, and written as 0 once turned off.
    window_.reset();
    EXPECT_EQ(ReadIni("Option", "SearchAsYouType"), "1");
    Open();
    EXPECT_TRUE(Find<QAction>("menu_SearchAsYouType")->isChecked());
    Find<QAction>("menu_SearchAsYouType")->trigger();
    window_.reset();
    EXPECT_EQ(ReadIni("Option", "SearchAsYouType"), "0");
}

TEST_F(TFrmqlQueryTest, SearchAsYouTypeIsNotWrittenUntilThePlayerSetsIt)
{
    Open();
    window_.reset();
    // SearchAsYouType is written only after the player has set it, while AutoPrintScreen is
    // written on every close, as 0 by default.
    EXPECT_EQ(ReadIni("Option", "SearchAsYouType"), "<missing>");
    EXPECT_EQ(ReadIni("Option", "AutoPrintScreen"), "0");
}

TEST_F(TFrmqlQueryTest, DownSelectsTheFirstResultAndAClickShowsItsAnswer)
{
    Open();
    // Down with an empty list does nothing: focus stays in the keyword and the pane stays empty.
    QTest::keyClick(Keyword(), Qt::Key_Down);  // nothing listed: nothing happens
    EXPECT_TRUE(Keyword()->hasFocus());
    EXPECT_TRUE(PaneLines().empty());

    // 的 occurs in all four questions, so all four are listed.
    Search("的");
    ASSERT_EQ(Questions()->count(), 4);
    // With hits listed, Down moves focus to the question list, makes row 0 current and shows that
    // row in the pane.
    QTest::keyClick(Keyword(), Qt::Key_Down);
    EXPECT_TRUE(Questions()->hasFocus());
    EXPECT_EQ(Questions()->currentRow(), 0);
    EXPECT_EQ(PaneLines().size(), 2u);
    EXPECT_EQ(PaneLines()[0].text, "问:" + Questions()->item(0)->text());

    const QRect third = Questions()->visualItemRect(Questions()->item(2));
    // Clicks the centre of row 2; the answers list follows to the same row and the pane shows that
    // pair, numbered 3).
    QTest::mouseClick(Questions()->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(Answers()->currentRow(), 2);
    EXPECT_EQ(PaneLines(), (std::vector<Line>{{"问:" + Questions()->item(2)->text(), Black},
                                             {"答:" + Answers()->item(2)->text(), Blue}}));
    EXPECT_TRUE(PaneLines()[0].text.startsWith(Q("问:3)")));
}

TEST_F(TFrmqlQueryTest, ModeItemsToggleAndSetTheModeText)
{
    TFrmqlQuery& w = Open();
    auto* chinese = Find<QAction>("menu_SearchByChinese");
    auto* initials = Find<QAction>("menu_SearchByShortSpell");
    auto* full = Find<QAction>("menu_searchByFullSpell");
    // The check states of the three mode items in the order Chinese, initials, full spell.
    const auto checks = [&] { return std::vector<bool>{chinese->isChecked(), initials->isChecked(), full->isChecked()}; };

    initials->trigger();
    // Modes are numbered 0 for Chinese, 1 for initials and 2 for full spell; each sets its own
    // mode text.
    EXPECT_EQ(w.SearchMode(), 1);
    EXPECT_EQ(checks(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(w.PanelText(0), Q("按拼音首字母搜索"));
    // In initials mode the keyword is matched against the spell column, so cqmyg finds 床前明月光.
    Search("cqmyg");
    EXPECT_EQ(Items(Questions()), QStringList{Q("1)床前明月光的下一句")});

    QTest::keyClick(&w, Qt::Key_F4, Qt::ControlModifier);  // hidden item, live shortcut
    EXPECT_EQ(w.SearchMode(), 2);
    EXPECT_EQ(checks(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(w.PanelText(0), Q("按拼音全拼搜索"));

    QTest::keyClick(&w, Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(checks(), (std::vector<bool>{true, false, false}));
    // Triggering the checked item unchecks it, leaving no item checked while the mode set by
    // Ctrl+F2 remains 0.
    chinese->trigger();  // the checked item again: no item checked, mode stays
    EXPECT_EQ(checks(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(w.SearchMode(), 0);
    EXPECT_EQ(w.PanelText(0), Q("按汉字搜索"));

    auto* capture = Find<QAction>("menu_PrintScreen");
    // The capture item toggles on each trigger.
    capture->trigger();
    EXPECT_TRUE(w.AutoCapture());
    capture->trigger();
    EXPECT_FALSE(w.AutoCapture());
}

TEST_F(TFrmqlQueryTest, TransparencyLevelsSetTheOpacity)
{
    TFrmqlQuery& w = Open();
    // Each level is the percentage of transparency: 80% gives opacity 55/255, about 0.216, and 0
    // gives 255/255, fully opaque.
    const std::pair<const char*, int> levels[] = {
        {"menu_Alpha80", 55}, {"menu_Alpha50", 127}, {"menu_Alpha20", 200}, {"menu_Alpha0", 255}};
    for (const auto& [name, opacity] : levels) {
        Find<QAction>(name)->trigger();
        // The tolerance is half a step of 1/255, so the opacity has to land on the expected step.
        EXPECT_NEAR(w.windowOpacity(), opacity / 255.0, 0.5 / 255) << name;
    }
}

TEST_F(TFrmqlQueryTest, StatusTipsRotateEveryFiveSecondsInTheOrder201)
{
    TFrmqlQuery& w = Open();
    auto* timer = Find<QTimer>("tmr_goodsay");
    EXPECT_EQ(timer->interval(), 5000);
    EXPECT_TRUE(timer->isActive());
    // Starts from tip 2, then calls the timer slot four times instead of waiting 20 s.
    QStringList shown{w.PanelText(2)};
    for (int i = 0; i < 4; ++i) {
        w.tmr_goodsayTimer();
        shown << w.PanelText(2);
    }
    const auto tip = [](int i) { return QString::fromStdString(GoodSayText(i)); };
    // Each tick moves to the next tip modulo 3: 2, 0, 1, 2, 0.
    EXPECT_EQ(shown, (QStringList{tip(2), tip(0), tip(1), tip(2), tip(0)}));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(tip(i).isEmpty());
}

TEST_F(TFrmqlQueryTest, EnterAndEscActOnlyWhileTheirButtonsAreEnabled)
{
    TFrmqlQuery& w = Open();
    auto* search = Find<QPushButton>("btn_Search");
    auto* web = Find<QPushButton>("btn_baidu");
    auto* pages = Find<QTabWidget>("pgc_search");
    auto* pane = Find<WebPane>("wbAds");

    // Whitespace-only text counts as empty: both buttons stay disabled.
    Keyword()->setText("   ");
    EXPECT_FALSE(search->isEnabled());
    EXPECT_FALSE(web->isEnabled());
    // The page is set to 0 first, so a web search by Esc would show up as a switch to page 1.
    pages->setCurrentIndex(0);
    // Enter and Esc with disabled buttons change nothing: no status, no request to the web pane,
    // no change of page.
    QTest::keyClick(Keyword(), Qt::Key_Return);
    QTest::keyClick(Keyword(), Qt::Key_Escape);
    EXPECT_EQ(w.PanelText(1), QString());
    EXPECT_EQ(pane->RequestedUrl(), QUrl("about:blank"));
    EXPECT_EQ(pages->currentIndex(), 0);

    // Typed text, untrimmed and percent-encoded as UTF-8, in the search address.
    Keyword()->setText(Q(" 明月 & #1"));
    EXPECT_TRUE(search->isEnabled());
    EXPECT_TRUE(web->isEnabled());
    // Esc sends the text to the web search: it is not trimmed, it is UTF-8 percent-encoded, and &
    // and # become %26 and %23 so they stay inside the wd value; the page switches to 1.
    QTest::keyClick(Keyword(), Qt::Key_Escape);
    EXPECT_EQ(pane->RequestedUrl().toString(QUrl::FullyEncoded),
              "http://127.0.0.1:9/s?wd=%20%E6%98%8E%E6%9C%88%20%26%20%231&x=1");
    EXPECT_EQ(pages->currentIndex(), 1);
    // Enter runs the local search and switches back to page 0.
    QTest::keyClick(Keyword(), Qt::Key_Return);
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(Questions()->count(), 0);  // " 明月 & #1" matches nothing
    EXPECT_TRUE(w.PanelText(1).startsWith(Q("未找到相关记录!")));
}

TEST_F(TFrmqlQueryTest, AltKFocusesTheKeywordAndActivationSelectsIt)
{
    TFrmqlQuery& w = Open();
    Keyword()->setText(Q("明月"));
    // Focus is moved elsewhere first, so Alt+K is seen to bring it back.
    Questions()->setFocus();
    QTest::keyClick(&w, Qt::Key_K, Qt::AltModifier);
    EXPECT_TRUE(Keyword()->hasFocus());

    // Deselects so the selection checked below comes from the activation event.
    Keyword()->deselect();
    // Sends the activation event directly rather than activating the window; the window then
    // focuses the keyword and selects all of its text.
    QEvent activate(QEvent::ActivationChange);
    QApplication::sendEvent(&w, &activate);
    EXPECT_TRUE(Keyword()->hasFocus());
    EXPECT_EQ(Keyword()->selectedText(), Q("明月"));
}

TEST_F(TFrmqlQueryTest, SecondCopyLeavesAWindowInTheTrayOrMinimisedAsItIs)
{
    // Bringing the window forward never restores it.
    TFrmqlQuery& w = Open();
    // A minimised window stays minimised after the raise request.
    w.showMinimized();
    w.RaiseFromSecondCopy();
    QApplication::processEvents();
    EXPECT_TRUE(w.isMinimized());
    w.hide();  // as hidden into the tray
    // A hidden window stays hidden after the raise request.
    w.RaiseFromSecondCopy();
    QApplication::processEvents();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(TFrmqlQueryTest, TrayMenuShowsTheWindowAgainInItsNormalState)
{
    // No notification area offscreen: minimising leaves the window minimised
    // on screen, never hidden with no way back.
    TFrmqlQuery& w = Open();
    // The offscreen platform has no notification area, so minimising keeps the window visible.
    w.showMinimized();
    QApplication::processEvents();
    EXPECT_TRUE(w.isVisible());
    w.hide();  // as hidden into the tray where there is one
    // The tray item shows the window again in its normal, unminimised state.
    Find<QAction>("pop_showMainForm")->trigger();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isMinimized());
}

TEST_F(TFrmqlQueryTest, AnswerListOpensFromItsButtonFloatsAndDocksBack)
{
    TFrmqlQuery& w = Open();
    Search("明月");
    auto* panel = Find<QDockWidget>("SizePnl_answer");
    auto* opener = Find<QToolButton>("SizePnl_answerButton");
    // The opener is a strip 8 px wide.
    EXPECT_EQ(opener->width(), 8);
    // Each click toggles the dock: the first one shows it holding the answers list to the right of
    // the questions, the second hides it.
    QTest::mouseClick(opener, Qt::LeftButton);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->widget(), Answers());
    EXPECT_EQ(Answers()->count(), 3);
    EXPECT_GT(panel->x(), Questions()->x());  // to the right of the list

    EXPECT_TRUE(panel->features() & QDockWidget::DockWidgetFloatable);
    EXPECT_TRUE(panel->features() & QDockWidget::DockWidgetMovable);
    // setFloating stands in for a drag: while floating the dock is its own window, and once docked
    // back its top-level window is the main window again.
    panel->setFloating(true);  // as dragged out
    EXPECT_TRUE(panel->isFloating());
    EXPECT_TRUE(panel->isWindow());
    panel->setFloating(false);  // docked back
    EXPECT_FALSE(panel->isWindow());
    EXPECT_EQ(panel->window(), &w);

    QTest::mouseClick(opener, Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(TFrmqlQueryTest, CopyButtonCopiesTheSelectedAnswerText)
{
    Open();
    Search("白日");
    // Selects from two characters into block 1, the answer line, to its end, which skips the "答:"
    // prefix and leaves only the answer.
    QTextCursor cursor = Pane()->textCursor();
    cursor.setPosition(Pane()->document()->findBlockByNumber(1).position() + 2);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    Pane()->setTextCursor(cursor);
    // The clipboard is cleared first, so its text after the click can only have come from the
    // button.
    QApplication::clipboard()->clear();
    // Clicking this button copies the pane's selected text to the clipboard.
    QTest::mouseClick(Find<QToolButton>("btn_PrintScreen"), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), Q("王之涣"));
}

// Uses a bare QTextEdit, with no window.
TEST(AddColorLine, KeepsTheUserSelectionAndEarlierColours)
{
    QTextEdit pane;
    AddColorLine(&pane, "first", Qt::black);
    QTextCursor selection = pane.textCursor();
    // The user's selection runs from anchor 1 to position 4 inside "first".
    selection.setPosition(1);
    selection.setPosition(4, QTextCursor::KeepAnchor);
    pane.setTextCursor(selection);
    // Appending a line leaves the user's selection where it was, puts a newline between lines with
    // no empty block before the first, and keeps the earlier line's colour.
    AddColorLine(&pane, "second line", QColor(0, 0, 255));
    EXPECT_EQ(pane.textCursor().anchor(), 1);
    EXPECT_EQ(pane.textCursor().position(), 4);
    EXPECT_EQ(pane.toPlainText(), "first\nsecond line");
    const QTextBlock second = pane.document()->findBlockByNumber(1);
    EXPECT_EQ(second.begin().fragment().charFormat().foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(pane.document()->begin().begin().fragment().charFormat().foreground().color(), QColor(Qt::black));
}

TEST_F(TFrmqlQueryTest, SettingsAreAppliedAtStartAndWrittenAtTheEnd)
{
    // Lines end in CRLF; the size in the file is used at start, and AutoPrintScreen=5, being
    // nonzero, turns capture on.
    dir_.Write("config.ini", "[Win]\r\nTop=40\r\nLeft=30\r\nHeight=300\r\nWidth=420\r\nAlphaValue=7\r\n"
                             "[Option]\r\nSearchType=2\r\nAutoPrintScreen=5\r\nUseGoogle=1\r\n");
    TFrmqlQuery& w = Open();
    // SearchType 2 in the file opens in initials mode, mode 1.
    EXPECT_EQ(w.SearchMode(), 1);
    EXPECT_TRUE(Find<QAction>("menu_SearchByShortSpell")->isChecked());
    EXPECT_TRUE(w.AutoCapture());
    EXPECT_TRUE(Find<QAction>("menu_PrintScreen")->isChecked());
    EXPECT_EQ(w.size(), QSize(420, 300));

    Find<QAction>("menu_searchByFullSpell")->trigger();
    Find<QAction>("menu_Alpha50")->trigger();
    // Changes made before closing; destroying the window writes them out.
    w.resize(500, 320);
    w.move(60, 50);
    window_.reset();

    EXPECT_EQ(ReadIni("Win", "Height"), "320");
    EXPECT_EQ(ReadIni("Win", "Width"), "500");
    EXPECT_EQ(ReadIni("Win", "Left"), "60");
    EXPECT_EQ(ReadIni("Win", "Top"), "50");
    EXPECT_EQ(ReadIni("Win", "AlphaValue"), "7");  // transparency is not kept
    EXPECT_EQ(ReadIni("Option", "SearchType"), "1");
    // The nonzero AutoPrintScreen read at start is written back as 1; UseGoogle is written back as
    // read.
    EXPECT_EQ(ReadIni("Option", "AutoPrintScreen"), "1");
    EXPECT_EQ(ReadIni("Option", "UseGoogle"), "1");
}

TEST_F(TFrmqlQueryTest, PlacementFromTheFileStaysOnTheScreen)
{
    // Once a 32767 x 32767 window (15 GB of background) and windows off every screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // In turn: the largest int for the size, a position far beyond the screen, and a negative
    // position with the smallest int as the height.
    const char* const cases[] = {
        "Top=0\r\nLeft=0\r\nHeight=2147483647\r\nWidth=2147483647\r\n",
        "Top=3000\r\nLeft=3000\r\nHeight=300\r\nWidth=400\r\n",
        "Top=-5000\r\nLeft=-5000\r\nHeight=-2147483648\r\nWidth=300\r\n",
    };
    for (const char* win : cases) {
        // Each case writes a fresh config.ini and reopens, so no case sees another's saved values.
        dir_.Write("config.ini", std::string("[Win]\r\n") + win);
        TFrmqlQuery& w = Open();
        // The window has to lie inside the available geometry and be no smaller than the minimum
        // size.
        EXPECT_TRUE(screen.contains(QRect(w.pos(), w.size()))) << win;
        EXPECT_GE(w.width(), 340) << win;
        EXPECT_GE(w.height(), 220) << win;
        window_.reset();
        // What is saved is on the screen as well.
        const QRect saved(std::stoi(ReadIni("Win", "Left")), std::stoi(ReadIni("Win", "Top")),
                          std::stoi(ReadIni("Win", "Width")), std::stoi(ReadIni("Win", "Height")));
        EXPECT_TRUE(screen.contains(saved)) << win;
    }
}

TEST_F(TFrmqlQueryTest, SettingsAreNotWrittenThroughAnotherUsersLink)
{
    const passwd* nobody = ::getpwnam("nobody");
    // Skips unless running as root and a nobody account exists, because handing the link to
    // another user takes root.
    if (::geteuid() != 0 || !nobody)
        GTEST_SKIP() << "needs root to give a link to nobody";
    // Planted by another user: as root, writing through it could change any file.
    const std::string victim = dir_.Write("victim.txt", "precious\n");
    const std::string config = dir_.File("config.ini");
    // config.ini is made a symbolic link to another file and handed to nobody with lchown, which
    // changes the link itself rather than its target.
    ASSERT_EQ(::symlink(victim.c_str(), config.c_str()), 0);
    ASSERT_EQ(::lchown(config.c_str(), nobody->pw_uid, nobody->pw_gid), 0);

    Open();
    // The refusal is shown in a box while the window closes, so its answer is queued first.
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    window_.reset();
    // The target keeps its contents, the link stays in place, and the box names the path and says
    // the settings were not saved.
    EXPECT_EQ(test::ReadFile(victim), "precious\n");
    EXPECT_TRUE(std::filesystem::is_symlink(config));
    ASSERT_EQ(MessageBox::Answered().size(), 1u);
    EXPECT_EQ(MessageBox::Answered()[0].text,
              QString::fromStdString("Unable to write to " + config +
                                     ": it is a symbolic link that belongs to another user. The settings were not saved."));
}

TEST_F(TFrmqlQueryTest, TrayExitAndWebPaneQuitCloseTheWindow)
{
    // The same checks run for the tray's exit item and for the web pane's Quit signal.
    for (const char* how : {"pop_Exit", "wbAds"}) {
        TFrmqlQuery& w = Open();
        bool closed = false;
        // The flag is set by the Closed signal, so the test sees both the signal and the hidden
        // window.
        QObject::connect(&w, &TFrmqlQuery::Closed, [&] { closed = true; });
        if (std::string(how) == "pop_Exit")
            Find<QAction>("pop_Exit")->trigger();
        else
            emit Find<WebPane>("wbAds")->Quit();
        EXPECT_TRUE(closed) << how;
        EXPECT_FALSE(w.isVisible()) << how;
        window_.reset();
        // The settings are written on destruction, with the first-start width.
        EXPECT_EQ(ReadIni("Win", "Width"), "340") << how;
        // The file is removed so the next round starts again with no config.ini.
        std::filesystem::remove(dir_.File("config.ini"));
    }
}

TEST_F(TFrmqlQueryTest, HelpHomeAndSurveyOpenThroughTheDesktop)
{
    // The recorder catches file and http URLs handed to the desktop, so nothing is launched.
    UrlRecorder recorder({"file", "http"});
    Open();
    Find<QAction>("I1")->trigger();
    Find<QAction>("menu_website")->trigger();
    QTest::mouseClick(Find<QLabel>("lbl_PleaseClick"), Qt::LeftButton);
    // Help opens help.htm in the application directory, the home item opens the home page from the
    // environment, and the label opens help.htm at the feedback anchor.
    ASSERT_EQ(recorder.opened.size(), 3);
    EXPECT_EQ(recorder.opened[0], QUrl::fromLocalFile(QString::fromStdString(AppDir() + "help.htm")));
    EXPECT_EQ(recorder.opened[1], QUrl("http://127.0.0.1:9/home"));
    EXPECT_EQ(recorder.opened[2].fileName(), "help.htm");
    EXPECT_EQ(recorder.opened[2].fragment(), "feedback");
}

// Start-up failures: the box, no window to show, and no bank file made.
class StartUpFailureTest : public ::testing::Test {
protected:
    void SetUp() override { MessageBox::ClearAnswered(); }
    TempDir dir_;
    TIniOptions options_;
};

TEST_F(StartUpFailureTest, MissingBankWarnsCreatesNoBankAndStillWritesTheSettings)
{
    // The warning box is shown during construction, so the answer is queued before the window is
    // built.
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    {
        TFrmqlQuery w(options_, dir_.Path() + "/");
        EXPECT_FALSE(w.Started());
    }
    ASSERT_EQ(MessageBox::Answered().size(), 1u);
    EXPECT_EQ(MessageBox::Answered()[0].caption, Q("警告"));
    EXPECT_EQ(MessageBox::Answered()[0].text, Q("题库文件不存在，请重新安装！"));
    // A missing bank is not created empty, but config.ini is still written when the window is
    // destroyed.
    EXPECT_FALSE(std::filesystem::exists(dir_.File("GameData.mdb")));
    EXPECT_TRUE(std::filesystem::exists(dir_.File("config.ini")));
}

TEST_F(StartUpFailureTest, BankThatIsNoDatabaseAsksToContactTheAuthor)
{
    // 4096 bytes of 'x' are not a database file, so loading fails with the error box rather than
    // the missing-file warning.
    dir_.Write("GameData.mdb", std::string(4096, 'x'));
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    {
        TFrmqlQuery w(options_, dir_.Path() + "/");
        EXPECT_FALSE(w.Started());
    }
    ASSERT_EQ(MessageBox::Answered().size(), 1u);
    EXPECT_EQ(MessageBox::Answered()[0].caption, Q("错误"));
    EXPECT_EQ(MessageBox::Answered()[0].text, Q("加载数据失败,请和软件作者联系!\r\n QQ:"));
}

TEST_F(TFrmqlQueryTest, UpgradeComponentHasTheWindowSettingsAndBothUpdateItemsStartACheck)
{
    TFrmqlQuery& w = Open();
    upgrade::gui::TauVevuVavividu* upgrader = w.UpgradeComponent();
    ASSERT_NE(upgrader, nullptr);
    EXPECT_EQ(upgrader->objectName(), Q("AutoUpdate_ql"));
    // With the window's settings the automatic check is on and armed, with a 10000 ms delay.
    EXPECT_TRUE(upgrader->AutoCheck());
    EXPECT_TRUE(upgrader->AutoCheckArmed());
    EXPECT_EQ(upgrader->AutoCheckDelay, 10000);
    EXPECT_EQ(upgrader->VersionDate, "09/05/2011");
    // QLQUERY_UPDATE_URL (set by the test main) stands in for the project's address.
    EXPECT_EQ(upgrader->InfoFileURL, "file:///nonexistent/qnlr/update.inf");
    // The built-in address is https and ends in the update file's path; the one in use comes from
    // the environment.
    EXPECT_TRUE(UpdateInfoFileURL.starts_with("https://"));
    EXPECT_TRUE(UpdateInfoFileURL.ends_with("/qnlr/update.inf"));
    EXPECT_EQ(upgrader->ReleaseKey, upgrade::BuiltInReleaseKey());  // no QLQUERY_UPDATE_KEY here

    for (const char* item : {"menu_Update", "pop_update"}) {
        SCOPED_TRACE(item);
        int missing = 0;
        // Counts reports of a missing update file instead of showing them.
        upgrader->OnNoInfoFile = [&missing](upgrade::TauVevuVavividu&) { ++missing; };
        Find<QAction>(item)->trigger();
        // Triggering returns before the check ends; the check then reports the missing file once
        // within 10 s and stops transferring.
        EXPECT_EQ(missing, 0);  // the item does not wait for the check
        EXPECT_TRUE(QTest::qWaitFor([&] { return missing == 1 && !upgrader->IsTransferring(); }, 10000));
    }
    // No box is shown for the missing file.
    EXPECT_TRUE(MessageBox::Answered().empty());  // a missing file is not shown with these settings
}

// Installed use: the program in <prefix>/bin without a bank beside it, the
// shipped data in <prefix>/share/qlquery, the user's files under the XDG
// directories (set here to the test's own).
class InstalledWindowTest : public TFrmqlQueryTest {
protected:
    // Adds an installed layout on top of the base SetUp: an empty bin directory and a copy of the
    // bank in share/qlquery, with the user's directories pointed into home_.
    void SetUp() override
    {
        TFrmqlQueryTest::SetUp();
        std::filesystem::create_directories(prefix_.File("bin"));
        std::filesystem::create_directories(prefix_.File("share/qlquery"));
        std::filesystem::copy_file(dir_.File("GameData.mdb"), prefix_.File("share/qlquery/GameData.mdb"));
        // The old values are kept so that TearDown can restore them; a null value means the
        // variable was unset and is unset again.
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            saved_.emplace_back(name, qgetenv(name));
        qputenv("XDG_CONFIG_HOME", home_.File("config").c_str());
        qputenv("XDG_DATA_HOME", home_.File("data").c_str());
    }
    void TearDown() override
    {
        // The window is destroyed first, so what it writes on close goes to the test's XDG
        // directories before they are restored.
        window_.reset();
        for (const auto& [name, value] : saved_)
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
        TFrmqlQueryTest::TearDown();
    }

    TFrmqlQuery& OpenInstalled()
    {
        // The window is given bin, which holds no bank, so it has to find the shipped data under
        // share/qlquery.
        window_ = std::make_unique<TFrmqlQuery>(options_, prefix_.File("bin") + "/");
        EXPECT_TRUE(window_->Started());
        window_->show();
        window_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        return *window_;
    }

    TempDir prefix_;
    TempDir home_;
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

TEST_F(InstalledWindowTest, UserFilesLiveUnderXdgAndTheShippedDataIsOnlyRead)
{
    const std::string shipped = test::ReadFile(prefix_.File("share/qlquery/GameData.mdb"));
    TFrmqlQuery& w = OpenInstalled();
    ASSERT_TRUE(w.Places().installed);
    // The bank in use is a copy under the XDG data directory, not the shipped file.
    EXPECT_EQ(w.Bank()->dbName, home_.File("data/qlquery/GameData.mdb"));
    Search("明月");
    EXPECT_EQ(Questions()->count(), 3);

    // Help comes from the shipped data; the screenshot goes to the pictures.
    UrlRecorder recorder({"file"});
    Find<QAction>("I1")->trigger();
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened[0], QUrl::fromLocalFile(QString::fromStdString(prefix_.File("share/qlquery/help.htm"))));
    // Turns capture on, so the miss below captures.
    Find<QAction>("menu_PrintScreen")->trigger();
    std::vector<std::string> captured;
    w.SetCaptureScreenToFile([&](const std::string& dir) { captured.push_back(dir); });
    Search("不存在的题");
    ASSERT_EQ(captured.size(), 1u);
    // The screenshot directory ends in /qlQuery and is outside the installation prefix.
    EXPECT_TRUE(captured[0].ends_with("/qlQuery")) << captured[0];
    EXPECT_FALSE(captured[0].starts_with(prefix_.Path())) << captured[0];

    window_.reset();
    // The settings go under the XDG config directory; the shipped bank is unchanged and bin stays
    // empty.
    EXPECT_EQ(IniFile(home_.File("config/qlquery/config.ini")).ReadString("Option", "AutoPrintScreen"), "1");
    EXPECT_EQ(test::ReadFile(prefix_.File("share/qlquery/GameData.mdb")), shipped);
    EXPECT_TRUE(std::filesystem::is_empty(prefix_.File("bin")));
}

TEST_F(InstalledWindowTest, UpdatesAreLeftToWhoeverInstalledIt)
{
    TFrmqlQuery& w = OpenInstalled();
    // In an installed layout the automatic check is off and not armed.
    EXPECT_FALSE(w.UpgradeComponent()->AutoCheck());
    EXPECT_FALSE(w.UpgradeComponent()->AutoCheckArmed());
    int checks = 0;
    w.UpgradeComponent()->OnNoInfoFile = [&checks](upgrade::TauVevuVavividu&) { ++checks; };
    for (const char* item : {"menu_Update", "pop_update"}) {
        // Each update item shows an information box instead of starting a check, so an answer is
        // queued for each.
        MessageBox::SetNextAnswer(QMessageBox::Ok);
        Find<QAction>(item)->trigger();
    }
    ASSERT_EQ(MessageBox::Answered().size(), 2u);
    for (const auto& box : MessageBox::Answered()) {
        EXPECT_EQ(box.caption, Q("提示"));
        EXPECT_EQ(box.text, Q("本程序由系统的软件包管理器（或安装它的人）负责更新，请通过它获取新版本。"));
    }
    // Waits briefly so that a check started by mistake would have time to report.
    QTest::qWait(100);
    EXPECT_EQ(checks, 0);
    EXPECT_FALSE(w.UpgradeComponent()->IsTransferring());
}

}  // namespace
}  // namespace ql::gui

