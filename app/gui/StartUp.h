// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the program does around its window at start: the command line, the
// checks that must run before the application object, the second copy's box.

#include <QString>

#include <optional>
#include <string>

class QApplication;

namespace ql::qt {
class SingleInstance;
}

namespace ql::gui {

class TFrmqlQuery;

// Runs before QApplication exists. Answers --version and --help, refuses
// clearly when there is no display to open, and prepares the web engine
// (its sandbox cannot run as root). Returns the exit code when the program
// ends here.
std::optional<int> BeforeApplication(int argc, char** argv);

// Names the application, makes the end of the program the main window's
// close (not the last window hidden into the tray), and loads Qt's own
// translations so the standard texts speak the tool's language.
void SetUpApplication(QApplication& app);

// The Qt translation locale of the standard texts (box buttons, file dialog,
// edit menus) for a locale name such as "zh_TW.UTF-8": the tool speaks
// Chinese, traditional ("zh_TW") where the locale writes it, else simplified
// ("zh_CN").
QString StandardTextsLocale(const std::string& localeName);

// True when the command line asks to read the screen region now
// (--read-screen): the way in from a desktop's own shortcut settings, where
// the program cannot take a desktop-wide key itself (Wayland).
bool ReadScreenRequested(int argc, char** argv);

// The path of a copy started with --read-screen that found another one
// running: asks that one to read its region now, shows no box and leaves
// the focus where it is. The exit code: 0 when the running copy took the
// request, 1 (with a line on stderr) when it could not be reached.
int AskFirstToReadScreen(qt::SingleInstance& guard);

// In the first copy: what later copies ask through the guard. A plain
// second start raises the window; --read-screen reads the region now and
// leaves the window where it is (the game keeps the focus).
void ServeLaterCopies(qt::SingleInstance& guard, TFrmqlQuery& window);
void ReadScreenNow(TFrmqlQuery& window);

// The box of a second copy: "程序已经在运行!", on top of everything.
void ShowSecondCopyBox();

// The path of a copy that found another one running: asks that one to bring
// its window forward (a window hidden in the tray stays hidden), shows the
// box and gives the exit code, 0.
int RefuseSecondCopy(qt::SingleInstance& guard);

}  // namespace ql::gui
