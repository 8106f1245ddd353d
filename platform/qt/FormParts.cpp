// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/FormParts.h"

#include "platform/TextColour.h"

#include <QLabel>
#include <QPushButton>

namespace ql::qt {

// The label is created with the given text, moved to (x, y) as its top-left corner, and then sized
// to fit that text.
QLabel* FormLabel(QWidget* parent, const char* name, const QString& text, int x, int y)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(x, y);
    // The size is fitted once, here. If the text is changed later, the label is not resized unless
    // adjustSize is called again.
    label->adjustSize();
    return label;
}

QPushButton* FormButton(QWidget* parent, const char* name, const QString& caption, const QRect& rect)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(rect);
    return button;
}

void SetAccessible(QWidget* control, const QString& name, const QString& description)
{
    control->setAccessibleName(name);
    control->setAccessibleDescription(description);
}

QColor ReadableOn(const QColor& documented, const QColor& background)
{
    // QColor channels run from 0 to 255, so the narrowing keeps each value. Alpha is dropped, and
    // the returned QColor is opaque.
    const auto channel = [](int v) { return static_cast<std::uint8_t>(v); };
    const Rgb shown =
        ReadableTextColour({channel(documented.red()), channel(documented.green()), channel(documented.blue())},
                           {channel(background.red()), channel(background.green()), channel(background.blue())});
    return QColor(shown.r, shown.g, shown.b);
}

void SetTextColour(QWidget* control, const QColor& documented, const QColor& background)
{
    QPalette palette = control->palette();
    // The default {} is an invalid colour, so the control's own background-role colour from its
    // palette is used instead.
    const QColor behind = background.isValid() ? background : palette.color(control->backgroundRole());
    // The palette is copied, changed and set back, so only WindowText changes and every other role
    // the control had stays as it was.
    palette.setColor(QPalette::WindowText, ReadableOn(documented, behind));
    control->setPalette(palette);
}

}  // namespace ql::qt
