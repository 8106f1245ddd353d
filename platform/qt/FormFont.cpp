// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/FormFont.h"

#include <QApplication>
#include <QStringList>

#include <fontconfig/fontconfig.h>

namespace ql::qt {
namespace {

QStringList WindowsNames(FormFace face)
{
    switch (face) {
    case FormFace::Song: return {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun")};
    case FormFace::Hei: return {QStringLiteral("黑体"), QStringLiteral("SimHei")};
    case FormFace::Kai:
        return {QStringLiteral("楷体_GB2312"), QStringLiteral("KaiTi_GB2312"), QStringLiteral("楷体"),
                QStringLiteral("KaiTi")};
    }
    return {};
}

// fontconfig's choice for the names as a whole, with its aliases (SimSun to
// an installed Song face) applied as fc-match applies them. A match without
// Chinese glyphs (no CJK font installed) is no stand-in: Qt's own fallbacks
// then find what they can.
QString Match(const QStringList& names)
{
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return {};
    for (const QString& name : names)
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.toUtf8().constData()));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return {};
    QString family;
    FcCharSet* chars = nullptr;
    FcChar8* name = nullptr;
    constexpr FcChar32 kSong = 0x5B8B;  // 宋
    if (FcPatternGetCharSet(match, FC_CHARSET, 0, &chars) == FcResultMatch && FcCharSetHasChar(chars, kSong) &&
        FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch)
        family = QString::fromUtf8(reinterpret_cast<const char*>(name));
    FcPatternDestroy(match);
    return family;
}

}  // namespace

QString SongFaceFamily()
{
    static const QString family = Match(WindowsNames(FormFace::Song));
    return family;
}

QFont FormFont(FormFace face, int pixelHeight, bool bold)
{
    QFont font;
    const QString song = face == FormFace::Song ? SongFaceFamily() : QString();
    font.setFamilies(song.isEmpty() ? WindowsNames(face) : QStringList{song});
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

void UseFormFacesEverywhere()
{
    const QString song = SongFaceFamily();
    if (song.isEmpty())
        return;
    for (const QString& name : WindowsNames(FormFace::Song))
        QFont::insertSubstitution(name, song);
    // The forms draw their Latin text from the face too; so do the menus,
    // at the application's own size.
    QFont font = QApplication::font();
    font.setFamilies({song});
    QApplication::setFont(font);
}

}  // namespace ql::qt
