// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace ql::qt {

// The one place where GBK data meets Qt text. GBK -> QString for display;
// QString -> GBK for keywords and imported text. A character GBK cannot hold
// becomes '?'; nothing throws.
QString FromGbk(std::string_view gbk);
std::string ToGbk(const QString& text);

}  // namespace ql::qt
