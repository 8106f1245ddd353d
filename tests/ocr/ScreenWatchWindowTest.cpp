// SPDX-License-Identifier: GPL-3.0-or-later
// 工具 > 自动识别 on a real X server: the game's question box is a window of
// the test's at a known place, watched by the real window, read by the real
// recognition. A new question is answered without a key; an unchanged screen
// is not read again; a countdown beside the same question is no new answer.
#include "app/ScreenReadSettings.h"
#include "app/config.h"
#include "app/gui/ScreenReadAction.h"
#include "app/gui/ScreenWatch.h"
#include "app/gui/TFrmqlQuery.h"
#include "app/gui/WebPane.h"
#include "tests/ocr/OcrTestBank.h"
#include "tests/ocr/XTestSession.h"
#include "tests/support/FindChild.h"
#include "tests/support/TextPicture.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace ql::gui {
namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

constexpr QPoint BoxAt(40, 500);
constexpr QSize BoxSize(420, 44);
// The first read loads the recognition model and the bank's questions.
constexpr int FirstReadTimeoutMs = 30000;

class ScreenWatchWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WebPane::SetEngineEnabled(false);
        qputenv("QLQUERY_START_PAGE", "about:blank");
    }

    void SetUp() override
    {
        test::FillPoemBank(*CreateBank(dir_.File("GameData.mdb")));
        game_.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        game_.setFixedSize(BoxSize);
        game_.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        game_.setStyleSheet(QStringLiteral("background: rgb(60, 40, 30)"));
        Show("题目：床前明月光的下一句");
        game_.move(BoxAt);
        game_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&game_));
        const std::string config = dir_.File("config.ini");
        SaveScreenRegion(config, {BoxAt.x(), BoxAt.y(), BoxSize.width(), BoxSize.height()});
        SaveScreenReadWatch(config, true);
    }

    // What the game shows in its box.
    void Show(const char* question)
    {
        game_.setPixmap(QPixmap::fromImage(test::RenderTextPicture(
            {.text = Q(question), .pixelSize = 16, .ink = QColor(250, 240, 210), .paper = QColor(60, 40, 30)})));
        game_.repaint();
    }

    TFrmqlQuery& Open()
    {
        window_ = std::make_unique<TFrmqlQuery>(options_, dir_.Path() + "/");
        EXPECT_TRUE(window_->Started());
        window_->move(520, 20);  // clear of the box
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        return *window_;
    }

    QString FirstQuestion() const
    {
        auto* list = test::FindChild<QListWidget>(window_.get(), "lst_backQuestion");
        return list->count() > 0 ? list->item(0)->text() : QString();
    }

    test::TempDir dir_;
    TIniOptions options_;
    QLabel game_;
    std::unique_ptr<TFrmqlQuery> window_;
};

TEST_F(ScreenWatchWindow, ANewQuestionIsAnsweredWithoutAKeyAndAnUnchangedScreenIsNotReadAgain)
{
    TFrmqlQuery& w = Open();
    EXPECT_TRUE(test::FindChild<QAction>(&w, "menu_ReadScreenWatch")->isChecked());
    ScreenWatch& watch = *w.Watch();
    ASSERT_TRUE(watch.On());
    ASSERT_TRUE(QTest::qWaitFor([&] { return FirstQuestion() == Q("1)床前明月光的下一句"); }, FirstReadTimeoutMs))
        << FirstQuestion().toStdString();
    EXPECT_EQ(watch.Reads(), 1);

    // Nothing changes: the watch keeps looking, about three times a second,
    // and reads nothing more.
    const int looks = watch.Looks();
    QTest::qWait(1500);
    EXPECT_GE(watch.Looks() - looks, 3);
    EXPECT_LE(watch.Looks() - looks, 6);
    EXPECT_EQ(watch.Reads(), 1);

    // The game shows the next question: read at once, answered without a key.
    QElapsedTimer sinceShown;
    Show("题目：春眠不觉晓的下一句");
    sinceShown.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.Reads() == 2; }, 1000));
    const qint64 readAfter = sinceShown.elapsed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return FirstQuestion() == Q("1)春眠不觉晓的下一句"); }, 10000))
        << FirstQuestion().toStdString();
    std::printf("new question: read %lld ms and answered %lld ms after it was shown\n",
                static_cast<long long>(readAfter), static_cast<long long>(sinceShown.elapsed()));
    EXPECT_LT(readAfter, 1000);
    EXPECT_EQ(watch.Reads(), 2);
}

TEST_F(ScreenWatchWindow, ACountdownBesideTheSameQuestionIsNoNewAnswer)
{
    Show("剩余12秒 床前明月光的下一句");
    TFrmqlQuery& w = Open();
    ScreenWatch& watch = *w.Watch();
    QSignalSpy answered(&watch, &ScreenWatch::answered);
    QSignalSpy read(w.ScreenRead(), &ScreenReadAction::watchedFinished);
    ASSERT_TRUE(answered.wait(FirstReadTimeoutMs));
    EXPECT_EQ(FirstQuestion(), Q("1)床前明月光的下一句"));
    // The player looks at the answer's list; the next second ticks.
    test::FindChild<QListWidget>(&w, "lst_backQuestion")->clear();
    Show("剩余11秒 床前明月光的下一句");
    ASSERT_TRUE(QTest::qWaitFor([&] { return read.count() == 2; }, 10000));
    EXPECT_EQ(answered.count(), 1);
    EXPECT_EQ(FirstQuestion(), QString());  // not shown again
}

}  // namespace
}  // namespace ql::gui
