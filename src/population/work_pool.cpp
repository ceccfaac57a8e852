/*
 * Jobs pass through one deque, which a single mutex guards together with the stop flag, and
 * workers sleep on a condition variable until one of the two changes. The thread vector is filled
 * under the same mutex by the first enqueue, so an unused pool starts no threads. Destruction sets
 * the flag and empties the queue before joining, so it waits for jobs already running but starts
 * no queued ones.
 */
#include "population/work_pool.h"

#include "util/system.h"

#include <algorithm>

namespace kiv::population {

// hardware_concurrency may return 0 when the count is unknown; max then gives one thread.
WorkPool::WorkPool(int threads, int niceSteps)
    : m_threadCount(threads > 0 ? threads : std::max(1, static_cast<int>(std::thread::hardware_concurrency()))),
      m_niceSteps(niceSteps)
{
}

WorkPool::~WorkPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    for (auto& t : m_threads) {
        t.join();
    }
}

void WorkPool::cancelPending()
{
    // Declared outside the locked block, so the dropped jobs and what they captured are destroyed
    // after the mutex is released.
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(m_mutex);
        dropped.swap(m_jobs);
    }
}

void WorkPool::enqueue(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        if (m_threads.empty()) {
            m_threads.reserve(static_cast<size_t>(m_threadCount));
            for (int i = 0; i < m_threadCount; ++i) {
                m_threads.emplace_back([this] { work(); });
            }
        }
    }
    m_wake.notify_one();
}

void WorkPool::work()
{
    if (m_niceSteps > 0) {
        sys::lowerThreadPriority(m_niceSteps);
    }
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            // Waking with an empty queue means the stop flag is set.
            if (m_jobs.empty()) {
                return;
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }
}

} // namespace kiv::population
