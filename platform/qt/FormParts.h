#pragma once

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

}  // namespace ql::qt
