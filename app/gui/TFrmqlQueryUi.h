// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main window's widgets: built once, each under its object name, laid
// out and given its captions, icons and accessible texts. What a widget does
// for the window is wired by TFrmqlQuery; only what one widget does to
// another of them (the Enter and Esc keys, the answer list's opener) is
// wired here.

#include <QColor>

#include <cstdint>

class QAction;
class QDockWidget;
class QLabel;
class QLineEdit;
class QListWidget;
class QMainWindow;
class QMenu;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTextEdit;
class QTimer;
class QToolButton;
class QWidget;

namespace ql::qt {
class TrayIcon;
}

namespace ql::gui {

class WebPane;

// The status bar's panels, left to right.
enum MainPanel : int { ModePanel, SearchStatusPanel, GoodSayPanel, SparePanel, PanelCount };

struct TFrmqlQueryUi {
    // The pictures are compiled into the window's library; call once before
    // the first Build.
    static void InitPictures();

    // Builds every widget into window (a fresh QMainWindow): its flags, size
    // limits, font, icon, menus, body, status bar and tray icon.
    void Build(QMainWindow* window);
    // The red captions, the answer pane's background and the screen-reading
    // button's picture follow the window's palette, light or dark; called
    // again whenever the palette changes.
    void ApplyPaletteColours(const QColor& windowBackground);

    QStatusBar* stat_main = nullptr;
    QLabel* statPanels[PanelCount] = {};
    QMenu* menu_Option = nullptr;
    QAction* menu_SearchByChinese = nullptr;
    QAction* menu_SearchByShortSpell = nullptr;
    QAction* menu_searchByFullSpell = nullptr;
    QAction* menu_PrintScreen = nullptr;
    QAction* menu_SearchAsYouType = nullptr;
    QMenu* menu_Alpha = nullptr;
    // menu_Alpha80, menu_Alpha50, menu_Alpha20, menu_Alpha0 with their levels.
    struct AlphaItem {
        QAction* item;
        std::uint8_t level;
    };
    AlphaItem alphaItems[4] = {};
    QMenu* menu_Tools = nullptr;
    QAction* menu_CustomerData = nullptr;
    QAction* menu_ReportQuestion = nullptr;
    QAction* menu_ReadScreen = nullptr;
    QAction* menu_ReadScreenWatch = nullptr;
    QAction* menu_ReadScreenRegion = nullptr;
    QAction* menu_ReadScreenHotkey = nullptr;
    QMenu* menu_Help = nullptr;
    QAction* I1 = nullptr;
    QAction* menu_Update = nullptr;
    QAction* menu_website = nullptr;
    QAction* menu_About = nullptr;
    QMenu* pm_zt = nullptr;
    QAction* pop_showMainForm = nullptr;
    QAction* pop_update = nullptr;
    QAction* pop_webSite = nullptr;
    QAction* pop_Exit = nullptr;
    QWidget* pnl_top = nullptr;
    QLineEdit* lbledt_content = nullptr;
    QPushButton* btn_Search = nullptr;
    QPushButton* btn_baidu = nullptr;
    QToolButton* btn_PrintScreen = nullptr;
    QToolButton* btn_ReadScreen = nullptr;
    QTimer* tmr_goodsay = nullptr;
    qt::TrayIcon* TrayIco_zt = nullptr;
    QTabWidget* pgc_search = nullptr;
    QWidget* ts_local = nullptr;
    QWidget* ts_google = nullptr;
    QDockWidget* SizePnl_answer = nullptr;
    QListWidget* lst_backAnswer = nullptr;
    QListWidget* lst_backQuestion = nullptr;
    QLabel* pnl_answer = nullptr;
    QTextEdit* redt_result = nullptr;
    WebPane* wbAds = nullptr;
    QLabel* lbl_PleaseClick = nullptr;

private:
    void BuildMenus(QMainWindow* window);
    QWidget* BuildTopStrip(QMainWindow* window);
    // The page control with its two pages: the local results (question list,
    // answer pane, answer list) and the web pane.
    QWidget* BuildPages(QMainWindow* window);
    void BuildLocalPage();
    void BuildWebPage();
    void BuildStatusBar(QMainWindow* window);
    void BuildTray(QMainWindow* window);
};

}  // namespace ql::gui
