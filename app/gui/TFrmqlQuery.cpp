#include "app/gui/TFrmqlQuery.h"

#include "app/ScreenReadTexts.h"
#include "app/WindowSettings.h"
#include "app/ScreenPic.h"
#include "app/capture/ScreenCapture.h"
#include "app/config.h"
#include "app/gui/ColumnLoader.h"
#include "app/gui/ScreenReadAction.h"
#include "app/gui/TFrmAbout.h"
#include "app/gui/WebPane.h"
#include "import/gui/TFrmEditCustomerData.h"
#include "ocr/gui/ScreenReader.h"
#include "platform/qt/FormFont.h"
#include "platform/qt/FormParts.h"
#include "platform/qt/MessageBox.h"
#include "platform/TextTrim.h"
#include "platform/qt/QtCodec.h"
#include "platform/qt/TrayIcon.h"
#include "questionbank/BankDatabase.h"
#include "questionbank/BankFile.h"
#include "questionbank/SearchTexts.h"
#include "report/gui/TFrmReportQuestion.h"
#include "upgrade/gui/TauVevuVavividu.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <filesystem>

// The pictures are compiled into this static library; Q_INIT_RESOURCE keeps
// the linker from dropping them and must be called outside any namespace.
static void InitPictures() { Q_INIT_RESOURCE(qlquery); }

