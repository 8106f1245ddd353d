// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Tesseract, loaded when the first picture is read rather than with the
// program: with Leptonica, OpenMP, libcurl and a dozen picture libraries it
// is most of what the system loader would otherwise load and relocate on
// every start of the window, and many players never read the screen.

#include <tesseract/capi.h>

namespace ql::ocr {

// The functions of Tesseract's C interface the recognizer uses, of the
// types its header declares, and OpenMP's (Tesseract's own dependency) to
// keep its work on one thread.
struct TesseractApi {
    decltype(&TessBaseAPICreate) create;
    decltype(&TessBaseAPIInit4) init;
    decltype(&TessBaseAPISetPageSegMode) setPageSegMode;
    decltype(&TessBaseAPISetImage) setImage;
    decltype(&TessBaseAPISetSourceResolution) setSourceResolution;
    decltype(&TessBaseAPIRecognize) recognize;
    decltype(&TessBaseAPIGetIterator) getIterator;
    decltype(&TessResultIteratorGetPageIteratorConst) pageIterator;
    decltype(&TessPageIteratorIsAtBeginningOf) isAtBeginningOf;
    decltype(&TessPageIteratorBoundingBox) boundingBox;
    decltype(&TessResultIteratorGetUTF8Text) utf8Text;
    decltype(&TessDeleteText) deleteText;
    decltype(&TessResultIteratorNext) next;
    decltype(&TessResultIteratorDelete) deleteIterator;
    decltype(&TessResultIteratorGetChoiceIterator) choices;
    decltype(&TessChoiceIteratorNext) nextChoice;
    decltype(&TessChoiceIteratorGetUTF8Text) choiceText;
    decltype(&TessChoiceIteratorConfidence) choiceConfidence;
    decltype(&TessChoiceIteratorDelete) deleteChoices;
    decltype(&TessBaseAPIClear) clear;
    decltype(&TessBaseAPIEnd) end;
    decltype(&TessBaseAPIDelete) destroy;
    void (*ompSetMaxActiveLevels)(int levels);
};

// Tesseract loaded on the first call, from any thread, and kept for the
// process's life; null when it cannot be loaded (the message says which
// library to install).
const TesseractApi* Tesseract();
// What is missing when Tesseract() is null.
const char* TesseractMissingText();

}  // namespace ql::ocr
