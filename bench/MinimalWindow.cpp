// SPDX-License-Identifier: GPL-3.0-or-later
// The references of the start-up benchmark: the least a Qt Widgets program
// does to show a window with a line edit ready for typing; built a second
// time with QL_BENCH_WITH_WEB_ENGINE, when it also carries a web view made
// after the window is shown, as qlquery's web pane is.
#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#ifdef QL_BENCH_WITH_WEB_ENGINE
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>
#include <unistd.h>
#endif

int main(int argc, char** argv)
{
#ifdef QL_BENCH_WITH_WEB_ENGINE
    if (::geteuid() == 0)
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#endif
    QApplication app(argc, argv);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    layout->addWidget(edit);
    window.resize(340, 220);
    window.show();
    edit->setFocus();
#ifdef QL_BENCH_WITH_WEB_ENGINE
    QTimer::singleShot(0, &window, [&] {
        auto* view = new QWebEngineView(&window);
        layout->addWidget(view);
        view->load(QUrl(QStringLiteral("about:blank")));
    });
#endif
    return app.exec();
}
