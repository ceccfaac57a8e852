#pragma once

// Questions, progress and settings for the kiv commands that change files and the catalogue.
// Questions are asked on the terminal only; without one, flags give the answers.

#include "catalogue/settings.h"
#include "cli/common.h"
#include "population/file_names.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace kiv::cli {

// True when stdin and stderr are terminals, so that a question can be asked.
bool canAsk();

// Answers a Yes/No question: assumeYes gives Yes; on a terminal the question is asked on stderr
// ("question [y/N] "); otherwise No.
bool askYesNo(const std::string& question, bool assumeYes);

// Like askYesNo, but without a terminal and without assumeYes throws kiv::Error telling to
// answer with flag.
bool requireYesNo(const std::string& question, bool assumeYes, const std::string& flag);

// The answer function of overwrite questions: the fixed answer given with --overwrite
// ("yes", "no" or "all"), else asked on a terminal, else No.
population::AnswerFn overwriteAnswers(const std::string& fixed);

// A progress line on stderr, drawn only when stderr is a terminal, at most ten times a second.
class ProgressLine
{
  public:
    explicit ProgressLine(std::string label);
    ~ProgressLine();
    void update(int64_t line, int64_t count);
    // Clears the line (before other output).
    void finish();

  private:
    std::string m_label;
    bool m_tty;
    bool m_drawn = false;
    int64_t m_lastMs = -1000;
};

// Sets flag when SIGINT (Ctrl+C) arrives while it lives, so that a long run ends cleanly and
// keeps what it wrote; the previous handler comes back afterwards.
class InterruptFlag
{
  public:
    explicit InterruptFlag(std::function<void()> onInterrupt);
    ~InterruptFlag();
    InterruptFlag(const InterruptFlag&) = delete;
    InterruptFlag& operator=(const InterruptFlag&) = delete;
    // Call often: runs onInterrupt once after SIGINT arrived.
    void poll();

  private:
    std::function<void()> m_onInterrupt;
    bool m_done = false;
};

// The settings of the catalogue directory, with IncludeHiddenFiles read from the settings file as
// every face reads it (population::includeHiddenFiles).
struct CommandSettings
{
    catalogue::UserSettings user;
    bool includeHiddenFiles = false;
};
CommandSettings loadCommandSettings(const GlobalOptions& options);

// The folder given as DRIVEMAP and a folder path below its root ("A/B" or "A\B"; "", "/" or
// "\" for the root).
catalogue::FolderKey folderOf(const std::string& driveMap, const std::string& folderPath);

// Prints each text on stderr as "kiv: text".
void printNotes(const std::vector<std::string>& notes);

// Ends a run whose result is printed but which had `problems` entries with problems (their
// notes printed): throws FinishedWithProblems "The run finished with N problem(s)", so kiv exits
// with kExitWithProblems. Does nothing when there were none.
void endWithProblems(size_t problems);

} // namespace kiv::cli
