// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/TFrmAbout.h"

#include "app/MainWindowTexts.h"
#include "app/gui/ScrollingText.h"
#include "platform/qt/FormFont.h"
#include "platform/qt/FormParts.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

// The banner is compiled into this static library; see TFrmqlQuery.cpp.
static void InitAboutPictures() { Q_INIT_RESOURCE(qlquery); }

namespace ql::gui {
namespace {

// Every text of the box passes through here, so the Chinese source literals are read as UTF-8.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Headings and the closing signature are drawn in blue, the credit list in black.
const QColor Blue(0, 0, 255);
const QColor Black(0, 0, 0);

// The full notice appears only as the rights label's tooltip and accessible description; the label
// itself shows a two-line short form.
constexpr char RightsNotice[] =
    "Quenlor科举答题器（qlQuery）是自由软件：你可以依照自由软件基金会发布的 GNU 通用公共许可证"
    "第 3 版或（按你的选择）任何更新的版本再发布和/或修改它。本程序不提供任何担保。"
    "许可证全文见 https://www.gnu.org/licenses/gpl-3.0.html，详见帮助（F1）的“许可证”一节。";

// What the tool stands on, and nobody invented: the libraries and data it is
// built from.
std::vector<ScrollingText::Line> PeopleLines()
{
    using qt::FormFace;
    using qt::FormFont;
    // Three fonts for the scrolling page: a bold heading, a plain list face and a larger
    // signature.
    const QFont heading = FormFont(FormFace::Hei, 12, true);
    const QFont list = FormFont(FormFace::Kai, 12);
    const QFont signature = FormFont(FormFace::Kai, 15);
    // Each line carries its own text, font and colour; an empty QString makes a blank spacer line
    // between the groups.
    std::vector<ScrollingText::Line> lines = {
        {U("贡献者名单"), heading, Blue},
        {U("☆特别感谢☆"), heading, Blue},
        {QString(), list, Black},
    };
    // Each entry becomes one list line in this order; an entry that opens with a dash continues
    // the line above it, so pairs must stay together.
    const char* credits[] = {
        "Qt 6 —— 窗口与界面",
        "SQLite 3 —— 题库数据库引擎",
        "libjpeg-turbo —— 截图的 JPEG 编码",
        "libcurl —— 升级时的网络传输",
        "GNU C 库 iconv —— GBK 编码转换",
        "GoogleTest —— 自动测试",
        "Unicode Unihan 汉字数据库",
        "—— 汉字的拼音读音",
        "fortunes-zh 唐诗三百首、宋词一百首",
        "—— 示例题库里的诗句",
    };
    for (const char* credit : credits)
        lines.push_back({U(credit), list, Black});
    lines.push_back({QString(), list, Black});
    lines.push_back({U("感谢你们的支持!同时感谢所有支持vire的网友"), heading, Blue});
    lines.push_back({QString(), list, Black});
    lines.push_back({U("qlQuery 项目"), signature, Blue});
    // The last line repeats the window caption, the same text the main window uses as its title.
    lines.push_back({QString::fromStdString(WindowCaption()), signature, Blue});
    return lines;
}

}  // namespace

TFrmAbout::TFrmAbout(QWidget* owner) : QDialog(owner)
{
    // The banner pixmap is loaded from the resource path below, so the resource must be registered
    // before that line runs.
    InitAboutPictures();
    setObjectName("FrmAbout");
    setWindowTitle(U("关于"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFont(qt::FormFont(qt::FormFace::Song, 12));
    // The children are placed by absolute geometry inside this 311 by 272 area, so changing the
    // size means moving them too.
    setFixedSize(311, 272);

    WaterImg_about = new QLabel(this);
    WaterImg_about->setObjectName("WaterImg_about");
    WaterImg_about->setGeometry(0, 0, 311, 65);
    WaterImg_about->setScaledContents(true);
    WaterImg_about->setPixmap(QPixmap(QStringLiteral(":/qlquery/about-banner.svg")));
    WaterImg_about->setAttribute(Qt::WA_TransparentForMouseEvents);

    pgc_info = new QTabWidget(this);
    pgc_info->setObjectName("pgc_info");
    // With x at -2 and a width of 313, the page frame reaches just past both edges of the 311-wide
    // box. With the tab bar hidden, pages change only through setCurrentIndex.
    pgc_info->setGeometry(-2, 71, 313, 145);
    pgc_info->setDocumentMode(true);
    pgc_info->tabBar()->hide();

    ts_author = new QWidget;
    ts_author->setObjectName("ts_author");
    // The author page is index 0 and the people page is index 1; FormCreate, btn_helperClick and
    // showEvent rely on that order.
    pgc_info->addTab(ts_author, QString());
    lbl_about = new QLabel(U("Quenlor 科举答题器：答题时输入题目里的几个字或拼音首字母，马上查出题库中的题目和答案。"),
                           ts_author);
    lbl_about->setObjectName("lbl_about");
    lbl_about->setGeometry(8, 11, 281, 35);
    lbl_about->setWordWrap(true);
    lbl_author = qt::FormLabel(ts_author, "lbl_author", U("作者：qlQuery 项目"), 8, 58);
    lbl_QQ = qt::FormLabel(ts_author, "lbl_QQ", U("反馈：按 F1 见帮助"), 8, 74);
    lbl_Email = qt::FormLabel(ts_author, "lbl_Email", U("主页：帮助→主页"), 147, 74);
    lbl_Rights = qt::FormLabel(ts_author, "lbl_Rights", QString(), 37, 96);
    lbl_Rights->setFont(qt::FormFont(qt::FormFace::Song, 14, true));
    // The notice of a free program: who holds the copyright, the licence,
    // no warranty, and (on hover, and in the help) where the licence is.
    lbl_Rights->setText(U("© 2011-2026 qlQuery 项目\nGPL-3.0+ 自由软件，无任何担保"));
    lbl_Rights->setToolTip(U(RightsNotice));
    lbl_Rights->setAccessibleDescription(U(RightsNotice));
    // Resizes the label to fit both lines of the text just set.
    lbl_Rights->adjustSize();
    // Runs once the label exists; changeEvent repeats it on each later palette change.
    ApplyPaletteColours();

    ts_people = new QWidget;
    ts_people->setObjectName("ts_people");
    pgc_info->addTab(ts_people, QString());
    auto* fill = new QVBoxLayout(ts_people);
    fill->setContentsMargins(0, 0, 0, 0);
    scr_people = new ScrollingText(ts_people);
    scr_people->setObjectName("scr_people");
    fill->addWidget(scr_people);
    // The lines are set once here; nothing scrolls until Start is called.
    scr_people->SetLines(PeopleLines());

    bvl_about = new QFrame(this);
    bvl_about->setObjectName("bvl_about");
    bvl_about->setGeometry(4, 222, 298, 3);
    bvl_about->setFrameStyle(QFrame::HLine | QFrame::Sunken);

    btn_helper = qt::FormButton(this, "btn_helper", U("贡献者"), {56, 231, 75, 25});
    connect(btn_helper, &QPushButton::clicked, this, &TFrmAbout::btn_helperClick);
    btn_OK = qt::FormButton(this, "btn_OK", U("确定"), {188, 231, 75, 25});
    btn_OK->setDefault(true);
    connect(btn_OK, &QPushButton::clicked, this, &TFrmAbout::btn_OKClick);

    FormCreate();
}

void TFrmAbout::FormCreate() { pgc_info->setCurrentIndex(0); }

void TFrmAbout::ApplyPaletteColours()
{
    // The rights line is blue on a light box, a light blue on a dark one.
    qt::SetTextColour(lbl_Rights, Blue, palette().color(QPalette::Window));
}

void TFrmAbout::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The null check skips a palette change that arrives before the constructor has created the
    // rights label.
    if (event->type() == QEvent::PaletteChange && lbl_Rights)
        ApplyPaletteColours();
}

void TFrmAbout::btn_helperClick()
{
    // The button's own caption holds the state: "贡献者" means the author page is showing. Each click
    // swaps the page, starts or stops the scroll, and relabels the button.
    if (btn_helper->text() == U("贡献者")) {
        pgc_info->setCurrentIndex(1);
        scr_people->Start();
        btn_helper->setText(U("<关于"));
    } else {
        pgc_info->setCurrentIndex(0);
        scr_people->Stop();
        btn_helper->setText(U("贡献者"));
    }
}

void TFrmAbout::btn_OKClick() { accept(); }

void TFrmAbout::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Reopening the box with the people page still current resumes the scroll; on the author page
    // it stays stopped.
    if (pgc_info->currentIndex() == 1)
        scr_people->Start();
}

void TFrmAbout::hideEvent(QHideEvent* event)
{
    // Every hide stops the scroll, whichever page is current, so it never runs while the box is
    // off screen.
    scr_people->Stop();
    QDialog::hideEvent(event);
}

}  // namespace ql::gui
