#pragma once

// A small pool of worker threads for reading files (metadata, thumbnails) while one thread
// writes the catalogue. Threads start with the first job; jobs not yet started when the pool is
// cancelled or destroyed are dropped (their futures report a broken promise).

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace kiv::population {

class WorkPool
{
  public:
    // threads <= 0: one per processor. niceSteps > 0: the pool's threads run that many nice
    // levels below the thread that made the pool.
    explicit WorkPool(int threads = 0, int niceSteps = 0);
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // Queues fn; its result or exception arrives through the future.
    template <class F> auto submit(F fn) -> std::future<decltype(fn())>
    {
        using R = decltype(fn());
        auto task = std::make_shared<std::packaged_task<R()>>(std::move(fn));
        std::future<R> result = task->get_future();
        enqueue([task] { (*task)(); });
        return result;
    }

    // Drops the jobs that have not started.
    void cancelPending();

    int threadCount() const { return m_threadCount; }

  private:
    void enqueue(std::function<void()> job);
    void work();

    int m_threadCount;
    int m_niceSteps;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    bool m_stop = false;
};

} // namespace kiv::population
