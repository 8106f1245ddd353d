// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QRect>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace ql::qt {

// The controls the forms are laid out with, named by their object names and
// placed at their designed coordinates.

// A label at (x, y) that sizes itself to its text.
QLabel* FormLabel(QWidget* parent, const char* name, const QString& text, int x, int y);
// A push button with its caption (mnemonic "&" included) in rect.
QPushButton* FormButton(QWidget* parent, const char* name, const QString& caption, const QRect& rect);

// What a screen reader announces for a control: its name and what it does.
// Tooltips stay as they are; they are for the mouse.
void SetAccessible(QWidget* control, const QString& name, const QString& description);

// Text of a documented colour as it can be read on background: the colour
// itself on a light background, a lighter shade of its hue on a dark one.
QColor ReadableOn(const QColor& documented, const QColor& background);

// Paints the text of control (a label) in the documented colour, made
// readable on the control's own background, or on background when the
// control is about to inherit that one.
void SetTextColour(QWidget* control, const QColor& documented, const QColor& background = {});

}  // namespace ql::qt
