#pragma once

// The questions of the archive commands (import, update, clean-up) as the core asks them, answered
// through prompts(): plain Yes/No questions, the overwrite question with All, and the questions whose
// Yes destroys something with No as their default. The pointer shows as an arrow while a question
// waits, also inside a command that shows the hourglass.

#include "population/archive.h"
#include "util/files.h"

#include <QString>
#include <string>
#include <vector>

namespace kiv::gui {

// The overwrite question with All of any command that copies files: Yes, No or All (a closed box is No).
population::Answer askOverwrite(const std::string& question);
// A question whose Yes destroys something, with target (what is destroyed) shown under it and No as
// its default button.
files::ConfirmFn destructiveQuestion(const QString& target);

// The questions of Import folder and Import file. "Delete source files?" and "Delete permanently?"
// are destructive, with sources (what would be deleted) shown under them; every other question is a
// plain Yes/No. The overwrite question answers Yes, No or All (a closed box is No).
population::ArchiveQuestions importQuestions(const QString& sources);

// "File <path> does not exists.  Delete record?" of Update: destructive, No keeps the record.
files::ConfirmFn deleteRecordQuestion();

// "Remove records for non-existent files?" of Clean-up: destructive.
files::ConfirmFn cleanUpQuestion();

// What an import from source files would delete: their names, the first few and how many more.
QString sourceFilesText(const std::vector<std::string>& files);

} // namespace kiv::gui
