// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QString>

namespace ql::qt {

// The Chinese faces the forms are designed in, by their Windows names.
enum class FormFace { Song, Hei, Kai };

// The installed family that stands for a face: the one fontconfig matches for
// its Windows names in Chinese text, chosen once per process (any thread may
// ask first). Empty when that match has no Chinese glyphs.
QString FormFaceFamily(FormFace face);

// The face at its designed pixel height: drawn from FormFaceFamily alone, so
// that a window's Chinese and Latin text come from one font file, set up and
// mapped once, instead of a Latin face plus Qt's per-script fallbacks.
QFont FormFont(FormFace face, int pixelHeight, bool bold = false);

// Makes every other text of the application meet the Song face's family:
// the Windows names asked for by pages (a style sheet's "SimSun") stand for
// it, and the application's own font (popup menus, boxes, tool tips) is that
// family at its own size. Needs the application object.
void UseFormFacesEverywhere();

}  // namespace ql::qt
