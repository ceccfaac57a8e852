#include "metadata/transform_limits.h"

#include <atomic>
#include <fmt/format.h>
#include <libxml/xpath.h>
#include <libxslt/xsltInternals.h>

namespace kiv::metadata {

namespace {

// Stops a running transformation from another thread: the engine checks its state between
// instructions, and an XPath expression already running fails at its next step once its
// operation limit lies behind it.
void stopEngine(xsltTransformContextPtr ctxt)
{
    std::atomic_ref<xsltTransformState>(ctxt->state).store(XSLT_STATE_STOPPED);
    if (ctxt->xpathCtxt) {
        std::atomic_ref<unsigned long>(ctxt->xpathCtxt->opLimit).store(1);
    }
}

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

std::string secondsText(std::chrono::milliseconds time)
{
    if (time.count() == 1000) {
        return "1 second";
    }
    return fmt::format("{:g} seconds", static_cast<double>(time.count()) / 1000.0);
}

} // namespace

TransformWatch::TransformWatch(_xsltTransformContext* ctxt, const TransformLimits& limits) : m_ctxt(ctxt)
{
    if (!ctxt) {
        return; // nothing runs without a context
    }
    ctxt->maxTemplateDepth = limits.maxDepth;
    ctxt->maxTemplateVars = limits.maxVariables;
    m_thread = std::thread([this, maxTime = limits.maxTime] { watch(maxTime); });
}

TransformWatch::~TransformWatch()
{
    finish();
}

void TransformWatch::watch(std::chrono::milliseconds maxTime)
{
    std::unique_lock lock(m_mutex);
    if (m_done.wait_for(lock, maxTime, [this] { return m_finished; })) {
        return;
    }
    // Still under the lock: finish() cannot return, so the context cannot be freed, meanwhile.
    m_timedOut = true;
    stopEngine(m_ctxt);
}

void TransformWatch::finish()
{
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_done.notify_one();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

std::string transformFailure(std::string_view libraryText, bool timedOut, const TransformLimits& limits)
{
    if (timedOut) {
        return fmt::format("The style sheet stopped: it ran longer than {}", secondsText(limits.maxTime));
    }
    // The library suggests its own command-line options for either limit.
    if (contains(libraryText, "--maxvars")) {
        return fmt::format("The style sheet stopped: it holds more than {} variables at once", limits.maxVariables);
    }
    if (contains(libraryText, "--maxdepth")) {
        return fmt::format("The style sheet stopped: its templates are nested too deeply (more than {} levels)",
                           limits.maxDepth);
    }
    return "The transformation failed" + (libraryText.empty() ? "" : ": " + std::string(libraryText));
}

} // namespace kiv::metadata
