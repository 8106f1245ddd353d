// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/TFrmqlQuery.h"
#include "app/EndingFailure.h"

#include "app/ScreenReadTexts.h"
#include "app/WindowSettings.h"
#include "app/ScreenPic.h"
#include "app/capture/ScreenCapture.h"
#include "app/config.h"
#include "app/gui/ColumnLoader.h"
#include "app/gui/ScreenReadAction.h"
#include "app/gui/ScreenReadHotkey.h"
#include "app/gui/ScreenWatch.h"
#include "app/ScreenWatch.h"
#include "app/gui/TFrmAbout.h"
#include "app/gui/WebPane.h"
#include "import/gui/TFrmEditCustomerData.h"
#include "ocr/gui/ScreenReader.h"
#include "platform/qt/DesktopAccess.h"
#include "platform/qt/DesktopOpener.h"
#include "platform/qt/MessageBox.h"
#include "platform/TextTrim.h"
#include "platform/qt/QtCodec.h"
#include "platform/qt/TrayIcon.h"
#include "questionbank/BankDatabase.h"
#include "questionbank/BankFile.h"
#include "questionbank/SearchTexts.h"
#include "upgrade/gui/TauVevuVavividu.h"
#include "web/gui/WebPluginLoader.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <exception>
#include <filesystem>

