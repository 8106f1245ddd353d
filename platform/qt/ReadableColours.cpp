// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/ReadableColours.h"

#include "platform/TextColour.h"
#include "platform/qt/FormParts.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <optional>
#include <vector>

namespace ql::qt {
namespace {

bool IsDark(const QColor& c)
{
    // Narrows Qt's 0 to 255 channel values to the byte type IsDarkBackground takes.
    const auto channel = [](int v) { return static_cast<std::uint8_t>(v); };
    return IsDarkBackground({channel(c.red()), channel(c.green()), channel(c.blue())});
}

// The colour a format's brush paints, if it sets one.
std::optional<QColor> SetColour(const QBrush& brush)
{
    // NoBrush means the format leaves this colour unset; callers then fall back to what lies
    // behind or to black.
    if (brush.style() == Qt::NoBrush)
        return std::nullopt;
    return brush.color();
}

}  // namespace

void FollowPalette(QTextDocument& document, const QColor& base)
{
    // Returns before touching the document, so on a light base nothing is gathered or changed.
    if (!IsDark(base))
        return;
    struct Run {
        int position, length;
        QColor shown;
    };
    // Gathered first: changing a format may split or join the fragments.
    std::vector<Run> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // The block's own background, if set, stands between a fragment and base in the fallback
        // order.
        const QColor blockBehind = SetColour(block.blockFormat().background()).value_or(base);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            // Fallback order: the fragment's background, then its block's, then base, so text in a
            // light box is judged against that light box.
            const QColor behind = SetColour(format.background()).value_or(blockBehind);
            const QColor authored = SetColour(format.foreground()).value_or(QColor(0, 0, 0));
            // Stored as position and length rather than as the fragment, since merging formats
            // below can reshape fragments.
            runs.push_back({fragment.position(), fragment.length(), ReadableOn(authored, behind)});
        }
    }
    QTextCursor cursor(&document);
    for (const Run& run : runs) {
        cursor.setPosition(run.position);
        // Selects exactly the run's characters; mergeCharFormat replaces only the foreground and
        // keeps weight, background and the rest.
        cursor.setPosition(run.position + run.length, QTextCursor::KeepAnchor);
        QTextCharFormat change;
        change.setForeground(run.shown);
        cursor.mergeCharFormat(change);
    }
}

QIcon ReadableSvgIcon(const QString& svgFile, const QColor& background)
{
    QFile file(svgFile);
    // An unreadable file falls back to a plain icon of the path, with its colours unchanged.
    if (!file.open(QIODevice::ReadOnly))
        return QIcon(svgFile);
    QString svg = QString::fromUtf8(file.readAll());
    // stroke="#rrggbb": the lines of the picture, drawn on the button's background.
    static const QRegularExpression stroke(QStringLiteral("stroke=\"(#[0-9a-fA-F]{6})\""));
    QString shown;
    qsizetype last = 0;
    for (auto it = stroke.globalMatch(svg); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Copies everything between the previous match and this colour, then the readable colour,
        // so only the captured group is replaced.
        shown += svg.mid(last, m.capturedStart(1) - last);
        shown += ReadableOn(QColor(m.captured(1)), background).name();
        last = m.capturedEnd(1);
    }
    // The text after the last match, or the whole file when nothing matched.
    shown += svg.mid(last);
    const QByteArray bytes = shown.toUtf8();
    QIcon icon;
    // Each size is rendered from the SVG itself, so small icons are drawn at their size rather
    // than scaled down.
    for (const int size : {16, 24, 32, 48, 64}) {
        QBuffer buffer;
        // A fresh buffer per size, because each reader consumes what it reads.
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "svg");
        reader.setScaledSize(QSize(size, size));
        const QImage image = reader.read();
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    // When no size could be rendered, falls back to an icon of the file path.
    return icon.isNull() ? QIcon(svgFile) : icon;
}

}  // namespace ql::qt
