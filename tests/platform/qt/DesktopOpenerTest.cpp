// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's opener run for real (a stand-in xdg-open on PATH): its exit
// status decides between opened and failed.
#include "platform/qt/DesktopOpener.h"

#include "tests/support/FakeXdgOpen.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace ql::qt {
namespace {

struct Case {
    const char* name;
    std::optional<int> exitStatus;  // none: no xdg-open on PATH
    bool opened;
};

class DesktopOpenerTest : public ::testing::TestWithParam<Case> { };

TEST_P(DesktopOpenerTest, ReportsWhatTheOpenerDid)
{
    const test::FakeXdgOpen opener(GetParam().exitStatus);
    DesktopOpener desktop;
    QSignalSpy opened(&desktop, &DesktopOpener::Opened);
    QSignalSpy failed(&desktop, &DesktopOpener::Failed);
    const QUrl address(QStringLiteral("file:///usr/share/qlquery/help.htm#feedback"));
    desktop.Open(address);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.count() + failed.count() > 0; }, 10000));
    QTest::qWait(100);  // and nothing more follows
    EXPECT_EQ(opened.count(), GetParam().opened ? 1 : 0);
    EXPECT_EQ(failed.count(), GetParam().opened ? 0 : 1);
    const QSignalSpy& answered = GetParam().opened ? opened : failed;
    ASSERT_EQ(answered.count(), 1);
    EXPECT_EQ(answered.at(0).at(0).toUrl(), address);
    if (GetParam().exitStatus) {
        EXPECT_EQ(opener.Calls(), std::vector<std::string>{"file:///usr/share/qlquery/help.htm#feedback"});
    }
}

INSTANTIATE_TEST_SUITE_P(Openers, DesktopOpenerTest,
                         ::testing::Values(Case{"Succeeds", 0, true}, Case{"NoMethodAvailable", 3, false},
                                           Case{"ActionFailed", 4, false}, Case{"Missing", std::nullopt, false}),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace ql::qt
