#pragma once

namespace ql::qt {

// What Qt WebEngine needs before the QApplication exists: shared OpenGL
// contexts, and no Chromium sandbox when running as root (Chromium refuses to
// start its sandbox for root; for anyone else it stays on). Its start-up
// chatter on stderr is silenced unless QLQUERY_WEBENGINE_LOG is set.
void PrepareWebEngine();

}  // namespace ql::qt
