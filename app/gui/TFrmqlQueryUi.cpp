// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/TFrmqlQueryUi.h"

#include "app/MainWindowTexts.h"
#include "app/ScreenReadTexts.h"
#include "app/WindowSettings.h"
#include "app/gui/WebPane.h"
#include "platform/qt/FormFont.h"
#include "platform/qt/FormParts.h"
#include "platform/qt/ReadableColours.h"
#include "platform/qt/TrayIcon.h"

#include <QAction>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string_view>

// The pictures are compiled into this static library; Q_INIT_RESOURCE keeps
// the linker from dropping them and must be called outside any namespace.
static void InitQlQueryPictures() { Q_INIT_RESOURCE(qlquery); }

namespace ql::gui {
namespace {

QString U(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

const QColor FailureColor(255, 0, 0);

constexpr int PanelWidths[PanelCount] = {100, 160, 100, 20};

QAction* AddItem(QMenu* menu, const char* name, std::string_view caption)
{
    QAction* item = menu->addAction(U(caption));
    item->setObjectName(QString::fromLatin1(name));
    return item;
}

QAction* AddSeparator(QMenu* menu, const char* name)
{
    QAction* separator = menu->addSeparator();
    separator->setObjectName(QString::fromLatin1(name));
    return separator;
}

QMenu* AddMenu(QWidget* owner, QMenuBar* bar, const char* name, std::string_view caption)
{
    auto* menu = new QMenu(U(caption), owner);
    menu->setObjectName(QString::fromLatin1(name));
    menu->menuAction()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Item"));
    bar->addMenu(menu);
    return menu;
}

QIcon Picture(const char* name) { return QIcon(QStringLiteral(":/qlquery/") + QString::fromLatin1(name)); }

// A status bar panel of a given width. Where its text needs more room it
// asks for it; the one panel that must never be cut (the search status)
// never gets less, the others give way to it in a narrow window and show an
// ellipsis then rather than a glyph cut in half.
class StatusPanel : public QLabel {
public:
    enum class Text { Growing, Whole, Fixed };
    StatusPanel(int width, Text text, QWidget* parent) : QLabel(parent), width_(width), text_(text) { }

    QSize sizeHint() const override
    {
        const QSize needed = QLabel::sizeHint();
        return {text_ == Text::Fixed ? width_ : std::max(width_, needed.width()), needed.height()};
    }
    QSize minimumSizeHint() const override
    {
        const QSize needed = QLabel::minimumSizeHint();
        return {text_ == Text::Whole ? needed.width() : 0, needed.height()};
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const QRect room = contentsRect();
        if (fontMetrics().horizontalAdvance(text()) <= room.width())
            return QLabel::paintEvent(event);
        QFrame::paintEvent(event);
        QPainter painter(this);
        painter.drawText(room, static_cast<int>(alignment()),
                         fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
    }

private:
    int width_;
    Text text_;
};

}  // namespace

void TFrmqlQueryUi::InitPictures() { InitQlQueryPictures(); }

void TFrmqlQueryUi::Build(QMainWindow* window)
{
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    window->setMinimumSize(MainWindowMinWidth, MainWindowMinHeight);
    window->setFont(qt::FormFont(qt::FormFace::Song, 15));
    window->setWindowIcon(Picture("qlquery.svg"));

    auto* body = new QWidget(window);
    body->setObjectName("FrmqlQueryBody");
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(BuildTopStrip(window));
    layout->addWidget(BuildPages(window), 1);
    window->setCentralWidget(body);
    // The menu bar asks the desktop's session bus whether the desktop shows
    // the menus itself, and waits for the connection: made after the body,
    // whose text set-up gives the connection (started with the program,
    // platform/qt/SessionBusWarmUp.h) time to be there.
    BuildMenus(window);
    BuildStatusBar(window);
    BuildTray(window);
    ApplyPaletteColours(window->palette().color(QPalette::Window));

    tmr_goodsay = new QTimer(window);
    tmr_goodsay->setObjectName("tmr_goodsay");
    tmr_goodsay->setInterval(5000);
}

void TFrmqlQueryUi::BuildMenus(QMainWindow* window)
{
    QMenuBar* mm_main = window->menuBar();
    mm_main->setObjectName("mm_main");

    menu_Option = AddMenu(window, mm_main, "menu_Option", OptionMenuCaption);
    menu_SearchByChinese = AddItem(menu_Option, "menu_SearchByChinese", SearchByChineseCaption);
    menu_SearchByShortSpell = AddItem(menu_Option, "menu_SearchByShortSpell", SearchByShortSpellCaption);
    menu_searchByFullSpell = AddItem(menu_Option, "menu_searchByFullSpell", SearchByFullSpellCaption);
    AddSeparator(menu_Option, "menu_blank1");
    menu_PrintScreen = AddItem(menu_Option, "menu_PrintScreen", AutoCaptureCaption);
    menu_SearchAsYouType = AddItem(menu_Option, "menu_SearchAsYouType", SearchAsYouTypeCaption);
    AddSeparator(menu_Option, "menu_blank2");
    menu_Alpha = menu_Option->addMenu(U(AlphaMenuCaption));
    menu_Alpha->setObjectName("menu_Alpha");
    menu_Alpha->menuAction()->setObjectName("menu_AlphaItem");
    const char* alphaNames[] = {"menu_Alpha80", "menu_Alpha50", "menu_Alpha20", "menu_Alpha0"};
    static_assert(std::size(alphaNames) == std::size(AlphaChoices));
    for (size_t i = 0; i < std::size(AlphaChoices); ++i)
        alphaItems[i] = {AddItem(menu_Alpha, alphaNames[i], AlphaChoices[i].caption), AlphaChoices[i].level};

    for (QAction* item : {menu_SearchByChinese, menu_SearchByShortSpell, menu_searchByFullSpell, menu_PrintScreen,
                          menu_SearchAsYouType})
        item->setCheckable(true);
    menu_SearchByChinese->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F2));
    menu_SearchByShortSpell->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F3));
    menu_searchByFullSpell->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
    for (QAction* item : {menu_SearchByChinese, menu_SearchByShortSpell})
        window->addAction(item);  // shortcuts act while the menu is closed
    menu_searchByFullSpell->setVisible(false);
    // A hidden item's own shortcut is off; Ctrl+F4 still switches to full pinyin.
    auto* fullSpellKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4), window);
    fullSpellKey->setObjectName("menu_searchByFullSpellShortcut");
    QObject::connect(fullSpellKey, &QShortcut::activated, menu_searchByFullSpell, &QAction::trigger);

    menu_Tools = AddMenu(window, mm_main, "menu_Tools", ToolsMenuCaption);
    menu_CustomerData = AddItem(menu_Tools, "menu_CustomerData", CustomerDataCaption);
    menu_ReportQuestion = AddItem(menu_Tools, "menu_ReportQuestion", ReportQuestionCaption);
    menu_ReportQuestion->setVisible(false);
    AddSeparator(menu_Tools, "menu_blank3");
    menu_ReadScreen = AddItem(menu_Tools, "menu_ReadScreen", ReadScreenMenuCaption);
    menu_ReadScreenWatch = AddItem(menu_Tools, "menu_ReadScreenWatch", WatchMenuCaption);
    menu_ReadScreenWatch->setCheckable(true);
    menu_ReadScreenRegion = AddItem(menu_Tools, "menu_ReadScreenRegion", PickRegionMenuCaption);
    menu_ReadScreenHotkey = AddItem(menu_Tools, "menu_ReadScreenHotkey", HotkeyMenuCaption);

    menu_Help = AddMenu(window, mm_main, "menu_Help", HelpMenuCaption);
    I1 = AddItem(menu_Help, "I1", HelpTopicsCaption);
    I1->setShortcut(QKeySequence(Qt::Key_F1));
    window->addAction(I1);
    menu_Update = AddItem(menu_Help, "menu_Update", UpdateCaption);
    menu_website = AddItem(menu_Help, "menu_website", WebsiteCaption);
    AddSeparator(menu_Help, "N1");
    menu_About = AddItem(menu_Help, "menu_About", AboutCaption);

    pm_zt = new QMenu(window);
    pm_zt->setObjectName("pm_zt");
    pop_showMainForm = AddItem(pm_zt, "pop_showMainForm", ShowMainFormCaption);
    pop_update = AddItem(pm_zt, "pop_update", UpdateCaption);
    pop_webSite = AddItem(pm_zt, "pop_webSite", WebsiteCaption);
    AddSeparator(pm_zt, "N3");
    QAction* pop_About = AddItem(pm_zt, "pop_About", AboutCaption);
    AddSeparator(pm_zt, "N4");
    pop_Exit = AddItem(pm_zt, "pop_Exit", ExitCaption);
    QObject::connect(pop_About, &QAction::triggered, menu_About, &QAction::trigger);
}

