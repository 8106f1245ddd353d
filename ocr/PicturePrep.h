// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Turns a picture of a question into what Tesseract reads best: dark text on
// white, lines tall enough for its line model, no grey, no speckles, a white
// margin around.

#include "ocr/GrayImage.h"

namespace ql::ocr {

// Lines shorter than this (in pixels, ink from top to bottom) are scaled up to it.
inline constexpr int TargetLineHeight = 40;
// Scaling up stops at this factor, so a picture of specks does not become huge.
inline constexpr double MaxUpscale = 4.0;
// Pictures whose darkest and lightest pixels differ by less hold no text.
inline constexpr int MinContrast = 40;
// White border added on every side.
inline constexpr int PreparedMargin = 10;

struct PreparedPicture {
    GrayImage image;        // black (0) text on white (255); empty when the picture holds no text
    bool inverted = false;  // the picture had light text on a dark box
    double scale = 1.0;     // factor applied to the picture's size
    int lineHeight = 0;     // height of the tallest line of text found, before scaling
};

PreparedPicture PrepareForRecognition(const GrayImage& picture);

// The grey level that best splits the picture into two classes (Otsu's
// method): pixels at or below it are one class, above it the other.
int OtsuThreshold(const GrayImage& picture);

}  // namespace ql::ocr
