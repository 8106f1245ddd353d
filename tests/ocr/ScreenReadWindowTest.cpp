// SPDX-License-Identifier: GPL-3.0-or-later
// The window's "识别屏幕题目" on a real X server: a picture of a question is
// shown at a known place, the player picks its region and the window reads it.
#include "app/ScreenReadSettings.h"
#include "app/config.h"
#include "app/gui/ScreenReadAction.h"
#include "app/gui/StartUp.h"
#include "app/gui/TFrmqlQuery.h"
#include "app/gui/WebPane.h"
#include "ocr/gui/RegionPicker.h"
#include "tests/ocr/OcrTestBank.h"
#include "tests/ocr/OtherXProgram.h"
#include "tests/ocr/XTestSession.h"
#include "platform/qt/SingleInstance.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeDesktop.h"
#include "tests/support/PanelPicture.h"
#include "tests/support/FindChild.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TextPicture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace ql::gui {
namespace {

using test::Gbk;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Where the game's question box shows in these tests.
constexpr QPoint PictureAt(40, 500);
constexpr int ReadTimeoutMs = 30000;

class ScreenReadWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WebPane::SetEngineEnabled(false);
        qputenv("QLQUERY_START_PAGE", "about:blank");
    }

    void SetUp() override
    {
        auto bank = CreateBank(dir_.File("GameData.mdb"));
        test::FillPoemBank(*bank);
        game_.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        game_.setPixmap(QPixmap::fromImage(test::RenderTextPicture({.text = Q("题目：床前明月光的下一句"),
                                                                    .pixelSize = 16,
                                                                    .ink = QColor(250, 240, 210),
                                                                    .paper = QColor(60, 40, 30)})));
        game_.adjustSize();
        game_.move(PictureAt);
        game_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&game_));
    }

    TFrmqlQuery& Open()
    {
        window_ = std::make_unique<TFrmqlQuery>(options_, dir_.Path() + "/");
        EXPECT_TRUE(window_->Started());
        window_->move(500, 20);  // clear of the question
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        return *window_;
    }

    template <typename T>
    T* Find(const char* name) const
    {
        return test::FindChild<T>(window_.get(), name);
    }

    // Runs the action through its button and waits for what it read.
    bool ReadByButton()
    {
        QSignalSpy finished(window_->ScreenRead(), &ScreenReadAction::finished);
        Find<QToolButton>("btn_ReadScreen")->click();
        return finished.count() > 0 || finished.wait(ReadTimeoutMs);
    }

    QWidget* Picker() const
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "RegionPicker" && w->isVisible())
                return w;
        return nullptr;
    }

    void Drag(QPoint from, QPoint to)
    {
        const auto x = [](int v) { return std::to_string(v); };
        ASSERT_EQ(test::TestSession
                      ->Xdotool({"mousemove", x(from.x()), x(from.y()), "mousedown", "1", "mousemove", x(from.x() + 5),
                                 x(from.y() + 5), "mousemove", x(to.x()), x(to.y()), "mouseup", "1"})
                      .exitCode,
                  0);
    }

    test::TempDir dir_;
    TIniOptions options_;
    QLabel game_;
    std::unique_ptr<TFrmqlQuery> window_;
};

// qlquery --read-screen, as a desktop's own shortcut runs it while the
// program runs: the running window reads its region at once; the second
// start shows no box, and the game keeps the focus.
TEST_F(ScreenReadWindow, ReadScreenFromASecondStartReadsTheRegionWithoutABoxOrTheFocus)
{
    test::TempDir runtime;
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.Path()));
    qt::SingleInstance guard;
    ASSERT_TRUE(guard.IsFirst());
    TFrmqlQuery& w = Open();
    ServeLaterCopies(guard, w);
    w.ScreenRead()->SetRegion({PictureAt.x() - 4, PictureAt.y() - 4, game_.width() + 8, game_.height() + 8});
    game_.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return game_.isActiveWindow(); }, 5000));

    QSignalSpy finished(w.ScreenRead(), &ScreenReadAction::finished);
    const std::string boxLog = runtime.File("boxes.log");
    test::ChildProcess second(test::BinPath("qlquery"), {"--read-screen"},
                              {{"XDG_RUNTIME_DIR=" + runtime.Path(), "DISPLAY=" + test::TestSession->Display(),
                                "QT_QPA_PLATFORM=xcb", "QLQUERY_BOX_LOG=" + boxLog},
                               {},
                               -1});
    // The answer comes from this process's event loop, so wait in it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second.Running(); }, ReadTimeoutMs)) << second.Err();
    EXPECT_EQ(second.Wait(std::chrono::milliseconds(0)), 0) << second.Err();
    ASSERT_TRUE(finished.count() > 0 || finished.wait(ReadTimeoutMs));
    EXPECT_TRUE(Find<QLineEdit>("lbledt_content")->text().contains(Q("床前明月光")))
        << Find<QLineEdit>("lbledt_content")->text().toStdString();
    EXPECT_FALSE(std::filesystem::exists(boxLog)) << test::ReadFile(boxLog);
    QTest::qWait(200);
    EXPECT_TRUE(game_.isActiveWindow());
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
}

