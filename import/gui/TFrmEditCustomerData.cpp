// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/gui/TFrmEditCustomerData.h"

#include "import/ImportTexts.h"
#include "import/QuestionFileText.h"
#include "import/gui/PreviewModel.h"
#include "import/gui/ProgressForm.h"
#include "platform/TextTrim.h"
#include "platform/qt/FormFont.h"
#include "platform/qt/FormParts.h"
#include "platform/qt/MessageBox.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

namespace ql::gui {
namespace {

// Converts UTF-8 text from the form's own literals and, through the std::string overload, messages
// and titles that come from the import core.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }
QString U(const std::string& utf8) { return QString::fromStdString(utf8); }

// The file name as the system spells it, without the blanks and control
// characters around it.
std::string FileNameBytes(const QString& text)
{
    // QFile::encodeName gives the name in the file system's local 8-bit encoding, and the trimming
    // runs on those bytes, so the core is handed exactly the bytes the system would open.
    const QByteArray bytes = QFile::encodeName(text);
    return std::string(TrimControl(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))));
}

// The import core reports its progress as percentages; the window's bar runs
// to 100.
ImportProgress ToProgressWindow()
{
    // Both callbacks forward to the free progress functions, which do nothing while no progress
    // window is shown, so the core may report progress outside a ProgressShown without effect.
    return {[](int percent) { ProgressSetPosition(percent); },
            [](const std::string& title) { ProgressSetTitle(U(title)); }};
}

}  // namespace