namespace ql::gui {
namespace {

QString U(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// Time for a closed menu to vanish from the screen before the screen is grabbed.
constexpr int MenuGoneMs = 200;

// The usable area of every screen, the primary first.
std::vector<ScreenArea> AvailableScreenAreas()
{
    std::vector<ScreenArea> areas;
    QList<QScreen*> screens = QGuiApplication::screens();
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        screens.removeAll(primary);
        screens.prepend(primary);
    }
    for (const QScreen* screen : screens) {
        const QRect r = screen->availableGeometry();
        areas.push_back({r.left(), r.top(), r.width(), r.height()});
    }
    return areas;
}

}  // namespace

TFrmqlQuery::TFrmqlQuery(TIniOptions& options, std::string appDir, QWidget* parent)
    : QMainWindow(parent),
      options_(options),
      appDir_(std::move(appDir)),
      places_(FindAppPlaces(appDir_)),
      desktop_(qt::ChooseDesktopAccess(U(ReadScreenCaption))),
      captureScreenToFile_([this](const std::string& dir) {
          if (!desktop_->GrabsUnseen())
              CaptureLater(dir);
          else
              ql::CaptureScreenToFile(dir, [this] { return desktop_->GrabScreenNow(); });
      })
{
    setObjectName("FrmqlQuery");
    TFrmqlQueryUi::InitPictures();
    ui_.Build(this);
    results_ = std::make_unique<ResultsPane>(ui_.lst_backQuestion, ui_.lst_backAnswer, ui_.redt_result);
    Wire();
    BuildUpgrade();
    FormCreate();
}

TFrmqlQuery::~TFrmqlQuery()
{
    // FormDestroy: the settings go out before any control is freed.
    SaveSettings();
}

void TFrmqlQuery::Wire()
{
    for (const TFrmqlQueryUi::AlphaItem& a : ui_.alphaItems) {
        const std::uint8_t level = a.level;
        connect(a.item, &QAction::triggered, this, [this, level] { SetTransparency(level); });
    }
    connect(ui_.menu_SearchByChinese, &QAction::triggered, this, &TFrmqlQuery::menu_SearchByChineseClick);
    connect(ui_.menu_SearchByShortSpell, &QAction::triggered, this, &TFrmqlQuery::menu_SearchByShortSpellClick);
    connect(ui_.menu_searchByFullSpell, &QAction::triggered, this, &TFrmqlQuery::menu_searchByFullSpellClick);
    connect(ui_.menu_PrintScreen, &QAction::triggered, this, &TFrmqlQuery::menu_PrintScreenClick);
    connect(ui_.menu_SearchAsYouType, &QAction::triggered, this, &TFrmqlQuery::menu_SearchAsYouTypeClick);
    connect(ui_.menu_CustomerData, &QAction::triggered, this, &TFrmqlQuery::menu_CustomerDataClick);
    connect(ui_.menu_ReportQuestion, &QAction::triggered, this, &TFrmqlQuery::menu_ReportQuestionClick);
    // The screen is grabbed once the menu has gone from it.
    connect(ui_.menu_ReadScreen, &QAction::triggered, this,
            [this] { QTimer::singleShot(MenuGoneMs, this, &TFrmqlQuery::menu_ReadScreenClick); });
    connect(ui_.menu_ReadScreenRegion, &QAction::triggered, this,
            [this] { QTimer::singleShot(MenuGoneMs, this, &TFrmqlQuery::menu_ReadScreenRegionClick); });
    connect(ui_.menu_ReadScreenHotkey, &QAction::triggered, this, &TFrmqlQuery::menu_ReadScreenHotkeyClick);
    connect(ui_.menu_ReadScreenWatch, &QAction::triggered, this, &TFrmqlQuery::menu_ReadScreenWatchClick);
    connect(ui_.I1, &QAction::triggered, this, &TFrmqlQuery::I1Click);
    connect(ui_.menu_Update, &QAction::triggered, this, &TFrmqlQuery::menu_UpdateClick);
    connect(ui_.menu_website, &QAction::triggered, this, &TFrmqlQuery::menu_websiteClick);
    connect(ui_.menu_About, &QAction::triggered, this, &TFrmqlQuery::menu_AboutClick);
    connect(ui_.pop_showMainForm, &QAction::triggered, this, &TFrmqlQuery::pop_showMainFormClick);
    connect(ui_.pop_update, &QAction::triggered, this, &TFrmqlQuery::menu_UpdateClick);
    connect(ui_.pop_webSite, &QAction::triggered, this, &TFrmqlQuery::menu_websiteClick);
    connect(ui_.pop_Exit, &QAction::triggered, this, &TFrmqlQuery::pop_ExitClick);
    opener_ = new qt::DesktopOpener(this);
    connect(opener_, &qt::DesktopOpener::Failed, this, &TFrmqlQuery::ShowInOwnPane);

    ui_.lbledt_content->installEventFilter(this);
    connect(ui_.lbledt_content, &QLineEdit::textChanged, this, &TFrmqlQuery::lbledt_contentChange);
    connect(ui_.lbledt_content, &QLineEdit::textEdited, this, [this] { keywordEdited_.start(); });
    connect(ui_.btn_Search, &QPushButton::clicked, this, &TFrmqlQuery::btn_SearchClick);
    connect(ui_.btn_baidu, &QPushButton::clicked, this, &TFrmqlQuery::btn_baiduClick);
    connect(ui_.btn_PrintScreen, &QToolButton::clicked, this, &TFrmqlQuery::btn_PrintScreenClick);
    connect(ui_.btn_ReadScreen, &QToolButton::clicked, this, &TFrmqlQuery::menu_ReadScreenClick);
    connect(ui_.lst_backQuestion, &QListWidget::itemSelectionChanged, this, &TFrmqlQuery::lst_backQuestionClick);
    connect(ui_.lst_backQuestion, &QListWidget::itemClicked, this, &TFrmqlQuery::lst_backQuestionClick);
    connect(ui_.wbAds, &WebPane::Quit, this, &TFrmqlQuery::wbAdsQuit);
    connect(ui_.wbAds, &WebPane::EngineMissing, this,
            [this](const QString& text) { SetPanelText(SearchStatusPanel, text); });
    ui_.lbl_PleaseClick->installEventFilter(this);
    ui_.stat_main->installEventFilter(this);
    connect(ui_.TrayIco_zt, &qt::TrayIcon::doubleClicked, this, &TFrmqlQuery::pop_showMainFormClick);
    connect(ui_.TrayIco_zt, &qt::TrayIcon::clicked, this, &TFrmqlQuery::TrayIco_ztClick);
    connect(ui_.tmr_goodsay, &QTimer::timeout, this, &TFrmqlQuery::tmr_goodsayTimer);
    ui_.tmr_goodsay->start();
}

void TFrmqlQuery::UseDesktop(std::unique_ptr<qt::DesktopAccess> desktop)
{
    std::swap(desktop_, desktop);
    if (screenRead_)
        screenRead_->UseDesktop(*desktop_);
    ApplyWatch();
}

void TFrmqlQuery::FormCreate()
{
    setWindowTitle(U(WindowCaption()));
    goodsay_index = 0;
    const std::string bankPath = PrepareUserFiles(places_);
    config_file = places_.ConfigFile();
    decimalSeparator_ = UserDecimalSeparator();
    options_.LoadFromFile(config_file);
    ApplySettings();
    addresses_ = LoadWindowAddresses(places_.dataDir);
    // The program's own start page (or none) needs no web engine.
    if (addresses_.startPageIsOwn || addresses_.startPage == "about:blank")
        ui_.wbAds->ShowLocalPage(QUrl(U(addresses_.startPage)));
    else
        ui_.wbAds->Navigate(QUrl(U(addresses_.startPage)));

    std::error_code ec;
    if (!std::filesystem::exists(bankPath, ec)) {
        qt::WarningBox(U(BankMissingText));
        return;
    }
    if (!OpenBankFile(bankPath))
        return;
    BuildScreenRead();
    InitPages();
    ShowSearchMode(searchMode_);
    ui_.pgc_search->setCurrentIndex(1);
    SetPanelText(GoodSayPanel, U(GoodSayText(2)));
    started_ = true;
}

bool TFrmqlQuery::OpenBankFile(const std::string& bankPath)
{
    try {
        sqlite_bank = OpenBank(bankPath);
    } catch (const std::exception& e) {
        qt::ErrorBox(U(BankOpenFailureText(e.what())));
        return false;
    }
    search_ = std::make_unique<KeywordSearch>(*sqlite_bank);
    // The columns replace the engine's walk over the rows once they are
    // there. A search that finds the bank changed asks for them again: rows
    // an import added are searched at once, other changes are followed in
    // the background while the old columns, or the engine, answer; a load
    // that fails leaves the engine to answer.
    columnLoader_ = new ColumnLoader(
        bankPath,
        [this](std::shared_ptr<const CachedColumns> columns) {
            search_->UseColumns(std::move(columns), [this] { columnLoader_->Start(); });
        },
        this);
    return true;
}

void TFrmqlQuery::ApplySettings()
{
    const WindowSettings settings = WindowSettingsFrom(options_);
    const WindowPlacement placement = KeptOnScreen(settings.placement, AvailableScreenAreas());
    move(placement.left, placement.top);
    resize(placement.width, placement.height);
    if (settings.checkedMode) {
        searchMode_ = *settings.checkedMode;
        QAction* items[3] = {ui_.menu_SearchByChinese, ui_.menu_SearchByShortSpell, ui_.menu_searchByFullSpell};
        items[searchMode_]->setChecked(true);
    }
    autoCapture_ = settings.autoCapture;
    ui_.menu_PrintScreen->setChecked(autoCapture_);
    searchAsYouType_ = settings.searchAsYouType;
    ui_.menu_SearchAsYouType->setChecked(searchAsYouType_);
}

void TFrmqlQuery::SaveSettings()
{
    if (settingsSaved_)
        return;
    settingsSaved_ = true;
    try {
        SaveWindowSettings(options_, config_file, {y(), x(), height(), width()}, searchMode_, autoCapture_,
                           searchAsYouTypeSet_ ? std::optional<bool>(searchAsYouType_) : std::nullopt);
    } catch (const std::exception& e) {
        if (endingBySignal_)
            KeepEndingFailure(e.what());
        else
            qt::ErrorBox(QString::fromUtf8(e.what()));
    }
}

void TFrmqlQuery::EndBySignal()
{
    endingBySignal_ = true;
    close();
}

void TFrmqlQuery::InitPages()
{
    ui_.pgc_search->setCurrentIndex(0);
    ui_.pgc_search->setTabVisible(0, true);
    ui_.pgc_search->setTabVisible(1, false);
}

QString TFrmqlQuery::PanelText(Panel panel) const
{
    return panel >= 0 && panel < PanelCount ? ui_.statPanels[panel]->text() : QString();
}

void TFrmqlQuery::SetPanelText(Panel panel, const QString& text) { ui_.statPanels[panel]->setText(text); }

void TFrmqlQuery::ShowSearchMode(std::uint8_t mode)
{
    if (const auto text = SearchModeText(mode))
        SetPanelText(ModePanel, U(*text));
}

void TFrmqlQuery::btn_SearchClick()
{
    ui_.btn_Search->setEnabled(false);
    results_->ClearPane();
    // The search trims the keyword itself (PrepareKeyword).
    const std::string keyword = qt::ToGbk(ui_.lbledt_content->text());
    SetPanelText(SearchStatusPanel, U(SearchingText));
    // The search blocks the event loop: paint the status now, or it would
    // not show until the search is over.
    ui_.stat_main->repaint();
    SetPanelText(SearchStatusPanel, QueryQuestions(keyword));
    ui_.btn_Search->setEnabled(true);
    ui_.pgc_search->setCurrentIndex(0);
}

QString TFrmqlQuery::QueryQuestions(const std::string& keyword) { return QueryQuestions(keyword, SearchStart::Button); }

QString TFrmqlQuery::QueryQuestions(const std::string& keyword, SearchStart start)
{
    ++searches_;
    const bool typing = start == SearchStart::Typing;
    QString failure;
    const SearchOutcome outcome =
        search_->Run(keyword, searchMode_, [this, typing, &failure](const std::string& message) {
            // A box for every keystroke would take the keyboard from the
            // player: while typing, the status bar says it instead.
            if (typing)
                failure = QString::fromStdString(message);
            else
                qt::MessageBox::Show(this, {QMessageBox::Critical, windowTitle(), QString::fromStdString(message)});
        });
    // A query that failed leaves the earlier hits listed.
    if (outcome.failure != SearchOutcome::Failure::QueryFailed) {
        std::vector<ResultsPane::Row> rows;
        for (const SearchHit& hit : search_->Hits())
            rows.push_back({qt::FromGbk(hit.item), qt::FromGbk(hit.answer), QString()});
        results_->SetRows(rows);
    }

    const std::string seconds = SecondsText(outcome.elapsedMs, decimalSeparator_);
    QString status;
    try {
        const int count = results_->Count();
        if (count > 0) {
            status = U(FoundStatusText(static_cast<size_t>(count), seconds));
        } else {
            // The miss is reported even when the screenshot fails. A
            // screenshot on every keystroke that has no answer yet would be
            // noise: only a search the player starts takes one.
            status = U(MissStatusText(seconds));
            if (autoCapture_ && !typing)
                CaptureScreenToFile();
        }
        results_->ShowFirstOrMiss();
    } catch (const std::exception&) {
        // The screenshot of a miss is what fails here (a directory that cannot
        // be written, a full disk): the pane says so and the status bar still
        // reports the miss.
        results_->ShowFailure(U(DisplayFailureLineText));
    }
    return typing && !failure.isEmpty() ? failure : status;
}

void TFrmqlQuery::CaptureScreenToFile()
{
    if (captureScreenToFile_) {
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        captureScreenToFile_(ScreenPicDir(places_, pictures.toStdString()));
    }
}

void TFrmqlQuery::CaptureLater(const std::string& dir)
{
    const unsigned search = searches_;
    if (desktop_->Grabbing()) {
        // Told after the search has shown its miss, like any late answer.
        QTimer::singleShot(0, this, [this, search] { CaptureFailed(search, U(CaptureBusyText)); });
        return;
    }
    desktop_->GrabRegion(QRect(), [this, dir, search](const QImage& screen) {
        if (screen.isNull()) {
            using Why = qt::DesktopAccess::GrabFailure;
            switch (desktop_->LastGrabFailure()) {
            case Why::PortalUnreachable: CaptureFailed(search, U(CapturePortalUnreachableText)); return;
            case Why::PortalRefused: CaptureFailed(search, U(CapturePortalRefusedText)); return;
            case Why::PictureUnusable: CaptureFailed(search, U(CapturePictureUnusableText)); return;
            case Why::NoScreen: break;
            }
            CaptureFailed(search, U(CaptureNoScreenText));
            return;
        }
        try {
            ql::CaptureScreenToFile(dir, [&screen] { return screen; });
        } catch (const std::exception& e) {
            CaptureFailed(search, U(CaptureSaveFailedText) + QString::fromUtf8(e.what()));
        }
    });
}

void TFrmqlQuery::CaptureFailed(unsigned search, const QString& reason)
{
    // A later search has replaced the miss this capture was for.
    if (search != searches_)
        return;
    results_->ShowFailure(U(DisplayFailureLineText));
    SetPanelText(SearchStatusPanel, PanelText(SearchStatusPanel) + QStringLiteral("  ") + reason);
}

void TFrmqlQuery::lbledt_contentChange()
{
    // The search trims the keyword itself (PrepareKeyword); here the trim
    // only tells whether there is one.
    const std::string keyword = qt::ToGbk(ui_.lbledt_content->text());
    const bool hasKeyword = !TrimControl(keyword).empty();
    ui_.btn_Search->setEnabled(hasKeyword);
    ui_.btn_baidu->setEnabled(hasKeyword);
    if (searchAsYouType_ && hasKeyword && !fillingFromScreen_)
        SearchAsYouType(keyword);
}

void TFrmqlQuery::SearchAsYouType(const std::string& keyword)
{
    // No "searching" text first: it would flash on every keystroke.
    results_->ClearPane();
    SetPanelText(SearchStatusPanel, QueryQuestions(keyword, SearchStart::Typing));
    ui_.pgc_search->setCurrentIndex(0);
}

void TFrmqlQuery::menu_SearchAsYouTypeClick()
{
    searchAsYouType_ = ui_.menu_SearchAsYouType->isChecked();
    searchAsYouTypeSet_ = true;
}

void TFrmqlQuery::lbledt_contentKeyDown(int key)
{
    if (key != Qt::Key_Down || ui_.lst_backQuestion->count() == 0)
        return;
    ui_.lst_backQuestion->setFocus();
    ui_.lst_backQuestion->setCurrentRow(0);
    lst_backQuestionClick();
}

void TFrmqlQuery::lst_backQuestionClick() { results_->ShowSelectedRow(); }

void TFrmqlQuery::btn_baiduClick()
{
    const QByteArray keyword = ui_.lbledt_content->text().toUtf8();
    const std::string address =
        WebSearchAddress(addresses_.searchTemplate, std::string_view(keyword.constData(), keyword.size()));
    ui_.wbAds->Navigate(QUrl(U(address)));
    ui_.pgc_search->setCurrentIndex(1);
}

void TFrmqlQuery::btn_PrintScreenClick()
{
    ui_.redt_result->setFocus();
    ui_.redt_result->copy();
}

void TFrmqlQuery::lbl_PleaseClickClick() { OpenAddress(addresses_.surveyPage); }

void TFrmqlQuery::wbAdsQuit() { close(); }

void TFrmqlQuery::SwitchSearchMode(QAction* item, std::uint8_t mode)
{
    // The item's check mark has already been turned over by the click.
    if (item->isChecked()) {
        for (QAction* other : {ui_.menu_SearchByChinese, ui_.menu_SearchByShortSpell, ui_.menu_searchByFullSpell})
            if (other != item)
                other->setChecked(false);
    }
    searchMode_ = mode;
    ShowSearchMode(mode);
}

void TFrmqlQuery::menu_SearchByChineseClick() { SwitchSearchMode(ui_.menu_SearchByChinese, SearchByChinese); }
void TFrmqlQuery::menu_SearchByShortSpellClick() { SwitchSearchMode(ui_.menu_SearchByShortSpell, SearchByInitials); }
void TFrmqlQuery::menu_searchByFullSpellClick() { SwitchSearchMode(ui_.menu_searchByFullSpell, SearchByFullSpell); }

void TFrmqlQuery::menu_PrintScreenClick()
{
    autoCapture_ = ui_.menu_PrintScreen->isChecked();
    // A portal that asks the player before its first screenshot asks now,
    // when the player switches the capture on, not later at a miss.
    if (autoCapture_ && !desktop_->GrabsUnseen() && !desktop_->Grabbing())
        desktop_->GrabRegion(QRect(), [](const QImage&) {});
}

void TFrmqlQuery::SetTransparency(std::uint8_t level) { setWindowOpacity((255 - level) / 255.0); }

void TFrmqlQuery::menu_CustomerDataClick()
{
    if (!sqlite_bank)
        return;
    // Saved questions go into the window's own bank, so the next search finds them.
    TFrmEditCustomerData form(*sqlite_bank, this);
    form.exec();
}

void TFrmqlQuery::menu_ReportQuestionClick()
{
    // The form sends through a hidden web page: it comes with the web engine.
    web::gui::WebEngine* engine = web::gui::LoadWebEngine();
    if (!engine) {
        SetPanelText(SearchStatusPanel, web::gui::WebEngineMissingText());
        return;
    }
    engine->MakeReportForm(this, {})->exec();
}

// The upgrade component with the window's settings; its automatic check is
// armed from here on.
void TFrmqlQuery::BuildUpgrade()
{
    AutoUpdate_ql = new upgrade::gui::TauVevuVavividu(this);
    AutoUpdate_ql->setObjectName("AutoUpdate_ql");
    AutoUpdate_ql->InfoFileURL = UpdateInfoAddress();
    AutoUpdate_ql->ReleaseKey = UpdatePublicKey();
    AutoUpdate_ql->VersionDate = std::string(UpdateVersionDate);
    AutoUpdate_ql->VersionDateAutoSet = true;
    // Installed, the program is updated by whoever installed it.
    AutoUpdate_ql->SetAutoCheck(UpdatesItself(places_));
    AutoUpdate_ql->Loaded(QCoreApplication::arguments());
}

// The check runs on its own; the menu does not wait for it.
void TFrmqlQuery::menu_UpdateClick()
{
    if (UpdatesItself(places_))
        AutoUpdate_ql->CheckForUpdate(false);
    else
        qt::InfoBox(U(UpdatedByInstallerText));
}
void TFrmqlQuery::menu_AboutClick()
{
    TFrmAbout form(this);
    form.exec();
}

void TFrmqlQuery::I1Click()
{
    OpenAddress("file://" + PercentEncode(places_.dataDir + std::string(HelpFileName), true));
}

void TFrmqlQuery::menu_websiteClick() { OpenAddress(addresses_.homePage); }

void TFrmqlQuery::OpenAddress(const std::string& address)
{
    // Through the desktop, as documented; a page the desktop cannot open
    // (no browser) comes back to ShowInOwnPane.
    opener_->Open(QUrl(U(address)));
}

void TFrmqlQuery::ShowInOwnPane(const QUrl& address)
{
    // Without a box, as for an address that does not work: the program's own
    // pages in the light viewer, a web page in the web pane.
    if (address.isLocalFile())
        ui_.wbAds->ShowLocalPage(address);
    else
        ui_.wbAds->Navigate(address);
    ui_.pgc_search->setCurrentIndex(1);
}

void TFrmqlQuery::pop_showMainFormClick() { qt::TrayIcon::RestoreWindow(this); }

void TFrmqlQuery::TrayIco_ztClick()
{
    // On screen: into the tray, whose icon the click came from; else back.
    if (isVisible() && !isMinimized())
        hide();
    else
        pop_showMainFormClick();
}

void TFrmqlQuery::pop_ExitClick() { close(); }

void TFrmqlQuery::tmr_goodsayTimer()
{
    SetPanelText(GoodSayPanel, U(GoodSayText(goodsay_index)));
    goodsay_index = NextGoodSayIndex(goodsay_index);
}

void TFrmqlQuery::RaiseFromSecondCopy()
{
    if (!isVisible() || isMinimized())
        return;
    raise();
    activateWindow();
}

void TFrmqlQuery::FormActivate()
{
    ui_.lbledt_content->setFocus();
    ui_.lbledt_content->selectAll();
}

void TFrmqlQuery::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // The window's own palette: when it changes, the children learn of
        // it only after the window.
        ui_.ApplyPaletteColours(palette().color(QPalette::Window));
    } else if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        FormActivate();
    } else if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        // Into the tray when there is one (the icon comes and stays, the
        // window leaves the taskbar); otherwise an ordinary minimised window.
        ui_.TrayIco_zt->HideToTray(this);
    }
}

