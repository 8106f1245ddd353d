#pragma once

// The web pane wbAds: a QWebEngineView made on first need, after the window
// has been painted, so that starting the web engine never delays the window.

#include <QUrl>
#include <QWidget>

class QWebEngineView;

namespace ql::gui {

class WebPane : public QWidget {
    Q_OBJECT

public:
    explicit WebPane(QWidget* parent = nullptr);

    // Shows the address in the pane (at once, or as soon as the engine runs).
    void Navigate(const QUrl& address);
    // The last address asked for.
    QUrl RequestedUrl() const { return requested_; }
    // The engine's view, once made.
    QWebEngineView* View() const { return view_; }

    // Widget tests run without the web engine's processes.
    static void SetEngineEnabled(bool enabled);

signals:
    // The page asked to close its window: the program ends.
    void Quit();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void MakeView();

    QUrl requested_;
    QWebEngineView* view_ = nullptr;
    bool viewScheduled_ = false;
};

}  // namespace ql::gui
