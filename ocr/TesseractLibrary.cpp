// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/TesseractLibrary.h"

#include "platform/SharedLibrary.h"

namespace ql::ocr {
namespace {

struct LoadedTesseract {
    SharedLibrary library{QL_TESSERACT_SONAME};
    TesseractApi api{};
    bool complete = false;

    template <class F>
    bool Find(F& function, const char* name)
    {
        function = library.Function<F>(name);
        return function != nullptr;
    }

    LoadedTesseract()
    {
        // OpenMP's functions come with Tesseract (a library it loads).
        complete = Find(api.create, "TessBaseAPICreate") & Find(api.init, "TessBaseAPIInit4") &
                   Find(api.setPageSegMode, "TessBaseAPISetPageSegMode") & Find(api.setImage, "TessBaseAPISetImage") &
                   Find(api.setSourceResolution, "TessBaseAPISetSourceResolution") &
                   Find(api.recognize, "TessBaseAPIRecognize") & Find(api.getIterator, "TessBaseAPIGetIterator") &
                   Find(api.pageIterator, "TessResultIteratorGetPageIteratorConst") &
                   Find(api.isAtBeginningOf, "TessPageIteratorIsAtBeginningOf") &
                   Find(api.boundingBox, "TessPageIteratorBoundingBox") &
                   Find(api.utf8Text, "TessResultIteratorGetUTF8Text") & Find(api.deleteText, "TessDeleteText") &
                   Find(api.next, "TessResultIteratorNext") & Find(api.deleteIterator, "TessResultIteratorDelete") &
                   Find(api.choices, "TessResultIteratorGetChoiceIterator") &
                   Find(api.nextChoice, "TessChoiceIteratorNext") &
                   Find(api.choiceText, "TessChoiceIteratorGetUTF8Text") &
                   Find(api.choiceConfidence, "TessChoiceIteratorConfidence") &
                   Find(api.deleteChoices, "TessChoiceIteratorDelete") & Find(api.clear, "TessBaseAPIClear") &
                   Find(api.end, "TessBaseAPIEnd") & Find(api.destroy, "TessBaseAPIDelete") &
                   Find(api.ompSetMaxActiveLevels, "omp_set_max_active_levels");
    }
};

}  // namespace

const TesseractApi* Tesseract()
{
    static const LoadedTesseract tesseract;
    return tesseract.complete ? &tesseract.api : nullptr;
}

const char* TesseractMissingText() { return "cannot load the text recognition library " QL_TESSERACT_SONAME; }

}  // namespace ql::ocr
