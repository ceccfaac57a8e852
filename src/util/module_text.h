#pragma once

// Texts that the modules (lib/wynkiv/*.so) hand back through their plain C interfaces. Header
// only: a module does not link the core.

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

namespace kiv::sys {

// Copies text into the caller's message buffer of size bytes, cut to fit and NUL-terminated.
inline void setModuleMessage(char* message, size_t size, std::string_view text)
{
    if (!message || size == 0) {
        return;
    }
    const size_t n = std::min(size - 1, text.size());
    std::memcpy(message, text.data(), n);
    message[n] = 0;
}

// A malloc'ed copy of text for the caller to free with the module's free function (at least one
// byte is allocated). Throws std::bad_alloc.
inline char* moduleCopy(std::string_view text)
{
    char* p = static_cast<char*>(std::malloc(std::max<size_t>(text.size(), 1)));
    if (!p) {
        throw std::bad_alloc();
    }
    std::memcpy(p, text.data(), text.size());
    return p;
}

// Frees what moduleCopy made.
inline void moduleFree(char* bytes)
{
    std::free(bytes);
}

} // namespace kiv::sys
