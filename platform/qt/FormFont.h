// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QString>

namespace ql::qt {

// The Chinese faces the forms are designed in, by their Windows names.
enum class FormFace { Song, Hei, Kai };

// The installed family that stands for the Song face, the face of every
// window's text: the one fontconfig matches for its Windows names in Chinese
// text, chosen once per process (any thread may ask first). Empty when that
// match has no Chinese glyphs.
QString SongFaceFamily();

// The face at its designed pixel height. The Song face is drawn from
// SongFaceFamily alone, so that a window's Chinese and Latin text come from
// one font file, set up and mapped once, instead of a Latin face plus a CJK
// face of Qt's per-script fallbacks. The Hei and Kai faces (the About box's
// headings and list) are asked for by their Windows names, as designed.
QFont FormFont(FormFace face, int pixelHeight, bool bold = false);

// Makes the other texts of the application meet the Song face's family:
// the Windows names asked for by pages (a style sheet's "SimSun") stand for
// it, and the application's own font (popup menus, boxes, tool tips) is that
// family at its own size. Needs the application object.
void UseFormFacesEverywhere();

}  // namespace ql::qt
