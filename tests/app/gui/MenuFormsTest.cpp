// SPDX-License-Identifier: GPL-3.0-or-later
// The forms the main window opens from its menus, driven from the menu item
// through to the window's own bank, on the offscreen platform.
#include "app/gui/TFrmqlQuery.h"

#include "app/config.h"
#include "app/gui/TFrmAbout.h"
#include "app/gui/WebPane.h"
#include "import/gui/TFrmEditCustomerData.h"
#include "platform/IniFile.h"
#include "platform/qt/MessageBox.h"
#include "questionbank/BankDatabase.h"
#include "tests/support/FakeDesktop.h"
#include "tests/support/FindChild.h"
#include "tests/support/TestBank.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ql::gui {
namespace {

using qt::MessageBox;
using test::Gbk;
using test::TempDir;

// Literals here are UTF-8, while bank text goes in through Gbk, so widget texts are compared
// against Q(...) and never against raw bytes.
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Each test gets a fresh temporary directory holding a one-question bank, and a shown main window
// opened on that directory.
class MenuFormsTest : public ::testing::Test {
protected:
    // Runs once before any window is built, so every window in the suite starts with the web
    // engine off and a start page that needs nothing loaded.
    static void SetUpTestSuite()
    {
        WebPane::SetEngineEnabled(false);
        qputenv("QLQUERY_START_PAGE", "about:blank");
    }

    void SetUp() override
    {
        // Drops boxes answered in an earlier test, so Answered() holds only this test's boxes.
        MessageBox::ClearAnswered();
        // The bank is filled with one question, answer and key, then released before the window
        // opens the same GameData.mdb.
        auto bank = CreateBank(dir_.File("GameData.mdb"));
        test::AddQuestion(*bank, Gbk("明月几时有的下一句"), Gbk("把酒问青天"), "MYJSYDXYJ");
        bank.reset();
        // The window is given the directory, ending in '/', where it finds the bank; the hotkey
        // test later reads config.ini from the same place.
        window_ = std::make_unique<TFrmqlQuery>(options_, dir_.Path() + "/");
        ASSERT_TRUE(window_->Started());
        window_->show();
    }

    void TearDown() override
    {
        // Every answer queued with SetNextAnswer must have been taken by a box; one left over
        // means an expected box never appeared.
        EXPECT_FALSE(MessageBox::HasPendingAnswers());
        MessageBox::ClearAnswered();
    }

    template <typename T>
    T* Find(QObject* owner, const char* name) const
    {
        return test::FindChild<T>(owner, name);
    }

    // Chooses the menu item and runs work on the modal form it opens; the
    // item returns once the form has closed.
    template <typename Form>
    void WithModalForm(const char* item, const std::function<void(Form&)>& work)
    {
        // The zero-delay timer fires inside the modal loop that trigger() enters, so the form is
        // the active modal widget by then.
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<Form*>(QApplication::activeModalWidget());
            // When the wrong form, or none, is modal, whatever is modal is closed so trigger()
            // returns and the test fails instead of hanging.
            if (!form) {
                ADD_FAILURE() << "no modal form after " << item;
                if (QWidget* modal = QApplication::activeModalWidget())
                    modal->close();
                return;
            }
            ran = true;
            work(*form);
            // A form that work left open is closed, which ends the modal loop and lets trigger()
            // return.
            if (form->isVisible())
                form->close();
        });
        Find<QAction>(window_.get(), item)->trigger();
        // ran shows the form was reached, and no modal widget may remain once the item has
        // returned.
        EXPECT_TRUE(ran);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }

    // Types the keyword, runs the search and returns the result list as shown, numbered, e.g.
    // "1)明月几时有的下一句".
    QStringList Search(const char* keyword)
    {
        auto* edit = Find<QLineEdit>(window_.get(), "lbledt_content");
        edit->setText(Q(keyword));
        Find<QPushButton>(window_.get(), "btn_Search")->click();
        QStringList items;
        auto* list = Find<QListWidget>(window_.get(), "lst_backQuestion");
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
        return items;
    }

    // Declared before window_, so the directory outlives the window that uses its files.
    TempDir dir_;
    // Also declared before window_, so the options outlive the window they were passed to.
    TIniOptions options_;
    std::unique_ptr<TFrmqlQuery> window_;
};

// The file holds one "question|answer" line. Import, then save, then a search for "明月" must list
// the old and the new question in that order.
TEST_F(MenuFormsTest, CustomerDataImportsAndSavesIntoTheWindowsBankForTheNextSearch)
{
    const std::string file = dir_.Write("mine.txt", Gbk("明月松间照的下一句|清泉石上流\n"));
    WithModalForm<TFrmEditCustomerData>("menu_CustomerData", [&](TFrmEditCustomerData& form) {
        EXPECT_EQ(form.parentWidget(), window_.get());
        EXPECT_EQ(form.windowTitle(), Q("导入新题目"));
        Find<QLineEdit>(&form, "btnEdtFile")->setText(QString::fromStdString(file));
        Find<QPushButton>(&form, "btnImport")->click();
        // The answer is queued before btnSave is clicked, because the success box is modal and
        // would otherwise wait for a click.
        MessageBox::SetNextAnswer(QMessageBox::Ok);
        Find<QPushButton>(&form, "btnSave")->click();
        // A successful save closes the form itself.
        EXPECT_FALSE(form.isVisible());
    });
    ASSERT_EQ(MessageBox::Answered().size(), 1u);
    EXPECT_EQ(MessageBox::Answered()[0].text, Q("保存数据成功!"));
    EXPECT_EQ(Search("明月"), (QStringList{Q("1)明月几时有的下一句"), Q("2)明月松间照的下一句")}));
    // The main window must be usable again after the form closes.
    EXPECT_TRUE(window_->isEnabled());
}

