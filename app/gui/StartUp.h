#pragma once

// What the program does around its window at start: the command line, the
// checks that must run before the application object, the second copy's box.

#include <optional>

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

// Names the application and makes the end of the program the main window's
// close, not the last window hidden into the tray.
void SetUpApplication(QApplication& app);

// The box of a second copy: "程序已经在运行!", on top of everything.
void ShowSecondCopyBox();

// The path of a copy that found another one running: asks that one to bring
// its window forward (a window hidden in the tray stays hidden), shows the
// box and gives the exit code, 0.
int RefuseSecondCopy(qt::SingleInstance& guard);

}  // namespace ql::gui
