// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The import form: reads a question file into a preview list with the spell
// code of every question, and saves the questions the bank does not hold yet.
// The reading and saving rules live in the import core (QuestionImport); the
// form shows them and reports their outcome.

#include "import/QuestionImport.h"

#include <QDialog>
#include <QString>

#include <functional>

class QAction;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace ql {
class TMkSqlite;
}

namespace ql::gui {

class PreviewModel;

class TFrmEditCustomerData : public QDialog {
    Q_OBJECT

public:
    // Picks a question file; returns its full path, or an empty text when the
    // user cancels.
    using FileChooser = std::function<QString()>;

    // bank is the main window's database object; the save runs on it.
    explicit TFrmEditCustomerData(TMkSqlite& bank, QWidget* owner = nullptr);
    ~TFrmEditCustomerData() override;

    // Reads the file into the preview list, appending; true on success.
    bool ImportToPreview(const QString& fileName);
    // Stores the previewed questions that are new to the bank; true on success.
    bool SavePreview();

    // Replaces the file-open dialog (tests); an empty chooser restores it.
    void SetFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
    const ImportSummary& Summary() const { return import_.Summary(); }

public slots:
    void btnEdtFileButtonClick();
    void btnImportClick();
    void btnSaveClick();

public:
    // Components, by their object names.
    QLabel* lblFile = nullptr;
    QLineEdit* btnEdtFile = nullptr;
    QAction* btnEdtFileButton = nullptr;  // the folder picture at the edit's right end
    QPushButton* btnImport = nullptr;
    QLabel* lblExample = nullptr;
    QTableView* lvPreview = nullptr;
    QPushButton* btnSave = nullptr;
    QLabel* lblInfo = nullptr;         // the list's size and the lines an import left out
    QFileDialog* dlgOpenQA = nullptr;  // made when first needed

private:
    QString ChooseWithDialog();
    void ShowError(const std::string& message);
    void ShowSummary(int skippedBefore);

    TMkSqlite& bank_;
    QuestionImport import_;
    PreviewModel* model_ = nullptr;
    FileChooser chooseFile_;
};

}  // namespace ql::gui
