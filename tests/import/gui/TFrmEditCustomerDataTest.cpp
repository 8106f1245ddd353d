// SPDX-License-Identifier: GPL-3.0-or-later
// The import form driven through its object names on the offscreen platform,
// on a real bank and real question files in a temporary directory.
#include "import/gui/TFrmEditCustomerData.h"

#include "import/gui/ProgressForm.h"
#include "platform/qt/MessageBox.h"
#include "platform/TextColour.h"
#include "tests/support/AccessibleTree.h"
#include "tests/support/FindChild.h"
#include "tests/support/TestBank.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace ql::gui {
namespace {

using qt::MessageBox;
using test::Gbk;

// Every Chinese literal in these tests goes through here, so expected texts are decoded as UTF-8
// before they are compared with what the widgets hold.
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Remembers the last percentage the progress window painted.
class PercentWatcher : public QObject {
public:
    // The filter sits on qApp, so it sees paint events of every widget in the application, not
    // only the form's children; the destructor removes it so it does not outlive the test that
    // made it.
    PercentWatcher() { qApp->installEventFilter(this); }
    ~PercentWatcher() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only paints are counted, not text changes, so last holds what was actually drawn; the
        // static_cast relies on the object named lblPercent being a QLabel.
        if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("lblPercent"))
            last = static_cast<QLabel*>(watched)->text();
        // Returning false lets each event reach its target unchanged; the watcher only observes.
        return false;
    }
    QString last;
};

class ImportFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Answers left by an earlier test are dropped before the form is built, so LastBox only
        // sees boxes raised in this test.
        MessageBox::ClearAnswered();
        // The form works on the fixture's bank, so what Save writes can be checked afterwards
        // through fixture_.Questions() and fixture_.Scalar().
        form_ = std::make_unique<TFrmEditCustomerData>(fixture_.Bank());
        form_->show();
    }
    void TearDown() override
    {
        // Each answer queued with SetNextAnswer must have been used by a box, and no progress
        // window may remain once the test ends.
        EXPECT_FALSE(MessageBox::HasPendingAnswers());
        EXPECT_EQ(ProgressWindow(), nullptr);
        MessageBox::ClearAnswered();
    }

    template <typename T>
    T* Find(const char* name) const
    {
        return test::FindChild<T>(form_.get(), name);
    }
    QTableView* List() const { return Find<QTableView>("lvPreview"); }
    QPushButton* Save() const { return Find<QPushButton>("btnSave"); }

    // Types the file name and clicks 导入(&I).
    void Import(const std::string& path)
    {
        // The text is set directly rather than typed, and the button is clicked even for an empty
        // path, which the missing-file test relies on.
        Find<QLineEdit>("btnEdtFile")->setText(QString::fromStdString(path));
        Find<QPushButton>("btnImport")->click();
    }

    // The preview as the list shows it, one row per line of cells.
    std::vector<QStringList> Cells() const
    {
        std::vector<QStringList> rows;
        // Cells are read from the model, not the view, so rows outside the visible area are
        // included.
        const QAbstractItemModel* m = List()->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m->columnCount(); ++c)
                cells << m->index(r, c).data().toString();
            rows.push_back(cells);
        }
        return rows;
    }

    const MessageBox::Request& LastBox() const
    {
        // Returned when no box has been answered, so the checks compare against an empty Request
        // instead of calling back() on an empty list.
        static const MessageBox::Request none;
        return MessageBox::Answered().empty() ? none : MessageBox::Answered().back();
    }

    // fixture_ is declared before form_, so it is destroyed after it and the form never outlives
    // the bank it was given.
    test::BankFixture fixture_;
    std::unique_ptr<TFrmEditCustomerData> form_;
};

