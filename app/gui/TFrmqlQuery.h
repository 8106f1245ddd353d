// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main window: the keyword field, the result lists and answer pane, the
// web pane, the menus, the status bar and the tray icon. It wires its widgets
// (built by TFrmqlQueryUi) and shows what the parts found; the search,
// settings and capture rules live in the core (questionbank/, app/), the
// results in ResultsPane, reading the screen in ScreenReadAction.

#include "app/MainWindowTexts.h"
#include "app/gui/ResultsPane.h"
#include "app/gui/TFrmqlQueryUi.h"
#include "questionbank/KeywordSearch.h"
#include "sqlite/MkSqLite3.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QUrl;
class QWidget;

namespace ql {
class TIniOptions;
namespace qt {
class DesktopAccess;
class DesktopOpener;
}  // namespace qt
}  // namespace ql
namespace ql::upgrade::gui {
class TauVevuVavividu;
}
namespace ql::ocr::gui {
struct ScreenReadResult;
}

namespace ql::gui {

class ColumnLoader;
class ScreenReadAction;
class ScreenWatch;

class TFrmqlQuery : public QMainWindow {
    Q_OBJECT

public:
    // Saves the screenshot of a search that found nothing into the directory
    // given; throws on failure.
    using CaptureFunction = std::function<void(const std::string& dir)>;

    // Sets the window up for a program in appDir (ending in '/'): config.ini
    // and GameData.mdb there, or the user's own in installed use
    // (platform/AppPlaces.h). Started() tells whether that worked; the window is
    // then ready to show, otherwise its box has been shown and the program
    // ends (the settings are still written when the window goes).
    TFrmqlQuery(TIniOptions& options, std::string appDir, QWidget* parent = nullptr);
    ~TFrmqlQuery() override;

    // A termination signal (a session ending): the window closes as by its
    // close button, but a failure to save the settings is no box waiting for
    // nobody: it goes to stderr and to the next start (app/EndingFailure.h).
    void EndBySignal();

    bool Started() const { return started_; }

    // The status bar's panels, left to right.
    using Panel = MainPanel;

    // Search state.
    std::uint8_t SearchMode() const { return searchMode_; }
    bool AutoCapture() const { return autoCapture_; }
    bool SearchAsYouTypeOn() const { return searchAsYouType_; }
    TMkSqlite* Bank() const { return sqlite_bank.get(); }
    const std::string& AppDir() const { return appDir_; }
    const AppPlaces& Places() const { return places_; }
    const WindowAddresses& Addresses() const { return addresses_; }
    upgrade::gui::TauVevuVavividu* UpgradeComponent() const { return AutoUpdate_ql; }
    // Reading the question off the screen; null until the bank is open.
    ScreenReadAction* ScreenRead() const { return screenRead_; }
    // Watching the question's region (工具 > 自动识别); null until the bank is open.
    ScreenWatch* Watch() const { return watch_; }
    // Whether searches run over the bank's cached columns (they arrive a
    // moment after the first paint, for banks large enough to need them).
    bool SearchUsesColumns() const { return search_ && search_->HasColumns(); }

    // Replaces the screenshot taken on a miss (tests); the window starts with
    // the real one, CaptureScreenToFile of app/capture.
    void SetCaptureScreenToFile(CaptureFunction capture) { captureScreenToFile_ = std::move(capture); }
    // The desktop the screen and the hotkey come from, chosen at start;
    // tests put another in its place (a fake, or a portal on a private bus).
    qt::DesktopAccess& Desktop() const { return *desktop_; }
    void UseDesktop(std::unique_ptr<qt::DesktopAccess> desktop);

    // Text of a status bar panel.
    QString PanelText(Panel panel) const;