void TFrmqlQuery::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        emit Closed();
}

bool TFrmqlQuery::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_.lbledt_content && event->type() == QEvent::KeyPress)
        lbledt_contentKeyDown(static_cast<QKeyEvent*>(event)->key());  // the key goes on to the field
    else if (watched == ui_.lbl_PleaseClick && event->type() == QEvent::MouseButtonRelease)
        lbl_PleaseClickClick();
    else if (watched == ui_.stat_main && event->type() == QEvent::Paint && !columnsRequested_ && columnLoader_) {
        // The status bar shows on every page: its first paint means the
        // window is on screen, and only then may the columns load begin.
        columnsRequested_ = true;
        QTimer::singleShot(0, columnLoader_, &ColumnLoader::Start);
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFrmqlQuery::BuildScreenRead()
{
    screenRead_ = new ScreenReadAction(config_file, DefaultBankPath(appDir_), *desktop_, this);
    connect(screenRead_, &ScreenReadAction::started, this,
            [this] { SetPanelText(SearchStatusPanel, U(ReadingStatusText)); });
    connect(screenRead_, &ScreenReadAction::finished, this, &TFrmqlQuery::ShowScreenRead);
    const QString keys = screenRead_->Hotkey().toString(QKeySequence::NativeText);
    const qt::HotkeyResult state = screenRead_->HotkeyState();
    if (state == qt::HotkeyResult::Grabbed)
        ui_.menu_ReadScreen->setText(ReadScreenMenuText(keys));
    else if (state != qt::HotkeyResult::Unavailable)  // without desktop-wide keys the menu and the button remain
        SetPanelText(SearchStatusPanel, HotkeyRefusalText(state, keys));
    if (!screenRead_->ConfigHotkeyRefusal().isEmpty())
        SetPanelText(SearchStatusPanel, screenRead_->ConfigHotkeyRefusal());

    watch_ = new ScreenWatch(
        *screenRead_, [this] { return WatchMayLook(); }, this);
    connect(watch_, &ScreenWatch::answered, this, &TFrmqlQuery::ShowScreenRead);
    ui_.menu_ReadScreenWatch->setChecked(screenRead_->Settings().watch);
    ApplyWatch();
}

void TFrmqlQuery::ApplyWatch()
{
    const bool canWatch = desktop_->GrabsUnseen();
    ui_.menu_ReadScreenWatch->setVisible(canWatch);
    if (watch_)
        watch_->SetOn(canWatch && screenRead_->Settings().watch);
}

bool TFrmqlQuery::WatchMayLook() const
{
    const std::optional<std::uint32_t> sinceEdit =
        keywordEdited_.isValid() ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(keywordEdited_.elapsed()))
                                 : std::nullopt;
    return ScreenWatchRules::MayLook(isVisible() && !isMinimized(),
                                     PlayerTyping(ui_.lbledt_content->hasFocus(), sinceEdit));
}

