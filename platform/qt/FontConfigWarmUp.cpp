// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/FontConfigWarmUp.h"

#include <fontconfig/fontconfig.h>

namespace ql::qt {

// fontconfig keeps the configuration for the process; Qt's later FcInit
// finds it read.
FontConfigWarmUp::FontConfigWarmUp() : thread_([] { (void)FcInit(); }) { }

FontConfigWarmUp::~FontConfigWarmUp() { Wait(); }

void FontConfigWarmUp::Wait()
{
    if (thread_.joinable())
        thread_.join();
}

}  // namespace ql::qt
