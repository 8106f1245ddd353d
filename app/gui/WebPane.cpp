// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/WebPane.h"

#include "platform/qt/ReadableColours.h"
#include "web/gui/WebPluginLoader.h"

#include <QApplication>
#include <QEvent>
#include <QStackedLayout>
#include <QTextBrowser>
#include <QTimer>

namespace ql::gui {
namespace {

// A web view asked for before the window is on screen waits this long after
// its first paint, so that the window takes keys before the engine's set-up
// holds the GUI thread.
constexpr int kEngineDelayMs = 150;

bool& EngineEnabled()
{
    static bool enabled = true;
    return enabled;
}

// Pages are laid out with unhinted glyphs, as a browser lays them out: Qt
// hints every glyph of a hinted face to learn its advance, which for a page of
// Chinese text in a font with its own hinting program was most of the first
// screen's work, for widths hinting does not change.
void NoHinting(QWidget& viewer)
{
    QFont font = viewer.font();
    font.setHintingPreference(QFont::PreferNoHinting);
    viewer.setFont(font);
}

}  // namespace

WebPane::WebPane(QWidget* parent) : QWidget(parent)
{
    setObjectName("wbAds");
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    local_ = new QTextBrowser(this);
    local_->setObjectName("wbAdsLocal");
    local_->setOpenExternalLinks(true);
    local_->setFrameShape(QFrame::NoFrame);
    NoHinting(*local_);
    stack_->addWidget(local_);
    // The viewer covers the pane, so its paint is the pane's.
    local_->viewport()->installEventFilter(this);
}

void WebPane::SetEngineEnabled(bool enabled) { EngineEnabled() = enabled; }

void WebPane::ShowLocalPage(const QUrl& file)
{
    requested_ = file;
    wantsView_ = false;
    stack_->setCurrentWidget(local_);
    if (!painted_)
        return;  // laid out right after the first paint
    if (file == QUrl(QStringLiteral("about:blank")))
        local_->clear();
    else
        local_->setSource(file);
    FollowPalette();
    stack_->setCurrentWidget(local_);
}

void WebPane::FollowPalette()
{
    // The pane's own palette: the viewer learns of a change only after it.
    qt::FollowPalette(*local_->document(), palette().color(QPalette::Base));
}

void WebPane::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A page once made readable on a dark palette is read again for the new one.
    if (event->type() == QEvent::PaletteChange && painted_ && !wantsView_ && requested_.isLocalFile()) {
        local_->reload();
        FollowPalette();
    }
}

void WebPane::Navigate(const QUrl& address)
{
    requested_ = address;
    wantsView_ = true;
    if (view_) {
        web::gui::LoadWebEngine()->Load(view_, address);
        stack_->setCurrentWidget(view_);
    } else if (painted_ && !viewScheduled_ && EngineEnabled()) {
        MakeView();
    }
}

bool WebPane::eventFilter(QObject* watched, QEvent* event)
{
    if (!painted_ && watched == local_->viewport() && event->type() == QEvent::Paint)
        FirstPaint();
    return QWidget::eventFilter(watched, event);
}

void WebPane::FirstPaint()
{
    painted_ = true;
    // A local page asked for before the first paint is laid out now, once the
    // window is on screen.
    if (!wantsView_ && !requested_.isEmpty()) {
        QTimer::singleShot(0, this, [this] {
            if (!wantsView_)
                ShowLocalPage(requested_);
        });
    }
    // A web page asked for before the window was on screen (a start page on
    // the web) is made only now, a moment later.
    if (!view_ && !viewScheduled_ && wantsView_ && EngineEnabled()) {
        viewScheduled_ = true;
        QTimer::singleShot(kEngineDelayMs, this, &WebPane::MakeView);
    }
}

void WebPane::MakeView()
{
    if (view_)
        return;
    web::gui::WebEngine* engine = web::gui::LoadWebEngine();
    if (!engine) {
        local_->setPlainText(web::gui::WebEngineMissingText());
        stack_->setCurrentWidget(local_);
        emit EngineMissing(web::gui::WebEngineMissingText());
        return;
    }
    // Should the view draw through OpenGL after all (a QT_QUICK_BACKEND of the
    // user's own), Qt makes the window again for it, which takes the keyboard
    // focus from the field the player was typing in.
    QWidget* focus = QApplication::focusWidget();
    const bool active = window()->isActiveWindow();
    view_ = engine->MakeView(this, [this] { emit Quit(); });
    view_->setObjectName("wbAdsView");
    stack_->addWidget(view_);
    stack_->setCurrentWidget(view_);
    engine->Load(view_, requested_);
    if (active) {
        window()->activateWindow();
        if (focus)
            focus->setFocus();
    }
}

}  // namespace ql::gui
