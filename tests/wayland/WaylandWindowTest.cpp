// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on a real Wayland desktop (sway headless or KWin virtual,
// with the desktop's own portals): it appears under the desktop entry's
// name, takes a search typed on the desktop's keyboard, and reads the
// question off the screen through the portal's Screenshot call.
#include "app/MainWindowTexts.h"
#include "app/config.h"
#include "app/gui/ScreenReadAction.h"
#include "app/gui/StartUp.h"
#include "app/gui/TFrmqlQuery.h"
#include "app/gui/WebPane.h"
#include "platform/qt/PortalHotkey.h"
#include "platform/qt/SingleInstance.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RunProcess.h"
#include "tests/ocr/OcrTestBank.h"
#include "tests/support/FindChild.h"
#include "tests/support/TextPicture.h"
#include "tests/wayland/WaylandTestDesktop.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

namespace ql::gui {
namespace {

using namespace std::chrono_literals;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

constexpr int WaitMs = 20000;

// The game: a window filling the screen with the question box at its top left;
// the box's size.
QSize ShowGame(QLabel& game)
{
    const QImage box = test::RenderTextPicture({.text = Q("题目：床前明月光的下一句"),
                                                .pixelSize = 20,
                                                .ink = QColor(250, 240, 210),
                                                .paper = QColor(60, 40, 30)});
    game.setStyleSheet(QStringLiteral("background: rgb(20,60,20)"));
    game.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    game.setPixmap(QPixmap::fromImage(box));
    game.setContentsMargins(0, 0, 0, 0);
    game.showFullScreen();
    return box.size();
}

class WaylandWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        QL_REQUIRE_WAYLAND_DESKTOP();
        WebPane::SetEngineEnabled(false);
        qputenv("QLQUERY_START_PAGE", "about:blank");
        auto bank = CreateBank(dir_.File("GameData.mdb"));
        test::FillPoemBank(*bank);
        // With their pinyin initials, for the keyboards that type only Latin letters.
        test::AddQuestion(*bank, test::Gbk("春江潮水连海平的下一句"), test::Gbk("海上明月共潮生"), "CJCSLHPDXYJ");
        test::AddQuestion(*bank, test::Gbk("春眠不觉晓的上一句"), test::Gbk("无"), "CMBJXDSYJ");
        window_ = std::make_unique<TFrmqlQuery>(options_, dir_.Path() + "/");
        ASSERT_TRUE(window_->Started());
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get(), WaitMs));
    }
    void TearDown() override { window_.reset(); }

    template <typename T>
    T* Find(const char* name) const
    {
        return test::FindChild<T>(window_.get(), name);
    }

    test::TempDir dir_;
    TIniOptions options_;
    std::unique_ptr<TFrmqlQuery> window_;
};

TEST_F(WaylandWindow, AppearsUnderTheDesktopEntrysNameAndTakesATypedSearch)
{
    // The window is on screen once the event loop has drawn it.
    std::string appId;
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !(appId = test::TestDesktop->AppIdOf(int(::getpid()))).empty(); }, WaitMs));
    EXPECT_EQ(appId, std::string(DesktopFileName));
    // The entry the desktop matches the window with is installed under that name.
    EXPECT_TRUE(std::filesystem::exists(std::string(QL_DESKTOP_DIR) + "/" + appId + ".desktop")) << appId;

    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->isActiveWindow(); }, WaitMs))
        << "the desktop gave the new window no focus";
    auto* keyword = Find<QLineEdit>("lbledt_content");
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyword->hasFocus(); }, WaitMs));
    // Pinyin initials, which every desktop's keyboard can type: "cj" for 春江.
    // (Through the menu: KDE keeps Ctrl+F1..F4 for its virtual desktops.)
    test::FindChild<QAction>(window_.get(), "menu_SearchByShortSpell")->trigger();
    ASSERT_EQ(window_->PanelText(ModePanel), Q("按拼音首字母搜索"));
    const test::ToolResult typed = test::TestDesktop->Type("cj");
    ASSERT_EQ(typed.exitCode, 0) << typed.err;
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyword->text() == Q("cj"); }, WaitMs)) << keyword->text().toStdString();
    const test::ToolResult enter = test::TestDesktop->Key("Return");
    ASSERT_EQ(enter.exitCode, 0) << enter.err;
    auto* questions = Find<QListWidget>("lst_backQuestion");
    ASSERT_TRUE(QTest::qWaitFor([&] { return questions->count() == 1; }, WaitMs)) << questions->count();
    EXPECT_EQ(questions->item(0)->text(), Q("1)春江潮水连海平的下一句"));
    EXPECT_TRUE(Find<QTextEdit>("redt_result")->toPlainText().contains(Q("答:海上明月共潮生")));
}

