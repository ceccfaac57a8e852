/*
 * Handles what a command needs from the terminal and the catalogue settings: yes/no questions, a
 * redrawn progress line, Ctrl+C as a flag, and shared argument checks. Prompts, notes and progress
 * go to stderr, which leaves stdout free for results. The question functions build on canAsk() and
 * readAnswer(). For Ctrl+C, the signal handler only sets g_interrupted, and the callback runs
 * later in ordinary code, when poll() finds the flag set.
 */
#include "cli/interaction.h"

#include "cli/common.h"
#include "population/population_inputs.h"
#include "util/error.h"
#include "util/strings.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <iostream>
#include <unistd.h>

namespace kiv::cli {

namespace {

// " Yes " comes back as "yes". End of input or a read error gives an empty string, which the
// callers count as No.
std::string readAnswer(const std::string& prompt)
{
    std::cerr << prompt << std::flush;
    std::string line;
    if (!std::getline(std::cin, line)) {
        return {};
    }
    return str::lowerStr(str::trimBlanks(line));
}

// volatile sig_atomic_t is a type that the language lets a signal handler write while other code
// reads it.
volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void onSigint(int)
{
    g_interrupted = 1;
}

struct sigaction g_previous;

} // namespace

bool canAsk()
{
    // stdout is not tested, so a command with redirected output can still ask.
    return ::isatty(0) && ::isatty(2);
}

bool askYesNo(const std::string& question, bool assumeYes)
{
    if (assumeYes) {
        return true;
    }
    if (!canAsk()) {
        return false;
    }
    std::string a = readAnswer(question + " [y/N] ");
    return a == "y" || a == "yes";
}

bool requireYesNo(const std::string& question, bool assumeYes, const std::string& flag)
{
    if (!assumeYes && !canAsk()) {
        throw Error(fmt::format("\"{}\" cannot be asked without a terminal: answer it with {}", question, flag));
    }
    return askYesNo(question, assumeYes);
}

population::AnswerFn overwriteAnswers(const std::string& fixed)
{
    if (!fixed.empty()) {
        std::string f = str::lowerStr(fixed);
        // Settled once and captured by value: "ALL" gives All, and a text other than "all" or
        // "yes" gives No.
        population::Answer a = f == "all"   ? population::Answer::All
                               : f == "yes" ? population::Answer::Yes
                                            : population::Answer::No;
        return [a](const std::string&) { return a; };
    }
    return [](const std::string& question) {
        if (!canAsk()) {
            return population::Answer::No;
        }
        std::string a = readAnswer(question + " [y/N/a(ll)] ");
        if (a == "a" || a == "all") {
            return population::Answer::All;
        }
        return a == "y" || a == "yes" ? population::Answer::Yes : population::Answer::No;
    };
}

ProgressLine::ProgressLine(std::string label) : m_label(std::move(label)), m_tty(::isatty(2))
{
}

ProgressLine::~ProgressLine()
{
    finish();
}

void ProgressLine::update(int64_t line, int64_t count)
{
    if (!m_tty) {
        return;
    }
    int64_t ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    // Redraws closer than 100 ms are dropped, except the one where line equals count, so the final
    // state is shown.
    if (line != count && ms - m_lastMs < 100) {
        return;
    }
    m_lastMs = ms;
    if (count > 0) {
        std::fprintf(stderr, "\r%s %lld/%lld (%lld%%)\033[K", m_label.c_str(), static_cast<long long>(line),
                     static_cast<long long>(count), static_cast<long long>(line * 100 / count));
    } else {
        // The number of lines is not known yet.
        std::fprintf(stderr, "\r%s %lld\033[K", m_label.c_str(), static_cast<long long>(line));
    }
    std::fflush(stderr);
    m_drawn = true;
}

void ProgressLine::finish()
{
    // A second call writes nothing, so the destructor may follow an explicit finish().
    if (m_drawn) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        m_drawn = false;
    }
}

InterruptFlag::InterruptFlag(std::function<void()> onInterrupt) : m_onInterrupt(std::move(onInterrupt))
{
    // Drops an interrupt left over from an earlier object, before the handler is installed.
    g_interrupted = 0;
    struct sigaction sa
    {
    };
    sa.sa_handler = onSigint;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, &g_previous);
}

InterruptFlag::~InterruptFlag()
{
    ::sigaction(SIGINT, &g_previous, nullptr);
}

void InterruptFlag::poll()
{
    // m_done is set before the callback, so a callback that throws or polls again does not run
    // twice.
    if (g_interrupted && !m_done) {
        m_done = true;
        m_onInterrupt();
    }
}

CommandSettings loadCommandSettings(const GlobalOptions& options)
{
    std::string dir = catalogueDir(options);
    CommandSettings s;
    catalogue::SettingsFile file((std::filesystem::path(dir) / catalogue::kSettingsFile).string());
    file.load();
    s.user = file.read();
    s.includeHiddenFiles = population::includeHiddenFiles(file);
    return s;
}

catalogue::FolderKey folderOf(const std::string& driveMap, const std::string& folderPath)
{
    // A separator here would move the border between drive map and folder path. "Docs" with "A/B"
    // is parsed as "Docs/A/B".
    if (driveMap.empty() || driveMap.find_first_of("/\\") != std::string::npos) {
        throw Error(fmt::format("'{}' is not a drive map name", driveMap));
    }
    return parseFolderKey(driveMap + "/" + folderPath);
}

void printNotes(const std::vector<std::string>& notes)
{
    for (const auto& n : notes) {
        std::cerr << "kiv: " << n << '\n';
    }
}

void endWithProblems(size_t problems)
{
    if (problems > 0) {
        throw FinishedWithProblems(
            fmt::format("The run finished with {} {}", problems, problems == 1 ? "problem" : "problems"));
    }
}

} // namespace kiv::cli