TEST_F(ScreenReadWindow, TheFirstUsePicksTheRegionThenShowsTheBestQuestionWithoutASearch)
{
    TFrmqlQuery& w = Open();
    ASSERT_FALSE(w.ScreenRead()->Settings().region);
    // With search as you type on, the list still shows what the text read matched.
    Find<QAction>("menu_SearchAsYouType")->trigger();
    ASSERT_TRUE(w.SearchAsYouTypeOn());
    QSignalSpy finished(w.ScreenRead(), &ScreenReadAction::finished);
    QSignalSpy shown(w.ScreenRead(), &ScreenReadAction::pickerShown);
    Find<QToolButton>("btn_ReadScreen")->click();
    ASSERT_EQ(shown.count(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Picker() && Picker()->isActiveWindow(); }, 5000) || Picker());
    QTest::qWait(200);

    const QRect box(PictureAt, game_.size());
    Drag(box.topLeft() - QPoint(4, 4), box.bottomRight() + QPoint(4, 4));
    ASSERT_TRUE(finished.wait(ReadTimeoutMs));

    // The region is kept, about where it was dragged.
    const ScreenReadSettings kept = LoadScreenReadSettings(dir_.File("config.ini"));
    ASSERT_TRUE(kept.region);
    EXPECT_NEAR(kept.region->left, box.left() - 4, 2);
    EXPECT_NEAR(kept.region->top, box.top() - 4, 2);
    EXPECT_NEAR(kept.region->width, box.width() + 8, 3);

    // The text read is in the keyword field; the list is the read's, not a
    // keyword search for that text (which would find nothing).
    EXPECT_TRUE(Find<QLineEdit>("lbledt_content")->text().contains(Q("床前明月光")))
        << Find<QLineEdit>("lbledt_content")->text().toStdString();
    auto* questions = Find<QListWidget>("lst_backQuestion");
    ASSERT_GE(questions->count(), 1);
    EXPECT_EQ(questions->item(0)->text(), Q("1)床前明月光的下一句"));
    EXPECT_TRUE(Find<QTextEdit>("redt_result")->toPlainText().contains(Q("答:疑是地上霜")));
    EXPECT_TRUE(w.PanelText(SearchStatusPanel).startsWith(Q("找到"))) << w.PanelText(SearchStatusPanel).toStdString();
    EXPECT_FALSE(Picker());

    // The next use reads the kept region at once.
    Find<QLineEdit>("lbledt_content")->clear();
    ASSERT_TRUE(ReadByButton());
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(questions->item(0)->text(), Q("1)床前明月光的下一句"));
}

TEST_F(ScreenReadWindow, EscapeCancelsThePickerAndAQuestionNotInTheBankShowsAMissWithoutCapture)
{
    TFrmqlQuery& w = Open();
    bool captured = false;
    w.SetCaptureScreenToFile([&](const std::string&) { captured = true; });
    w.ScreenRead()->PickRegion(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Picker() != nullptr; }, 5000));
    QTest::qWait(200);
    ASSERT_EQ(test::TestSession->Xdotool({"key", "Escape"}).exitCode, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Picker() == nullptr; }, 5000));
    EXPECT_FALSE(LoadScreenReadSettings(dir_.File("config.ini")).region);

    // A region holding a question the bank lacks.
    game_.setPixmap(QPixmap::fromImage(test::RenderTextPicture({.text = Q("海上生明月的下一句是什么")})));
    game_.adjustSize();
    QTest::qWait(200);
    SaveScreenRegion(dir_.File("config.ini"), {PictureAt.x(), PictureAt.y(), game_.width(), game_.height()});
    window_.reset();
    TFrmqlQuery& again = Open();
    again.SetCaptureScreenToFile([&](const std::string&) { captured = true; });
    ASSERT_TRUE(ReadByButton());
    EXPECT_EQ(Find<QListWidget>("lst_backQuestion")->count(), 0);
    EXPECT_TRUE(again.PanelText(SearchStatusPanel).startsWith(Q("未找到相关记录!")))
        << again.PanelText(SearchStatusPanel).toStdString();
    EXPECT_TRUE(Find<QLineEdit>("lbledt_content")->text().contains(Q("海上生明月")));
    EXPECT_FALSE(captured);
}