QWidget* TFrmqlQueryUi::BuildTopStrip(QMainWindow* window)
{
    pnl_top = new QWidget(window);
    pnl_top->setObjectName("pnl_top");
    pnl_top->setFixedHeight(36);
    pnl_top->setFont(qt::FormFont(qt::FormFace::Song, 13));
    auto* layout = new QHBoxLayout(pnl_top);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(4);

    auto* label = new QLabel(QStringLiteral("关键字(&K)"), pnl_top);
    label->setObjectName("lbledt_contentLabel");
    lbledt_content = new QLineEdit(pnl_top);
    lbledt_content->setObjectName("lbledt_content");
    lbledt_content->setToolTip(QStringLiteral("在这里输入关键字"));
    qt::SetAccessible(lbledt_content, QStringLiteral("关键字"),
                      QStringLiteral("输入题目中的几个字或拼音首字母, 按回车查找, 按下箭头进入题目列表"));
    label->setBuddy(lbledt_content);  // Alt+K

    btn_Search = new QPushButton(Picture("search.svg"), QStringLiteral("查找"), pnl_top);
    btn_Search->setObjectName("btn_Search");
    btn_Search->setEnabled(false);
    qt::SetAccessible(btn_Search, QStringLiteral("查找"), QStringLiteral("在本地题库中查找关键字 (回车)"));

    btn_baidu = new QPushButton(Picture("web.svg"), QStringLiteral("百度"), pnl_top);
    btn_baidu->setObjectName("btn_baidu");
    btn_baidu->setEnabled(false);
    qt::SetAccessible(btn_baidu, QStringLiteral("百度"), QStringLiteral("在网页中搜索关键字 (Esc)"));

    btn_PrintScreen = new QToolButton(pnl_top);
    btn_PrintScreen->setObjectName("btn_PrintScreen");
    btn_PrintScreen->setIcon(Picture("copy.svg"));
    btn_PrintScreen->setToolTip(QStringLiteral("屏幕截图"));
    // The tooltip is the documented one; what the button does is copy.
    qt::SetAccessible(btn_PrintScreen, QStringLiteral("复制答案"), QStringLiteral("把答案栏中选中的文字复制到剪贴板"));
    btn_PrintScreen->setAutoRaise(true);

    btn_ReadScreen = new QToolButton(pnl_top);
    btn_ReadScreen->setObjectName("btn_ReadScreen");
    btn_ReadScreen->setToolTip(U(ReadScreenCaption));
    btn_ReadScreen->setAccessibleName(U(ReadScreenCaption));
    btn_ReadScreen->setAutoRaise(true);

    layout->addWidget(label);
    layout->addWidget(lbledt_content, 1);
    layout->addWidget(btn_ReadScreen);
    layout->addWidget(btn_Search);
    layout->addWidget(btn_baidu);
    layout->addWidget(btn_PrintScreen);

    // Enter is the search button's and Esc the web search's, each only while
    // its button is enabled, wherever the focus is in the window.
    const auto clickIfEnabled = [](QAbstractButton* button) {
        return [button] {
            if (button->isEnabled())
                button->click();
        };
    };
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto* enter = new QShortcut(QKeySequence(key), window);
        enter->setObjectName("btn_SearchShortcut");
        QObject::connect(enter, &QShortcut::activated, btn_Search, clickIfEnabled(btn_Search));
    }
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    esc->setObjectName("btn_baiduShortcut");
    QObject::connect(esc, &QShortcut::activated, btn_baidu, clickIfEnabled(btn_baidu));
    return pnl_top;
}

