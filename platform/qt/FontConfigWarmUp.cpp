// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/FontConfigWarmUp.h"

#include "platform/qt/FormFont.h"

#include <fontconfig/fontconfig.h>

namespace ql::qt {

// fontconfig keeps the configuration for the process; Qt's later FcInit
// finds it read. The forms' Song face is matched here too, off the GUI thread.
FontConfigWarmUp::FontConfigWarmUp()
    : thread_([] {
          (void)FcInit();
          (void)SongFaceFamily();
      })
{ }

FontConfigWarmUp::~FontConfigWarmUp() { Wait(); }

void FontConfigWarmUp::Wait()
{
    if (thread_.joinable())
        thread_.join();
}

}  // namespace ql::qt