TEST_F(ImportFormTest, HasEveryComponentWhereTheLayoutPutsIt)
{
    EXPECT_EQ(form_->windowTitle(), Q("导入新题目"));
    EXPECT_EQ(form_->size(), QSize(431, 350));
    // Equal minimum and maximum sizes keep the dialog at 431 by 350.
    EXPECT_EQ(form_->minimumSize(), form_->maximumSize());
    EXPECT_TRUE(form_->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(form_->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(form_->objectName(), "FrmEditCustomerData");

    struct Place {
        const char* name;
        QRect rect;
        const char* text;
    };
    const Place places[] = {
        {"btnEdtFile", {25, 37, 298, 21}, ""},
        {"btnImport", {329, 35, 72, 25}, "导入(&I)"},
        {"lvPreview", {25, 118, 376, 179}, nullptr},
        {"btnSave", {168, 303, 75, 25}, "保存(&S)"},
    };
    // Text is only compared for push buttons, so the nullptr text given for lvPreview is never
    // read.
    for (const Place& p : places) {
        QWidget* w = Find<QWidget>(p.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), p.rect) << p.name;
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            EXPECT_EQ(b->text(), Q(p.text));
        }
    }
    EXPECT_EQ(Find<QLabel>("lblFile")->pos(), QPoint(25, 14));
    EXPECT_EQ(Find<QLabel>("lblFile")->text(), Q("请选择要导入的题库文件:"));
    auto* example = Find<QLabel>("lblExample");
    EXPECT_EQ(example->pos(), QPoint(25, 73));
    EXPECT_EQ(example->text(),
              Q("题库格式如下:\nQuenlor卡牌中底色为“绿色”的牌属于|防护类卡牌\n即题目和答案之间用竖线“|”隔开。"));
    // Pure blue on the default palette; the dark-palette test below checks the other case.
    EXPECT_EQ(example->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_NE(Find<QAction>("btnEdtFileButton"), nullptr);
    // Save starts disabled; the tests below show that only a successful import enables it.
    EXPECT_FALSE(Save()->isEnabled());

    QTableView* list = List();
    EXPECT_TRUE(list->showGrid());
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    const char* headers[] = {"序号", "题目", "答案", "拼音首字母"};
    const int widths[] = {50, 250, 100, 80};
    // The four widths add up to 480, more than the list's 376-pixel width.
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(list->model()->headerData(c, Qt::Horizontal).toString(), Q(headers[c]));
        EXPECT_EQ(list->horizontalHeader()->sectionSize(c), widths[c]);
    }
    EXPECT_EQ(list->model()->rowCount(), 0);

    // Focus is only checked once the window is active, which on this platform has to be requested
    // and waited for.
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    EXPECT_EQ(QApplication::focusWidget(), Find<QLineEdit>("btnEdtFile"));
}

TEST_F(ImportFormTest, MissingFileWarnsAndChangesNothing)
{
    // One good import first puts a row in the list and enables Save, so the loop can show that a
    // missing path leaves both alone.
    Import(fixture_.QuestionFile("a.txt", Gbk("明月几时有的下一句|把酒问青天\n")));
    ASSERT_TRUE(Save()->isEnabled());
    // A file that does not exist, the directory itself and an empty string all must give the same
    // warning, so a directory counts as missing.
    const std::string missing[] = {fixture_.Dir().File("none.txt"), fixture_.Dir().Path(), ""};
    for (const std::string& path : missing) {
        // One Ok is queued per path; TearDown fails if any answer is left unused, so each path
        // must raise a box.
        MessageBox::SetNextAnswer(QMessageBox::Ok);
        Import(path);
        EXPECT_EQ(LastBox().text, Q("题库文件不存在!")) << path;
        EXPECT_EQ(LastBox().caption, Q("警告"));
        EXPECT_EQ(LastBox().icon, QMessageBox::Warning);
        EXPECT_TRUE(Save()->isEnabled());
        EXPECT_EQ(List()->model()->rowCount(), 1);
    }
}