namespace ql::gui {
namespace {

QString U(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

const QColor QuestionColor(0, 0, 0);
const QColor AnswerColor(0, 0, 255);
const QColor FailureColor(255, 0, 0);

constexpr int PanelWidths[TFrmqlQuery::PanelCount] = {100, 160, 100, 20};

// Time for a closed menu to vanish from the screen before the screen is grabbed.
constexpr int MenuGoneMs = 200;

QAction* AddItem(QMenu* menu, const char* name, const char* caption)
{
    QAction* item = menu->addAction(QString::fromUtf8(caption));
    item->setObjectName(QString::fromLatin1(name));
    return item;
}

QAction* AddSeparator(QMenu* menu, const char* name)
{
    QAction* separator = menu->addSeparator();
    separator->setObjectName(QString::fromLatin1(name));
    return separator;
}

QMenu* AddMenu(QWidget* owner, QMenuBar* bar, const char* name, const char* caption)
{
    auto* menu = new QMenu(QString::fromUtf8(caption), owner);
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
    StatusPanel(int width, Text text, QWidget* parent) : QLabel(parent), width_(width), text_(text) {}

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

void AddColorLine(QTextEdit* pane, const QString& text, const QColor& color)
{
    const QTextCursor userCursor = pane->textCursor();
    QTextCursor cursor(pane->document());
    cursor.movePosition(QTextCursor::End);
    // An empty pane has one empty paragraph: the first line goes into it.
    if (!pane->document()->isEmpty())
        cursor.insertBlock();
    QTextCharFormat format;
    format.setForeground(qt::ReadableOn(color, pane->palette().color(QPalette::Base)));
    cursor.insertText(text, format);
    pane->setTextCursor(userCursor);
}

TFrmqlQuery::TFrmqlQuery(TIniOptions& options, std::string appDir, QWidget* parent)
    : QMainWindow(parent),
      options_(options),
      appDir_(std::move(appDir)),
      places_(FindAppPlaces(appDir_)),
      captureScreenToFile_([](const std::string& dir) { ql::CaptureScreenToFile(dir); })
{
    setObjectName("FrmqlQuery");
    InitPictures();
    BuildWidgets();
    BuildUpgrade();
    FormCreate();
}

TFrmqlQuery::~TFrmqlQuery()
{
    // FormDestroy: the settings go out before any control is freed.
    SaveSettings();
}

void TFrmqlQuery::BuildWidgets()
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setMinimumSize(MainWindowMinWidth, MainWindowMinHeight);
    setFont(qt::FormFont(qt::FormFace::Song, 15));
    setWindowIcon(Picture("qlquery.svg"));

    BuildMenus();
    auto* body = new QWidget(this);
    body->setObjectName("FrmqlQueryBody");
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(BuildTopStrip());
    layout->addWidget(BuildPages(), 1);
    setCentralWidget(body);
    BuildStatusBar();
    BuildTray();
    ApplyPaletteColours();

    tmr_goodsay = new QTimer(this);
    tmr_goodsay->setObjectName("tmr_goodsay");
    tmr_goodsay->setInterval(5000);
    connect(tmr_goodsay, &QTimer::timeout, this, &TFrmqlQuery::tmr_goodsayTimer);
    tmr_goodsay->start();
}

void TFrmqlQuery::BuildMenus()
{
    QMenuBar* mm_main = menuBar();
    mm_main->setObjectName("mm_main");

    menu_Option = AddMenu(this, mm_main, "menu_Option", "选项(&O)");
    menu_SearchByChinese = AddItem(menu_Option, "menu_SearchByChinese", "按汉字搜索(&C)");
    menu_SearchByShortSpell = AddItem(menu_Option, "menu_SearchByShortSpell", "拼音首字母搜索(&S)");
    menu_searchByFullSpell = AddItem(menu_Option, "menu_searchByFullSpell", "拼音全拼搜索(&F)");
    AddSeparator(menu_Option, "menu_blank1");
    menu_PrintScreen = AddItem(menu_Option, "menu_PrintScreen", "无答案自动截图(&P)");
    menu_SearchAsYouType = AddItem(menu_Option, "menu_SearchAsYouType", "输入即搜索");
    AddSeparator(menu_Option, "menu_blank2");
    menu_Alpha = menu_Option->addMenu(QStringLiteral("透明度(&A)"));
    menu_Alpha->setObjectName("menu_Alpha");
    menu_Alpha->menuAction()->setObjectName("menu_AlphaItem");
    struct AlphaItem {
        const char* name;
        const char* caption;
        std::uint8_t level;
    };
    for (const AlphaItem& a : {AlphaItem{"menu_Alpha80", "80%", 200}, AlphaItem{"menu_Alpha50", "50%", 128},
                               AlphaItem{"menu_Alpha20", "20%", 55}, AlphaItem{"menu_Alpha0", "0", 0}}) {
        QAction* item = AddItem(menu_Alpha, a.name, a.caption);
        const std::uint8_t level = a.level;
        connect(item, &QAction::triggered, this, [this, level] { SetTransparency(level); });
    }

    for (QAction* item :
         {menu_SearchByChinese, menu_SearchByShortSpell, menu_searchByFullSpell, menu_PrintScreen, menu_SearchAsYouType})
        item->setCheckable(true);
    menu_SearchByChinese->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F2));
    menu_SearchByShortSpell->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F3));
    menu_searchByFullSpell->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
    for (QAction* item : {menu_SearchByChinese, menu_SearchByShortSpell})
        addAction(item);  // shortcuts act while the menu is closed
    menu_searchByFullSpell->setVisible(false);
    // A hidden item's own shortcut is off; Ctrl+F4 still switches to full pinyin.
    auto* fullSpellKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4), this);
    fullSpellKey->setObjectName("menu_searchByFullSpellShortcut");
    connect(fullSpellKey, &QShortcut::activated, menu_searchByFullSpell, &QAction::trigger);
    connect(menu_SearchByChinese, &QAction::triggered, this, &TFrmqlQuery::menu_SearchByChineseClick);
    connect(menu_SearchByShortSpell, &QAction::triggered, this, &TFrmqlQuery::menu_SearchByShortSpellClick);
    connect(menu_searchByFullSpell, &QAction::triggered, this, &TFrmqlQuery::menu_searchByFullSpellClick);
    connect(menu_PrintScreen, &QAction::triggered, this, &TFrmqlQuery::menu_PrintScreenClick);
    connect(menu_SearchAsYouType, &QAction::triggered, this, &TFrmqlQuery::menu_SearchAsYouTypeClick);

    menu_Tools = AddMenu(this, mm_main, "menu_Tools", "工具(&T)");
    menu_CustomerData = AddItem(menu_Tools, "menu_CustomerData", "自定义题库(&C)");
    menu_ReportQuestion = AddItem(menu_Tools, "menu_ReportQuestion", "新题提交(&R)");
    menu_ReportQuestion->setVisible(false);
    connect(menu_CustomerData, &QAction::triggered, this, &TFrmqlQuery::menu_CustomerDataClick);
    connect(menu_ReportQuestion, &QAction::triggered, this, &TFrmqlQuery::menu_ReportQuestionClick);
    AddSeparator(menu_Tools, "menu_blank3");
    menu_ReadScreen = AddItem(menu_Tools, "menu_ReadScreen", ReadScreenMenuCaption.data());
    menu_ReadScreenRegion = AddItem(menu_Tools, "menu_ReadScreenRegion", PickRegionMenuCaption.data());
    menu_ReadScreenHotkey = AddItem(menu_Tools, "menu_ReadScreenHotkey", HotkeyMenuCaption.data());
    // The screen is grabbed once the menu has gone from it.
    connect(menu_ReadScreen, &QAction::triggered, this,
            [this] { QTimer::singleShot(MenuGoneMs, this, &TFrmqlQuery::menu_ReadScreenClick); });
    connect(menu_ReadScreenRegion, &QAction::triggered, this,
            [this] { QTimer::singleShot(MenuGoneMs, this, &TFrmqlQuery::menu_ReadScreenRegionClick); });
    connect(menu_ReadScreenHotkey, &QAction::triggered, this, &TFrmqlQuery::menu_ReadScreenHotkeyClick);

    menu_Help = AddMenu(this, mm_main, "menu_Help", "帮助(&H)");
    I1 = AddItem(menu_Help, "I1", "帮助主题(&I)");
    I1->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(I1);
    menu_Update = AddItem(menu_Help, "menu_Update", "更新(&U)");
    menu_website = AddItem(menu_Help, "menu_website", "主页(&M)");
    AddSeparator(menu_Help, "N1");
    menu_About = AddItem(menu_Help, "menu_About", "关于(&A)");
    connect(I1, &QAction::triggered, this, &TFrmqlQuery::I1Click);
    connect(menu_Update, &QAction::triggered, this, &TFrmqlQuery::menu_UpdateClick);
    connect(menu_website, &QAction::triggered, this, &TFrmqlQuery::menu_websiteClick);
    connect(menu_About, &QAction::triggered, this, &TFrmqlQuery::menu_AboutClick);

    pm_zt = new QMenu(this);
    pm_zt->setObjectName("pm_zt");
    QAction* pop_showMainForm = AddItem(pm_zt, "pop_showMainForm", "显示主窗体");
    QAction* pop_update = AddItem(pm_zt, "pop_update", "更新(&U)");
    QAction* pop_webSite = AddItem(pm_zt, "pop_webSite", "主页(&M)");
    AddSeparator(pm_zt, "N3");
    QAction* pop_About = AddItem(pm_zt, "pop_About", "关于(&A)");
    AddSeparator(pm_zt, "N4");
    QAction* pop_Exit = AddItem(pm_zt, "pop_Exit", "退出(&E)");
    connect(pop_showMainForm, &QAction::triggered, this, &TFrmqlQuery::pop_showMainFormClick);
    connect(pop_update, &QAction::triggered, this, &TFrmqlQuery::menu_UpdateClick);
    connect(pop_webSite, &QAction::triggered, this, &TFrmqlQuery::menu_websiteClick);
    connect(pop_About, &QAction::triggered, menu_About, &QAction::trigger);
    connect(pop_Exit, &QAction::triggered, this, &TFrmqlQuery::pop_ExitClick);
}

