// SPDX-License-Identifier: GPL-3.0-or-later
// "识别屏幕题目" as on Wayland: the screen comes from the desktop portal's
// Screenshot call. A portal of the test's own answers on a private session
// bus with a picture the test rendered; nothing of it is on the X screen.
#include "app/ScreenReadSettings.h"
#include "app/config.h"
#include "app/gui/ScreenReadAction.h"
#include "app/gui/TFrmqlQuery.h"
#include "app/gui/WebPane.h"
#include "platform/qt/PortalDesktopAccess.h"
#include "platform/qt/PortalScreenshot.h"
#include "tests/ocr/OcrTestBank.h"
#include "tests/ocr/PrivateSessionBus.h"
#include "tests/support/FindChild.h"
#include "tests/support/TextPicture.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

namespace ql::gui {
namespace {

// Turns a UTF-8 literal into a QString, so the Chinese texts below reach Qt as written.
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Where RenderScreen draws the question box on the screen picture; the first test sets the read
// region to this corner and the box's size, so the region holds the box exactly.
constexpr QPoint PictureAt(40, 500);
// Upper bound for every wait on a portal round trip or a recognition; a slower run fails the test
// rather than hanging.
constexpr int ReadTimeoutMs = 30000;
// Request.Response codes of the desktop portal: 0 is success (the default of response), 1 is a
// cancel by the user, 2 is an end of any other kind.
constexpr uint ResponseCancelled = 1;
constexpr uint ResponseFailed = 2;
// The well-known name and object path a portal client calls; SetUp and the file test register the
// fake portal under both.
const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// The desktop's side: answers each Screenshot with response_ and file_.
class FakeScreenshotPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")

public:
    // The bus is kept so the deferred Response signal can be sent on the same connection the call
    // came in on.
    FakeScreenshotPortal(QDBusConnection bus, QString picture) : file(std::move(picture)), bus_(std::move(bus)) { }

    QString file;  // the picture each answer names
    // Code put in every Response; tests set it before a call to choose success, cancel or refusal.
    uint response = 0;
    // Counts Screenshot calls, so a test can tell whether a use asked the desktop again.
    int calls = 0;
    QVariantMap options;  // of the last call

public slots:
    // Builds the request handle as the portal does: the caller's unique name without its leading
    // ':' and with '.' turned to '_', then handle_token; a caller ":1.7" with token "t3" gets
    // ".../request/1_7/t3".
    QDBusObjectPath Screenshot(const QString&, const QVariantMap& callOptions)
    {
        ++calls;
        options = callOptions;
        // message() is the incoming D-Bus call, available through QDBusContext only while the slot
        // answers it.
        QString sender = message().service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path = PortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') +
                             callOptions.value(QStringLiteral("handle_token")).toString();
        // Deferred to the event loop so the method reply carrying the path goes out first and the
        // client knows its request before the Response arrives on that path.
        QTimer::singleShot(0, this, [this, path] {
            QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"),
                                                             QStringLiteral("Response"));
            // The uri is sent whatever the response code, and file is read at send time, so a
            // change to file before the next call names the new picture.
            signal << response << QVariantMap{{QStringLiteral("uri"), QUrl::fromLocalFile(file).toString()}};
            bus_.send(signal);
        });
        return QDBusObjectPath(path);
    }

private:
    QDBusConnection bus_;
};

