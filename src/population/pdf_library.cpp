#include "population/pdf_library.h"

#include "util/error.h"
#include "util/modules.h"

#include <mutex>
#include <string>

namespace kiv::population {

const KivPdfLibrary& pdfLibrary()
{
    static std::once_flag once;
    static const KivPdfLibrary* loaded = nullptr;
    static std::string failure;
    std::call_once(once, [] { loaded = static_cast<const KivPdfLibrary*>(sys::openModule("libkivpdf.so", "kiv_pdf_library", failure)); });
    if (!loaded) {
        throw Error("The PDF library cannot be loaded: " + failure);
    }
    return *loaded;
}

} // namespace kiv::population