QWidget* TFrmqlQuery::BuildTopStrip()
{
    pnl_top = new QWidget(this);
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
    lbledt_content->installEventFilter(this);
    connect(lbledt_content, &QLineEdit::textChanged, this, &TFrmqlQuery::lbledt_contentChange);

    btn_Search = new QPushButton(Picture("search.svg"), QStringLiteral("查找"), pnl_top);
    btn_Search->setObjectName("btn_Search");
    btn_Search->setEnabled(false);
    qt::SetAccessible(btn_Search, QStringLiteral("查找"), QStringLiteral("在本地题库中查找关键字 (回车)"));
    connect(btn_Search, &QPushButton::clicked, this, &TFrmqlQuery::btn_SearchClick);

    btn_baidu = new QPushButton(Picture("web.svg"), QStringLiteral("百度"), pnl_top);
    btn_baidu->setObjectName("btn_baidu");
    btn_baidu->setEnabled(false);
    qt::SetAccessible(btn_baidu, QStringLiteral("百度"), QStringLiteral("在网页中搜索关键字 (Esc)"));
    connect(btn_baidu, &QPushButton::clicked, this, &TFrmqlQuery::btn_baiduClick);

    btn_PrintScreen = new QToolButton(pnl_top);
    btn_PrintScreen->setObjectName("btn_PrintScreen");
    btn_PrintScreen->setIcon(Picture("copy.svg"));
    btn_PrintScreen->setToolTip(QStringLiteral("屏幕截图"));
    // The tooltip is the documented one; what the button does is copy.
    qt::SetAccessible(btn_PrintScreen, QStringLiteral("复制答案"),
                      QStringLiteral("把答案栏中选中的文字复制到剪贴板"));
    btn_PrintScreen->setAutoRaise(true);
    connect(btn_PrintScreen, &QToolButton::clicked, this, &TFrmqlQuery::btn_PrintScreenClick);

    btn_ReadScreen = new QToolButton(pnl_top);
    btn_ReadScreen->setObjectName("btn_ReadScreen");
    btn_ReadScreen->setIcon(Picture("read-screen.svg"));
    btn_ReadScreen->setToolTip(U(ReadScreenCaption));
    btn_ReadScreen->setAccessibleName(U(ReadScreenCaption));
    btn_ReadScreen->setAutoRaise(true);
    connect(btn_ReadScreen, &QToolButton::clicked, this, &TFrmqlQuery::menu_ReadScreenClick);

    layout->addWidget(label);
    layout->addWidget(lbledt_content, 1);
    layout->addWidget(btn_ReadScreen);
    layout->addWidget(btn_Search);
    layout->addWidget(btn_baidu);
    layout->addWidget(btn_PrintScreen);

    // Enter is the search button's and Esc the web search's, each only while
    // its button is enabled, wherever the focus is in the window.
    const auto clickIfEnabled = [this](QAbstractButton* button) {
        return [button] {
            if (button->isEnabled())
                button->click();
        };
    };
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto* enter = new QShortcut(QKeySequence(key), this);
        enter->setObjectName("btn_SearchShortcut");
        connect(enter, &QShortcut::activated, this, clickIfEnabled(btn_Search));
    }
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setObjectName("btn_baiduShortcut");
    connect(esc, &QShortcut::activated, this, clickIfEnabled(btn_baidu));
    return pnl_top;
}

