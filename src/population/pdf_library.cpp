#include "population/pdf_library.h"

#include "util/error.h"
#include "util/system.h"

#include <dlfcn.h>
#include <mutex>
#include <string>

namespace kiv::population {

const KivPdfLibrary& pdfLibrary()
{
    static std::once_flag once;
    static const KivPdfLibrary* loaded = nullptr;
    static std::string failure;
    std::call_once(once, [] {
        const std::string path = sys::executableDir() + "/../lib/wynkiv/libkivpdf.so";
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto* entry =
            module ? reinterpret_cast<const KivPdfLibrary* (*)()>(::dlsym(module, "kiv_pdf_library")) : nullptr;
        if (!entry) {
            const char* why = ::dlerror();
            failure = why ? why : path;
            return;
        }
        loaded = entry();
    });
    if (!loaded) {
        throw Error("The PDF library cannot be loaded: " + failure);
    }
    return *loaded;
}

} // namespace kiv::population
