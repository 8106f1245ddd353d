// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/gui/UpgradeForms.h"

#include "platform/qt/FormParts.h"
#include "upgrade/texts/UpgradeDialogTexts.h"
#include "upgrade/texts/UpgradeTexts.h"
#include "upgrade/gui/UpgradeMessages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

namespace ql::upgrade::gui {

namespace {

// QString::fromStdString reads the bytes as UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// A progress bar in percent, empty.
QProgressBar* MakePercentBar(QWidget* parent, const char* name, const QRect& rect)
{
    // The range of 0 to 100 lets the percents that SetProgress receives go straight to setValue.
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setGeometry(rect);
    bar->setRange(0, 100);
    bar->setValue(0);
    return bar;
}

// Only the height is fixed here. FitToLabel later places the panel across the form's full width at
// its bottom, so a form using it has to be fitted before it is shown.
QWidget* MakeBottomPanel(QWidget* parent, int height)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName("BottomPanel");
    panel->setFixedHeight(height);
    return panel;
}

// 32 by 32 pixels is the size the question form fixes for its Icon label.
QPixmap StandardIcon(QStyle::StandardPixmap which) { return QApplication::style()->standardIcon(which).pixmap(32, 32); }

// Word-wrapped label grows to its text; the form's client height follows it.
void FitToLabel(QDialog* form, QLabel* label, int labelWidth, QWidget* bottomPanel)
{
    // Wrapping has to be on before heightForWidth is asked below, since that height depends on the
    // text breaking at labelWidth.
    label->setWordWrap(true);
    label->setFixedWidth(labelWidth);
    label->setFixedHeight(label->heightForWidth(labelWidth));
    // Example for the question form: width 318 and Label1 at x 45 give labelWidth 318 - 45 - 11 =
    // 262. A label at y 5 whose text wraps to 60 pixels gives 5 + 60 + 45 = 110, so the form
    // becomes 318 by 110 and the panel starts at y 65.
    const int height = label->y() + label->height() + bottomPanel->height();
    form->setFixedSize(form->width(), height);
    // The panel is moved after the resize because its y depends on the new height.
    bottomPanel->setGeometry(0, height - bottomPanel->height(), form->width(), bottomPanel->height());
}

// The forms show release notes, file names and addresses from the server:
// every label of theirs takes its text as plain text, never as markup.
void PlainTextLabels(QWidget* form)
{
    // findChildren searches recursively, so labels inside BottomPanel and the group boxes are
    // covered too. Labels made after the call are not, so each constructor calls it after making
    // all its labels.
    for (QLabel* label : form->findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
}

}  // namespace

// ---- New-version question ----------------------------------------------------

TauVevuVavividuUpgradeMessageForm::TauVevuVavividuUpgradeMessageForm()
{
    setObjectName("TauVevuVavividuUpgradeMessageForm");
    // Above every other window, like the boxes it stands among.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint);
    // The starting height is replaced once SetReleaseNotes fits the form to its text.
    setFixedSize(318, 119);
    Icon = qt::FormLabel(this, "Icon", QString(), 7, 5);
    Icon->setFixedSize(32, 32);
    Icon->setPixmap(StandardIcon(QStyle::SP_MessageBoxQuestion));
    Label1 = qt::FormLabel(this, "Label1", QString(), 45, 5);
    // The 45-pixel panel holds both buttons at y 13, and FitToLabel keeps it at the bottom.
    BottomPanel = MakeBottomPanel(this, 45);
    YesBtn = qt::FormButton(BottomPanel, "YesBtn", QString(), {78, 13, 75, 23});
    LaterBtn = qt::FormButton(BottomPanel, "LaterBtn", QString(), {167, 13, 75, 23});
    // The default button answers Enter, so Enter means upgrade now.
    YesBtn->setDefault(true);
    // accept and reject end exec with Accepted or Rejected. Closing the window from its frame also
    // rejects, which AskUpgrade reads as later.
    connect(YesBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(LaterBtn, &QPushButton::clicked, this, &QDialog::reject);
    PlainTextLabels(this);
}

void TauVevuVavividuUpgradeMessageForm::SetReleaseNotes(const std::string& releaseNotes)
{
    Label1->setText(Q(UpgradeQuestionText(ApplicationTitle(), releaseNotes)));
    setWindowTitle(Q(Text(txCaption)));
    YesBtn->setText(Q(Text(txYes)));
    LaterBtn->setText(Q(Text(txLater)));
    // Fitting comes after the texts are set, because the wrapped height is measured from Label1's
    // text.
    FitToLabel(this, Label1, width() - Label1->x() - 11, BottomPanel);
}

bool AskUpgrade(const std::string& releaseNotes)
{
    // exec runs a nested event loop until a button or the frame closes the form. The form lives on
    // the stack and goes away when the function returns.
    TauVevuVavividuUpgradeMessageForm form;
    form.SetReleaseNotes(releaseNotes);
    return form.exec() == QDialog::Accepted;
}

// ---- Password form -------------------------------------------------------------

TauVevuVavividuPasswordForm::TauVevuVavividuPasswordForm()
{
    setObjectName("TauVevuVavividuPasswordForm");
    // Unlike the question form, this one is not kept above other windows.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(297, 141);
    Image1 = qt::FormLabel(this, "Image1", QString(), 7, 5);
    Image1->setPixmap(StandardIcon(QStyle::SP_MessageBoxWarning));
    // adjustSize gives the label the pixmap's size.
    Image1->adjustSize();
    Label1 = qt::FormLabel(this, "Label1", QString(), 45, 5);
    // The 98-pixel panel holds the two edit rows and the buttons, and FitToLabel moves it under
    // the wrapped text.
    BottomPanel = MakeBottomPanel(this, 98);
    UsernameLab = qt::FormLabel(BottomPanel, "UsernameLab", QString(), 45, 14);
    PasswordLab = qt::FormLabel(BottomPanel, "PasswordLab", QString(), 45, 38);
    UsernameEdit = new QLineEdit(BottomPanel);
    UsernameEdit->setObjectName("UsernameEdit");
    UsernameEdit->setGeometry(122, 10, 157, 21);
    PasswordEdit = new QLineEdit(BottomPanel);
    PasswordEdit->setObjectName("PasswordEdit");
    PasswordEdit->setGeometry(122, 34, 157, 21);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    OKBtn = qt::FormButton(BottomPanel, "OKBtn", QString(), {114, 68, 75, 23});
    CancelBtn = qt::FormButton(BottomPanel, "CancelBtn", QString(), {204, 68, 75, 23});
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    PlainTextLabels(this);
}

void TauVevuVavividuPasswordForm::Prepare(const std::string& fileName, const std::string& userName)
{
    Label1->setText(Q(PasswordRequestText(fileName)));
    setWindowTitle(Q(Text(txPasswordCaption)));
    UsernameLab->setText(Q(Text(txUserName)));
    UsernameLab->adjustSize();
    UsernameEdit->setText(Q(userName));
    PasswordLab->setText(Q(Text(txPassword)));
    PasswordLab->adjustSize();
    // The password always starts empty, even when Prepare runs again on the same form, while the
    // given user name is offered for editing.
    PasswordEdit->clear();
    OKBtn->setText(Q(Text(txOk)));
    CancelBtn->setText(Q(Text(txCancel)));
    // Example: 297 - 45 - 18 gives Label1 a width of 234 pixels.
    FitToLabel(this, Label1, width() - Label1->x() - 18, BottomPanel);
}

bool AskPassword(const std::string& fileName, std::string& userName, std::string& password)
{
    TauVevuVavividuPasswordForm form;
    form.Prepare(fileName, userName);
    // Cancel, Esc or the frame leave both arguments as they came in.
    if (form.exec() != QDialog::Accepted)
        return false;
    // Only an accepted form overwrites the arguments; the user name becomes whatever the edit then
    // holds, even if emptied.
    userName = form.UsernameEdit->text().toStdString();
    password = form.PasswordEdit->text().toStdString();
    return true;
}

// ---- Download wizard -----------------------------------------------------------

QPixmap BuiltInWizardPicture()
{
    // A scroll unrolling under a falling arrow, on an evening sky.
    QPixmap picture(118, 218);
    // A new QPixmap's contents are undefined, so the gradient fill below covers the whole
    // rectangle before anything else is drawn.
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 218);
    sky.setColorAt(0, QColor(18, 42, 92));
    sky.setColorAt(0.65, QColor(40, 110, 150));
    sky.setColorAt(1, QColor(222, 190, 120));
    p.fillRect(picture.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 170));
    // Five small half-transparent dots, drawn with no pen so they have no outline.
    for (const QPointF star : {QPointF(14, 18), QPointF(96, 12), QPointF(70, 34), QPointF(30, 52), QPointF(104, 60)})
        p.drawEllipse(star, 1.4, 1.4);
    // The shaft runs from y 40 to 92 and is 18 pixels wide. The head widens to x 34 to 84 and ends
    // at its tip (59, 122).
    QPainterPath arrow;
    arrow.moveTo(50, 40);
    arrow.lineTo(68, 40);
    arrow.lineTo(68, 92);
    arrow.lineTo(84, 92);
    arrow.lineTo(59, 122);
    arrow.lineTo(34, 92);
    arrow.lineTo(50, 92);
    arrow.closeSubpath();
    p.setBrush(QColor(250, 206, 84));
    p.setPen(QPen(QColor(120, 70, 20), 1.5));
    p.drawPath(arrow);
    p.setBrush(QColor(246, 236, 206));
    // The paper is drawn before the two rods so that they overlap its top and bottom edges.
    p.drawRoundedRect(QRectF(16, 134, 86, 56), 4, 4);
    p.setBrush(QColor(170, 60, 40));
    p.drawRoundedRect(QRectF(10, 128, 98, 10), 5, 5);
    p.drawRoundedRect(QRectF(10, 186, 98, 10), 5, 5);
    p.setPen(QPen(QColor(90, 70, 50), 1.2));
    // Lines fall at y 148, 157, 166 and 175, and y % 2 alternates their ends: even rows end at x
    // 92, odd rows at 82.
    for (int y = 148; y <= 176; y += 9)
        p.drawLine(QPointF(26, y), QPointF(92 - (y % 2) * 10, y));
    return picture;
}

