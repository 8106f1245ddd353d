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

Loaded Load()
{
    Loaded loaded;
    const QStringList places = Places();
    for (const QString& path : places) {
        if (!QFileInfo::exists(path))
            continue;
        // The loader lives as long as the program: the plugin is never
        // unloaded while its views and forms may exist.
        auto* loader = new QPluginLoader(path);
        loader->setLoadHints(QLibrary::PreventUnloadHint);
        if (auto* engine = qobject_cast<WebEngine*>(loader->instance())) {
            loaded.engine = engine;
            return loaded;
        }
        loaded.error = loader->errorString();
        return loaded;
    }
    loaded.error = QStringLiteral("%1 not found in %2").arg(QString::fromLatin1(kPluginFile), places.join(QStringLiteral(", ")));
    return loaded;
}

const Loaded& Once()
{
    static const Loaded loaded = Load();
    return loaded;
}

}  // namespace

WebEngine* LoadWebEngine() { return Once().engine; }

QString WebEngineMissingText()
{
    return QStringLiteral("网页组件未能载入，无法显示网页（%1）").arg(Once().error);
}

}  // namespace ql::web::gui