// Importing only fills the form: closing it without saving leaves the bank with its one question.
TEST_F(MenuFormsTest, CustomerDataClosedWithoutSavingStoresNothing)
{
    const std::string file = dir_.Write("mine.txt", Gbk("明月松间照的下一句|清泉石上流\n"));
    WithModalForm<TFrmEditCustomerData>("menu_CustomerData", [&](TFrmEditCustomerData& form) {
        Find<QLineEdit>(&form, "btnEdtFile")->setText(QString::fromStdString(file));
        Find<QPushButton>(&form, "btnImport")->click();
    });
    EXPECT_EQ(Search("明月"), (QStringList{Q("1)明月几时有的下一句")}));
}

TEST_F(MenuFormsTest, BothAboutItemsOpenTheAboutBoxOnTheWindow)
{
    // The menu bar item and the popup item must open the same box.
    for (const char* item : {"menu_About", "pop_About"}) {
        WithModalForm<TFrmAbout>(item, [&](TFrmAbout& form) {
            EXPECT_EQ(form.parentWidget(), window_.get());
            EXPECT_EQ(form.windowTitle(), Q("关于"));
            Find<QPushButton>(&form, "btn_OK")->click();
            EXPECT_FALSE(form.isVisible());
        });
    }
}

// 工具 > 识别快捷键: a key that would type or move the caret in every other
// program is refused in the dialog with the reason, as is one the desktop-wide
// grab cannot name; one held with Ctrl, Alt or Super (or a key that types
// nothing) is taken and kept; Esc cancels and changes nothing.
TEST_F(MenuFormsTest, TheHotkeyDialogRefusesKeysThatTypeTakesHeldOnesAndEscCancels)
{
    // The fake desktop records each hotkey grab. asked counts the grabs made at start-up, so the
    // test checks for exactly one more.
    auto desktop = std::make_unique<test::FakeDesktop>();
    test::FakeDesktop& fake = *desktop;
    window_->UseDesktop(std::move(desktop));
    const size_t asked = fake.hotkeys.size();
    const auto hold = QString::fromUtf8("请同时按住 Ctrl、Alt 或 Win 键 (只按 Shift 不行)");
    WithModalForm<QDialog>("menu_ReadScreenHotkey", [&](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), Q("dlg_ReadScreenHotkey"));
        auto* keys = Find<QKeySequenceEdit>(&dialog, "edt_ReadScreenHotkey");
        auto* reason = Find<QLabel>(&dialog, "lbl_ReadScreenHotkeyReason");
        QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        // The dialog opens on the current hotkey, Ctrl+Alt+Q, with no reason shown and OK enabled.
        EXPECT_EQ(keys->keySequence(), QKeySequence(QStringLiteral("Ctrl+Alt+Q")));
        EXPECT_EQ(reason->text(), QString());
        EXPECT_TRUE(ok->isEnabled());
        // Clearing first makes each press a sequence of its own. Without it, QKeySequenceEdit
        // would append the press to the previous combination.
        const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
            keys->clear();
            QTest::keyClick(keys, key, modifiers);
        };
        press(Qt::Key_A);
        EXPECT_EQ(reason->text(), Q("快捷键 A 会在其他程序里输入文字, ") + hold);
        EXPECT_FALSE(ok->isEnabled());
        press(Qt::Key_A, Qt::ShiftModifier);
        EXPECT_EQ(reason->text(), Q("快捷键 Shift+A 会在其他程序里输入文字, ") + hold);
        EXPECT_FALSE(ok->isEnabled());
        press(Qt::Key_Left);
        EXPECT_EQ(reason->text(), Q("快捷键 Left 会在其他程序里移动光标或改动文字, ") + hold);
        // Ctrl+VolumeUp is held with Ctrl yet is still refused because it cannot be grabbed. Only
        // the ending is checked, since the start names the key as Qt prints it.
        press(Qt::Key_VolumeUp, Qt::ControlModifier);
        EXPECT_TRUE(reason->text().endsWith(Q(" 无法注册为全局快捷键, 请换一个"))) << reason->text().toStdString();
        EXPECT_FALSE(ok->isEnabled());
        // A function key types nothing, so it is accepted without any modifier.
        press(Qt::Key_F9);
        EXPECT_EQ(reason->text(), QString());
        EXPECT_TRUE(ok->isEnabled());
        press(Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(reason->text(), QString());
        ok->click();
    });
    // OK grabs the new keys once, stores them under [ScreenRead] Hotkey in config.ini, and shows
    // them after the tab in the menu item's text.
    ASSERT_EQ(fake.hotkeys.size(), asked + 1);
    EXPECT_EQ(fake.hotkeys.back(), QKeySequence(QStringLiteral("Ctrl+Alt+R")));
    EXPECT_EQ(IniFile(dir_.File("config.ini")).ReadString("ScreenRead", "Hotkey"), "Ctrl+Alt+R");
    EXPECT_EQ(Find<QAction>(window_.get(), "menu_ReadScreen")->text(), Q("识别屏幕题目(&O)\tCtrl+Alt+R"));

    WithModalForm<QDialog>("menu_ReadScreenHotkey", [&](QDialog& dialog) {
        auto* keys = Find<QKeySequenceEdit>(&dialog, "edt_ReadScreenHotkey");
        // Esc in the key edit closes the dialog as rejected rather than being recorded as the new
        // key.
        QTest::keyClick(keys, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    });
    // Cancelling makes no new grab and leaves the stored hotkey as it was.
    EXPECT_EQ(fake.hotkeys.size(), asked + 1);
    EXPECT_EQ(IniFile(dir_.File("config.ini")).ReadString("ScreenRead", "Hotkey"), "Ctrl+Alt+R");
}

}  // namespace
}  // namespace ql::gui
