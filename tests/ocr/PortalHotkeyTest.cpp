// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop-wide key on Wayland: the desktop portal's global shortcuts,
// answered by a portal of the test's own on a private session bus.
#include "platform/qt/PortalHotkey.h"
#include "tests/ocr/PrivateSessionBus.h"
#include "tests/support/TempDir.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace ql::qt {
namespace {

// Short form turning UTF-8 literals, such as the Chinese shortcut description, into QString.
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Upper bound for each wait on a D-Bus round trip between the hotkey and the fake portal.
constexpr int WaitMs = 10000;
// A nonzero Response code; 0 means success, and 1 is the portal's code for a cancelled request.
constexpr uint ResponseCancelled = 1;
const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString ShortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// The desktop's side of CreateSession and BindShortcuts; every message is
// taken apart by hand, as the desktop sees it.
class FakeShortcutsPortal : public QDBusVirtualObject {
public:
    // Response code the fake gives to CreateSession; a test sets it before binding to have the
    // session refused.
    std::atomic<uint> sessionResponse = 0;
    // Atomic, like the mutex-guarded lists below, so the test can read the counts while messages
    // are being handled.
    std::atomic<int> sessions = 0;
    std::atomic<int> binds = 0;

    // The last accepted session path, or an empty string if none was accepted.
    QString Session() const
    {
        std::lock_guard lock(mutex_);
        return sessions_.empty() ? QString() : sessions_.back();
    }
    std::vector<QString> Sessions() const
    {
        std::lock_guard lock(mutex_);
        return sessions_;
    }
    std::map<QString, QVariantMap> Bound() const
    {
        std::lock_guard lock(mutex_);
        return bound_;
    }

    bool handleMessage(const QDBusMessage& call, const QDBusConnection& bus) override
    {
        if (call.interface() != ShortcutsInterface)
            return false;
        // The request path the client listens on is built from its unique bus name without the
        // leading ':' and with '.' as '_': ":1.42" becomes "1_42", giving .../request/1_42/TOKEN.
        QString sender = call.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        // Both methods take their options dictionary as the last argument.
        const QVariantMap options = qdbus_cast<QVariantMap>(call.arguments().constLast());
        const QString request = PortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') +
                                options.value(QStringLiteral("handle_token")).toString();
        QVariantMap results;
        uint response = 0;
        if (call.member() == QLatin1String("CreateSession")) {
            const QString session = PortalPath + QStringLiteral("/session/") + sender + QLatin1Char('/') +
                                    options.value(QStringLiteral("session_handle_token")).toString();
            // A refused session is neither recorded nor given binds, but its handle is still
            // returned and the call counted.
            response = sessionResponse;
            if (response == 0) {
                std::lock_guard lock(mutex_);
                sessions_.push_back(session);
            }
            results.insert(QStringLiteral("session_handle"), session);
            ++sessions;
        } else if (call.member() == QLatin1String("BindShortcuts")) {
            // Argument 1 is the array of (id, properties) structures, read field by field from the
            // raw argument.
            const QDBusArgument shortcuts = call.arguments().at(1).value<QDBusArgument>();
            std::lock_guard lock(mutex_);
            shortcuts.beginArray();
            while (!shortcuts.atEnd()) {
                QString id;
                QVariantMap properties;
                shortcuts.beginStructure();
                shortcuts >> id >> properties;
                shortcuts.endStructure();
                // A repeated id replaces the earlier properties.
                bound_[id] = properties;
            }
            shortcuts.endArray();
            ++binds;
        } else {
            return false;
        }
        // The method reply carries the request path; the outcome comes afterwards as a Response
        // signal on that path, with the response code and results.
        bus.send(call.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QDBusMessage answer = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                         QStringLiteral("Response"));
        answer << response << results;
        bus.send(answer);
        return true;
    }

    // No introspection data is offered; the client calls the methods by name.
    QString introspect(const QString&) const override { return {}; }

private:
    mutable std::mutex mutex_;
    std::vector<QString> sessions_;
    std::map<QString, QVariantMap> bound_;
};

// Each test starts its own dbus-daemon in a temporary directory and registers the fake portal
// under the portal's well-known name on a separate connection.
class PortalHotkeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus_.Ok()) << "dbus-daemon did not start";
        desktop_ = bus_.Connect(QStringLiteral("fake-shortcuts-portal"));
        ASSERT_TRUE(desktop_.registerVirtualObject(PortalPath, &portal_));
        ASSERT_TRUE(desktop_.registerService(PortalService));
    }
    void TearDown() override { desktop_.unregisterObject(PortalPath); }

    // The desktop reports a shortcut pressed.
    void Press(const QString& session, const QString& id)
    {
        QDBusMessage signal = QDBusMessage::createSignal(PortalPath, ShortcutsInterface, QStringLiteral("Activated"));
        // Arguments of Activated: the session path, the shortcut id, a timestamp and an empty
        // options map.
        signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(1) << QVariantMap();
        ASSERT_TRUE(desktop_.send(signal));
    }

    test::TempDir dir_;
    // Declared after dir_, so the directory exists before the bus is started with it.
    test::PrivateSessionBus bus_{dir_.Path()};
    FakeShortcutsPortal portal_;
    // Constructed with an empty name until SetUp replaces it with a live connection.
    QDBusConnection desktop_{QString()};
};

