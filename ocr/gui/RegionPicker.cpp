// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/gui/RegionPicker.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace ql::ocr::gui {
namespace {

// The alpha of the black fill laid over the whole screen picture.
constexpr int VeilAlpha = 110;
const QColor SelectionFrame(0, 160, 255);
// Until the first drag the overlay says what it is for: a dimmed screen alone
// looks like a hang.
constexpr int HintMargin = 12;
constexpr int HintTop = 40;

}  // namespace

// The overlay is its own frameless, always-on-top window that bypasses the window manager, so
// nothing is drawn above it.
RegionPicker::RegionPicker(QImage screen, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint),
      screen_(std::move(screen))
{
    setObjectName("RegionPicker");
    // Finish closes the widget, which then deletes it, so a holder must not use it after picked or
    // cancelled.
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::CrossCursor);
    // Move events arrive even with no button held; mouseMoveEvent ignores them until a drag
    // starts.
    setMouseTracking(true);
    setWindowTitle(QStringLiteral("选择识别区域"));
}

void RegionPicker::Start()
{
    // Without a primary screen, the geometry is left as it is.
    if (QScreen* primary = QGuiApplication::primaryScreen())
        setGeometry(primary->geometry());
    show();
    raise();
    activateWindow();
    setFocus();
    // The keyboard is grabbed so that Esc reaches the overlay; Finish releases it.
    grabKeyboard();
}

void RegionPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The still picture is scaled to the widget's rect, which Start set to the primary screen's
    // geometry.
    painter.drawImage(rect(), screen_);
    painter.fillRect(rect(), QColor(0, 0, 0, VeilAlpha));
    if (!dragging_) {
        QFont font = painter.font();
        font.setPointSizeF(font.pointSizeF() * 1.4);
        painter.setFont(font);
        const QString hint = QString::fromUtf8(PickHint.data(), static_cast<int>(PickHint.size()));
        QRect box = painter.fontMetrics().boundingRect(hint).adjusted(-HintMargin, -HintMargin, HintMargin, HintMargin);
        // The hint box is centred horizontally, with its top edge at HintTop.
        box.moveCenter(QPoint(width() / 2, HintTop + box.height() / 2));
        painter.fillRect(box, QColor(0, 0, 0, 200));
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, hint);
    }
    if (dragging_) {
        const QRect selection = Selection();
        // The picked part shows clear, as it will be read.
        painter.drawImage(selection, screen_, selection);
        painter.setPen(QPen(SelectionFrame, 1));
        // Shrinking by one pixel keeps the 1-pixel frame inside the selection.
        painter.drawRect(selection.adjusted(0, 0, -1, -1));
    }
}

void RegionPicker::mousePressEvent(QMouseEvent* event)
{
    // A right click cancels, even in the middle of a drag.
    if (event->button() == Qt::RightButton) {
        Finish(false);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // Both corners start at the press, so the selection begins empty and grows as the mouse moves.
    origin_ = current_ = event->position().toPoint();
    dragging_ = true;
    update();
}

void RegionPicker::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_)
        return;
    current_ = event->position().toPoint();
    update();
}

void RegionPicker::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragging_ || event->button() != Qt::LeftButton)
        return;
    current_ = event->position().toPoint();
    const QRect selection = Selection();
    // Example: a 5x40 drag is narrower than 8, so it is dropped and the hint shows again.
    if (selection.width() < MinRegionSide || selection.height() < MinRegionSide) {
        dragging_ = false;  // a click: keep waiting for a drag
        update();
        return;
    }
    Finish(true);
}

void RegionPicker::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        Finish(false);
}

void RegionPicker::Finish(bool accepted)
{
    // Finish can be reached from Esc, a right click or a release, and only one signal is ever
    // emitted.
    if (finished_)
        return;
    finished_ = true;
    releaseKeyboard();
    // The region is taken before close() and moved by the window's top-left into screen pixels:
    // with the window at (1920,0), a selection at (10,20) becomes (1930,20).
    const QRect region = Selection().translated(geometry().topLeft());
    close();
    if (accepted)
        emit picked(region);
    else
        emit cancelled();
}

}  // namespace ql::ocr::gui
