#pragma once

// The modules beside the programs (lib/wynkiv/*.so): parts whose libraries are loaded only by the
// program runs that need them.

#include <string>

namespace kiv::sys {

// Opens the module file in lib/wynkiv beside the running program and calls its entry function,
// which takes nothing and returns the module's table. Null, with why set to the loader's reason,
// when the module or its entry is missing. Each caller opens its module once.
const void* openModule(const char* file, const char* entry, std::string& why);

} // namespace kiv::sys
