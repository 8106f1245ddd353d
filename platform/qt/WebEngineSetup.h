// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace ql::qt {

// What Qt WebEngine needs before the QApplication exists: no Chromium sandbox when running as root (Chromium refuses to
// start its sandbox for root; for anyone else it stays on), and Chromium's
// log kept to fatal errors unless QLQUERY_WEBENGINE_LOG is set.
void PrepareWebEngine();

// Once the application exists: the web engine's start-up report (its context,
// the sandbox notice) and the pages' console messages ("js: ...") stay off
// stderr unless QLQUERY_WEBENGINE_LOG is set.
void QuietWebEngineReport();

}  // namespace ql::qt
