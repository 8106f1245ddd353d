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

// The box of a second copy: "程序已经在运行!", on top of everything.
void ShowSecondCopyBox();

// The path of a copy that found another one running: asks that one to bring
// its window forward (a window hidden in the tray stays hidden), shows the
// box and gives the exit code, 0.
int RefuseSecondCopy(qt::SingleInstance& guard);

}  // namespace ql::gui