QWidget* TFrmqlQueryUi::BuildPages(QMainWindow* window)
{
    pgc_search = new QTabWidget(window);
    pgc_search->setObjectName("pgc_search");
    qt::SetAccessible(pgc_search, QStringLiteral("搜索结果"), QStringLiteral("本地搜索结果和网页搜索结果"));
    qt::SetAccessible(pgc_search->tabBar(), QStringLiteral("结果页"), QStringLiteral("在本地结果和网页之间切换"));
    BuildLocalPage();
    BuildWebPage();
    ts_local->setWindowTitle(QStringLiteral("本地搜索结果"));
    ts_google->setWindowTitle(QStringLiteral("Google搜索结果"));
    pgc_search->addTab(ts_local, ts_local->windowTitle());
    // The web page's tab is never shown, and Qt 6.4 still paints a hidden
    // tab's text over the corner of the page: its tab gets no text; the
    // caption stays the page's title.
    pgc_search->addTab(ts_google, QString());
    pgc_search->tabBar()->setAccessibleTabName(1, ts_google->windowTitle());
    return pgc_search;
}

void TFrmqlQueryUi::BuildLocalPage()
{
    // ts_local: the question list above the answer pane, and the answer list
    // as a side panel that opens from the thin button at the right edge and
    // can float and dock back.
    ts_local = new QWidget(pgc_search);
    ts_local->setObjectName("ts_local");
    auto* localLayout = new QHBoxLayout(ts_local);
    localLayout->setContentsMargins(0, 0, 0, 0);
    localLayout->setSpacing(0);
    auto* dockHost = new QMainWindow(ts_local);
    dockHost->setObjectName("ts_localDockHost");
    dockHost->setWindowFlags(Qt::Widget);

    auto* results = new QWidget(dockHost);
    auto* resultsLayout = new QVBoxLayout(results);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    resultsLayout->setSpacing(0);
    lst_backQuestion = new QListWidget(results);
    lst_backQuestion->setObjectName("lst_backQuestion");
    qt::SetAccessible(lst_backQuestion, QStringLiteral("题目列表"),
                      QStringLiteral("找到的题目, 选中一题即在答案栏显示它的答案"));

    auto* SizePnl_content = new QWidget(results);
    SizePnl_content->setObjectName("SizePnl_content");
    // 129 pixels high; in a window too low for that, the answer pane keeps
    // at least its question and answer lines and the list gives way first.
    SizePnl_content->setMaximumHeight(129);
    auto* contentLayout = new QVBoxLayout(SizePnl_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    pnl_answer = new QLabel(QStringLiteral("答案:"), SizePnl_content);
    pnl_answer->setObjectName("pnl_answer");
    pnl_answer->setFixedHeight(24);
    pnl_answer->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pnl_answer->setAutoFillBackground(true);
    redt_result = new QTextEdit(SizePnl_content);
    redt_result->setObjectName("redt_result");
    redt_result->setReadOnly(true);
    qt::SetAccessible(redt_result, QStringLiteral("答案栏"), QStringLiteral("选中题目的题目和答案"));
    redt_result->setFont(qt::FormFont(qt::FormFace::Song, 13));
    contentLayout->addWidget(pnl_answer);
    contentLayout->addWidget(redt_result, 1);
    const int paneLines = 2 * QFontMetrics(redt_result->font()).lineSpacing() +
                          2 * static_cast<int>(redt_result->document()->documentMargin()) +
                          2 * redt_result->frameWidth();
    SizePnl_content->setMinimumHeight(pnl_answer->height() + paneLines);
    lst_backQuestion->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    lst_backQuestion->setMinimumHeight(2 * QFontMetrics(lst_backQuestion->font()).lineSpacing() +
                                       2 * lst_backQuestion->frameWidth());
    resultsLayout->addWidget(lst_backQuestion, 1);
    resultsLayout->addWidget(SizePnl_content);
    dockHost->setCentralWidget(results);

    SizePnl_answer = new QDockWidget(QStringLiteral("答案"), dockHost);
    SizePnl_answer->setObjectName("SizePnl_answer");
    SizePnl_answer->setAllowedAreas(Qt::RightDockWidgetArea);
    SizePnl_answer->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                                QDockWidget::DockWidgetFloatable);
    lst_backAnswer = new QListWidget(SizePnl_answer);
    lst_backAnswer->setObjectName("lst_backAnswer");
    qt::SetAccessible(lst_backAnswer, QStringLiteral("答案列表"),
                      QStringLiteral("找到的各题的答案, 与题目列表一一对应"));
    SizePnl_answer->setWidget(lst_backAnswer);
    dockHost->addDockWidget(Qt::RightDockWidgetArea, SizePnl_answer);
    SizePnl_answer->hide();

    auto* opener = new QToolButton(ts_local);
    opener->setObjectName("SizePnl_answerButton");
    opener->setFixedWidth(8);
    opener->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    opener->setArrowType(Qt::LeftArrow);
    opener->setAutoRaise(true);
    opener->setToolTip(QStringLiteral("答案列表"));
    qt::SetAccessible(opener, QStringLiteral("答案列表"), QStringLiteral("打开或关闭右侧的答案列表"));
    QDockWidget* dock = SizePnl_answer;
    QObject::connect(opener, &QToolButton::clicked, dock, [dock] {
        dock->setVisible(!dock->isVisible());
        if (dock->isVisible())
            dock->raise();
    });
    QObject::connect(dock, &QDockWidget::visibilityChanged, opener,
                     [dock, opener](bool) { opener->setArrowType(dock->isHidden() ? Qt::LeftArrow : Qt::RightArrow); });
    localLayout->addWidget(dockHost, 1);
    localLayout->addWidget(opener);
}

