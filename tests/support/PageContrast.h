// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The lowest contrast of any run of visible text in a text viewer, as the
// viewer paints it: the run's colour (the viewer's text colour where the page
// sets none) on the run's, its block's or the viewer's background.

#include "tests/support/Contrast.h"

#include <QString>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

namespace ql::test {

struct LowestContrast {
    double contrast = 21;
    QString text;  // the run that has it
};

inline LowestContrast PageContrast(const QTextBrowser& viewer)
{
    LowestContrast worst;
    const QColor base = viewer.palette().color(QPalette::Base);
    const QColor text = viewer.palette().color(QPalette::Text);
    for (QTextBlock block = viewer.document()->begin(); block.isValid(); block = block.next()) {
        const QBrush blockBrush = block.blockFormat().background();
        const QColor blockBehind = blockBrush.style() == Qt::NoBrush ? base : blockBrush.color();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.text().trimmed().isEmpty())
                continue;
            const QTextCharFormat format = f.charFormat();
            const QColor behind =
                format.background().style() == Qt::NoBrush ? blockBehind : format.background().color();
            const QColor shown = format.foreground().style() == Qt::NoBrush ? text : format.foreground().color();
            const double contrast = Contrast(shown, behind);
            if (contrast < worst.contrast)
                worst = {contrast, f.text()};
        }
    }
    return worst;
}

}  // namespace ql::test
