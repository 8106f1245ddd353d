// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Finds and loads the web engine's plugin, once. It is looked for in
// QLQUERY_PLUGIN_DIR when set, else beside the program (portable use, the
// build directory), else in the installed private library directory.

#include "web/gui/WebEngine.h"

#include <QString>

namespace ql::web::gui {

// The engine, loading the plugin on the first call; nullptr when it cannot
// be loaded (then every later call gives nullptr too, without trying again).
WebEngine* LoadWebEngine();

// Why LoadWebEngine gave nullptr, in the user's words (Chinese), with the
// loader's own reason.
QString WebEngineMissingText();

}  // namespace ql::web::gui
