/*
 * Supplies the questions that catalogue operations ask while they work, turning their plain
 * strings into prompts and the answers into what the core expects. Each prompt is shown under a
 * guard that swaps a busy pointer for the arrow. Questions that delete something go to the
 * destructive prompt, along with a text saying what is affected.
 */
#include "gui/archive_questions.h"

#include "gui/prompts.h"
#include "gui/qt_strings.h"

#include <QApplication>
#include <QCursor>
#include <filesystem>

namespace kiv::gui {

namespace {

constexpr int kNamesShown = 5;

// The normal pointer while a question waits; the hourglass (if any) comes back after.
class ArrowWhileAsking
{
  public:
    // Override cursors form a stack. The arrow is pushed only over an existing override, and the
    // destructor pops just that one, so m_on keeps the two calls paired.
    ArrowWhileAsking() : m_on(QApplication::overrideCursor() != nullptr)
    {
        if (m_on) {
            QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
        }
    }
    ~ArrowWhileAsking()
    {
        if (m_on) {
            QApplication::restoreOverrideCursor();
        }
    }
    ArrowWhileAsking(const ArrowWhileAsking&) = delete;
    ArrowWhileAsking& operator=(const ArrowWhileAsking&) = delete;

  private:
    bool m_on;
};

bool isDeleteQuestion(const std::string& question)
{
    // Matches the exact wording used by the core. If a text changes there, it must change here, or
    // the question is asked as a plain yes/no without the source names.
    return question == "Delete source files?" || question == "Delete permanently?";
}

} // namespace

population::Answer askOverwrite(const std::string& question)
{
    const ArrowWhileAsking arrow;
    switch (prompts().askYesNoAll(qs(question))) {
    case Answer::Yes:
        return population::Answer::Yes;
    case Answer::All:
        return population::Answer::All;
    // Any answer other than Yes or All leaves the existing file alone.
    default:
        return population::Answer::No;
    }
}

files::ConfirmFn destructiveQuestion(const QString& target)
{
    // The target is captured by value, as the returned function is called after this one has
    // ended.
    return [target](const std::string& question) {
        const ArrowWhileAsking arrow;
        return prompts().askDestructive(qs(question), target) == Answer::Yes;
    };
}

population::ArchiveQuestions importQuestions(const QString& sources)
{
    population::ArchiveQuestions q;
    q.confirm = [sources](const std::string& question) {
        const ArrowWhileAsking arrow;
        if (isDeleteQuestion(question)) {
            return prompts().askDestructive(qs(question), sources) == Answer::Yes;
        }
        return prompts().askYesNo(qs(question)) == Answer::Yes;
    };
    q.overwrite = askOverwrite;
    return q;
}

files::ConfirmFn deleteRecordQuestion()
{
    return destructiveQuestion("Only the catalogue record is deleted.");
}

files::ConfirmFn cleanUpQuestion()
{
    return destructiveQuestion("Records of every drive map are checked; no file is deleted.");
}

QString sourceFilesText(const std::vector<std::string>& files)
{
    QStringList names;
    for (size_t i = 0; i < files.size() && i < kNamesShown; ++i) {
        names << qs(std::filesystem::path(files[i]).filename().string());
    }
    QString text = names.join(", ");
    // With 7 files, the first five names are followed by " and 2 more"; with exactly 5, nothing is
    // added.
    if (files.size() > kNamesShown) {
        text += QString(" and %1 more").arg(files.size() - kNamesShown);
    }
    return text;
}

} // namespace kiv::gui
