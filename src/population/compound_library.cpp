/*
 * Binds the compound document module's function table to its library file and entry point.
 */
#include "population/compound_library.h"

#include "util/modules.h"

namespace kiv::population {

const KivCompoundLibrary& compoundLibrary()
{
    // The symbol string must match the extern "C" name in the header; the compiler cannot check
    // it.
    return sys::moduleTable<KivCompoundLibrary>("libkivcompound.so", "kiv_compound_library",
                                                "The compound document library");
}

} // namespace kiv::population