TEST_F(ImportFormTest, GbkAndUtf8FilesFillThePreviewAndASecondImportAppends)
{
    // Spaces around question and answer are trimmed, the blank line is skipped, the second line
    // splits at its first bar only so the answer keeps the second bar, and the line without a bar
    // is reported, not imported.
    const std::string gbk = fixture_.QuestionFile(
        "gbk.txt",
        Gbk("  明月几时有的下一句 | 把酒问青天 \r\n\r\n床前明月光的下一句|疑是|地上霜\r\n没有竖线的一行\r\n"));
    const std::string utf8 = fixture_.QuestionFile(
        "utf8.txt", "\xEF\xBB\xBF"
                    "Quenlor卡牌中底色为“绿色”的牌属于|防护类卡牌\n\n　海上生明月　|天涯共此时\n表情😀|GBK 里没有\n");
    // Created before the import so it sees the progress label's final paint.
    PercentWatcher percent;
    Import(gbk);
    EXPECT_EQ(percent.last, Q("100%"));
    EXPECT_TRUE(Save()->isEnabled());
    // The total counts across imports (2, then 4), while the red note covers only the latest
    // file's skipped lines.
    EXPECT_EQ(Find<QLabel>("lblInfo")->text(), Q("共 2 题<br><font color=\"#ff0000\">1 行没有“|”,未导入</font>"));
    EXPECT_EQ(Find<QLabel>("lblInfo")->toolTip(), Q("1 行没有竖线“|”分隔题目和答案"));
    Import(utf8);
    EXPECT_EQ(Find<QLabel>("lblInfo")->text(), Q("共 4 题<br><font color=\"#ff0000\">1 行无法识别,未导入</font>"));
    EXPECT_EQ(Find<QLabel>("lblInfo")->toolTip(), Q("1 行的文字无法识别(第 4 行起)"));
    // In the initials column, Latin letters are upper-cased and full-width spaces and quotation
    // marks add nothing.
    const std::vector<QStringList> expected = {
        {"1", Q("明月几时有的下一句"), Q("把酒问青天"), "MYJSYDXYJ"},
        {"2", Q("床前明月光的下一句"), Q("疑是|地上霜"), "CQMYGDXYJ"},
        {"3", Q("Quenlor卡牌中底色为“绿色”的牌属于"), Q("防护类卡牌"), "QUENLORKPZDSWLSDPSY"},
        {"4", Q("　海上生明月　"), Q("天涯共此时"), "HSSMY"},
    };
    EXPECT_EQ(Cells(), expected);

    // The preview keeps duplicates; only Save filters questions already in the bank.
    Import(gbk);  // the same file again: its rows go on from 5
    ASSERT_EQ(Cells().size(), 6u);
    EXPECT_EQ(Cells()[4], (QStringList{"5", Q("明月几时有的下一句"), Q("把酒问青天"), "MYJSYDXYJ"}));
    EXPECT_EQ(Cells()[5][0], "6");
    // Skipped lines are reported in the label, never in a box.
    EXPECT_TRUE(MessageBox::Answered().empty());
}

TEST_F(ImportFormTest, UnreadableFileShowsTheImportErrorWithTheFormsCaption)
{
    // The first import raises no box, so this answer is used by the error box of the second.
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    Import(fixture_.QuestionFile("a.txt", Gbk("明月几时有的下一句|把酒问青天\n")));
    ASSERT_TRUE(Save()->isEnabled());
    // The path passes the existence check exercised above, so the read-error path runs instead of
    // the missing-file warning.
    Import("/proc/self/mem");  // there, but reading it fails
    EXPECT_TRUE(LastBox().text.startsWith(Q("导入用户自定义题库进行预览失败!原因:"))) << LastBox().text.toStdString();
    // A reason must follow the fixed prefix.
    EXPECT_GT(LastBox().text.size(), Q("导入用户自定义题库进行预览失败!原因:").size());
    EXPECT_EQ(LastBox().caption, Q("导入新题目"));
    EXPECT_EQ(LastBox().icon, QMessageBox::Critical);
    // Unlike a missing file, a failed read disables Save while the earlier preview row stays.
    EXPECT_FALSE(Save()->isEnabled());
    EXPECT_EQ(List()->model()->rowCount(), 1);
}

