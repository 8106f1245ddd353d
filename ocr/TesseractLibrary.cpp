// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/TesseractLibrary.h"

#include "platform/SharedLibrary.h"

namespace ql::ocr {
namespace {

// Keeps the opened library and the table of looked-up functions together in one object, so both
// live exactly as long as the static in Tesseract() does.
struct LoadedTesseract {
    SharedLibrary library{QL_TESSERACT_SONAME};
    // Value-initialized, so every function pointer starts null before any lookup runs.
    TesseractApi api{};
    // True only when every lookup in the constructor succeeded; Tesseract() hands out the table on
    // nothing less.
    bool complete = false;

    // The lookups are joined with & rather than &&, so all of them are attempted even after one
    // fails, and complete ends up true only if each one succeeded.
    LoadedTesseract()
    {
        // OpenMP's functions come with Tesseract (a library it loads).
        complete = library.Find(api.create, "TessBaseAPICreate") & library.Find(api.init, "TessBaseAPIInit4") &
                   library.Find(api.setPageSegMode, "TessBaseAPISetPageSegMode") &
                   library.Find(api.setImage, "TessBaseAPISetImage") &
                   library.Find(api.setSourceResolution, "TessBaseAPISetSourceResolution") &
                   library.Find(api.recognize, "TessBaseAPIRecognize") &
                   library.Find(api.getIterator, "TessBaseAPIGetIterator") &
                   library.Find(api.pageIterator, "TessResultIteratorGetPageIteratorConst") &
                   library.Find(api.isAtBeginningOf, "TessPageIteratorIsAtBeginningOf") &
                   library.Find(api.boundingBox, "TessPageIteratorBoundingBox") &
                   library.Find(api.utf8Text, "TessResultIteratorGetUTF8Text") &
                   library.Find(api.deleteText, "TessDeleteText") & library.Find(api.next, "TessResultIteratorNext") &
                   library.Find(api.deleteIterator, "TessResultIteratorDelete") &
                   library.Find(api.choices, "TessResultIteratorGetChoiceIterator") &
                   library.Find(api.nextChoice, "TessChoiceIteratorNext") &
                   library.Find(api.choiceText, "TessChoiceIteratorGetUTF8Text") &
                   library.Find(api.choiceConfidence, "TessChoiceIteratorConfidence") &
                   library.Find(api.deleteChoices, "TessChoiceIteratorDelete") &
                   library.Find(api.clear, "TessBaseAPIClear") & library.Find(api.end, "TessBaseAPIEnd") &
                   library.Find(api.destroy, "TessBaseAPIDelete") &
                   library.Find(api.ompSetMaxActiveLevels, "omp_set_max_active_levels");
    }
};

}  // namespace

// The function-local static is built once, on the first call, and C++ makes that first
// construction safe from any thread. A failed load is never retried: every later call sees the
// same incomplete object and also returns null.
const TesseractApi* Tesseract()
{
    static const LoadedTesseract tesseract;
    // A partly filled table is never handed out, so callers may call any pointer in it without
    // checking.
    return tesseract.complete ? &tesseract.api : nullptr;
}

// QL_TESSERACT_SONAME is joined to the literal at compile time, so it must expand to a string
// literal.
const char* TesseractMissingText() { return "cannot load the text recognition library " QL_TESSERACT_SONAME; }

}  // namespace ql::ocr
