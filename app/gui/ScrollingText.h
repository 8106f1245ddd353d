// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <vector>

class QTimer;

namespace ql::gui {

// Lines of text that scroll upward, pixel by pixel, while the control runs:
// they come in at the bottom edge, leave at the top, and start over. Drawn
// with smoothed fonts on the tooltip background colour, each line in its
// colour, or in the readable shade of it where that background is dark.
class ScrollingText : public QWidget {
    Q_OBJECT

public:
    struct Line {
        QString text;
        QFont font;
        QColor color;
    };

    explicit ScrollingText(QWidget* parent = nullptr);

    void SetLines(std::vector<Line> lines);
    const std::vector<Line>& Lines() const { return lines_; }

    void Start();
    void Stop();
    bool Running() const;
    // How far the text has moved up since it started over, in pixels.
    int Offset() const { return offset_; }

    // Milliseconds between two one-pixel steps.
    static constexpr int StepInterval = 30;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Step();
    void Render();

    std::vector<Line> lines_;
    QPixmap text_;  // the lines drawn once; painting only places it
    int textHeight_ = 0;
    QTimer* tmr_scroll = nullptr;
    int offset_ = 0;
};

}  // namespace ql::gui
