#pragma once

// The modules beside the programs (lib/wynkiv/*.so): parts whose libraries are loaded only by the
// program runs that need them.

#include "util/error.h"

#include <mutex>
#include <string>

namespace kiv::sys {

// Opens the module file in lib/wynkiv beside the running program and calls its entry function,
// which takes nothing and returns the module's table. Null, with why set to the loader's reason,
// when the module or its entry is missing. Each caller opens its module once.
const void* openModule(const char* file, const char* entry, std::string& why);

// The table of a module whose entry returns a Table, opened on first use (once for each Table
// type). Throws kiv::Error "<what> cannot be loaded: <why>" when the module or its entry is
// missing.
template <class Table> const Table& moduleTable(const char* file, const char* entry, const char* what)
{
    static std::once_flag once;
    static const Table* loaded = nullptr;
    static std::string why;
    std::call_once(once, [&] { loaded = static_cast<const Table*>(openModule(file, entry, why)); });
    if (!loaded) {
        throw Error(std::string(what) + " cannot be loaded: " + why);
    }
    return *loaded;
}

} // namespace kiv::sys