TEST_F(ImportFormTest, SaveStoresOnlyNewQuestionsAndClosesWithTheBox)
{
    // The file repeats this question in different letter case and repeats another line exactly;
    // the bank afterwards shows case-insensitive matching keeps the old answer and the repeat is
    // stored once.
    test::AddQuestion(fixture_.Bank(), Gbk("Quenlor卡牌"), Gbk("旧答案"));
    Import(fixture_.QuestionFile(
        "a.txt",
        Gbk("QUENLOR卡牌|新答案\n明月几时有的下一句|把酒问青天\n明月几时有的下一句|把酒问青天\n李白字_么|太白\n")));
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    Save()->click();
    EXPECT_EQ(LastBox().text, Q("保存数据成功!"));
    EXPECT_EQ(LastBox().caption, Q("提示"));
    EXPECT_EQ(LastBox().icon, QMessageBox::Information);
    // Confirming the success box hides the dialog with an Accepted result.
    EXPECT_FALSE(form_->isVisible());
    EXPECT_EQ(form_->result(), QDialog::Accepted);
    using Rows = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(fixture_.Questions(), (Rows{{Gbk("Quenlor卡牌"), Gbk("旧答案")},
                                          {Gbk("明月几时有的下一句"), Gbk("把酒问青天")},
                                          {Gbk("李白字_么"), Gbk("太白")}}));
    EXPECT_EQ(fixture_.Scalar("select Flag from ImportFlag"), "1");
}

TEST_F(ImportFormTest, FailedSaveKeepsTheBankTheListAndTheFormOpen)
{
    test::AddQuestion(fixture_.Bank(), Gbk("旧题"), Gbk("旧答案"));
    Import(fixture_.QuestionFile("a.txt", Gbk("新题一|答一\n新题二|答二\n")));
    // Without the table, saving fails; GameQ must still hold only its one old row, so the new
    // questions are not kept.
    fixture_.Bank().ExecSQL("drop table ImportFlag");
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    Save()->click();
    EXPECT_TRUE(LastBox().text.startsWith(Q("保存用户自定义题库失败!原因:"))) << LastBox().text.toStdString();
    // The reason names the missing table.
    EXPECT_TRUE(LastBox().text.contains(Q("ImportFlag"))) << LastBox().text.toStdString();
    EXPECT_EQ(LastBox().caption, Q("导入新题目"));
    EXPECT_EQ(LastBox().icon, QMessageBox::Critical);
    EXPECT_TRUE(form_->isVisible());
    EXPECT_TRUE(Save()->isEnabled());
    EXPECT_EQ(Cells().size(), 2u);
    EXPECT_EQ(fixture_.Scalar("select count(*) from GameQ"), "1");
}

TEST_F(ImportFormTest, EmptyFileSavesNothingAndStillSucceeds)
{
    // The flag is cleared first, so reading 1 afterwards shows the empty save wrote it.
    fixture_.Bank().ExecSQL("update ImportFlag set Flag=0");
    // An empty file is a successful import: Save enabled, no rows.
    Import(fixture_.QuestionFile("empty.txt", ""));
    EXPECT_TRUE(Save()->isEnabled());
    EXPECT_EQ(List()->model()->rowCount(), 0);
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    Save()->click();
    EXPECT_EQ(LastBox().text, Q("保存数据成功!"));
    EXPECT_EQ(fixture_.Scalar("select Flag from ImportFlag"), "1");
    EXPECT_FALSE(form_->isVisible());
}

