// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QPixmap>

#include <cstdint>
#include <functional>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace ql::upgrade::gui {

// The new-version question: `YesBtn` accepts, `LaterBtn` puts it off.
class TauVevuVavividuUpgradeMessageForm : public QDialog {
    Q_OBJECT
public:
    TauVevuVavividuUpgradeMessageForm();
    void SetReleaseNotes(const std::string& releaseNotes);

    QLabel* Icon;
    QLabel* Label1;
    QWidget* BottomPanel;
    QPushButton* YesBtn;
    QPushButton* LaterBtn;
};

// Asks whether to upgrade now; true when answered with `YesBtn`.
bool AskUpgrade(const std::string& releaseNotes);

// The password form for a protected file.
class TauVevuVavividuPasswordForm : public QDialog {
    Q_OBJECT
public:
    TauVevuVavividuPasswordForm();
    void Prepare(const std::string& fileName, const std::string& userName);

    QLabel* Image1;
    QLabel* Label1;
    QWidget* BottomPanel;
    QLabel* UsernameLab;
    QLabel* PasswordLab;
    QLineEdit* UsernameEdit;
    QLineEdit* PasswordEdit;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
};

// Asks for the credentials of `fileName`, showing `userName` and an empty
// password. On OK both are stored in the arguments and true is returned.
bool AskPassword(const std::string& fileName, std::string& userName, std::string& password);

struct TauWizardOptions {
    bool stayOnTop = true;
    bool hideFileLocation = false;
    QPixmap picture;  // instead of the built-in one when set
    // However it closed; true after a close during the downloads that the
    // user confirmed (the upgrade is to be aborted).
    std::function<void(bool abortConfirmed)> onClosed;
};

// The download wizard: shows the progress of the downloads and, at the end,
// the note that the program restarts.
class TauVevuVavividuWizardForm : public QDialog {
    Q_OBJECT
public:
    // Made hidden; it deletes itself once closed.
    explicit TauVevuVavividuWizardForm(TauWizardOptions options);
    // Closes the wizard without asking (the upgrade stopped by itself).
    void CloseWithoutAsking();

    void SetFile(const std::string& address, int fileNumber, int fileCount);
    void SetSize(int64_t contentLength);
    void SetProgress(int filePercent, int totalPercent, float kbPerSecond, int64_t secondsLeft);
    void ShowFinished();

    QLabel* Image1;
    QLabel* WizardTitle;
    QLabel* AfterNote;
    QGroupBox* LCurrentFile;
    QLabel* LDownloadingFileFrom;
    QLineEdit* FileURL;
    QLabel* LFileSize;
    QLabel* LTransferRate;
    QLabel* LEstimatedTime;
    QProgressBar* ProgressCurrentFile;
    QGroupBox* LAllFiles;
    QLabel* AllDownloading;
    QProgressBar* ProgressAllFiles;
    QLabel* AboutShadow;
    QLabel* AboutLabel;
    QPushButton* FinishBtn;
    QPushButton* CancelBtn;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;  // Esc asks like the close button

private:
    TauWizardOptions options_;
    bool finishing_ = false;  // closed by FinishBtn or by the upgrade itself
};

// The wizard's own 118 x 218 picture, drawn here.
QPixmap BuiltInWizardPicture();

}  // namespace ql::upgrade::gui