QWidget* TFrmqlQuery::BuildPages()
{
    pgc_search = new QTabWidget(this);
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

void TFrmqlQuery::BuildLocalPage()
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
    connect(lst_backQuestion, &QListWidget::itemSelectionChanged, this, &TFrmqlQuery::lst_backQuestionClick);
    connect(lst_backQuestion, &QListWidget::itemClicked, this, &TFrmqlQuery::lst_backQuestionClick);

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
                          2 * static_cast<int>(redt_result->document()->documentMargin()) + 2 * redt_result->frameWidth();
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
    qt::SetAccessible(lst_backAnswer, QStringLiteral("答案列表"), QStringLiteral("找到的各题的答案, 与题目列表一一对应"));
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
    connect(opener, &QToolButton::clicked, this, [this] {
        SizePnl_answer->setVisible(!SizePnl_answer->isVisible());
        if (SizePnl_answer->isVisible())
            SizePnl_answer->raise();
    });
    connect(SizePnl_answer, &QDockWidget::visibilityChanged, opener, [this, opener](bool) {
        opener->setArrowType(SizePnl_answer->isHidden() ? Qt::LeftArrow : Qt::RightArrow);
    });
    localLayout->addWidget(dockHost, 1);
    localLayout->addWidget(opener);
}

void TFrmqlQuery::BuildWebPage()
{
    // ts_google: the web pane and the survey line under it.
    ts_google = new QWidget(pgc_search);
    ts_google->setObjectName("ts_google");
    auto* webLayout = new QVBoxLayout(ts_google);
    webLayout->setContentsMargins(0, 0, 0, 0);
    webLayout->setSpacing(0);
    wbAds = new WebPane(ts_google);
    qt::SetAccessible(wbAds, QStringLiteral("网页"), QStringLiteral("起始页和网页搜索的结果"));
    connect(wbAds, &WebPane::Quit, this, &TFrmqlQuery::wbAdsQuit);
    lbl_PleaseClick = new QLabel(U(SurveyLabelText), ts_google);
    lbl_PleaseClick->setObjectName("lbl_PleaseClick");
    lbl_PleaseClick->setAlignment(Qt::AlignCenter);
    lbl_PleaseClick->setCursor(Qt::PointingHandCursor);
    lbl_PleaseClick->setWordWrap(true);
    QFont underlined = lbl_PleaseClick->font();
    underlined.setUnderline(true);
    lbl_PleaseClick->setFont(underlined);
    qt::SetAccessible(lbl_PleaseClick, U(SurveyLabelText), QStringLiteral("点击在浏览器中打开"));
    lbl_PleaseClick->installEventFilter(this);
    webLayout->addWidget(wbAds, 1);
    webLayout->addWidget(lbl_PleaseClick);
}

