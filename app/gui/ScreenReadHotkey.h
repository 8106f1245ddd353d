// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The hotkey of "识别屏幕题目" as the window asks for it and tells about it:
// the dialog of 工具 > 识别快捷键, the menu item's caption with the key, and
// why a key was not taken.

#include "app/gui/HotkeyRules.h"
#include "platform/qt/DesktopAccess.h"

#include <QKeySequence>
#include <QString>

#include <optional>

class QWidget;

namespace ql::gui {

// Asks for a new hotkey, current shown first: the one combination chosen
// (empty: no hotkey), or nothing when the player cancelled (Esc or 取消).
// A key the rules refuse is told under the key field, with 确定 disabled.
// A non-empty note (where the desktop binds no key for the program) is
// shown above.
std::optional<QKeySequence> AskReadScreenHotkey(QWidget* parent, const QKeySequence& current, const QString& note = {});

// The caption of 识别屏幕题目's menu item, with the hotkey after a tab when
// there is one (keys in the desktop's own notation).
QString ReadScreenMenuText(const QString& keys);

// Why keys may not be the hotkey (HotkeyRules), for the player; empty when they may.
QString HotkeyVerdictText(HotkeyVerdict verdict, const QString& keys);

// Why keys were not taken, for the player; empty when they were.
QString HotkeyRefusalText(qt::HotkeyResult result, const QString& keys);

}  // namespace ql::gui
