// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Tesseract, loaded when the first picture is read rather than with the
// program: with Leptonica, OpenMP, libcurl and a dozen picture libraries it
// is most of what the system loader would otherwise load and relocate on
// every start of the window, and many players never read the screen.

#include <tesseract/capi.h>

namespace ql::ocr {

// The functions of Tesseract's C interface the recognizer uses, and
// OpenMP's (Tesseract's own dependency) to keep its work on one thread.
struct TesseractApi {
    TessBaseAPI* (*create)();
    int (*init)(TessBaseAPI* handle, const char* dataPath, const char* language, TessOcrEngineMode mode,
                char** configs, int configsSize, char** varNames, char** varValues, size_t vars,
                BOOL setOnlyNonDebugParams);
    void (*setPageSegMode)(TessBaseAPI* handle, TessPageSegMode mode);
    void (*setImage)(TessBaseAPI* handle, const unsigned char* data, int width, int height, int bytesPerPixel,
                     int bytesPerLine);
    void (*setSourceResolution)(TessBaseAPI* handle, int ppi);
    int (*recognize)(TessBaseAPI* handle, ETEXT_DESC* monitor);
    TessResultIterator* (*getIterator)(TessBaseAPI* handle);
    const TessPageIterator* (*pageIterator)(const TessResultIterator* handle);
    BOOL (*isAtBeginningOf)(const TessPageIterator* handle, TessPageIteratorLevel level);
    BOOL (*boundingBox)(const TessPageIterator* handle, TessPageIteratorLevel level, int* left, int* top, int* right,
                        int* bottom);
    char* (*utf8Text)(const TessResultIterator* handle, TessPageIteratorLevel level);
    void (*deleteText)(const char* text);
    BOOL (*next)(TessResultIterator* handle, TessPageIteratorLevel level);
    void (*deleteIterator)(TessResultIterator* handle);
    void (*clear)(TessBaseAPI* handle);
    void (*end)(TessBaseAPI* handle);
    void (*destroy)(TessBaseAPI* handle);
    void (*ompSetMaxActiveLevels)(int levels);
};

// Tesseract loaded on the first call, from any thread, and kept for the
// process's life; null when it cannot be loaded (the message says which
// library to install).
const TesseractApi* Tesseract();
// What is missing when Tesseract() is null.
const char* TesseractMissingText();

}  // namespace ql::ocr