TauVevuVavividuWizardForm::TauVevuVavividuWizardForm(TauWizardOptions options) : options_(std::move(options))
{
    setObjectName("TauVevuVavividuWizardForm");
    // Once closeEvent accepts, Qt deletes the form, which is why QtUpgradeScreen keeps it through
    // a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;
    if (options_.stayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    setFixedSize(463, 281);

    auto* panel = new QLabel(this);
    panel->setObjectName("Panel1");
    // The sunken frame takes one pixel on each side, leaving 118 by 218 for Image1 at (1, 1), the
    // size of the built-in picture.
    panel->setGeometry(10, 10, 120, 220);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Image1 = new QLabel(panel);
    Image1->setObjectName("Image1");
    Image1->setGeometry(1, 1, 118, 218);
    // A picture of another size given in the options is stretched to fit.
    Image1->setScaledContents(true);
    // A null picture falls back to the drawn one.
    Image1->setPixmap(options_.picture.isNull() ? BuiltInWizardPicture() : options_.picture);

    WizardTitle = qt::FormLabel(this, "WizardTitle", QString(), 136, 10);
    QFont titleFont(QStringLiteral("Times New Roman"));
    // If the named family is missing, the style hint steers the substitute toward a serif face.
    titleFont.setStyleHint(QFont::Serif);
    titleFont.setPixelSize(19);
    titleFont.setBold(true);
    titleFont.setItalic(true);
    WizardTitle->setFont(titleFont);

    // AfterNote lies over the area of LCurrentFile. It stays empty until ShowFinished fills it and
    // hides the group boxes.
    AfterNote = qt::FormLabel(this, "AfterNote", QString(), 136, 44);
    AfterNote->setFixedWidth(319);
    AfterNote->setWordWrap(true);

    LCurrentFile = new QGroupBox(this);
    LCurrentFile->setObjectName("LCurrentFile");
    LCurrentFile->setGeometry(136, 34, 319, 125);
    LDownloadingFileFrom = qt::FormLabel(LCurrentFile, "LDownloadingFileFrom", QString(), 6, 14);
    FileURL = new QLineEdit(LCurrentFile);
    FileURL->setObjectName("FileURL");
    // A one-line edit is used instead of a label, so a long address scrolls inside 301 pixels
    // rather than wrapping or widening the box.
    FileURL->setGeometry(10, 28, 301, 15);
    FileURL->setFrame(false);
    FileURL->setReadOnly(true);  // every key press is discarded
    FileURL->setFocusPolicy(Qt::NoFocus);
    QPalette urlPalette = FileURL->palette();
    // The base takes the button colour so the field blends into the group box, and the text takes
    // the highlight colour.
    urlPalette.setColor(QPalette::Base, urlPalette.color(QPalette::Button));
    urlPalette.setColor(QPalette::Text, urlPalette.color(QPalette::Highlight));
    FileURL->setPalette(urlPalette);
    LFileSize = qt::FormLabel(LCurrentFile, "LFileSize", QString(), 6, 44);
    LTransferRate = qt::FormLabel(LCurrentFile, "LTransferRate", QString(), 6, 60);
    LEstimatedTime = qt::FormLabel(LCurrentFile, "LEstimatedTime", QString(), 6, 76);
    ProgressCurrentFile = MakePercentBar(LCurrentFile, "ProgressCurrentFile", {6, 96, 307, 22});

    LAllFiles = new QGroupBox(this);
    LAllFiles->setObjectName("LAllFiles");
    LAllFiles->setGeometry(136, 162, 319, 67);
    AllDownloading = qt::FormLabel(LAllFiles, "AllDownloading", QString(), 6, 16);
    ProgressAllFiles = MakePercentBar(LAllFiles, "ProgressAllFiles", {6, 38, 307, 22});

    auto* bevel = new QFrame(this);
    bevel->setObjectName("Bevel1");
    bevel->setGeometry(10, 238, 447, 2);
    bevel->setFrameStyle(QFrame::HLine | QFrame::Sunken);

    // The engraved name: the text one pixel up and left of its highlight.
    const QString about = QStringLiteral(" VevuVavividu ");
    QFont aboutFont = font();
    aboutFont.setPixelSize(12);
    // AboutShadow is made first, so AboutLabel, made after it, is stacked above it.
    AboutShadow = qt::FormLabel(this, "AboutShadow", QString(), 31, 234);
    AboutLabel = qt::FormLabel(this, "AboutLabel", QString(), 30, 233);
    for (QLabel* l : {AboutShadow, AboutLabel}) {
        l->setFont(aboutFont);
        l->setText(about);
        l->adjustSize();
    }
    QPalette shadow = AboutShadow->palette();
    shadow.setColor(QPalette::WindowText, shadow.color(QPalette::Light));
    AboutShadow->setPalette(shadow);
    QPalette engraved = AboutLabel->palette();
    engraved.setColor(QPalette::WindowText, engraved.color(QPalette::Dark));
    AboutLabel->setPalette(engraved);
    // With no background of its own, AboutLabel lets the lighter copy beneath show along its
    // edges.
    AboutLabel->setAttribute(Qt::WA_TranslucentBackground);

    FinishBtn = qt::FormButton(this, "FinishBtn", QString(), {296, 248, 75, 25});
    // FinishBtn stays disabled during the downloads until ShowFinished enables it.
    FinishBtn->setEnabled(false);
    CancelBtn = qt::FormButton(this, "CancelBtn", QString(), {380, 248, 75, 25});
    CancelBtn->setDefault(true);
    // finishing_ is set before close so that closeEvent knows the request came from FinishBtn.
    connect(FinishBtn, &QPushButton::clicked, this, [this] {
        finishing_ = true;
        close();
    });
    // Cancel only requests a close; closeEvent and TauWizardCloseRule decide whether the close
    // happens.
    connect(CancelBtn, &QPushButton::clicked, this, &QWidget::close);

    // Example: with the address rows hidden, LFileSize takes y 14, LTransferRate 30,
    // LEstimatedTime 46 and the bar 66. The box moves down 10 to y 44 and shrinks by 30 to 95,
    // which still fits the bar ending at 88.
    if (options_.hideFileLocation) {
        FileURL->hide();
        LDownloadingFileFrom->hide();
        LFileSize->move(LFileSize->x(), LDownloadingFileFrom->y());
        LTransferRate->move(LTransferRate->x(), LFileSize->y() + 16);
        LEstimatedTime->move(LEstimatedTime->x(), LTransferRate->y() + 16);
        ProgressCurrentFile->move(ProgressCurrentFile->x(), LEstimatedTime->y() + 20);
        LCurrentFile->setGeometry(LCurrentFile->x(), LCurrentFile->y() + 10, LCurrentFile->width(),
                                  LCurrentFile->height() - 30);
    }

    // This text stays until SetProgress first replaces it.
    LEstimatedTime->setText(Q(Text(txPreparing)));
    setWindowTitle(Q(Text(txCaption)));
    WizardTitle->setText(Q(Text(txWizardTitle)));
    // The spaces keep the title text off the group box's frame line.
    LCurrentFile->setTitle(QLatin1Char(' ') + Q(Text(txCurrentFile)) + QLatin1Char(' '));
    LAllFiles->setTitle(QLatin1Char(' ') + Q(Text(txAllFiles)) + QLatin1Char(' '));
    LDownloadingFileFrom->setText(Q(Text(txDownloadingFrom)));
    FinishBtn->setText(Q(Text(txNext)));
    CancelBtn->setText(Q(Text(txCancel)));
    PlainTextLabels(this);
    // These labels are sized after their texts are set, and each is resized again wherever its
    // text later changes.
    for (QLabel* l : {WizardTitle, LDownloadingFileFrom, LFileSize, LTransferRate, LEstimatedTime, AllDownloading})
        l->adjustSize();
}

void TauVevuVavividuWizardForm::CloseWithoutAsking()
{
    // With finishing_ set, closeEvent ends in Close even if the abort question was showing.
    finishing_ = true;
    close();
}

void TauVevuVavividuWizardForm::SetFile(const std::string& address, int fileNumber, int fileCount)
{
    FileURL->setText(Q(address));
    // The cursor goes to the start so that the beginning of a long address shows rather than its
    // end.
    FileURL->setCursorPosition(0);
    AllDownloading->setText(Q(WizardCounterText(fileNumber, fileCount)));
    AllDownloading->adjustSize();
}

void TauVevuVavividuWizardForm::SetSize(int64_t contentLength)
{
    LFileSize->setText(Q(WizardSizeText(contentLength)));
    LFileSize->adjustSize();
}

void TauVevuVavividuWizardForm::SetProgress(int filePercent, int totalPercent, float kbPerSecond, int64_t secondsLeft)
{
    // QProgressBar ignores a value outside 0 to 100 and keeps showing the last one.
    ProgressCurrentFile->setValue(filePercent);
    ProgressAllFiles->setValue(totalPercent);
    LTransferRate->setText(Q(WizardRateText(kbPerSecond)));
    LTransferRate->adjustSize();
    LEstimatedTime->setText(Q(WizardTimeLeftText(secondsLeft)));
    LEstimatedTime->adjustSize();
}

void TauVevuVavividuWizardForm::ShowFinished()
{
    WizardTitle->setText(Q(Text(txWizardTitleDone)));
    WizardTitle->adjustSize();
    AfterNote->setText(Q(WizardFinishedNote(ApplicationTitle())));
    // The height comes from the note wrapped at the fixed 319-pixel width.
    AfterNote->setFixedHeight(AfterNote->heightForWidth(AfterNote->width()));
    // Hiding both group boxes uncovers AfterNote in their place.
    LCurrentFile->hide();
    LAllFiles->hide();
    // With Cancel disabled, FinishBtn, relabelled OK, is the button that closes, and it sets
    // finishing_ on the way.
    CancelBtn->setEnabled(false);
    CancelBtn->setDefault(false);
    FinishBtn->setText(Q(Text(txOk)));
    FinishBtn->setEnabled(true);
    FinishBtn->setDefault(true);
    FinishBtn->setFocus();
}

// Routing through close, rather than QDialog's own reject, keeps closeEvent as the one path for
// every way of closing.
void TauVevuVavividuWizardForm::reject() { close(); }

void TauVevuVavividuWizardForm::closeEvent(QCloseEvent* event)
{
    using Rule = TauWizardCloseRule;
    // The asker shows the abort question and counts only a Yes as confirmation. OnCloseRequest
    // receives it together with the route the close came by.
    auto outcome = Rule::OnCloseRequest(finishing_ ? Rule::Via::FinishButton : Rule::Via::Other, [] {
        return ShowMessageFlags(Text(txAbortQuestion), ApplicationTitle(), kAbortQuestionBox) == kIdYes;
    });
    // The upgrade stopped by itself while the question waited (the program is
    // ending): the wizard goes, the upgrade has seen to the rest.
    if (finishing_)
        outcome = Rule::Outcome::Close;
    if (outcome == Rule::Outcome::Stay) {
        // Ignoring the event keeps the wizard open and leaves onClosed uncalled.
        event->ignore();
        return;
    }
    event->accept();
    // The callback may end the upgrade and with it this form's owner: take it first.
    const auto onClosed = std::move(options_.onClosed);
    // A moved-from std::function is left valid but unspecified, so it is cleared explicitly; a
    // later close then finds nothing to call.
    options_.onClosed = nullptr;
    if (onClosed)
        onClosed(outcome == Rule::Outcome::CloseAndAbort);
}

}  // namespace ql::upgrade::gui
