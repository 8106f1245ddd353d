// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the web engine's plugin offers the program. The program itself does
// not link Qt WebEngine: it loads the plugin (WebPluginLoader.h) the first
// time a web page is needed and reaches the engine only through this.

#include <QtPlugin>

#include <functional>
#include <memory>

class QDialog;
class QUrl;
class QWidget;

namespace ql::web::gui {

class WebEngine {
public:
    virtual ~WebEngine() = default;

    // A web view made in `parent`; `closeRequested` runs when its page asks
    // to close its window.
    virtual QWidget* MakeView(QWidget* parent, std::function<void()> closeRequested) = 0;
    // Loads the address into a view made by MakeView.
    virtual void Load(QWidget* view, const QUrl& address) = 0;
    // The question report form, loading its collecting page (`pageAddress`,
    // or its own default when empty).
    virtual std::unique_ptr<QDialog> MakeReportForm(QWidget* owner, const QUrl& pageAddress) = 0;
};

}  // namespace ql::web::gui

#define QL_WEB_ENGINE_IID "org.qlquery.WebEngine/1"
Q_DECLARE_INTERFACE(ql::web::gui::WebEngine, QL_WEB_ENGINE_IID)
