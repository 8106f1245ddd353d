// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Pages and pictures drawn in the colours of a light window, made readable on
// a dark one by the rule the window's own texts follow (platform/TextColour.h,
// through ReadableOn): on a light palette they keep their colours exactly; on
// a dark one each colour becomes the lighter shade of its hue that reads.

#include <QColor>
#include <QIcon>
#include <QString>

class QTextDocument;

namespace ql::qt {

// A page loaded into the program's own light viewer (a QTextBrowser), whose
// background is base. On a dark base, every run of text is given the
// readable shade of its own colour (the page's, or black where the page sets
// none) against what is behind it: the run's or its block's own background
// where the page sets one (a light box keeps its dark text), else base. On a
// light base the page is left as it is. Once changed, a page is loaded again
// before it follows another palette.
void FollowPalette(QTextDocument& document, const QColor& base);

// An SVG icon whose strokes take the readable shade of their colour on
// background, rendered at the usual icon sizes.
QIcon ReadableSvgIcon(const QString& svgFile, const QColor& background);

}  // namespace ql::qt