// bank_ is held by reference, so the bank object must outlive the dialog; the save in SavePreview
// runs on it.
TFrmEditCustomerData::TFrmEditCustomerData(TMkSqlite& bank, QWidget* owner) : QDialog(owner), bank_(bank)
{
    setObjectName("FrmEditCustomerData");
    setWindowTitle(U(importtext::FormCaption));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFont(qt::FormFont(qt::FormFace::Song, 13));
    setFixedSize(431, 350);

    lblFile = qt::FormLabel(this, "lblFile", U("请选择要导入的题库文件:"), 25, 14);

    btnEdtFile = new QLineEdit(this);
    btnEdtFile->setObjectName("btnEdtFile");
    btnEdtFile->setGeometry(25, 37, 298, 21);
    // The trailing folder icon is a QAction of the line edit; triggering it runs the chooser,
    // which fills the edit only when a file was picked.
    btnEdtFileButton =
        btnEdtFile->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    btnEdtFileButton->setObjectName("btnEdtFileButton");
    btnEdtFileButton->setToolTip(U("选择题库文件"));
    connect(btnEdtFileButton, &QAction::triggered, this, &TFrmEditCustomerData::btnEdtFileButtonClick);
    qt::SetAccessible(btnEdtFile, U("题库文件"), U("要导入的题库文件的路径, 可以直接输入"));
    // The line edit's button takes no focus of its own: Tab reaches it too,
    // and a screen reader can name it.
    for (QObject* object : btnEdtFileButton->associatedObjects()) {
        // Among the action's associated objects, only the tool button the line edit made for it is
        // renamed and given focus and accessible text; any other object is left as it is.
        if (auto* button = qobject_cast<QToolButton*>(object)) {
            button->setObjectName("btnEdtFileBrowse");
            button->setFocusPolicy(Qt::TabFocus);
            qt::SetAccessible(button, U("浏览"), U("打开文件对话框, 选择要导入的题库文件"));
        }
    }

    btnImport = qt::FormButton(this, "btnImport", U("导入(&I)"), {329, 35, 72, 25});
    qt::SetAccessible(btnImport, U("导入"), U("读入题库文件, 在下面的列表中预览"));
    connect(btnImport, &QPushButton::clicked, this, &TFrmEditCustomerData::btnImportClick);

    lblExample = qt::FormLabel(
        this, "lblExample",
        U("题库格式如下:\nQuenlor卡牌中底色为“绿色”的牌属于|防护类卡牌\n即题目和答案之间用竖线“|”隔开。"), 25, 73);
    // Three lines between the file name and the list: one pixel smaller than
    // the form, so that the fallback faces' taller lines still fit.
    lblExample->setFont(qt::FormFont(qt::FormFace::Song, 12));
    lblExample->adjustSize();
    qt::SetTextColour(lblExample, QColor(0, 0, 255));

    // The model reads import_'s rows by reference, so rows the core appends appear in the view
    // only after model_->Sync().
    model_ = new PreviewModel(import_.Rows(), this);
    lvPreview = new QTableView(this);
    lvPreview->setObjectName("lvPreview");
    qt::SetAccessible(lvPreview, U("预览"), U("读入的题目: 序号、题目、答案和拼音首字母"));
    lvPreview->setGeometry(25, 118, 376, 179);
    lvPreview->setModel(model_);
    lvPreview->setShowGrid(true);
    lvPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvPreview->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvPreview->setSelectionMode(QAbstractItemView::SingleSelection);
    lvPreview->setWordWrap(false);
    lvPreview->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    lvPreview->verticalHeader()->hide();
    // One height for every row: the view never measures 100,000 rows.
    lvPreview->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A fixed height of the font's line height plus 4 pixels lets the view place any row without
    // measuring it.
    lvPreview->verticalHeader()->setDefaultSectionSize(lvPreview->fontMetrics().height() + 4);
    QHeaderView* columns = lvPreview->horizontalHeader();
    columns->setStretchLastSection(false);
    columns->setHighlightSections(false);
    // The widths add up to 480 pixels, more than the view's 376, so the view scrolls sideways,
    // pixel by pixel.
    const int widths[] = {50, 250, 100, 80};
    for (int i = 0; i < 4; ++i)
        columns->resizeSection(i, widths[i]);

    btnSave = qt::FormButton(this, "btnSave", U("保存(&S)"), {168, 303, 75, 25});
    // Save stays disabled until an import succeeds; btnImportClick sets it from each import's
    // result.
    btnSave->setEnabled(false);
    qt::SetAccessible(btnSave, U("保存"), U("把预览中题库还没有的题目保存到题库"));
    connect(btnSave, &QPushButton::clicked, this, &TFrmEditCustomerData::btnSaveClick);

    lblInfo = new QLabel(this);
    lblInfo->setObjectName("lblInfo");
    lblInfo->setGeometry(25, 301, 138, 30);
    lblInfo->setTextFormat(Qt::RichText);
    lblInfo->setAccessibleName(U("导入结果"));

    btnEdtFile->setFocus();
    // Without a primary screen the dialog keeps the position it was given.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

TFrmEditCustomerData::~TFrmEditCustomerData() = default;

void TFrmEditCustomerData::btnEdtFileButtonClick()
{
    // A test chooser replaces the dialog; an empty result (cancel) leaves the edit's text
    // unchanged.
    const QString chosen = chooseFile_ ? chooseFile_() : ChooseWithDialog();
    if (!chosen.isEmpty())
        btnEdtFile->setText(chosen);
}

QString TFrmEditCustomerData::ChooseWithDialog()
{
    // The dialog is made once as a child of the form and reused by later browses.
    if (!dlgOpenQA) {
        dlgOpenQA = new QFileDialog(this);
        dlgOpenQA->setObjectName("dlgOpenQA");
        dlgOpenQA->setFileMode(QFileDialog::ExistingFile);
        dlgOpenQA->setAcceptMode(QFileDialog::AcceptOpen);
        dlgOpenQA->setNameFilter(U("文本文件 (*.txt)"));
    }
    // A rejected dialog, or one with no selected file, gives an empty text, which the caller
    // ignores.
    if (dlgOpenQA->exec() != QDialog::Accepted || dlgOpenQA->selectedFiles().isEmpty())
        return {};
    return dlgOpenQA->selectedFiles().first();
}

void TFrmEditCustomerData::btnImportClick()
{
    const std::string fileName = FileNameBytes(btnEdtFile->text());
    // A missing file is reported before any progress window opens or any row is read.
    if (QuestionFileMissing(fileName)) {
        qt::WarningBox(U(importtext::FileMissing));
        return;
    }
    // The trimmed bytes are decoded back to text because ImportToPreview takes a QString and
    // encodes it again. A failed import disables Save even when earlier imports left rows in the
    // preview.
    btnSave->setEnabled(ImportToPreview(QFile::decodeName(QByteArray::fromStdString(fileName))));
}

bool TFrmEditCustomerData::ImportToPreview(const QString& fileName)
{
    // The summary's skippedLines counts across every import into this form, so the count taken
    // beforehand isolates this import's lines: 3 before and 5 after gives 2.
    const int skippedBefore = import_.Summary().skippedLines;
    const ImportProgress progress = ToProgressWindow();
    // ProgressShown closes the window and re-enables the other windows on every way out, including
    // an exception from the core.
    ProgressShown shown(U(importtext::ImportTitle), 100);
    const ImportStepResult result = import_.ImportToPreview(FileNameBytes(fileName), progress);
    // Sync runs before the summary, so the view and the total in lblInfo show the same rows.
    model_->Sync();
    ShowSummary(skippedBefore);
    if (result.status == ImportStepResult::Status::FileMissing)
        qt::WarningBox(U(result.message));
    else if (!result.ok())
        ShowError(result.message);  // while the progress window is still up
    return result.ok();
}

bool TFrmEditCustomerData::SavePreview()
{
    const ImportProgress progress = ToProgressWindow();
    ProgressShown shown(U(importtext::SaveTitle), 100);
    // The rows stay in the preview after a failed save, so the user can try saving again.
    const ImportStepResult result = import_.SavePreview(bank_, progress);
    if (!result.ok())
        ShowError(result.message);
    return result.ok();
}

void TFrmEditCustomerData::btnSaveClick()
{
    if (!SavePreview())
        return;
    // Only a successful save reaches this point; accept() then closes the dialog as Accepted.
    qt::InfoBox(U(importtext::SaveSucceeded), {}, QMessageBox::Information);
    accept();
}

void TFrmEditCustomerData::ShowError(const std::string& message)
{
    // The error box carries the form's own window title and a single Ok button.
    qt::MessageBox::Show(this, {QMessageBox::Critical, windowTitle(), U(message), QMessageBox::Ok});
}

void TFrmEditCustomerData::ShowSummary(int skippedBefore)
{
    // The total counts every row in the preview, including rows from earlier imports.
    QString text = U("共 %1 题").arg(import_.Rows().size());
    // noBar is this import's count only, while undecodable counts every entry of undecodableLines.
    const int noBar = import_.Summary().skippedLines - skippedBefore;
    const int undecodable = static_cast<int>(import_.Summary().undecodableLines.size());
    const int skipped = noBar + undecodable;
    QString left;
    // A single kind of skipped line is named with its reason; when both kinds occur only their sum
    // is shown, e.g. 2 lines without a bar and 1 undecodable line give "3 行未导入".
    if (noBar > 0 && undecodable == 0)
        left = U("%1 行没有“|”,未导入").arg(noBar);
    else if (undecodable > 0 && noBar == 0)
        left = U("%1 行无法识别,未导入").arg(undecodable);
    else if (skipped > 0)
        left = U("%1 行未导入").arg(skipped);
    if (!left.isEmpty())
        text += U("<br><font color=\"") +
                qt::ReadableOn(QColor(255, 0, 0), lblInfo->palette().color(QPalette::Window)).name() + U("\">") + left +
                U("</font>");
    lblInfo->setText(text);
    QStringList why;
    if (noBar > 0)
        why << U("%1 行没有竖线“|”分隔题目和答案").arg(noBar);
    if (undecodable > 0)
        why << U("%1 行的文字无法识别(第 %2 行起)").arg(undecodable).arg(import_.Summary().undecodableLines.front());
    // When nothing was skipped the joined text is empty, so the label has no tooltip.
    lblInfo->setToolTip(why.join(QLatin1Char('\n')));
}

}  // namespace ql::gui
