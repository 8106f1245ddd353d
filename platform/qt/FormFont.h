// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>

namespace ql::qt {

// The Chinese faces the forms are designed in, by their Windows names, with
// the Latin names beside them; where neither is installed fontconfig picks an
// installed CJK face, so the text stays readable at the designed size.
enum class FormFace { Song, Hei, Kai };

QFont FormFont(FormFace face, int pixelHeight, bool bold = false);

}  // namespace ql::qt
