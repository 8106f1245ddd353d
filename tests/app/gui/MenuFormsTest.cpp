// The forms the main window opens from its menus, driven from the menu item
// through to the window's own bank, on the offscreen platform.
#include "app/gui/TFrmqlQuery.h"

#include "app/config.h"
#include "app/gui/TFrmAbout.h"
#include "app/gui/WebPane.h"
#include "import/gui/TFrmEditCustomerData.h"
#include "platform/qt/MessageBox.h"
#include "questionbank/BankDatabase.h"
#include "tests/support/FindChild.h"
#include "tests/support/TestBank.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ql::gui {
namespace {

using qt::MessageBox;
using test::Gbk;
using test::TempDir;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

class MenuFormsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WebPane::SetEngineEnabled(false);
        qputenv("QLQUERY_START_PAGE", "about:blank");
    }

    void SetUp() override
    {
        MessageBox::ClearAnswered();
        auto bank = CreateBank(dir_.File("GameData.mdb"));
        test::AddQuestion(*bank, Gbk("明月几时有的下一句"), Gbk("把酒问青天"), "MYJSYDXYJ");
        bank.reset();
        window_ = std::make_unique<TFrmqlQuery>(options_, dir_.Path() + "/");
        ASSERT_TRUE(window_->Started());
        window_->show();
    }

    void TearDown() override
    {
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
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<Form*>(QApplication::activeModalWidget());
            if (!form) {
                ADD_FAILURE() << "no modal form after " << item;
                if (QWidget* modal = QApplication::activeModalWidget())
                    modal->close();
                return;
            }
            ran = true;
            work(*form);
            if (form->isVisible())
                form->close();
        });
        Find<QAction>(window_.get(), item)->trigger();
        EXPECT_TRUE(ran);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }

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

    TempDir dir_;
    TIniOptions options_;
    std::unique_ptr<TFrmqlQuery> window_;
};

TEST_F(MenuFormsTest, CustomerDataImportsAndSavesIntoTheWindowsBankForTheNextSearch)
{
    const std::string file = dir_.Write("mine.txt", Gbk("明月松间照的下一句|清泉石上流\n"));
    WithModalForm<TFrmEditCustomerData>("menu_CustomerData", [&](TFrmEditCustomerData& form) {
        EXPECT_EQ(form.parentWidget(), window_.get());
        EXPECT_EQ(form.windowTitle(), Q("导入新题目"));
        Find<QLineEdit>(&form, "btnEdtFile")->setText(QString::fromStdString(file));
        Find<QPushButton>(&form, "btnImport")->click();
        MessageBox::SetNextAnswer(QMessageBox::Ok);
        Find<QPushButton>(&form, "btnSave")->click();
        EXPECT_FALSE(form.isVisible());
    });
    ASSERT_EQ(MessageBox::Answered().size(), 1u);
    EXPECT_EQ(MessageBox::Answered()[0].text, Q("保存数据成功!"));
    EXPECT_EQ(Search("明月"), (QStringList{Q("1)明月几时有的下一句"), Q("2)明月松间照的下一句")}));
    EXPECT_TRUE(window_->isEnabled());
}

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
    for (const char* item : {"menu_About", "pop_About"}) {
        WithModalForm<TFrmAbout>(item, [&](TFrmAbout& form) {
            EXPECT_EQ(form.parentWidget(), window_.get());
            EXPECT_EQ(form.windowTitle(), Q("关于"));
            Find<QPushButton>(&form, "btn_OK")->click();
            EXPECT_FALSE(form.isVisible());
        });
    }
}

}  // namespace
}  // namespace ql::gui