// Starts a private session bus with the fake portal on it, then a main window whose desktop access
// goes through that bus, so a screen read asks the fake portal.
class PortalScreenshotRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        WebPane::SetEngineEnabled(false);
        qputenv("QLQUERY_START_PAGE", "about:blank");
        // The bank is written into dir_, the directory the window is opened on below.
        auto bank = CreateBank(dir_.File("GameData.mdb"));
        test::FillPoemBank(*bank);
        ASSERT_TRUE(bus_.Ok()) << "dbus-daemon did not start";
        // The portal and the program get separate connections, so the program's calls arrive with
        // their own sender name and the request path is built from it.
        QDBusConnection service = bus_.Connect(QStringLiteral("fake-portal"));
        portal_ = std::make_unique<FakeScreenshotPortal>(service, shot_);
        // The object is exported before the name is claimed, so no call can reach the name with
        // nothing at the path.
        ASSERT_TRUE(service.registerObject(PortalPath, portal_.get(), QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(service.registerService(PortalService));

        window_ = std::make_unique<TFrmqlQuery>(options_, dir_.Path() + "/");
        ASSERT_TRUE(window_->Started());
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        // Swapped in after the window is shown; from here capture goes through the private bus,
        // not the X screen.
        window_->UseDesktop(
            std::make_unique<qt::PortalDesktopAccess>(bus_.Connect(QStringLiteral("qlquery")), QString()));
    }

    ScreenReadAction& action() { return *window_->ScreenRead(); }
    template <typename T>
    T* Find(const char* name) const
    {
        return test::FindChild<T>(window_.get(), name);
    }

    // What the desktop hands over: the whole screen with the question box at PictureAt.
    QSize RenderScreen()
    {
        // Draws the question box onto a screen-sized green picture, saves it where the portal will
        // point, and returns the box size for the region.
        const QImage box = test::RenderTextPicture({.text = Q("题目：床前明月光的下一句"),
                                                    .pixelSize = 16,
                                                    .ink = QColor(250, 240, 210),
                                                    .paper = QColor(60, 40, 30)});
        QImage screen(QGuiApplication::primaryScreen()->geometry().size(), QImage::Format_RGB32);
        screen.fill(QColor(20, 60, 20));
        QPainter(&screen).drawImage(PictureAt, box);
        // EXPECT rather than ASSERT: gtest's ASSERT macros can only be used in functions returning
        // void.
        EXPECT_TRUE(screen.save(shot_, "PNG"));
        return box.size();
    }

    // Order matters: bus_ and shot_ are built from dir_, and destruction runs in reverse, so
    // window_ and portal_ go before the bus is shut down and dir_ is removed last.
    test::TempDir dir_;
    test::PrivateSessionBus bus_{dir_.Path()};
    const QString shot_ = QString::fromStdString(dir_.File("shot.png"));
    std::unique_ptr<FakeScreenshotPortal> portal_;
    TIniOptions options_;
    std::unique_ptr<TFrmqlQuery> window_;
};

// A full read: one non-interactive portal call, the question read into the keyword box, listed and
// answered, and the portal's picture deleted afterwards.
TEST_F(PortalScreenshotRead, ReadsTheRegionFromThePortalsPictureAndRemovesIt)
{
    const QSize box = RenderScreen();
    action().SetRegion({PictureAt.x(), PictureAt.y(), box.width(), box.height()});
    QSignalSpy finished(&action(), &ScreenReadAction::finished);
    Find<QToolButton>("btn_ReadScreen")->click();
    ASSERT_TRUE(finished.wait(ReadTimeoutMs));

    EXPECT_EQ(portal_->calls, 1);
    EXPECT_EQ(portal_->options.value(QStringLiteral("interactive")), QVariant(false));
    EXPECT_TRUE(Find<QLineEdit>("lbledt_content")->text().contains(Q("床前明月光")))
        << Find<QLineEdit>("lbledt_content")->text().toStdString();
    auto* questions = Find<QListWidget>("lst_backQuestion");
    ASSERT_GE(questions->count(), 1);
    EXPECT_EQ(questions->item(0)->text(), Q("1)床前明月光的下一句"));
    EXPECT_TRUE(Find<QTextEdit>("redt_result")->toPlainText().contains(Q("答:疑是地上霜")));
    // The program removes the file the portal named once it has read it.
    EXPECT_FALSE(QFile::exists(shot_));
}

// A cancel is silent and leaves state alone; a later use starts a new request, and a refusal is
// reported in the status bar.
TEST_F(PortalScreenshotRead, ACancelLeavesKeywordAndListAloneAndARefusalSaysSo)
{
    RenderScreen();
    auto* keyword = Find<QLineEdit>("lbledt_content");
    auto* questions = Find<QListWidget>("lst_backQuestion");
    keyword->setText(Q("明月"));
    Find<QPushButton>("btn_Search")->click();
    // The list and status after an ordinary search, to compare against after the cancel.
    const int listed = questions->count();
    ASSERT_GT(listed, 0);
    const QString status = window_->PanelText(SearchStatusPanel);
    action().SetRegion({0, 0, 200, 40});
    QSignalSpy finished(&action(), &ScreenReadAction::finished);

    portal_->response = ResponseCancelled;
    action().Trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal_->calls == 1; }, ReadTimeoutMs));
    // The Response is deferred, so without this wait the checks below could run before the cancel
    // is handled.
    QTest::qWait(300);  // time for the answer to arrive
    EXPECT_EQ(portal_->calls, 1);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(keyword->text(), Q("明月"));
    EXPECT_EQ(questions->count(), listed);
    EXPECT_EQ(window_->PanelText(SearchStatusPanel), status);

    // The cancel ended the request: the next use asks again, and a refusal is told.
    portal_->response = ResponseFailed;
    action().Trigger();
    ASSERT_TRUE(finished.wait(ReadTimeoutMs));
    EXPECT_EQ(portal_->calls, 2);
    EXPECT_EQ(window_->PanelText(SearchStatusPanel), Q("识别失败: 无法截取屏幕"));
    EXPECT_EQ(keyword->text(), Q("明月"));
    EXPECT_EQ(questions->count(), listed);
}