TEST_F(WaylandWindow, ReadsTheQuestionOffTheScreenThroughThePortal)
{
    QL_REQUIRE_PORTAL_SCREENSHOT();
    QLabel game;
    const QSize box = ShowGame(game);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&game, WaitMs));
    QTest::qWait(500);  // the compositor shows the frame

    ScreenReadAction& action = *window_->ScreenRead();
    action.SetRegion({0, 0, box.width() + 20, box.height() + 20});
    QSignalSpy finished(&action, &ScreenReadAction::finished);
    action.Trigger();
    ASSERT_TRUE(finished.wait(WaitMs * 2));
    EXPECT_TRUE(Find<QLineEdit>("lbledt_content")->text().contains(Q("床前明月光")))
        << Find<QLineEdit>("lbledt_content")->text().toStdString() << " / "
        << window_->PanelText(SearchStatusPanel).toStdString();
    auto* questions = Find<QListWidget>("lst_backQuestion");
    ASSERT_GE(questions->count(), 1);
    EXPECT_EQ(questions->item(0)->text(), Q("1)床前明月光的下一句"));
}

// The screenshot of a miss on Wayland comes from the portal, asked without
// a dialog: the miss shows first, the picture is saved within 5 s, and the
// portal's file is gone.
TEST_F(WaylandWindow, AMissWithCaptureOnSavesTheScreenThroughThePortal)
{
    QL_REQUIRE_PORTAL_SCREENSHOT();
    auto* capture = test::FindChild<QAction>(window_.get(), "menu_PrintScreen");
    if (!capture->isChecked())
        capture->trigger();
    ASSERT_TRUE(capture->isChecked());
    QTest::qWait(1000);  // the portal's first answer (asked when the capture was switched on)
    const std::filesystem::path pictures = std::filesystem::path(dir_.Path()) / "ScreenPic";
    const auto saved = [&] {
        std::vector<std::filesystem::path> found;
        if (std::filesystem::is_directory(pictures))
            for (const auto& e : std::filesystem::directory_iterator(pictures))
                found.push_back(e.path());
        return found;
    };
    ASSERT_TRUE(saved().empty()) << "switching the capture on saved a picture";

    Find<QLineEdit>("lbledt_content")->setText(QStringLiteral("zzqqzzqq"));
    Find<QPushButton>("btn_Search")->click();
    // The search has shown its miss; the portal has not answered yet.
    EXPECT_TRUE(window_->PanelText(SearchStatusPanel).startsWith(Q("未找到")))
        << window_->PanelText(SearchStatusPanel).toStdString();
    EXPECT_TRUE(saved().empty());
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !saved().empty(); }, 5000))
        << window_->PanelText(SearchStatusPanel).toStdString();
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(saved().size(), 1u);
    EXPECT_FALSE(Find<QTextEdit>("redt_result")->toPlainText().contains(Q("查询发生异常")));
    EXPECT_FALSE(std::filesystem::exists("/tmp/out.png"));
}

