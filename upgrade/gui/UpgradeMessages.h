#pragma once

#include <string>

namespace ql::upgrade::gui {

// Message boxes with the flags the upgrade has always used: the low four bits
// choose the buttons (0 OK, 1 OK Cancel, 3 Yes No Cancel, 4 Yes No), the next
// four the icon (16 error, 32 question, 48 warning, 64 information), and 0x1000
// (system-modal) keeps the box above every other window. The answer comes back
// as 1 OK, 2 Cancel, 6 Yes or 7 No.
enum : int { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };
int ShowMessageFlags(const std::string& text, const std::string& caption, int flags);

// A box with the upgrade's caption (text 0).
int ShowUpgradeMessage(const std::string& text, int flags);
// ShowUpgradeMessage with the text of an index.
int ShowTextMessage(int index, int flags);

// The program's title as the upgrade texts name it.
std::string ApplicationTitle();

}  // namespace ql::upgrade::gui
