/*
 * Binds pdfLibrary to the entry point kiv_pdf_library of the module libkivpdf.so.
 */
#include "population/pdf_library.h"

#include "util/modules.h"

namespace kiv::population {

const KivPdfLibrary& pdfLibrary()
{
    return sys::moduleTable<KivPdfLibrary>("libkivpdf.so", "kiv_pdf_library", "The PDF library");
}

} // namespace kiv::population