// The red captions and the answer pane's background follow the window's
// palette, light or dark; called again whenever the palette changes. The
// window's own palette is read: when it changes, the children learn of it
// only after the window.
void TFrmqlQuery::ApplyPaletteColours()
{
    const QColor background = palette().color(QPalette::Window);
    qt::SetTextColour(pnl_answer, FailureColor, background);
    qt::SetTextColour(lbl_PleaseClick, FailureColor, background);
    // The answer pane takes the colour of its caption strip (FormPaint).
    QPalette panePalette = redt_result->palette();
    panePalette.setColor(QPalette::Base, background);
    redt_result->setPalette(panePalette);
}

void TFrmqlQuery::BuildStatusBar()
{
    stat_main = new QStatusBar(this);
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
        statPanels_[i] = panel;
    }
    setStatusBar(stat_main);
    stat_main->installEventFilter(this);
}

void TFrmqlQuery::BuildTray()
{
    // Not shown until the window is first minimised into it; goes with the window.
    TrayIco_zt = new qt::TrayIcon(windowIcon(), U(TrayToolTip), this);
    TrayIco_zt->setObjectName("TrayIco_zt");
    TrayIco_zt->SetContextMenu(pm_zt);
    connect(TrayIco_zt, &qt::TrayIcon::doubleClicked, this, &TFrmqlQuery::pop_showMainFormClick);
    connect(TrayIco_zt, &qt::TrayIcon::clicked, this, &TFrmqlQuery::TrayIco_ztClick);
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
        wbAds->ShowLocalPage(QUrl(U(addresses_.startPage)));
    else
        wbAds->Navigate(QUrl(U(addresses_.startPage)));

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
    pgc_search->setCurrentIndex(1);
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
    // there; when a search finds the bank changed it drops them and asks for
    // them again.
    columnLoader_ = new ColumnLoader(
        bankPath,
        [this](std::shared_ptr<const CachedColumns> columns) {
            if (columns)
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
        QAction* items[3] = {menu_SearchByChinese, menu_SearchByShortSpell, menu_searchByFullSpell};
        items[searchMode_]->setChecked(true);
    }
    autoCapture_ = settings.autoCapture;
    menu_PrintScreen->setChecked(autoCapture_);
    searchAsYouType_ = settings.searchAsYouType;
    menu_SearchAsYouType->setChecked(searchAsYouType_);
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
        qt::ErrorBox(QString::fromUtf8(e.what()));
    }
}

void TFrmqlQuery::InitPages()
{
    pgc_search->setCurrentIndex(0);
    pgc_search->setTabVisible(0, true);
    pgc_search->setTabVisible(1, false);
}

QString TFrmqlQuery::PanelText(int panel) const
{
    return panel >= 0 && panel < PanelCount ? statPanels_[panel]->text() : QString();
}