// The screenshot of a miss through a portal that refuses: switching the
// capture on asks the portal once (where a portal asks the player, it asks
// then); the miss keeps the red failure line and the status bar tells the
// reason once; no picture is saved.
TEST_F(PortalScreenshotRead, ARefusedCaptureOfAMissKeepsTheRedLineAndSaysWhyOnce)
{
    // The portal refuses from the start, both when capture is switched on and at the miss.
    portal_->response = ResponseFailed;
    Find<QAction>("menu_PrintScreen")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal_->calls == 1; }, ReadTimeoutMs));
    EXPECT_EQ(portal_->options.value(QStringLiteral("interactive")), QVariant(false));
    QTest::qWait(200);  // its answer

    // A keyword matching no question, so the search misses and triggers the capture of the miss.
    Find<QLineEdit>("lbledt_content")->setText(QStringLiteral("zzqqzzqq"));
    Find<QPushButton>("btn_Search")->click();
    auto* pane = Find<QTextEdit>("redt_result");
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->toPlainText().contains(Q("查询发生异常")); }, ReadTimeoutMs))
        << pane->toPlainText().toStdString();
    // The second call is the capture of the miss, after the one made on switching capture on.
    EXPECT_EQ(portal_->calls, 2);
    const QString status = window_->PanelText(SearchStatusPanel);
    EXPECT_TRUE(status.startsWith(Q("未找到相关记录!"))) << status.toStdString();
    EXPECT_EQ(status.count(Q("截图失败: 桌面拒绝了截图")), 1) << status.toStdString();
    // Passes when ScreenPic is absent or empty.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir_.File("ScreenPic"))) &&
                 !QDir(QString::fromStdString(dir_.File("ScreenPic"))).isEmpty());
}

// The portal names a file the program did not make: a picture is taken only
// from a regular file of the user's own, never through a link, and nothing
// else is removed (xdg-desktop-portal-wlr writes every picture to /tmp/out.png).
TEST(PortalScreenshotFile, OnlyTheUsersOwnRegularFileIsReadAndRemoved)
{
    namespace fs = std::filesystem;
    // PortalScreenshot alone on a private bus, without a window; the portal starts with no file
    // and each case names one.
    test::TempDir dir;
    test::PrivateSessionBus bus(dir.Path());
    ASSERT_TRUE(bus.Ok()) << "dbus-daemon did not start";
    QDBusConnection service = bus.Connect(QStringLiteral("fake-portal"));
    FakeScreenshotPortal portal(service, {});
    ASSERT_TRUE(service.registerObject(PortalPath, &portal, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(PortalService));
    qt::PortalScreenshot shot(bus.Connect(QStringLiteral("qlquery")));

    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const auto save = [&](const std::string& path) { EXPECT_TRUE(picture.save(QString::fromStdString(path), "PNG")); };
    save(dir.File("target.png"));
    // link.png is a symlink to target.png, so taking it would mean following the link.
    fs::create_symlink(dir.File("target.png"), dir.File("link.png"));
    save(dir.File("theirs.png"));
    // theirs.png is given an owner other than the user running the test; the test needs permission
    // to chown.
    ASSERT_EQ(::chown(dir.File("theirs.png").c_str(), 65534, 65534), 0);
    save(dir.File("mine.png"));

    struct Case {
        std::string file;
        bool taken;
    };
    // Each case: the link and the foreign file are refused and left in place; only mine.png is
    // read and then removed.
    for (const Case& c : {Case{"link.png", false}, Case{"theirs.png", false}, Case{"mine.png", true}}) {
        portal.file = QString::fromStdString(dir.File(c.file));
        QSignalSpy taken(&shot, &qt::PortalScreenshot::taken);
        QSignalSpy failed(&shot, &qt::PortalScreenshot::failed);
        ASSERT_TRUE(shot.Take());
        // Waits for either outcome, so a refusal ends the wait as surely as a success.
        ASSERT_TRUE(QTest::qWaitFor([&] { return taken.count() + failed.count() > 0; }, ReadTimeoutMs)) << c.file;
        EXPECT_EQ(taken.count(), c.taken ? 1 : 0) << c.file;
        // symlink_status checks the link itself, not its target: the file named must be gone
        // exactly when it was taken.
        EXPECT_EQ(fs::exists(fs::symlink_status(dir.File(c.file))), !c.taken) << c.file;
        if (c.taken) {
            EXPECT_EQ(taken.at(0).at(0).value<QImage>().size(), picture.size());
        }
    }
    // Refusing the link did not remove the file it points to.
    EXPECT_TRUE(fs::exists(dir.File("target.png")));
}

}  // namespace
}  // namespace ql::gui

#include "PortalScreenshotTest.moc"