    // Operations of the window.
    QString QueryQuestions(const std::string& keyword);
    void ShowSearchMode(std::uint8_t mode);
    void SetTransparency(std::uint8_t level);
    void InitPages();
    void CaptureScreenToFile();
    // Wayland: the portal answers after the search has shown its result.
    void CaptureLater(const std::string& dir);
    void CaptureFailed(unsigned search, const QString& reason);
    void SaveSettings();
    // Shows what reading the screen found as a search shows its hits; the
    // text read goes into the keyword field without starting a search.
    void ShowScreenRead(const ocr::gui::ScreenReadResult& result);

signals:
    // The window was closed: the program ends.
    void Closed();

public slots:
    void btn_SearchClick();
    void lbledt_contentChange();
    void lbledt_contentKeyDown(int key);
    void lst_backQuestionClick();
    void btn_baiduClick();
    void btn_PrintScreenClick();
    void lbl_PleaseClickClick();
    void wbAdsQuit();
    void menu_SearchByChineseClick();
    void menu_SearchByShortSpellClick();
    void menu_searchByFullSpellClick();
    void menu_PrintScreenClick();
    void menu_SearchAsYouTypeClick();
    void menu_CustomerDataClick();
    void menu_ReportQuestionClick();
    void menu_ReadScreenClick();
    void menu_ReadScreenRegionClick();
    void menu_ReadScreenHotkeyClick();
    void menu_ReadScreenWatchClick();
    void I1Click();
    void menu_UpdateClick();
    void menu_websiteClick();
    void menu_AboutClick();
    void pop_showMainFormClick();
    // A single click on the tray icon: shows or hides the window.
    void TrayIco_ztClick();
    void pop_ExitClick();
    void tmr_goodsayTimer();
    // A second copy of the program asked for this window: bring it forward
    // if it is on screen; a window hidden in the tray stays hidden.
    void RaiseFromSecondCopy();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Who started a search: the button (or Enter), or a change of the
    // keyword while searching as you type, which shows no box, takes no
    // screenshot and puts a failure into the status bar.
    enum class SearchStart { Button, Typing };
    QString QueryQuestions(const std::string& keyword, SearchStart start);
    void SearchAsYouType(const std::string& keyword);
    // Connects the widgets' signals to the slots.
    void Wire();
    void BuildUpgrade();
    void BuildScreenRead();
    // Watching runs where it is turned on and the desktop lets the window
    // look unseen; its menu item is there only then.
    void ApplyWatch();
    // Whether watching may look now: the window shown, the player not typing.
    bool WatchMayLook() const;
    void FormCreate();
    bool OpenBankFile(const std::string& bankPath);
    void ApplySettings();
    void SwitchSearchMode(QAction* item, std::uint8_t mode);
    void SetPanelText(Panel panel, const QString& text);
    void OpenAddress(const std::string& address);
    void ShowInOwnPane(const QUrl& address);
    void FormActivate();

    TIniOptions& options_;
    const std::string appDir_;
    AppPlaces places_;
    std::string config_file;
    WindowAddresses addresses_;
    std::unique_ptr<qt::DesktopAccess> desktop_;
    qt::DesktopOpener* opener_ = nullptr;
    CaptureFunction captureScreenToFile_;
    unsigned searches_ = 0;  // a capture answered late belongs to this search only
    std::string decimalSeparator_;
    bool started_ = false;
    bool settingsSaved_ = false;
    bool endingBySignal_ = false;

    std::uint8_t searchMode_ = 0;
    bool autoCapture_ = false;
    bool searchAsYouType_ = false;
    bool searchAsYouTypeSet_ = false;  // by the player during this run
    bool fillingFromScreen_ = false;   // the keyword field takes the text read off the screen
    int goodsay_index = 0;

    std::unique_ptr<TMkSqlite> sqlite_bank;
    std::unique_ptr<KeywordSearch> search_;
    ColumnLoader* columnLoader_ = nullptr;
    bool columnsRequested_ = false;

    // Components, by their object names.
    TFrmqlQueryUi ui_;
    std::unique_ptr<ResultsPane> results_;
    upgrade::gui::TauVevuVavividu* AutoUpdate_ql = nullptr;
    ScreenReadAction* screenRead_ = nullptr;
    ScreenWatch* watch_ = nullptr;
    QElapsedTimer keywordEdited_;  // since the player last edited the keyword
};

}  // namespace ql::gui
