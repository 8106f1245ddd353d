// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SharedLibrary.h"

namespace ql::sqlite3api {

// Owns one dlopen handle of the engine library; dlclose when it goes.
using SqliteLibrary = SharedLibrary;

}  // namespace ql::sqlite3api