TEST_F(ScreenReadWindow, AFailedGrabOrAPictureWithoutTextLeavesKeywordAndListAlone)
{
    TFrmqlQuery& w = Open();
    auto* keyword = Find<QLineEdit>("lbledt_content");
    auto* questions = Find<QListWidget>("lst_backQuestion");
    keyword->setText(Q("明月"));
    Find<QPushButton>("btn_Search")->click();
    const int listed = questions->count();
    ASSERT_GT(listed, 0);
    ScreenReadAction& action = *w.ScreenRead();
    action.SetRegion({0, 0, 200, 40});

    // The platform refused the screen (as some Wayland desktops do).
    w.UseDesktop(std::make_unique<test::FakeDesktop>([](const QRect&) { return QImage(); }));
    QSignalSpy finished(&action, &ScreenReadAction::finished);
    action.Trigger();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(w.PanelText(SearchStatusPanel), Q("识别失败: 无法截取屏幕"));

    // A region with nothing written in it.
    const QImage blank = test::RenderTextPicture({.text = QString()});
    w.UseDesktop(std::make_unique<test::FakeDesktop>([&](const QRect&) { return blank; }));
    action.Trigger();
    ASSERT_TRUE(finished.count() == 2 || finished.wait(ReadTimeoutMs));
    EXPECT_EQ(w.PanelText(SearchStatusPanel), Q("未识别到文字"));
    EXPECT_EQ(keyword->text(), Q("明月"));
    EXPECT_EQ(questions->count(), listed);
}

TEST_F(ScreenReadWindow, AQuizPanelShowsItsQuestionAndTheOptionToPickOnALineOfItsOwn)
{
    TFrmqlQuery& w = Open();
    const QImage panel =
        test::RenderPanelPicture({.question = Q("床前明月光的下一句"),
                                  .options = {Q("低头思故乡"), Q("疑是地上霜"), Q("把酒问青天"), Q("处处闻啼鸟")}});
    ScreenReadAction& action = *w.ScreenRead();
    action.SetRegion({0, 0, panel.width(), panel.height()});
    w.UseDesktop(std::make_unique<test::FakeDesktop>([&](const QRect&) { return panel; }));
    QSignalSpy finished(&action, &ScreenReadAction::finished);
    action.Trigger();
    ASSERT_TRUE(finished.count() == 1 || finished.wait(ReadTimeoutMs));

    // The keyword field holds the question as read, not the header and the options.
    const QString keyword = Find<QLineEdit>("lbledt_content")->text();
    EXPECT_TRUE(keyword.startsWith(Q("床前明月光的下一")) && keyword.size() == 9) << keyword.toStdString();
    EXPECT_EQ(Find<QListWidget>("lst_backQuestion")->item(0)->text(), Q("1)床前明月光的下一句"));
    // The answer line is the answer alone; the option follows on its own line.
    EXPECT_EQ(Find<QTextEdit>("redt_result")->toPlainText(), Q("问:1)床前明月光的下一句\n答:疑是地上霜\n选B"));

    // A keyword search lists no option.
    Find<QLineEdit>("lbledt_content")->setText(Q("举头望明月"));
    Find<QPushButton>("btn_Search")->click();
    auto* pane = Find<QTextEdit>("redt_result");
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->toPlainText().contains(Q("低头思故乡")); }, 5000));
    EXPECT_FALSE(pane->toPlainText().contains(Q("选"))) << pane->toPlainText().toStdString();
}

// A config.ini naming a bare letter: the letter stays every program's, the
// default key is taken instead, and the status bar says why.
TEST_F(ScreenReadWindow, ARefusedHotkeyInTheSettingsIsNotGrabbedButTheDefaultIs)
{
    dir_.Write("config.ini", "[ScreenRead]\nHotkey=A\n");
    TFrmqlQuery& w = Open();
    EXPECT_TRUE(test::OtherProgram().Grab('a', 0));
    EXPECT_FALSE(test::OtherProgram().Grab('q', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    EXPECT_TRUE(w.PanelText(SearchStatusPanel).startsWith(Q("config.ini 中的识别快捷键不能使用")))
        << w.PanelText(SearchStatusPanel).toStdString();
}

// Until the player starts dragging, the overlay says what to do over the
// dimmed screen; once a drag begins the hint is gone and only the veil stays.
TEST(RegionPickerHint, ShownUntilTheDragStarts)
{
    QImage white(400, 200, QImage::Format_RGB32);
    white.fill(Qt::white);
    ocr::gui::RegionPicker picker(white);
    picker.resize(white.size());
    const auto brightPixelsNearTop = [&] {
        const QImage shot = picker.grab().toImage();
        const QRgb veil = shot.pixel(5, shot.height() - 5);
        int differing = 0;
        for (int y = 0; y < shot.height() / 2; ++y)
            for (int x = 0; x < shot.width(); ++x)
                differing += shot.pixel(x, y) != veil;
        return differing;
    };
    EXPECT_GT(brightPixelsNearTop(), 500);
    QTest::mousePress(&picker, Qt::LeftButton, {}, QPoint(300, 150));
    EXPECT_EQ(brightPixelsNearTop(), 0);
}

}  // namespace
}  // namespace ql::gui
