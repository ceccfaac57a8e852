#pragma once

// ScopeExit: runs a function when the scope ends, however it ends (return or exception), so that
// something changed for the scope is put back. Usable by the core and the GUI alike.

#include <utility>

namespace kiv {

template <typename Fn> class ScopeExit
{
  public:
    explicit ScopeExit(Fn fn) : m_fn(std::move(fn)) {}
    ~ScopeExit() { m_fn(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

  private:
    Fn m_fn;
};

} // namespace kiv