void TFrmqlQuery::SetPanelText(int panel, const QString& text) { statPanels_[panel]->setText(text); }

void TFrmqlQuery::ShowSearchMode(std::uint8_t mode)
{
    if (const auto text = SearchModeText(mode))
        SetPanelText(ModePanel, U(*text));
}

void TFrmqlQuery::btn_SearchClick()
{
    btn_Search->setEnabled(false);
    redt_result->clear();
    // The search trims the keyword itself (PrepareKeyword).
    const std::string keyword = qt::ToGbk(lbledt_content->text());
    SetPanelText(SearchStatusPanel, U(SearchingText));
    // The search blocks the event loop: paint the status now, or it would
    // not show until the search is over.
    stat_main->repaint();
    SetPanelText(SearchStatusPanel, QueryQuestions(keyword));
    btn_Search->setEnabled(true);
    pgc_search->setCurrentIndex(0);
}

QString TFrmqlQuery::QueryQuestions(const std::string& keyword) { return QueryQuestions(keyword, SearchStart::Button); }

QString TFrmqlQuery::QueryQuestions(const std::string& keyword, SearchStart start)
{
    const bool typing = start == SearchStart::Typing;
    QString failure;
    const SearchOutcome outcome = search_->Run(keyword, searchMode_, [this, typing, &failure](const std::string& message) {
        // A box for every keystroke would take the keyboard from the
        // player: while typing, the status bar says it instead.
        if (typing)
            failure = QString::fromStdString(message);
        else
            qt::MessageBox::Show(this, {QMessageBox::Critical, windowTitle(), QString::fromStdString(message)});
    });
    if (outcome.failure != SearchOutcome::Failure::QueryFailed) {
        lst_backQuestion->clear();
        lst_backAnswer->clear();
        for (const SearchHit& hit : search_->Hits()) {
            lst_backQuestion->addItem(qt::FromGbk(hit.item));
            lst_backAnswer->addItem(qt::FromGbk(hit.answer));
        }
    }

    const std::string seconds = SecondsText(outcome.elapsedMs, decimalSeparator_);
    QString status;
    try {
        const int count = lst_backQuestion->count();
        if (count > 0) {
            status = U(FoundStatusText(static_cast<size_t>(count), seconds));
            AddColorLine(redt_result, U(QuestionLinePrefix) + lst_backQuestion->item(0)->text(), QuestionColor);
            AddColorLine(redt_result, U(AnswerLinePrefix) + lst_backAnswer->item(0)->text(), AnswerColor);
        } else {
            // The miss is reported even when the screenshot fails. A
            // screenshot on every keystroke that has no answer yet would be
            // noise: only a search the player starts takes one.
            status = U(MissStatusText(seconds));
            if (autoCapture_ && !typing)
                CaptureScreenToFile();
            AddColorLine(redt_result, U(MissLineText), FailureColor);
        }
    } catch (const std::exception&) {
        // The screenshot of a miss is what fails here (a directory that cannot
        // be written, a full disk): the pane says so and the status bar still
        // reports the miss.
        AddColorLine(redt_result, U(DisplayFailureLineText), FailureColor);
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

void TFrmqlQuery::lbledt_contentChange()
{
    // The search trims the keyword itself (PrepareKeyword); here the trim
    // only tells whether there is one.
    const std::string keyword = qt::ToGbk(lbledt_content->text());
    const bool hasKeyword = !TrimControl(keyword).empty();
    btn_Search->setEnabled(hasKeyword);
    btn_baidu->setEnabled(hasKeyword);
    if (searchAsYouType_ && hasKeyword && !fillingFromScreen_)
        SearchAsYouType(keyword);
}

void TFrmqlQuery::SearchAsYouType(const std::string& keyword)
{
    // No "searching" text first: it would flash on every keystroke.
    redt_result->clear();
    SetPanelText(SearchStatusPanel, QueryQuestions(keyword, SearchStart::Typing));
    pgc_search->setCurrentIndex(0);
}

void TFrmqlQuery::menu_SearchAsYouTypeClick()
{
    searchAsYouType_ = menu_SearchAsYouType->isChecked();
    searchAsYouTypeSet_ = true;
}

void TFrmqlQuery::lbledt_contentKeyDown(int key)
{
    if (key != Qt::Key_Down || lst_backQuestion->count() == 0)
        return;
    lst_backQuestion->setFocus();
    lst_backQuestion->setCurrentRow(0);
    lst_backQuestionClick();
}

void TFrmqlQuery::lst_backQuestionClick()
{
    redt_result->clear();
    const int row = lst_backQuestion->currentRow();
    if (row < 0 || !lst_backQuestion->currentItem()->isSelected())
        return;
    lst_backAnswer->setCurrentRow(row);
    AddColorLine(redt_result, U(QuestionLinePrefix) + lst_backQuestion->item(row)->text(), QuestionColor);
    if (QListWidgetItem* answer = lst_backAnswer->item(row))
        AddColorLine(redt_result, U(AnswerLinePrefix) + answer->text(), AnswerColor);
}

void TFrmqlQuery::btn_baiduClick()
{
    const QByteArray keyword = lbledt_content->text().toUtf8();
    const std::string address =
        WebSearchAddress(addresses_.searchTemplate, std::string_view(keyword.constData(), keyword.size()));
    wbAds->Navigate(QUrl(U(address)));
    pgc_search->setCurrentIndex(1);
}

void TFrmqlQuery::btn_PrintScreenClick()
{
    redt_result->setFocus();
    redt_result->copy();
}

void TFrmqlQuery::lbl_PleaseClickClick() { OpenAddress(addresses_.surveyPage); }

void TFrmqlQuery::wbAdsQuit() { close(); }

void TFrmqlQuery::SwitchSearchMode(QAction* item, std::uint8_t mode)
{
    // The item's check mark has already been turned over by the click.
    if (item->isChecked()) {
        for (QAction* other : {menu_SearchByChinese, menu_SearchByShortSpell, menu_searchByFullSpell})
            if (other != item)
                other->setChecked(false);
    }
    searchMode_ = mode;
    ShowSearchMode(mode);
}

void TFrmqlQuery::menu_SearchByChineseClick() { SwitchSearchMode(menu_SearchByChinese, SearchByChinese); }
void TFrmqlQuery::menu_SearchByShortSpellClick() { SwitchSearchMode(menu_SearchByShortSpell, SearchByInitials); }
void TFrmqlQuery::menu_searchByFullSpellClick() { SwitchSearchMode(menu_searchByFullSpell, SearchByFullSpell); }

void TFrmqlQuery::menu_PrintScreenClick() { autoCapture_ = menu_PrintScreen->isChecked(); }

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
    report::gui::TFrmReportQuestion form(this);
    form.exec();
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

void TFrmqlQuery::I1Click() { OpenAddress("file://" + PercentEncode(places_.dataDir + std::string(HelpFileName), true)); }

void TFrmqlQuery::menu_websiteClick() { OpenAddress(addresses_.homePage); }

void TFrmqlQuery::OpenAddress(const std::string& address)
{
    // Fire and forget: a missing page is the browser's to report.
    QDesktopServices::openUrl(QUrl(U(address)));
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
    lbledt_content->setFocus();
    lbledt_content->selectAll();
}

void TFrmqlQuery::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        ApplyPaletteColours();
    } else if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        FormActivate();
    } else if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        // Into the tray when there is one (the icon comes and stays, the
        // window leaves the taskbar); otherwise an ordinary minimised window.
        TrayIco_zt->HideToTray(this);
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
    if (watched == lbledt_content && event->type() == QEvent::KeyPress)
        lbledt_contentKeyDown(static_cast<QKeyEvent*>(event)->key());  // the key goes on to the field
    else if (watched == lbl_PleaseClick && event->type() == QEvent::MouseButtonRelease)
        lbl_PleaseClickClick();
    else if (watched == stat_main && event->type() == QEvent::Paint && !columnsRequested_ && columnLoader_) {
        // The status bar shows on every page: its first paint means the
        // window is on screen, and only then may the columns load begin.
        columnsRequested_ = true;
        QTimer::singleShot(0, columnLoader_, &ColumnLoader::Start);
    }
    return QMainWindow::eventFilter(watched, event);
}


