// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a screen reader finds in a window: its accessible tree walked through
// the same interfaces the platform's accessibility bridge (AT-SPI) reads;
// and whether a reader can read a text colour on its background.

#include "platform/TextColour.h"
#include "tests/support/Contrast.h"

#include <QAccessible>
#include <QColor>
#include <QMenu>
#include <QObject>
#include <QString>
#include <QWidget>

#include <vector>

namespace ql::test {

struct AccessibleControl {
    QAccessible::Role role;
    QString name;
    QString description;
    QString path;  // object names from the root, for messages
    QObject* object;
};

// Roles of the things a user operates or reads as a control (not labels,
// panes and layout boxes).
inline bool IsControlRole(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::ButtonMenu:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::PageTab:
    case QAccessible::PageTabList:
    case QAccessible::MenuItem:
    case QAccessible::Link:
    case QAccessible::SpinBox:
    case QAccessible::Slider: return true;
    default: return false;
    }
}

namespace detail {
inline void Walk(QAccessibleInterface* node, const QString& path, bool skipInvisible,
                 std::vector<AccessibleControl>& out)
{
    if (!node || !node->isValid() || (skipInvisible && node->state().invisible))
        return;
    QObject* object = node->object();
    const QString here =
        path + "/" + (object && !object->objectName().isEmpty() ? object->objectName() : node->text(QAccessible::Name));
    if (IsControlRole(node->role()))
        out.push_back(
            {node->role(), node->text(QAccessible::Name), node->text(QAccessible::Description), here, object});
    for (int i = 0; i < node->childCount(); ++i)
        Walk(node->child(i), here, skipInvisible, out);
}
}  // namespace detail

// The visible controls under root, and the items of every menu it owns
// (menus are separate windows that open on demand, so they are walked on
// their own, hidden or not).
inline std::vector<AccessibleControl> AccessibleControls(QWidget* root)
{
    std::vector<AccessibleControl> out;
    detail::Walk(QAccessible::queryAccessibleInterface(root), QString(), true, out);
    for (QMenu* menu : root->findChildren<QMenu*>()) {
        QAccessibleInterface* items = QAccessible::queryAccessibleInterface(menu);
        for (int i = 0; items && i < items->childCount(); ++i)
            detail::Walk(items->child(i), menu->objectName(), true, out);
    }
    return out;
}

// A widget the program made and named (not one of Qt's own parts).
inline bool IsOwnWidget(const QObject* object)
{
    return object && object->isWidgetType() && !object->objectName().isEmpty() &&
           !object->objectName().startsWith(QLatin1String("qt_"));
}

inline bool HasChinese(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}

}  // namespace ql::test
