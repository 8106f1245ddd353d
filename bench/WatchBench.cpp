// SPDX-License-Identifier: GPL-3.0-or-later
// 工具 > 自动识别 on a private Xvfb: what watching an unchanged question box
// costs (the process and the X server together, as a share of one core),
// beside the same window idle with watching off; and how long a new question
// takes from shown to answered (read and shown, whether the bank has it).
#include "app/ScreenReadSettings.h"
#include "app/config.h"
#include "app/gui/ScreenWatch.h"
#include "app/gui/TFrmqlQuery.h"
#include "app/gui/WebPane.h"
#include "platform/qt/WebEngineSetup.h"
#include "questionbank/BankFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextPicture.h"
#include "tests/support/XSession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace ql::bench {
namespace {

// The watched screen region saved in config.ini and the position of the game label are both taken
// from these, so the watcher looks exactly at the panel.
constexpr QPoint BoxAt(40, 400);
constexpr QSize BoxSize(600, 240);  // a quiz panel, header, question and options
// Length of each idle measurement, with watching off and with it on.
constexpr int IdleSeconds = 20;

double ProcessCpuMs()
{
    timespec ts{};
    // CPU time of every thread of this process, e.g. 2 s and 500000000 ns gives 2500 ms.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// CPU time of another process so far (utime + stime of /proc/PID/stat).
double OtherProcessCpuMs(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name in parentheses may itself hold spaces or parentheses, so parsing starts
    // after the last ')'.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    // Skipping ") " makes the first field read field 3, so the loop's counter matches the
    // numbering of the stat fields.
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    // utime and stime are in clock ticks: 250 ticks at 100 ticks per second give 2500 ms. An
    // unreadable file gives 0.
    return double(utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

QImage Panel(const QString& question)
{
    QImage panel(BoxSize, QImage::Format_RGB32);
    // The same colour as each text picture's paper, so the rendered lines blend into the panel.
    panel.fill(QColor(60, 40, 30));
    QPainter painter(&panel);
    const auto line = [&](const QString& text, int y) {
        painter.drawImage(
            12, y,
            test::RenderTextPicture(
                {.text = text, .pixelSize = 20, .ink = QColor(250, 240, 210), .paper = QColor(60, 40, 30)}));
    };
    line(QString::fromUtf8("科举·乡试 第7题"), 10);
    // Only the question line changes between panels; the header and both option lines stay the
    // same.
    line(question, 70);
    line(QString::fromUtf8("A、疑是地上霜    B、低头思故乡"), 130);
    line(QString::fromUtf8("C、举头望明月    D、白日依山尽"), 180);
    return panel;
}

struct Idle {
    double processPercent;
    double serverPercent;
    // Counts of the watcher's looks and reads during the measured span only.
    int looks;
    int reads;
};

// Runs the window for IdleSeconds on an unchanged screen.
Idle MeasureIdle(const test::XSession& x, gui::TFrmqlQuery& window)
{
    QTest::qWait(1000);  // past the first look and read
    // Baselines taken after the first look and read, so the startup work is not counted in the
    // idle figures.
    const int looks = window.Watch()->Looks(), reads = window.Watch()->Reads();
    QElapsedTimer wall;
    wall.start();
    const double cpu = ProcessCpuMs(), server = OtherProcessCpuMs(x.ServerPid());
    QTest::qWait(IdleSeconds * 1000);
    const double ms = double(wall.elapsed());
    // Percent of one core is CPU ms over wall ms: 200 ms of CPU in 20000 ms gives 1%.
    return {100.0 * (ProcessCpuMs() - cpu) / ms, 100.0 * (OtherProcessCpuMs(x.ServerPid()) - server) / ms,
            window.Watch()->Looks() - looks, window.Watch()->Reads() - reads};
}

}  // namespace
}  // namespace ql::bench

int main(int argc, char** argv)
{
    using namespace ql;
    using namespace ql::bench;
    test::XSession x;
    // Without the private X server, nothing can be measured; the run stops with an exit code of 1.
    if (!x.Ok()) {
        std::fprintf(stderr, "no X server: %s\n", x.Why().c_str());
        return 1;
    }
    // Set before QApplication is built, since Qt chooses the platform and display while it starts.
    qputenv("DISPLAY", QByteArray::fromStdString(x.Display()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QLQUERY_START_PAGE", "about:blank");
    qputenv("QLQUERY_UPDATE_URL", "file:///nonexistent/qnlr/update.inf");
    qt::PrepareWebEngine();
    QApplication app(argc, argv);
    gui::WebPane::SetEngineEnabled(false);

    test::TempDir dir;
    // The window gets its own copy of the default bank and its config.ini in a temporary folder.
    std::filesystem::copy_file(DefaultBankPath(), dir.File("GameData.mdb"));
    const std::string config = dir.File("config.ini");
    SaveScreenRegion(config, {BoxAt.x(), BoxAt.y(), BoxSize.width(), BoxSize.height()});

    QLabel game;
    // Frameless and bypassing the window manager, so the label sits exactly on the saved region.
    game.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    game.setFixedSize(BoxSize);
    game.setPixmap(QPixmap::fromImage(Panel(QString::fromUtf8("床前明月光的下一句"))));
    game.move(BoxAt);
    game.show();
    if (!QTest::qWaitForWindowExposed(&game)) {
        std::fprintf(stderr, "the question box did not show\n");
        return 1;
    }

    Idle off{}, on{};
    {
        SaveScreenReadWatch(config, false);
        TIniOptions options;
        gui::TFrmqlQuery window(options, dir.Path() + "/");
        window.move(660, 20);
        window.show();
        off = MeasureIdle(x, window);
    }
    std::vector<double> answered;
    {
        SaveScreenReadWatch(config, true);
        TIniOptions options;
        gui::TFrmqlQuery window(options, dir.Path() + "/");
        window.move(660, 20);
        window.show();
        // What was read shows in the keyword field, whether the bank has the
        // question or not.
        auto* keyword = window.findChild<QLineEdit*>(QStringLiteral("lbledt_content"));
        const auto read = [keyword] { return keyword->text(); };
        // Waits up to 30 s for the first read to reach the keyword field; only then does the idle
        // measurement with watching on begin.
        if (!QTest::qWaitFor([&] { return !read().isEmpty(); }, 30000)) {  // the model loaded
            std::fprintf(stderr, "the first question was never answered\n");
            return 1;
        }
        on = MeasureIdle(x, window);

        // Each differs from the one before.
        const char* questions[] = {"春眠不觉晓的下一句", "白日依山尽的下一句", "床前明月光的下一句",
                                   "欲穷千里目的下一句", "举头望明月的下一句", "明月几时有的下一句"};
        // Three rounds of six questions give at most 18 timings. Each question differs from the
        // one shown just before, so the field must change.
        for (int round = 0; round < 3; ++round)
            for (const char* q : questions) {
                const QString question = QString::fromUtf8(q);
                const QString before = read();
                QElapsedTimer shown;
                game.setPixmap(QPixmap::fromImage(Panel(question)));
                // The timer starts after the new pixmap is set, so it measures from shown to read.
                shown.start();
                if (QTest::qWaitFor([&] { return read() != before; }, 10000))
                    answered.push_back(double(shown.elapsed()));
                else
                    std::printf("  not answered: %s (read %s)\n", q, read().toUtf8().constData());
                // A short pause before the next question lets the window settle.
                QTest::qWait(500);
            }
    }
    // Sorted so that answered[size / 2] is the median: index 9 of 18, the upper middle. The last
    // entry is the worst.
    std::sort(answered.begin(), answered.end());
    std::printf("Watching an unchanged %dx%d panel for %d s, share of one core:\n", BoxSize.width(), BoxSize.height(),
                IdleSeconds);
    std::printf("| Side | qlquery | X server | Together | Looks | Reads |\n|---|---|---|---|---|---|\n");
    std::printf("| watch on | %.2f%% | %.2f%% | %.2f%% | %d | %d |\n", on.processPercent, on.serverPercent,
                on.processPercent + on.serverPercent, on.looks, on.reads);
    std::printf("| watch off (reference) | %.2f%% | %.2f%% | %.2f%% | %d | %d |\n", off.processPercent,
                off.serverPercent, off.processPercent + off.serverPercent, off.looks, off.reads);
    // On minus off, each side the sum of process and server: e.g. 0.8 + 0.5 − 0.3 − 0.2 gives
    // 0.8%.
    std::printf("Watching's own cost: %.2f%% of one core (goal: at most 1%%)\n",
                on.processPercent + on.serverPercent - off.processPercent - off.serverPercent);
    if (!answered.empty())
        std::printf("New question shown to answered, %zu questions: median %.0f ms, worst %.0f ms\n", answered.size(),
                    answered[answered.size() / 2], answered.back());
    return 0;
}
