// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/MessageBox.h"
#include "platform/qt/QtCodec.h"

#include <gtest/gtest.h>

namespace ql::qt {
namespace {

class MessageBoxTest : public ::testing::Test {
protected:
    // Clearing the recorded boxes stops one test's record from showing up in the next.
    void TearDown() override { MessageBox::ClearAnswered(); }
};

TEST_F(MessageBoxTest, EmptyCaptionTakesTheDefaultOfItsKind)
{
    struct Case {
        void (*show)(const QString&, const QString&);
        QMessageBox::Icon icon;
        const char* defaultCaption;
    };
    // Captureless lambdas let each box function fit the plain function pointer.
    const Case cases[] = {
        {[](const QString& t, const QString& c) { InfoBox(t, c); }, QMessageBox::Information, "提示"},
        {[](const QString& t, const QString& c) { WarningBox(t, c); }, QMessageBox::Warning, "警告"},
        {[](const QString& t, const QString& c) { ErrorBox(t, c); }, QMessageBox::Critical, "错误"},
    };
    for (const Case& c : cases) {
        // Clearing per case keeps indexes 0 and 1 on this case's two boxes, and one answer is
        // queued for each box shown.
        MessageBox::ClearAnswered();
        MessageBox::SetNextAnswer(QMessageBox::Ok);
        MessageBox::SetNextAnswer(QMessageBox::Ok);
        c.show(QStringLiteral("正文"), QString());
        c.show(QStringLiteral("正文"), QStringLiteral("标题"));
        ASSERT_EQ(MessageBox::Answered().size(), 2u);
        // An empty caption becomes the default of the box's kind, while a given caption is kept as
        // it is.
        EXPECT_EQ(MessageBox::Answered()[0].caption, QString::fromUtf8(c.defaultCaption));
        EXPECT_EQ(MessageBox::Answered()[1].caption, QStringLiteral("标题"));
        EXPECT_EQ(MessageBox::Answered()[0].icon, c.icon);
        EXPECT_EQ(MessageBox::Answered()[0].text, QStringLiteral("正文"));
    }
}

TEST_F(MessageBoxTest, QueuedAnswersAreTakenInOrder)
{
    // Answers are taken first in, first out, one per Show, so none remain after two boxes.
    MessageBox::SetNextAnswer(QMessageBox::Yes);
    MessageBox::SetNextAnswer(QMessageBox::No);
    const MessageBox::Request ask{QMessageBox::Question, "q", "?", QMessageBox::Yes | QMessageBox::No};
    EXPECT_EQ(MessageBox::Show(nullptr, ask), QMessageBox::Yes);
    EXPECT_EQ(MessageBox::Show(nullptr, ask), QMessageBox::No);
    EXPECT_FALSE(MessageBox::HasPendingAnswers());
}

TEST(QtCodec, GbkRoundTripAndUnencodableCharacters)
{
    const std::string gbk = "\xC3\xF7\xD4\xC2 ok";  // 明月 ok
    EXPECT_EQ(FromGbk(gbk), QStringLiteral("明月 ok"));
    EXPECT_EQ(ToGbk(QStringLiteral("明月 ok")), gbk);
    // The emoji is two UTF-16 units yet becomes a single '?', so "a😀b" encodes to "a?b".
    EXPECT_EQ(ToGbk(QStringLiteral("a😀b")), "a?b");
}

}  // namespace
}  // namespace ql::qt
