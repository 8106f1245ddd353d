#include "platform/qt/WebEngineSetup.h"

#include <QCoreApplication>

#include <cstdlib>
#include <unistd.h>

namespace ql::qt {

void PrepareWebEngine()
{
    if (::geteuid() == 0)
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

}  // namespace ql::qt
