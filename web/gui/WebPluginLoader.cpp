// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/gui/WebPluginLoader.h"

#include "platform/ApplicationDir.h"

#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

namespace ql::web::gui {
namespace {

constexpr const char* kPluginFile = "qlquery-web.so";

struct Loaded {
    WebEngine* engine = nullptr;
    QString error;
    QPluginLoader* loader = nullptr;  // kept, never deleted: see Load
};

QStringList Places()
{
    const QString file = QString::fromLatin1(kPluginFile);
    const QString set = qEnvironmentVariable("QLQUERY_PLUGIN_DIR");
    if (!set.isEmpty())
        return {QDir(set).filePath(file)};
    const QString here = QString::fromStdString(ApplicationDir());
    return {here + file, QDir::cleanPath(here + QStringLiteral(QL_PLUGIN_DIR "/") + file)};
}

// The web engine warns, as it is loaded, that it was not there before the
// application object to set up shared OpenGL contexts; it needs none here.
constexpr const char* kLateLoadWarning = "Qt WebEngine seems to be initialized from a plugin";
// Drawing in software (below), Chromium's GPU thread still asks once for an
// OpenGL surface of the kind the engine was built for, is told there is none
// (its OpenGL is off) and goes on drawing in software: a notice of the
// chosen set-up, not a failure. Shown when the engine's messages are asked
// for (QLQUERY_WEBENGINE_LOG, platform/qt/WebEngineSetup.h).
constexpr const char* kSoftwareDrawingNotice = "No suitable graphics backend found";
QtMessageHandler previousHandler = nullptr;
bool engineLogWanted = false;

void DropKnownNotices(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String(kLateLoadWarning)))
        return;
    if (!engineLogWanted && message.trimmed() == QLatin1String(kSoftwareDrawingNotice))
        return;
    previousHandler(type, context, message);
}

// The program makes no OpenGL context at start (platform/qt/WebEngineSetup.cpp),
// so the web engine, loaded later, has no shared context to draw through: it
// draws in software, with Qt Quick's software scene graph (which also spares
// the window being made again for OpenGL, and the focus it took). A
// QT_QUICK_BACKEND of the user's own is kept.
void PrepareSoftwareDrawing()
{
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
}

Loaded Load()
{
    PrepareSoftwareDrawing();
    Loaded loaded;
    const QStringList places = Places();
    for (const QString& path : places) {
        if (!QFileInfo::exists(path))
            continue;
        // The loader lives as long as the program: the plugin is never
        // unloaded while its views and forms may exist.
        auto* loader = new QPluginLoader(path);
        loaded.loader = loader;
        loader->setLoadHints(QLibrary::PreventUnloadHint);
        // Kept for the program's life: the notice comes with the first page.
        engineLogWanted = !qEnvironmentVariableIsEmpty("QLQUERY_WEBENGINE_LOG");
        previousHandler = qInstallMessageHandler(DropKnownNotices);
        QObject* instance = loader->instance();
        if (auto* engine = qobject_cast<WebEngine*>(instance)) {
            loaded.engine = engine;
            return loaded;
        }
        loaded.error = loader->errorString();
        return loaded;
    }
    loaded.error =
        QStringLiteral("%1 not found in %2").arg(QString::fromLatin1(kPluginFile), places.join(QStringLiteral(", ")));
    return loaded;
}

const Loaded& Once()
{
    static const Loaded loaded = Load();
    return loaded;
}

}  // namespace

WebEngine* LoadWebEngine() { return Once().engine; }

QString WebEngineMissingText() { return QStringLiteral("网页组件未能载入，无法显示网页（%1）").arg(Once().error); }

}  // namespace ql::web::gui
