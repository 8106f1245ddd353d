// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The system's font configuration read on a thread of its own while the
// application object starts. Qt reads it (fontconfig's rules and caches) when
// the first widget shows text, on the GUI thread, and it is the largest
// single piece of a window's start; begun before the QApplication exists, it
// runs beside the connection to the display and the loading of Qt's plugins.

#include <thread>

namespace ql::qt {

class FontConfigWarmUp {
public:
    // Starts reading; needs no QApplication.
    FontConfigWarmUp();
    // Waits for it to end (Wait, if not called).
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

    // Waits for the configuration to be read: before the first text is laid
    // out, so that Qt does not read it a second time alongside.
    void Wait();

private:
    std::thread thread_;
};

}  // namespace ql::qt