void TFrmqlQuery::menu_ReadScreenWatchClick()
{
    if (!screenRead_)
        return;
    const bool on = ui_.menu_ReadScreenWatch->isChecked();
    try {
        screenRead_->SetWatch(on);
    } catch (const std::exception& e) {
        qt::ErrorBox(QString::fromUtf8(e.what()));
    }
    ApplyWatch();
    // Nothing to watch yet: the player picks the region first, once the
    // menu has gone from the screen.
    if (on && !screenRead_->Settings().region)
        QTimer::singleShot(MenuGoneMs, this, &TFrmqlQuery::menu_ReadScreenRegionClick);
}

void TFrmqlQuery::menu_ReadScreenClick()
{
    if (screenRead_)
        screenRead_->Trigger();
}

void TFrmqlQuery::menu_ReadScreenRegionClick()
{
    if (screenRead_)
        screenRead_->PickRegion(false);
}

void TFrmqlQuery::menu_ReadScreenHotkeyClick()
{
    if (!screenRead_)
        return;
    // On Wayland without the portal's global shortcuts no key reaches the
    // program: the dialog says how to bind one in the desktop's settings.
    const bool desktopBindsNone = !desktop_->GrabsUnseen() && !desktop_->DesktopBoundHotkey();
    const std::optional<QKeySequence> chosen =
        AskReadScreenHotkey(this, screenRead_->Hotkey(), desktopBindsNone ? U(HotkeyUnavailableText) : QString());
    if (!chosen)
        return;
    const QString keys = chosen->toString(QKeySequence::NativeText);
    try {
        const qt::HotkeyResult result = screenRead_->SetHotkey(*chosen);
        if (result == qt::HotkeyResult::Grabbed)
            ui_.menu_ReadScreen->setText(ReadScreenMenuText(keys));
        else
            qt::WarningBox(HotkeyRefusalText(result, keys));
    } catch (const std::exception& e) {
        qt::ErrorBox(QString::fromUtf8(e.what()));
    }
}

