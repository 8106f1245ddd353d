// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Turns a picture of a question into what Tesseract reads best: dark text on
// white, the background's shades taken out, the strokes' soft edges kept,
// only the tiniest lines scaled up, no speckles, a white margin around.

#include "ocr/GrayImage.h"

namespace ql::ocr {

// Lines shorter than this (in pixels, ink from top to bottom) are scaled up
// to it. Tesseract scales each line to its line model's height itself, and
// reads a game's small characters (15 to 24 pixels) better from the picture
// as drawn than from one scaled up before: scaling up smooths the strokes'
// edges into shapes it takes for other characters.
inline constexpr int TargetLineHeight = 14;
// Scaling up stops at this factor, so a picture of specks does not become huge.
inline constexpr double MaxUpscale = 4.0;
// Pictures whose darkest and lightest pixels differ by less hold no text.
inline constexpr int MinContrast = 40;
// White border added on every side.
inline constexpr int PreparedMargin = 10;

struct PreparedPicture {
    GrayImage image;        // dark text (the darkest black) on white (255); empty when the picture holds no text
    bool inverted = false;  // the picture had light text on a dark box
    double scale = 1.0;     // factor applied to the picture's size
    int lineHeight = 0;     // height of the tallest line of text found, before scaling
};

PreparedPicture PrepareForRecognition(const GrayImage& picture);

// The grey level that best splits the picture into two classes (Otsu's
// method): pixels at or below it are one class, above it the other.
int OtsuThreshold(const GrayImage& picture);

}  // namespace ql::ocr
