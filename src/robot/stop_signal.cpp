/*
 * Turns SIGTERM and SIGINT into a process-wide flag and a byte in a pipe, kept at file level
 * because a signal handler receives no object. The flag decides whether a stop was asked; the pipe
 * merely wakes a sleeper early.
 */
#include "robot/stop_signal.h"

#include "util/error.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <unistd.h>

namespace kiv::robot {

namespace {

std::atomic<bool> g_stop{false};
int g_pipe[2] = {-1, -1};

extern "C" void onStopSignal(int)
{
    // write() may change errno, which the interrupted code may be about to read.
    int saved = errno;
    g_stop.store(true);
    if (g_pipe[1] >= 0) {
        char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &byte, 1);
    }
    errno = saved;
}

} // namespace

StopSignal::StopSignal()
{
    // Non-blocking, so that a full pipe cannot hang the handler; opened before the handlers are
    // installed.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw Error(fmt::format("Cannot make the robot's stop pipe: {}", std::strerror(errno)));
    }
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

StopSignal::~StopSignal()
{
    // The default actions return before the pipe is closed, so later signals no longer reach the
    // handler.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
    g_stop.store(false);
}

bool StopSignal::stopRequested() const
{
    return g_stop.load();
}

void StopSignal::requestStop()
{
    onStopSignal(0);
}

bool StopSignal::sleepFor(std::chrono::milliseconds duration) const
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + duration;
    while (!stopRequested()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) {
            return false;
        }
        // An interrupted or timed-out poll simply leads back to the flag and the remaining time; a
        // 90-second sleep takes at least two rounds.
        pollfd p{g_pipe[0], POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 60000)));
    }
    return true;
}

} // namespace kiv::robot
