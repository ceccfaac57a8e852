#pragma once

// Bounds on running a style sheet. A style sheet is a program: one stored with a type can loop
// or recurse without end and would hang every report that uses it. Every transformation runs
// with a limit on nested template calls, on variables alive at once and on its running time.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

struct _xsltTransformContext;

namespace kiv::metadata {

// How far one transformation may go before it is stopped.
struct TransformLimits
{
    // Nested template calls and instructions: a recursive template takes about two levels per
    // call, so recursion stops near 1500 calls.
    int maxDepth = 3000;
    int maxVariables = 15000;                // variables and parameters alive at once
    std::chrono::milliseconds maxTime{5000}; // running time
};

// Watches one transformation: sets the depth and variable limits on the context at once, and
// stops the engine from a watch thread when the time limit passes first. finish() ends the
// watch; it must run before the context is freed (the destructor calls it too). The context
// stays owned by the caller.
class TransformWatch
{
  public:
    TransformWatch(_xsltTransformContext* ctxt, const TransformLimits& limits);
    ~TransformWatch();
    TransformWatch(const TransformWatch&) = delete;
    TransformWatch& operator=(const TransformWatch&) = delete;

    // Ends the watch and waits for the watch thread. Safe to call more than once.
    void finish();
    // True when the time limit stopped the transformation (meaningful after finish()).
    bool timedOut() const { return m_timedOut; }

  private:
    void watch(std::chrono::milliseconds maxTime);

    _xsltTransformContext* m_ctxt;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    bool m_timedOut = false;
    std::thread m_thread;
};

// The message for a transformation that failed, in plain words: the limit it ran into when it
// was stopped by one (libraryText holds the library's own messages, which name its internals),
// else "The transformation failed" followed by libraryText.
std::string transformFailure(std::string_view libraryText, bool timedOut, const TransformLimits& limits);

} // namespace kiv::metadata
