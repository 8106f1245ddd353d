// SPDX-License-Identifier: GPL-3.0-or-later
// The web engine's side of web/gui/WebEngine.h: Qt WebEngine's view for the
// web pane and the question report form, built into the plugin the program
// loads on its first web page.

#include "report/gui/TFrmReportQuestion.h"
#include "web/gui/WebEngine.h"

#include <QObject>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace ql::web::gui {

class WebEnginePlugin : public QObject, public WebEngine {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QL_WEB_ENGINE_IID)
    Q_INTERFACES(ql::web::gui::WebEngine)

public:
    QWidget* MakeView(QWidget* parent, std::function<void()> closeRequested) override
    {
        auto* view = new QWebEngineView(parent);
        QObject::connect(view->page(), &QWebEnginePage::windowCloseRequested, view,
                         [run = std::move(closeRequested)] { run(); });
        return view;
    }

    void Load(QWidget* view, const QUrl& address) override
    {
        if (auto* web = qobject_cast<QWebEngineView*>(view))
            web->load(address);
    }

    std::unique_ptr<QDialog> MakeReportForm(QWidget* owner, const QUrl& pageAddress) override
    {
        return std::make_unique<report::gui::TFrmReportQuestion>(owner, pageAddress);
    }
};

}  // namespace ql::web::gui

#include "WebEnginePlugin.moc"