void TFrmqlQueryUi::BuildWebPage()
{
    // ts_google: the web pane and the survey line under it.
    ts_google = new QWidget(pgc_search);
    ts_google->setObjectName("ts_google");
    auto* webLayout = new QVBoxLayout(ts_google);
    webLayout->setContentsMargins(0, 0, 0, 0);
    webLayout->setSpacing(0);
    wbAds = new WebPane(ts_google);
    qt::SetAccessible(wbAds, QStringLiteral("网页"), QStringLiteral("起始页和网页搜索的结果"));
    lbl_PleaseClick = new QLabel(U(SurveyLabelText), ts_google);
    lbl_PleaseClick->setObjectName("lbl_PleaseClick");
    lbl_PleaseClick->setAlignment(Qt::AlignCenter);
    lbl_PleaseClick->setCursor(Qt::PointingHandCursor);
    lbl_PleaseClick->setWordWrap(true);
    QFont underlined = lbl_PleaseClick->font();
    underlined.setUnderline(true);
    lbl_PleaseClick->setFont(underlined);
    qt::SetAccessible(lbl_PleaseClick, U(SurveyLabelText), QStringLiteral("点击在浏览器中打开"));
    webLayout->addWidget(wbAds, 1);
    webLayout->addWidget(lbl_PleaseClick);
}

