#include "app/gui/WebPane.h"

#include <QOpenGLWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace ql::gui {
namespace {

constexpr int kEngineDelayMs = 150;

bool& EngineEnabled()
{
    static bool enabled = true;
    return enabled;
}

}  // namespace

WebPane::WebPane(QWidget* parent) : QWidget(parent)
{
    setObjectName("wbAds");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The engine's view draws through OpenGL, which the window must be made
    // for when it is first shown: a view added to a window made without it
    // makes Qt destroy and remake the window (a flash, and the keyboard focus
    // lost while the player may be typing). This hidden surface asks for
    // OpenGL from the start.
    if (EngineEnabled()) {
        auto* surface = new QOpenGLWidget(this);
        surface->setObjectName("wbAdsSurface");
        surface->hide();
    }
}

void WebPane::SetEngineEnabled(bool enabled) { EngineEnabled() = enabled; }

void WebPane::Navigate(const QUrl& address)
{
    requested_ = address;
    if (view_)
        view_->load(address);
    else if (!viewScheduled_ && isVisible())
        update();  // the next paint makes the view
}

void WebPane::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // The first paint of the empty pane means the window is on screen: only
    // now start the engine, a moment later, so the window has finished
    // showing and takes keys before the engine's set-up holds the GUI thread
    // (some 20 ms on a slow machine); the page shows that much later.
    if (!view_ && !viewScheduled_ && EngineEnabled()) {
        viewScheduled_ = true;
        QTimer::singleShot(kEngineDelayMs, this, &WebPane::MakeView);
    }
}

void WebPane::MakeView()
{
    view_ = new QWebEngineView(this);
    view_->setObjectName("wbAdsView");
    layout()->addWidget(view_);
    connect(view_->page(), &QWebEnginePage::windowCloseRequested, this, &WebPane::Quit);
    if (requested_.isValid())
        view_->load(requested_);
}

}  // namespace ql::gui
