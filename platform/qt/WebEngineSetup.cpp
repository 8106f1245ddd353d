// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/WebEngineSetup.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace ql::qt {

namespace {

bool WebEngineLogWanted()
{
    const char* wanted = std::getenv("QLQUERY_WEBENGINE_LOG");
    return wanted && *wanted;
}

}  // namespace

void PrepareWebEngine()
{
    // Chromium's own log below fatal goes to stderr only when asked for; the
    // user's flags come later and win.
    if (!WebEngineLogWanted()) {
        const char* flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
        const std::string quiet = std::string("--log-level=3") + (flags && *flags ? std::string(" ") + flags : "");
        ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", quiet.c_str(), 1);
    }
    if (::geteuid() == 0)
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    // No Qt::AA_ShareOpenGLContexts: with it Qt makes an OpenGL context in
    // the QApplication constructor (the driver's 20-50 MB and 100 ms and more
    // on every start, measured with bench/StartUpBench.cpp), though most runs
    // never show a web page. The web engine comes from a plugin loaded later,
    // which draws in software (web/gui/WebPluginLoader.cpp).
}

void QuietWebEngineReport()
{
    // Rules set here give way to QT_LOGGING_RULES, so a user's own still hold.
    // "js" carries the pages' console (and Chromium's notices about them, as
    // on the error page of an address that cannot be reached).
    // qt.webenginecontext's report reads the shared OpenGL context, which the
    // program no longer makes (PrepareWebEngine): it stays off even when the
    // web engine's messages are asked for, or the first web page would crash.
    if (!WebEngineLogWanted())
        QLoggingCategory::setFilterRules(
            QStringLiteral("qt.webenginecontext.info=false\ndefault.info=false\njs=false"));
    else
        QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
}

}  // namespace ql::qt