void TFrmqlQuery::BuildScreenRead()
{
    screenRead_ = new ScreenReadAction(config_file, DefaultBankPath(appDir_), this);
    connect(screenRead_, &ScreenReadAction::started, this, [this] { SetPanelText(SearchStatusPanel, U(ReadingStatusText)); });
    connect(screenRead_, &ScreenReadAction::finished, this, &TFrmqlQuery::ShowScreenRead);
    const QString keys = screenRead_->Hotkey().toString(QKeySequence::NativeText);
    switch (screenRead_->HotkeyState()) {
    case qt::GlobalHotkey::GrabResult::Grabbed:
        if (!keys.isEmpty())
            menu_ReadScreen->setText(U(ReadScreenMenuCaption) + QLatin1Char('\t') + keys);
        break;
    case qt::GlobalHotkey::GrabResult::Taken:
        SetPanelText(SearchStatusPanel, U(HotkeyTakenText(keys.toStdString())));
        break;
    case qt::GlobalHotkey::GrabResult::UnknownKey:
        SetPanelText(SearchStatusPanel, U(HotkeyUnknownText(keys.toStdString())));
        break;
    case qt::GlobalHotkey::GrabResult::Unavailable:
        break;  // no desktop-wide keys here: the menu and the button remain
    }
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
    QDialog dialog(this);
    dialog.setObjectName("dlg_ReadScreenHotkey");
    dialog.setWindowTitle(U(ReadScreenCaption));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(U(HotkeyDialogPrompt), &dialog));
    auto* keys = new QKeySequenceEdit(screenRead_->Hotkey(), &dialog);
    keys->setObjectName("edt_ReadScreenHotkey");
    layout->addWidget(keys);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // One combination of keys: the first of what was pressed.
    const QKeySequence chosen = keys->keySequence().isEmpty() ? QKeySequence() : QKeySequence(keys->keySequence()[0]);
    const QString text = chosen.toString(QKeySequence::NativeText);
    try {
        switch (screenRead_->SetHotkey(chosen)) {
        case qt::GlobalHotkey::GrabResult::Grabbed:
            menu_ReadScreen->setText(U(ReadScreenMenuCaption) + (text.isEmpty() ? QString() : QLatin1Char('\t') + text));
            break;
        case qt::GlobalHotkey::GrabResult::Taken:
            qt::WarningBox(U(HotkeyTakenText(text.toStdString())));
            break;
        case qt::GlobalHotkey::GrabResult::UnknownKey:
            qt::WarningBox(U(HotkeyUnknownText(text.toStdString())));
            break;
        case qt::GlobalHotkey::GrabResult::Unavailable:
            qt::WarningBox(U(HotkeyUnavailableText));
            break;
        }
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
    fillingFromScreen_ = true;
    lbledt_content->setText(QString::fromStdString(result.recognized));
    fillingFromScreen_ = false;
    lst_backQuestion->clear();
    lst_backAnswer->clear();
    redt_result->clear();
    int number = 0;
    for (const ocr::OcrHit& hit : result.hits) {
        lst_backQuestion->addItem(QString::number(++number) + QLatin1Char(')') + qt::FromGbk(hit.question));
        lst_backAnswer->addItem(qt::FromGbk(hit.answer));
    }
    const std::string seconds = SecondsText(result.elapsedMs, decimalSeparator_);
    if (number > 0) {
        SetPanelText(SearchStatusPanel, U(FoundStatusText(static_cast<size_t>(number), seconds)));
        AddColorLine(redt_result, U(QuestionLinePrefix) + lst_backQuestion->item(0)->text(), QuestionColor);
        AddColorLine(redt_result, U(AnswerLinePrefix) + lst_backAnswer->item(0)->text(), AnswerColor);
    } else {
        // No screenshot: the question is on screen, it is just not in the bank.
        SetPanelText(SearchStatusPanel, U(MissStatusText(seconds)));
        AddColorLine(redt_result, U(MissLineText), FailureColor);
    }
    pgc_search->setCurrentIndex(0);
}

}  // namespace ql::gui
