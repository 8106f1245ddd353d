// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/ScrollingText.h"

#include "platform/qt/FormParts.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTimer>

namespace ql::gui {

ScrollingText::ScrollingText(QWidget* parent) : QWidget(parent)
{
    // Opaque painting is fine because paintEvent fills the whole rect before placing the pixmap.
    setAttribute(Qt::WA_OpaquePaintEvent);
    tmr_scroll = new QTimer(this);
    tmr_scroll->setObjectName("tmr_scroll");
    // A precise timer keeps the 30 ms steps even, so the motion looks smooth.
    tmr_scroll->setTimerType(Qt::PreciseTimer);
    tmr_scroll->setInterval(StepInterval);
    connect(tmr_scroll, &QTimer::timeout, this, &ScrollingText::Step);
}

void ScrollingText::SetLines(std::vector<Line> lines)
{
    lines_ = std::move(lines);
    // Offset 0 draws the pixmap's top at the bottom edge, so new lines always come in from below.
    offset_ = 0;
    Render();
    update();
}

void ScrollingText::Start() { tmr_scroll->start(); }
void ScrollingText::Stop() { tmr_scroll->stop(); }
bool ScrollingText::Running() const { return tmr_scroll->isActive(); }

void ScrollingText::Step()
{
    // Once the last line has left at the top, the first comes in at the bottom again.
    if (++offset_ > height() + textHeight_)
        offset_ = 0;
    update();
}

void ScrollingText::Render()
{
    // Each line's height here must match the drawing loop below, so that textHeight_ is exactly
    // the pixmap's drawn height.
    int total = 0;
    for (const Line& line : lines_)
        total += QFontMetrics(line.font).lineSpacing() + 2;
    const qreal ratio = devicePixelRatioF();
    // The size is scaled by the device ratio so text stays sharp on high-DPI screens; the minimum
    // of 1 avoids a null pixmap for a zero width or no lines.
    QPixmap pixmap(QSize(std::max(width(), 1), std::max(total, 1)) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    const QColor background = palette().color(QPalette::ToolTipBase);
    pixmap.fill(background);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::Antialiasing);
    int y = 0;
    for (const Line& line : lines_) {
        const int h = QFontMetrics(line.font).lineSpacing() + 2;
        p.setFont(line.font);
        // The documented colours assume a light tooltip colour; on a dark
        // one each line takes the readable shade of its colour.
        p.setPen(qt::ReadableOn(line.color, background));
        // width() is logical, because the pixmap's ratio maps it to device pixels; lines are
        // centred on the widget's width, hence the re-render on resize.
        p.drawText(QRect(0, y, width(), h), Qt::AlignHCenter | Qt::AlignVCenter, line.text);
        y += h;
    }
    text_ = pixmap;
    textHeight_ = total;
}

void ScrollingText::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Render();
}

void ScrollingText::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A palette change alters the background and each line's readable shade, so the pixmap is
    // drawn again.
    if (event->type() == QEvent::PaletteChange) {
        Render();
        update();
    }
}

void ScrollingText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The pixmap covers only the text's band, so the rest is filled first.
    p.fillRect(rect(), palette().color(QPalette::ToolTipBase));
    p.drawPixmap(0, height() - offset_, text_);
}

}  // namespace ql::gui
