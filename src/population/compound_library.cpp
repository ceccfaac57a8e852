#include "population/compound_library.h"

#include "util/error.h"
#include "util/modules.h"

#include <mutex>
#include <string>

namespace kiv::population {

const KivCompoundLibrary& compoundLibrary()
{
    static std::once_flag once;
    static const KivCompoundLibrary* loaded = nullptr;
    static std::string failure;
    std::call_once(once, [] { loaded = static_cast<const KivCompoundLibrary*>(sys::openModule("libkivcompound.so", "kiv_compound_library", failure)); });
    if (!loaded) {
        throw Error("The compound document library cannot be loaded: " + failure);
    }
    return *loaded;
}

} // namespace kiv::population
