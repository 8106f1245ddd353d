#include "platform/qt/WebEngineSetup.h"

#include <QCoreApplication>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace ql::qt {

namespace {

// Puts ours in front of what the variable holds, so the user's own settings,
// coming later, win.
void PrependEnv(const char* name, const std::string& ours, char separator)
{
    const char* current = std::getenv(name);
    const std::string value = current && *current ? ours + separator + current : ours;
    ::setenv(name, value.c_str(), 1);
}

}  // namespace

void PrepareWebEngine()
{
    // The web engine's start-up report (its context, the sandbox notice,
    // Chromium's log below fatal) goes to stderr only when asked for.
    const char* verbose = std::getenv("QLQUERY_WEBENGINE_LOG");
    if (!verbose || !*verbose) {
        PrependEnv("QT_LOGGING_RULES", "qt.webenginecontext.info=false;default.info=false", ';');
        PrependEnv("QTWEBENGINE_CHROMIUM_FLAGS", "--log-level=3", ' ');
    }
    if (::geteuid() == 0)
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

}  // namespace ql::qt
