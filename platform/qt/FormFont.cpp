// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/FormFont.h"

#include <QStringList>

namespace ql::qt {

QFont FormFont(FormFace face, int pixelHeight, bool bold)
{
    QFont font;
    switch (face) {
    case FormFace::Song:
        font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun")});
        break;
    case FormFace::Hei: font.setFamilies({QStringLiteral("黑体"), QStringLiteral("SimHei")}); break;
    case FormFace::Kai:
        font.setFamilies({QStringLiteral("楷体_GB2312"), QStringLiteral("KaiTi_GB2312"), QStringLiteral("楷体"),
                          QStringLiteral("KaiTi")});
        break;
    }
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

}  // namespace ql::qt