// qlquery --read-screen from the desktop's own shortcut (the way in where
// no GlobalShortcuts portal answers): the running window reads its region
// through the portal; the second start shows no box and the game keeps the focus.
TEST_F(WaylandWindow, ReadScreenFromASecondStartReadsTheRegionWithoutABoxOrTheFocus)
{
    QL_REQUIRE_PORTAL_SCREENSHOT();
    qt::SingleInstance guard;  // in the desktop's runtime directory, as the program's
    ASSERT_TRUE(guard.IsFirst());
    ServeLaterCopies(guard, *window_);
    QLabel game;
    const QSize box = ShowGame(game);
    ASSERT_TRUE(QTest::qWaitFor([&] { return game.isActiveWindow(); }, WaitMs));
    QTest::qWait(500);  // the compositor shows the frame
    window_->ScreenRead()->SetRegion({0, 0, box.width() + 20, box.height() + 20});

    QSignalSpy finished(window_->ScreenRead(), &ScreenReadAction::finished);
    const std::string boxLog = dir_.File("boxes.log");
    std::vector<std::string> env = test::TestDesktop->Env();
    env.push_back("QLQUERY_BOX_LOG=" + boxLog);
    test::ChildProcess second(test::BinPath("qlquery"), {"--read-screen"}, {env, {}, -1});
    // The answer comes from this process's event loop, so wait in it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second.Running(); }, WaitMs)) << second.Err();
    EXPECT_EQ(second.Wait(0ms), 0) << second.Err();
    ASSERT_TRUE(finished.count() > 0 || finished.wait(WaitMs * 2));
    EXPECT_TRUE(Find<QLineEdit>("lbledt_content")->text().contains(Q("床前明月光")))
        << Find<QLineEdit>("lbledt_content")->text().toStdString() << " / "
        << window_->PanelText(SearchStatusPanel).toStdString();
    EXPECT_FALSE(std::filesystem::exists(boxLog)) << test::ReadFile(boxLog);
    QTest::qWait(200);
    EXPECT_TRUE(game.isActiveWindow());
}

// Where the desktop binds no key for the program (sway: no GlobalShortcuts
// portal), the 识别快捷键 dialog says how to bind qlquery --read-screen.
TEST_F(WaylandWindow, TheHotkeyDialogTellsHowToBindAKeyWhereTheDesktopBindsNone)
{
    if (test::TestDesktop->Which() != test::WaylandDesktop::Kind::Sway)
        GTEST_SKIP() << "the desktop has a GlobalShortcuts portal";
    QString note;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = QApplication::activeModalWidget()) != nullptr; }, WaitMs))
            return;
        if (auto* label = dialog->findChild<QLabel*>("lbl_ReadScreenHotkeyNote"))
            note = label->text();
        dialog->close();
    });
    test::FindChild<QAction>(window_.get(), "menu_ReadScreenHotkey")->trigger();
    EXPECT_TRUE(note.contains(QStringLiteral("qlquery --read-screen"))) << note.toStdString();
}

// The desktop-wide key through the portal's GlobalShortcuts, bound by the
// desktop and pressed on its keyboard.
TEST(WaylandHotkey, ThePortalsGlobalShortcutReachesTheProgram)
{
    QL_REQUIRE_WAYLAND_DESKTOP();
    if (test::TestDesktop->Which() == test::WaylandDesktop::Kind::Sway)
        GTEST_SKIP() << "xdg-desktop-portal-wlr has no GlobalShortcuts";
    // Seen here: xdg-desktop-portal-kde takes the session and BindShortcuts
    // (its log shows CTRL+ALT+q), yet no component of the program appears
    // in KWin's kglobalaccel (allComponents: kwin, KDE_Keyboard_Layout_Switcher,
    // kcm_touchpad), so the key pressed through fake input stays KWin's.
    // QL_TRY_KDE_HOTKEY=1 runs it anyway.
    if (!std::getenv("QL_TRY_KDE_HOTKEY"))
        GTEST_SKIP() << "KDE: BindShortcuts reaches xdg-desktop-portal-kde, but it registers no shortcut with KWin's "
                        "kglobalaccel here, so Ctrl+Alt+Q never comes back as Activated";
    ASSERT_TRUE(qt::PortalHotkey::Available());
    QWidget focus;  // KDE delivers shortcuts while any window of the desktop has the keyboard
    focus.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&focus, WaitMs));
    qt::PortalHotkey hotkey;
    QSignalSpy activated(&hotkey, &qt::PortalHotkey::activated);
    hotkey.Bind(Q("识别屏幕题目"), QKeySequence(QStringLiteral("Ctrl+Alt+Q")));
    QTest::qWait(1500);  // the desktop binds the key
    const test::ToolResult pressed = test::TestDesktop->Key("ctrl+alt+q");
    ASSERT_EQ(pressed.exitCode, 0) << pressed.err;
    EXPECT_TRUE(activated.wait(WaitMs));
}

}  // namespace
}  // namespace ql::gui
