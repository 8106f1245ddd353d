// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A full-screen overlay over a still picture of the screen, on which the
// player drags a rectangle around the game's question, as screenshot tools
// let one pick a region. Esc (or a right click) cancels.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <string_view>

namespace ql::ocr::gui {

// What the overlay shows until the player starts dragging (UTF-8).
inline constexpr std::string_view PickHint = "按住鼠标左键, 框出游戏里题目所在的区域 (Esc 或右键取消)";

// Smaller rectangles are taken for a click, not a pick.
inline constexpr int MinRegionSide = 8;

class RegionPicker : public QWidget {
    Q_OBJECT

public:
    // screen: the primary screen as it looked, shown under a dim veil.
    explicit RegionPicker(QImage screen, QWidget* parent = nullptr);

    // Shows the overlay over the whole primary screen with the keyboard.
    void Start();

signals:
    void picked(QRect region);  // in screen pixels
    void cancelled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRect Selection() const { return QRect(origin_, current_).normalized(); }
    void Finish(bool accepted);

    QImage screen_;
    QPoint origin_;
    QPoint current_;
    bool dragging_ = false;
    bool finished_ = false;
};

}  // namespace ql::ocr::gui
