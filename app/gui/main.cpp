// SPDX-License-Identifier: GPL-3.0-or-later
// qlquery: the question search window.
#include "app/EndingFailure.h"
#include "app/config.h"
#include "app/gui/StartUp.h"
#include "app/gui/TFrmqlQuery.h"
#include "platform/ApplicationDir.h"
#include "platform/qt/FontConfigWarmUp.h"
#include "platform/qt/FormFont.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/QuitSignals.h"
#include "platform/qt/SessionBusWarmUp.h"
#include "platform/qt/SingleInstance.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    if (const std::optional<int> exitCode = ql::gui::BeforeApplication(argc, argv))
        return *exitCode;
    // Read beside the application object's start, before the window's first text.
    ql::qt::FontConfigWarmUp fontConfig;
    QApplication app(argc, argv);
    ql::gui::SetUpApplication(app);

    const bool readScreen = ql::gui::ReadScreenRequested(argc, argv);
    ql::qt::SingleInstance guard;  // held until the process ends
    if (!guard.IsFirst())
        return readScreen ? ql::gui::AskFirstToReadScreen(guard) : ql::gui::RefuseSecondCopy(guard);
    // The window's menu bar and tray icon wait for the session bus: it is
    // connected while the window is built.
    const ql::qt::SessionBusWarmUp sessionBus;

    // Before any box: a session ending while one waits at start-up ends the
    // program too (the box's report is kept for the next start).
    ql::qt::QuitSignals quitSignals;
    ql::gui::TFrmqlQuery* shown = nullptr;
    bool endedAtStart = false;
    // The window system is synced first, so a resize or move it already made
    // (and the session saw) is the one saved, not one still queued.
    QObject::connect(&quitSignals, &ql::qt::QuitSignals::received, &app, [&] {
        if (!shown) {
            endedAtStart = true;
            QCoreApplication::exit(0);
            return;
        }
        QGuiApplication::sync();
        shown->EndBySignal();
    });

    fontConfig.Wait();
    // Without a Chinese font every text of the window is a row of boxes: say
    // why where someone running it from a terminal will look.
    if (ql::qt::SongFaceFamily().isEmpty())
        std::fprintf(stderr, "qlquery: no font with Chinese characters is installed, so the window's texts cannot be "
                             "shown; install one (fonts-wqy-microhei, fonts-noto-cjk or fonts-arphic-ukai)\n");
    // Every text of the window, menus and pages too, from the forms' one Chinese face.
    ql::qt::UseFormFacesEverywhere();
    ql::gui::TFrmqlQuery window(ql::IniOptions(), ql::ApplicationDir());
    if (!window.Started())
        return 1;
    if (endedAtStart)
        return 0;
    // What the settings met when a session ended the last run: shown once.
    if (const std::optional<std::string> failure = ql::ReadEndingFailure()) {
        ql::qt::ErrorBox(QString::fromStdString(*failure));
        if (endedAtStart)
            return 0;
        ql::RemoveEndingFailure();
    }
    shown = &window;
    ql::gui::ServeLaterCopies(guard, window);
    // The program ends with its window. (quit() would first try to close every
    // other window, and the upgrade wizard asks before it lets itself be
    // closed; the upgrade ends itself when the application quits.)
    QObject::connect(&window, &ql::gui::TFrmqlQuery::Closed, &app, [] { QCoreApplication::exit(0); });
    // A session ending (SIGTERM) or Ctrl+C closes the window as its close
    // button does (above), so the settings are saved then too.
    window.show();
    if (readScreen)  // started by the shortcut: read once the window is up
        QTimer::singleShot(0, &window, [&window] { ql::gui::ReadScreenNow(window); });
    return app.exec();
}