TEST_F(ImportFormTest, FolderButtonPicksATextFileThroughTheDialog)
{
    // The dialog remembers its folders in the user's Qt settings when it goes:
    // here they go to the test's own directory.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(fixture_.Dir().Path()));
    const std::string file = fixture_.QuestionFile("picked.txt", "");
    auto* edit = Find<QLineEdit>("btnEdtFile");
    edit->setText("before");
    QStringList filters;
    // Cancelled: the name stays; then picked: the full path is the new name.
    for (bool pick : {false, true}) {
        // The zero-delay timer fires inside the modal dialog's event loop that trigger() starts,
        // so the lambda must close the dialog or trigger() would not return; on failure it closes
        // any modal widget for the same reason.
        QTimer::singleShot(0, [&] {
            auto* dialog = form_->findChild<QFileDialog*>("dlgOpenQA");
            if (!dialog || !dialog->isVisible()) {
                ADD_FAILURE() << "no file dialog";
                if (QWidget* modal = QApplication::activeModalWidget())
                    modal->close();
                return;
            }
            filters = dialog->nameFilters();
            if (pick) {
                // Typed into the dialog's name field, as a user would.
                dialog->setDirectory(QString::fromStdString(fixture_.Dir().Path()));
                // fileNameEdit is the name field of Qt's widget-based file dialog; if it is absent
                // the dialog is rejected rather than left open.
                auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
                if (!name) {
                    ADD_FAILURE() << "no name field";
                    dialog->reject();
                    return;
                }
                name->setText(QStringLiteral("picked.txt"));
                // accept() is virtual, so QFileDialog's own accept still runs and takes the typed
                // name.
                static_cast<QDialog*>(dialog)->accept();
            } else {
                dialog->reject();
            }
        });
        Find<QAction>("btnEdtFileButton")->trigger();
        EXPECT_EQ(filters, QStringList{Q("文本文件 (*.txt)")});
        // Cancelling keeps the old text; picking puts the full path of the file in the test
        // directory.
        EXPECT_EQ(edit->text(), pick ? QString::fromStdString(file) : QStringLiteral("before"));
    }

    // With a chooser set, the action takes its result and no dialog is opened, so no timer is
    // needed.
    form_->SetFileChooser([] { return QStringLiteral("/chosen/by/test.txt"); });
    Find<QAction>("btnEdtFileButton")->trigger();
    EXPECT_EQ(edit->text(), QStringLiteral("/chosen/by/test.txt"));

    // The dialog is a child of the form, so destroying the form here writes the settings before
    // the file is looked for.
    form_.reset();
    EXPECT_TRUE(std::filesystem::exists(fixture_.Dir().File("QtProject.conf")));
    qunsetenv("XDG_CONFIG_HOME");
}

// A screen reader meets every control of the form by a Chinese name with a
// description, the browse button too, which Tab now reaches.
TEST_F(ImportFormTest, EveryControlHasAnAccessibleNameAndTabReachesTheBrowseButton)
{
    // One import first, so the list has a row and its cells are part of the accessible tree.
    Import(fixture_.QuestionFile("a.txt", Gbk("明月几时有的下一句|把酒问青天\n")));
    QStringList seen;
    for (const test::AccessibleControl& c : test::AccessibleControls(form_.get())) {
        EXPECT_FALSE(c.name.trimmed().isEmpty()) << c.path.toStdString() << " role " << c.role;
        // Every element needs a non-blank name, Qt's own parts included; only the form's own
        // widgets also need a description and a Chinese name.
        if (!test::IsOwnWidget(c.object))
            continue;
        seen << c.object->objectName();
        EXPECT_FALSE(c.description.isEmpty()) << c.path.toStdString();
        EXPECT_TRUE(test::HasChinese(c.name)) << c.path.toStdString();
    }
    for (const char* control : {"btnEdtFile", "btnEdtFileBrowse", "btnImport", "lvPreview", "btnSave"})
        EXPECT_TRUE(seen.contains(QLatin1String(control))) << control << " not met in the tree";

    auto* browse = Find<QToolButton>("btnEdtFileBrowse");
    EXPECT_EQ(browse->accessibleName(), Q("浏览"));
    EXPECT_TRUE(browse->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(Find<QAction>("btnEdtFileButton")->toolTip(), Q("选择题库文件"));
}

TEST_F(ImportFormTest, ExampleIsBlueOnALightFormAndALighterBlueOnADarkOne)
{
    // The form is built while the dark palette is in force and its colour is read before the
    // original palette is restored, so later tests keep the default.
    const QPalette original = QApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    dark.setColor(QPalette::WindowText, QColor(220, 220, 220));
    QApplication::setPalette(dark);
    TFrmEditCustomerData form(fixture_.Bank());
    const QColor shown = test::FindChild<QLabel>(&form, "lblExample")->palette().color(QPalette::WindowText);
    QApplication::setPalette(original);
    // Not pure blue, yet the same hue within 0.01 and at least MinimumTextContrast against the
    // dark window colour.
    EXPECT_NE(shown, QColor(0, 0, 255));
    EXPECT_NEAR(shown.hueF(), QColor(0, 0, 255).hueF(), 0.01);
    EXPECT_GE(test::Contrast(shown, QColor(40, 40, 40)), MinimumTextContrast);
}

}  // namespace
}  // namespace ql::gui
