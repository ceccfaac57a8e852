/*
 * Loads a shared library from a path relative to the running program and returns the pointer its
 * entry function gives.
 */
#include "util/modules.h"

#include "util/system.h"

#include <dlfcn.h>

namespace kiv::sys {

const void* openModule(const char* file, const char* entry, std::string& why)
{
    const std::string path = executableDir() + "/../lib/wynkiv/" + file;
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // dlsym is not called after a failed dlopen, so dlerror still reports why the loading failed.
    auto* function = module ? reinterpret_cast<const void* (*)()>(::dlsym(module, entry)) : nullptr;
    if (!function) {
        const char* reason = ::dlerror();
        why = reason ? reason : path;
        return nullptr;
    }
    return function();
}

} // namespace kiv::sys
