// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ctime>
#include <string>

namespace ql::upgrade {

// A time from an HTTP header (Date, Last-Modified, Expires), as seconds since
// the epoch (UTC); 0 when absent or unreadable. Linux file times are UTC, so
// no local-time conversion is needed for the callers that stamp files.
using HttpTime = std::time_t;

// Reads the three forms servers send: "Sun, 06 Nov 1994 08:49:37 GMT",
// "Sunday, 06-Nov-94 08:49:37 GMT" and asctime's "Sun Nov  6 08:49:37 1994";
// a numeric zone such as "+0800" is subtracted. Anything else gives 0.
HttpTime ParseHttpDate(const std::string& text);

// A header value without the blanks and line ends around it.
std::string TrimHeaderValue(const std::string& text);

}  // namespace ql::upgrade
