// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/support/XSession.h"

namespace ql::test {

// The X server the whole test program runs on (XTestMain.cpp).
extern XSession* TestSession;

}  // namespace ql::test
