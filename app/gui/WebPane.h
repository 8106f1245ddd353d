// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The web pane wbAds. The program's own start page is shown by a light
// viewer (wbAdsLocal, a text browser); the web engine's view (wbAdsView) is
// made only when a web page must be shown: a web search, or a start page
// that is not the program's own. Many players never open one, and the engine
// with its helper processes is most of the program's memory: it comes from a
// plugin (web/gui/WebPluginLoader.h) loaded with the first web page, and when
// the plugin is missing the light viewer says so.

#include <QUrl>
#include <QWidget>

class QStackedLayout;
class QTextBrowser;

namespace ql::gui {

class WebPane : public QWidget {
    Q_OBJECT

public:
    explicit WebPane(QWidget* parent = nullptr);

    // Shows the address in the web engine's view, made for it if need be (at
    // once, or after the window's first paint when it has not been painted).
    void Navigate(const QUrl& address);
    // Shows a local HTML file in the light viewer, its colours made readable
    // on the pane's palette as the window's texts are (kept as they are on a
    // light one), and again whenever the palette changes. Before the pane's
    // first paint the file is only remembered, and laid out right after that
    // paint: the window's start shows the window and takes keys before the
    // start page's text is set up in its fonts.
    void ShowLocalPage(const QUrl& file);
    // The last address asked for, by either.
    QUrl RequestedUrl() const { return requested_; }
    // The engine's view, once made (from the web engine's plugin).
    QWidget* View() const { return view_; }
    QTextBrowser* LocalViewer() const { return local_; }

    // Widget tests run without the web engine's processes.
    static void SetEngineEnabled(bool enabled);

signals:
    // The page asked to close its window: the program ends.
    void Quit();
    // A web page was asked for but the web engine's plugin cannot be loaded;
    // the pane shows `text` in the light viewer.
    void EngineMissing(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FirstPaint();
    void FollowPalette();
    void MakeView();

    QUrl requested_;
    QStackedLayout* stack_ = nullptr;
    QTextBrowser* local_ = nullptr;
    QWidget* view_ = nullptr;
    bool painted_ = false;
    bool wantsView_ = false;  // the last page asked for is a web page
    bool viewScheduled_ = false;
};

}  // namespace ql::gui