TEST_F(PortalHotkeyTest, BindsTheShortcutAndHearsOnlyItsOwnPresses)
{
    PortalHotkey hotkey(bus_.Connect(QStringLiteral("qlquery")), nullptr);
    QSignalSpy activated(&hotkey, &PortalHotkey::activated);
    hotkey.Bind(Q("识别屏幕题目"), QKeySequence(QStringLiteral("Ctrl+Alt+Q")));
    // A bind can only arrive after the client accepted the CreateSession response, so this also
    // shows the session step succeeded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal_.binds == 1; }, WaitMs));

    const auto bound = portal_.Bound();
    ASSERT_EQ(bound.size(), 1u);
    const QVariantMap& properties = bound.begin()->second;
    EXPECT_EQ(properties.value(QStringLiteral("description")).toString(), Q("识别屏幕题目"));
    // The Qt sequence is sent in the portal's notation, with the letter in lower case.
    EXPECT_EQ(properties.value(QStringLiteral("preferred_trigger")).toString(), QStringLiteral("CTRL+ALT+q"));

    // Presses of another shortcut or another session pass by; its own counts.
    const QString session = portal_.Session();
    Press(session, QStringLiteral("something-else"));
    // Right id but a session path this client never created.
    Press(PortalPath + QStringLiteral("/session/other/qlquery"), bound.begin()->first);
    Press(session, bound.begin()->first);
    // The presses arrive in order: once its own is heard, the others were too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return activated.count() > 0; }, WaitMs));
    // A short extra wait gives any wrongly accepted press time to show up in the count.
    QTest::qWait(100);
    EXPECT_EQ(activated.count(), 1);
}

// Two bindings over one connection (the program binds again when the key
// changes): each has its own session and request paths, so neither takes the
// other's answer or hears the other's presses.
TEST_F(PortalHotkeyTest, TwoBindingsOnOneConnectionKeepTheirOwnSessions)
{
    const QDBusConnection connection = bus_.Connect(QStringLiteral("qlquery"));
    PortalHotkey first(connection, nullptr);
    PortalHotkey second(connection, nullptr);
    QSignalSpy firstActivated(&first, &PortalHotkey::activated);
    QSignalSpy secondActivated(&second, &PortalHotkey::activated);
    first.Bind(Q("识别屏幕题目"), QKeySequence(QStringLiteral("Ctrl+Alt+Q")));
    // Waiting for first.Bound() makes the second binding start only after the first has finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal_.binds == 1 && first.Bound(); }, WaitMs));
    second.Bind(Q("识别屏幕题目"), QKeySequence(QStringLiteral("Ctrl+Alt+W")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal_.binds == 2 && second.Bound(); }, WaitMs));

    const std::vector<QString> sessions = portal_.Sessions();
    ASSERT_EQ(sessions.size(), 2u);
    // Separate session paths are what keep each hotkey deaf to the other's presses.
    EXPECT_NE(sessions[0], sessions[1]);
    // begin() takes the first bound id; the press is sent only on the second session.
    const QString id = portal_.Bound().begin()->first;
    Press(sessions[1], id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return secondActivated.count() > 0; }, WaitMs));
    QTest::qWait(100);
    EXPECT_EQ(firstActivated.count(), 0);
    EXPECT_EQ(secondActivated.count(), 1);
}

TEST_F(PortalHotkeyTest, ARefusedSessionBindsNothingAndHearsNothing)
{
    portal_.sessionResponse = ResponseCancelled;
    PortalHotkey hotkey(bus_.Connect(QStringLiteral("qlquery")), nullptr);
    QSignalSpy activated(&hotkey, &PortalHotkey::activated);
    hotkey.Bind(Q("识别屏幕题目"), QKeySequence(QStringLiteral("Ctrl+Alt+Q")));
    // The counter includes refused sessions, so this confirms that CreateSession was answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal_.sessions == 1; }, WaitMs));
    QTest::qWait(300);  // time for a BindShortcuts that must not come
    EXPECT_EQ(portal_.binds, 0);

    // Presses the desktop might still report find no session to match.
    Press(PortalPath + QStringLiteral("/session/refused/qlquery"), QStringLiteral("read-screen"));
    QTest::qWait(300);
    EXPECT_EQ(activated.count(), 0);
}

// The shortcuts notation: modifiers in capitals, the key by its xkb name,
// whose case matters (a capital letter is the shifted key).
TEST(PortalTrigger, ModifiersInCapitalsAndTheKeyByItsName)
{
    // Pairs of a Qt key sequence and the trigger string expected from it; the empty sequence gives
    // an empty trigger.
    const std::pair<const char*, const char*> cases[] = {{"Ctrl+Alt+Q", "CTRL+ALT+q"},
                                                         {"Meta+F9", "LOGO+F9"},
                                                         {"Ctrl+Shift+F9", "CTRL+SHIFT+F9"},
                                                         {"F8", "F8"},
                                                         {"", ""}};
    for (const auto& [keys, trigger] : cases)
        EXPECT_EQ(PortalTrigger(QKeySequence(QString::fromLatin1(keys))), QString::fromLatin1(trigger)) << keys;
}

}  // namespace
}  // namespace ql::qt
