// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtCodec.h"

#include "platform/GbkCodec.h"

namespace ql::qt {

QString FromGbk(std::string_view gbk)
{
    // GbkToUtf8 does all the decoding; Qt only reads the UTF-8 it returns, with an explicit
    // length.
    const std::string utf8 = GbkToUtf8(gbk);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string ToGbk(const QString& text)
{
    // The UTF-8 bytes reach Utf8ToGbk as a view, and utf8 lives until the call returns.
    const QByteArray utf8 = text.toUtf8();
    return Utf8ToGbk(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

}  // namespace ql::qt