void TFrmqlQuery::ShowScreenRead(const ocr::gui::ScreenReadResult& result)
{
    if (!result.failure.empty()) {
        SetPanelText(SearchStatusPanel, U(ReadFailureText(result.failure)));
        return;
    }
    if (!ocr::IsReadable(result.recognized)) {
        SetPanelText(SearchStatusPanel, U(NothingReadStatusText));
        return;
    }
    // The text read is no keyword to search for as it is typed: the list
    // shows what it matched instead.
    // Of a quiz panel, the question alone: not its header and options.
    fillingFromScreen_ = true;
    ui_.lbledt_content->setText(QString::fromStdString(result.question));
    fillingFromScreen_ = false;
    std::vector<ResultsPane::Row> rows;
    for (const ocr::OcrHit& hit : result.hits)
        rows.push_back({QString::number(rows.size() + 1) + QLatin1Char(')') + qt::FromGbk(hit.question),
                        qt::FromGbk(hit.answer), QString::fromStdString(hit.option)});
    results_->SetRows(rows);
    results_->ClearPane();
    // No screenshot on a miss: the question is on screen, it is just not in the bank.
    const std::string seconds = SecondsText(result.elapsedMs, decimalSeparator_);
    SetPanelText(SearchStatusPanel, U(rows.empty() ? MissStatusText(seconds) : FoundStatusText(rows.size(), seconds)));
    results_->ShowFirstOrMiss();
    ui_.pgc_search->setCurrentIndex(0);
}

}  // namespace ql::gui