void TFrmqlQueryUi::ApplyPaletteColours(const QColor& background)
{
    qt::SetTextColour(pnl_answer, FailureColor, background);
    qt::SetTextColour(lbl_PleaseClick, FailureColor, background);
    // The screen-reading button's picture is lines only, drawn on the strip.
    btn_ReadScreen->setIcon(qt::ReadableSvgIcon(QStringLiteral(":/qlquery/read-screen.svg"), background));
    // The answer pane takes the colour of its caption strip (FormPaint).
    QPalette panePalette = redt_result->palette();
    panePalette.setColor(QPalette::Base, background);
    redt_result->setPalette(panePalette);
}

void TFrmqlQueryUi::BuildStatusBar(QMainWindow* window)
{
    stat_main = new QStatusBar(window);
    stat_main->setObjectName("stat_main");
    // The frame resizes the window; the grip's room goes to the texts.
    stat_main->setSizeGripEnabled(false);
    // What a screen reader calls each panel, left to right.
    const QString names[PanelCount] = {QStringLiteral("搜索方式"), QStringLiteral("查找状态"), QStringLiteral("提示"),
                                       QStringLiteral("空白")};
    for (int i = 0; i < PanelCount; ++i) {
        // The search status is never cut; the mode text is wider than its
        // panel where it needs to be; the tip keeps its width.
        const auto text = i == SearchStatusPanel ? StatusPanel::Text::Whole
                          : i == ModePanel       ? StatusPanel::Text::Growing
                                                 : StatusPanel::Text::Fixed;
        auto* panel = new StatusPanel(PanelWidths[i], text, stat_main);
        panel->setObjectName(QStringLiteral("stat_main_%1").arg(i));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setAccessibleName(names[i]);
        if (i == GoodSayPanel)
            panel->setAlignment(Qt::AlignCenter);
        // The search status grows with the window: its text is the longest.
        stat_main->addWidget(panel, i == SearchStatusPanel ? 1 : 0);
        statPanels[i] = panel;
    }
    window->setStatusBar(stat_main);
}

void TFrmqlQueryUi::BuildTray(QMainWindow* window)
{
    // Not shown until the window is first minimised into it; goes with the window.
    TrayIco_zt = new qt::TrayIcon(window->windowIcon(), U(TrayToolTip), window);
    TrayIco_zt->setObjectName("TrayIco_zt");
    TrayIco_zt->SetContextMenu(pm_zt);
}

}  // namespace ql::gui
