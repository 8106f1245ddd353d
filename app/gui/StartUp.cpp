// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/StartUp.h"

#include "app/MainWindowTexts.h"
#include "app/gui/ScreenReadAction.h"
#include "app/gui/TFrmqlQuery.h"
#include "platform/AppPlaces.h"
#include "platform/ApplicationDir.h"
#include "platform/LicenceNotice.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/SingleInstance.h"
#include "platform/qt/WebEngineSetup.h"
#include "upgrade/texts/UpgradeTexts.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace ql::gui {
namespace {

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    // An empty value counts as not set.
    return value && *value;
}

void PrintNoDisplay()
{
    const std::string dir = ApplicationDir();
    // All five %s get the same directory, put directly before the program's name.
    std::fprintf(stderr,
                 "qlquery: no display to open ($DISPLAY and $WAYLAND_DISPLAY are not set).\n"
                 "qlquery is a desktop window and needs a graphical session. Without one:\n"
                 "\n"
                 "  run it on a virtual X server:\n"
                 "      xvfb-run -a %sqlquery\n"
                 "  or\n"
                 "      Xvfb :99 -screen 0 1280x800x24 &\n"
                 "      DISPLAY=:99 %sqlquery\n"
                 "\n"
                 "  or search the same bank from the terminal with qlq:\n"
                 "      %sqlq search 明月\n"
                 "      %sqlq search --mode 1 CQMYG\n"
                 "      %sqlq --help\n",
                 dir.c_str(), dir.c_str(), dir.c_str(), dir.c_str(), dir.c_str());
}

// Where the bank and the settings are depends on how the program runs:
// beside it (portable), or the user's own (installed).
void PrintHelp()
{
    const AppPlaces places = FindAppPlaces();
    std::printf("Usage: qlquery [--help | --version | --read-screen]\n");
    // installed decides between the two texts: the user's own bank and settings, or files beside
    // the program.
    if (places.installed)
        std::printf("Opens the question search window on your own question bank,\n"
                    "  %s\n"
                    "(copied at first start from the one installed with the program,\n"
                    "  %s).\n"
                    "Settings: %s\n",
                    places.BankFile().c_str(), places.ShippedBankFile().c_str(), places.ConfigFile().c_str());
    else
        std::printf("Opens the question search window on the question bank beside the program,\n"
                    "  %s\n"
                    "Settings, screenshots (ScreenPic/) and help.htm are beside it too.\n",
                    places.BankFile().c_str());
    std::printf("--read-screen: the running window reads the question in its screen region now\n"
                "(it is started first when none runs); bind it to a key in the desktop's settings.\n");
    // %% prints a literal %s, telling that the search address takes one %s.
    std::printf("Environment: QLQUERY_START_PAGE, QLQUERY_SEARCH_URL (one %%s), QLQUERY_HOME_PAGE,\n"
                "QLQUERY_REPORT_URL, QLQUERY_UPDATE_URL, QLQUERY_UPDATE_KEY (release public key, base64),\n"
                "QLQUERY_WEBENGINE_LOG (the web engine's messages on the terminal).\n");
}

}  // namespace

std::optional<int> BeforeApplication(int argc, char** argv)
{
    // The first --version or --help found wins; the other arguments are ignored here. Returning 0
    // ends the program before any window is made.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--version" || arg == "-v") {
            std::printf("qlquery %.*s\n%.*s", static_cast<int>(ProgramVersion.size()), ProgramVersion.data(),
                        static_cast<int>(LicenceNotice.size()), LicenceNotice.data());
            return 0;
        }
        if (arg == "--help" || arg == "-h") {
            PrintHelp();
            return 0;
        }
    }
    // QT_QPA_PLATFORM lets a platform plugin chosen by name, such as offscreen, run without either
    // display variable.
    if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY") && !IsSet("QT_QPA_PLATFORM")) {
        PrintNoDisplay();
        return 1;
    }
    qt::PrepareWebEngine();
    // nullopt tells the caller to go on and make the application.
    return std::nullopt;
}

QString StandardTextsLocale(const std::string& localeName)
{
    using upgrade::TauVevuVavividuLanguage;
    // Only a traditional-Chinese locale gives zh_TW; every other locale, Chinese or not, gives
    // zh_CN.
    const bool traditional = upgrade::LanguageFromId(upgrade::LanguageIdFromLocale(localeName)) ==
                             TauVevuVavividuLanguage::wlChineseTraditional;
    return traditional ? QStringLiteral("zh_TW") : QStringLiteral("zh_CN");
}

namespace {

// Qt's catalogues (Debian's qt6-translations-l10n): "qt" gathers the base
// modules, "qtwebengine" the web pane's menu. A missing one leaves English.
void LoadQtTranslations(QApplication& app)
{
    const QString locale = StandardTextsLocale(upgrade::SystemLocaleName());
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* catalogue : {"qt", "qtwebengine"}) {
        // Each translator is owned by app; one that fails to load is deleted, so only loaded
        // catalogues are installed.
        auto* translator = new QTranslator(&app);
        if (translator->load(QString::fromLatin1(catalogue) + u'_' + locale, dir))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
}

}  // namespace

void SetUpApplication(QApplication& app)
{
    LoadQtTranslations(app);
    qt::QuietWebEngineReport();
    app.setApplicationName(QString::fromUtf8(ApplicationTitle.data(), static_cast<qsizetype>(ApplicationTitle.size())));
    app.setApplicationVersion(QString::fromUtf8(ProgramVersion.data(), static_cast<qsizetype>(ProgramVersion.size())));
    // The desktop file name lets the desktop match the window to the program's entry.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(DesktopFileName.data(), DesktopFileName.size()));
    // Closing the last window does not end the event loop; quitting has to be done explicitly.
    app.setQuitOnLastWindowClosed(false);
}

void ShowSecondCopyBox()
{
    qt::MessageBox::Show(nullptr, {QMessageBox::Information,
                                   QString::fromUtf8(SecondCopyCaption.data(), SecondCopyCaption.size()),
                                   QString::fromUtf8(SecondCopyText.data(), SecondCopyText.size()), QMessageBox::Ok,
                                   QMessageBox::NoButton, true});
}

void ServeLaterCopies(qt::SingleInstance& guard, TFrmqlQuery& window)
{
    // The connections use window as context, so Qt drops them when the window is destroyed, and
    // the captured reference is never used after it.
    QObject::connect(&guard, &qt::SingleInstance::raiseRequested, &window, &TFrmqlQuery::RaiseFromSecondCopy);
    QObject::connect(&guard, &qt::SingleInstance::readScreenRequested, &window, [&window] { ReadScreenNow(window); });
}

void ReadScreenNow(TFrmqlQuery& window)
{
    // Without a screen-read action, a request does nothing.
    if (ScreenReadAction* action = window.ScreenRead())
        action->Trigger();
}

bool ReadScreenRequested(int argc, char** argv)
{
    // --read-screen counts wherever it stands among the arguments.
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--read-screen")
            return true;
    return false;
}

int AskFirstToReadScreen(qt::SingleInstance& guard)
{
    // Exit status 0 only when the running copy answered; otherwise the message explains why
    // nothing was read, and the status is 1.
    if (guard.AskFirstToReadScreen())
        return 0;
    std::fprintf(stderr, "qlquery: the running qlquery did not answer; the screen was not read.\n");
    return 1;
}

int RefuseSecondCopy(qt::SingleInstance& guard)
{
    // Unreachable (stopped, or still starting): the box is shown all the same.
    guard.AskFirstToRaise();
    ShowSecondCopyBox();
    return 0;
}

}  // namespace ql::gui
