// kiv populate, update, cleanup and import: filling the catalogue from folder trees and keeping
// archive folders up to date.

#include "catalogue/drive_maps.h"
#include "catalogue/file_extensions.h"
#include "catalogue/users.h"
#include "cli/common.h"
#include "cli/interaction.h"
#include "population/archive.h"
#include "population/population_inputs.h"
#include "population/population_run.h"
#include "util/error.h"

#include <filesystem>
#include <fmt/format.h>
#include <iostream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace kiv::cli {
namespace {

// Brings files and their records together: populate walks a drive map's tree, update compares one
// folder with its records, cleanup removes records without files, and import copies sources in and
// records them. Each command opens the catalogue and hands the work to the population code, with
// functions that answer its questions. populate and the second half of a folder import take the
// same path: prepare the run, execute it with progress, print its problems, then check its status.
// Tables come before the throw that reports problems in the exit status.
std::string absolutePath(const std::string& p)
{
    // Empty means "not given" and has to stay empty, since callers test for it.
    if (p.empty()) {
        return p;
    }
    // The path is tidied as text only, without following symbolic links.
    std::string out = fs::absolute(p).lexically_normal().string();
    // Normalising keeps a trailing slash, which would make equal paths compare as different. In
    // /home, "x/../docs/" becomes "/home/docs/" and then "/home/docs"; the size test keeps "/"
    // itself.
    while (out.size() > 1 && out.back() == '/') {
        out.pop_back();
    }
    return out;
}

// Update and import settings; a source is deleted after an import only with --delete-source.
population::ArchiveSettings archiveSettings(const catalogue::Store& cat, const CommandSettings& s)
{
    population::ArchiveSettings a = population::archiveSettings(cat, s.user, s.includeHiddenFiles);
    // Overrides whatever the stored settings gave; importSources sets it again from
    // --delete-source.
    a.deleteAfterImport = false;
    return a;
}

// Runs a population run with a progress line; Ctrl+C ends it cleanly.
population::PopulationResult runWithProgress(population::PopulationRun& run, const char* label)
{
    ProgressLine progress(label);
    // The signal alone does not stop the run: requestAbort is called from poll(), so the abort
    // waits for the next progress report.
    InterruptFlag interrupt([&run] { run.requestAbort(); });
    // The callback refers to locals of this function, so the run must not report progress after it
    // has returned.
    run.setProgress([&](int64_t line, int64_t count) {
        interrupt.poll();
        progress.update(line, count);
    });
    population::PopulationResult r = run.execute();
    progress.finish();
    return r;
}

std::vector<std::string> problemTexts(const population::PopulationResult& r)
{
    std::vector<std::string> out;
    for (const auto& p : r.problems) {
        out.push_back(p.message);
    }
    return out;
}

// One row of counts. Errors is the number of problems in the result; the other columns come from
// its statistics.
Table runSummary(const population::PopulationResult& r)
{
    const auto& s = r.stats;
    Table t{{"Folders added", "Documents added", "Documents refreshed", "Documents unchanged", "Thumbnails stored",
             "Skipped", "Errors", "Files read"},
            {}};
    t.add({std::to_string(s.foldersAdded), std::to_string(s.documentsAdded), std::to_string(s.documentsRefreshed),
           std::to_string(s.documentsUnchanged), std::to_string(s.thumbnailsStored), std::to_string(s.skipped),
           std::to_string(r.problems.size()), std::to_string(s.filesRead)});
    return t;
}

// Ends the command after a run that did not complete.
void checkRunStatus(const population::PopulationResult& r)
{
    // Tested first and whatever the status, because the two messages below promise that records
    // were kept. A failed run with 3 saved batches passes this test and gets "were kept"; one with
    // none, and not committed, ends here.
    if (!r.committed && r.batchesSaved == 0) {
        throw Error(r.error + "; nothing of this run was saved");
    }
    if (r.status == population::RunStatus::Failed) {
        throw Error(r.error + "; the records written before were kept");
    }
    if (r.status == population::RunStatus::Aborted) {
        throw Error("Population aborted; the records written before were kept");
    }
}

// A start folder typed with "/" or "\\" between names as the catalogue's "A\\B".
std::string startFolderKey(const std::string& typed)
{
    // "/A/B/" becomes "\A\B\" and then "A\B"; "/" alone becomes empty, which stands for the root.
    std::string key;
    for (char c : typed) {
        key += c == '/' ? '\\' : c;
    }
    while (!key.empty() && key.front() == '\\') {
        key.erase(0, 1);
    }
    while (!key.empty() && key.back() == '\\') {
        key.pop_back();
    }
    return key;
}

struct PopulateArgs
{
    std::string driveMap;
    std::string path;
    std::string network;
    std::string from;
    // Can only switch XMP reading on: without the flag the user's setting decides.
    bool xmp = false;
    bool thumbnailsOnly = false;
    bool yes = false;
};

// Settles the paths first, then builds the inputs, prepares the run and checks the start folder,
// and only then executes. Every refusal before execute() therefore comes before the folder tree is
// processed.
void populate(const GlobalOptions& options, const PopulateArgs& a)
{
    auto cat = openCatalogue(options, Access::User);
    CommandSettings s = loadCommandSettings(options);
    population::PopulationInputs in;
    in.driveMap = a.driveMap;
    // True means that in now holds the paths of a drive map the catalogue already has.
    if (population::presetDriveMapPaths(*cat, in)) {
        // Paths typed for a known drive map must match its own; those left out are not compared.
        // With /srv/docs on record, --path /srv/docs/ is accepted because absolutePath drops the
        // last slash.
        if ((!a.path.empty() && absolutePath(a.path) != in.folderPath) ||
            (!a.network.empty() && absolutePath(a.network) != in.networkPath)) {
            throw Error(fmt::format("Drive map {} has the path {}; change its paths with kiv drivemap edit", a.driveMap,
                                    in.folderPath));
        }
    } else {
        in.folderPath = absolutePath(a.path);
        in.networkPath = absolutePath(a.network);
    }
    // The next statement replaces in as a whole, so the settled paths are kept here. The folder
    // path goes back in as an argument, the network path by the assignment after it.
    population::PopulationInputs known = in;
    in = population::populationInputs(*cat, s.user, s.includeHiddenFiles,
                                      {a.driveMap, known.folderPath, a.from, cat->onNetwork(), a.thumbnailsOnly});
    in.networkPath = known.networkPath;
    in.retrieveXmp = s.user.retrieveXmp || a.xmp;
    // Only an Admin may have the run add a drive map that is new to the catalogue.
    in.mayAddDriveMap = catalogue::checkUser(*cat, currentUserId()).isAdmin();
    // Just a note: the run still goes ahead and prints its counts.
    if (a.thumbnailsOnly && !s.user.useThumbNails) {
        printNotes({"thumbnails are off (setting useThumbNails): no thumbnail is made"});
    }

    population::PopulationRun run(*cat, in);
    // With neither a terminal nor --yes this throws, so a script cannot have its missing answer
    // taken for a No.
    run.setQuestion([&](const std::string& q) { return requireYesNo(q, a.yes, "--yes"); });
    if (!run.prepare()) {
        throw Error(fmt::format("Drive map {} was not added: nothing was populated", a.driveMap));
    }
    // Checked after prepare(), when the run's root is used to build the full path, and before
    // execute(), so a mistyped folder stops the command.
    if (!a.from.empty()) {
        std::string start = catalogue::buildPath(run.root(), startFolderKey(a.from), {});
        struct stat st;
        if (::stat(start.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            throw Error(fmt::format("Folder {} does not exist", start));
        }
    }
    population::PopulationResult r = runWithProgress(run, a.thumbnailsOnly ? "Updating thumbnails" : "Populating KIV");
    // Printed before the status check, which may throw; otherwise the problems of a failed run
    // would be lost.
    printNotes(problemTexts(r));
    // The counts are a success table: a run that failed or was aborted ends with its message only.
    checkRunStatus(r);
    printTable(options, runSummary(r));
    // Comes last because it throws when there were problems, and the table must be out by then.
    endWithProblems(r.problems.size());
}

struct UpdateArgs
{
    std::string driveMap;
    std::string folder;
    bool deleteMissing = false;
};

void update(const GlobalOptions& options, const UpdateArgs& a)
{
    auto cat = openCatalogue(options, Access::User);
    CommandSettings s = loadCommandSettings(options);
    population::ArchiveFolder folder{folderOf(a.driveMap, a.folder), cat->onNetwork()};
    // --delete-missing answers Yes. Without it a terminal is asked, and with no terminal the
    // answer is No, so the records stay.
    population::UpdateResult r = population::updateList(
        *cat, folder, archiveSettings(*cat, s), [&](const std::string& q) { return askYesNo(q, a.deleteMissing); });
    printNotes(r.problems);
    std::vector<std::string> kept;
    // Lists every missing file, including those whose records were deleted.
    for (const auto& m : r.missing) {
        kept.push_back("missing: " + m);
    }
    // With 5 missing files and 2 deleted records, the note speaks of 3 kept. When all were deleted
    // there is no such note.
    if (static_cast<int64_t>(kept.size()) > r.deleted) {
        printNotes({fmt::format("{} records of missing files were kept (delete them with --delete-missing)",
                                static_cast<int64_t>(kept.size()) - r.deleted)});
    }
    printNotes(kept);
    Table t{
        {"Documents added", "Documents refreshed", "Documents unchanged", "Missing", "Deleted", "Skipped", "Errors"},
        {}};
    t.add({std::to_string(r.added), std::to_string(r.refreshed), std::to_string(r.unchanged),
           std::to_string(r.missing.size()), std::to_string(r.deleted), std::to_string(r.notCandidates),
           std::to_string(r.problems.size())});
    printTable(options, t);
    endWithProblems(r.problems.size());
}

// Unlike update, an unanswered question is an error here: without a terminal, --yes is required.
void cleanup(const GlobalOptions& options, bool yes)
{
    auto cat = openCatalogue(options, Access::Admin);
    population::CleanUpResult r = population::cleanUp(
        *cat, cat->onNetwork(), [&](const std::string& q) { return requireYesNo(q, yes, "--yes"); });
    if (!r.started) {
        throw Error("Clean-up cancelled: no record was removed");
    }
    // Skipped drive maps are only noted; they do not change the exit status.
    printNotes(r.skippedDriveMaps);
    Table t{{"Checked", "Removed"}, {}};
    t.add({std::to_string(r.checked), std::to_string(r.removed)});
    printTable(options, t);
}

struct ImportArgs
{
    std::string driveMap;
    std::string folder;
    std::vector<std::string> sources;
    std::string overwrite;
    bool deleteSource = false;
};

// Imports the single files in one call, then the folders one by one, adding each result to common
// totals. Files copied from folders get their records from a population run afterwards. The table
// and the exit status cover all of it together.
void importSources(const GlobalOptions& options, const ImportArgs& a)
{
    auto cat = openCatalogue(options, Access::User);
    CommandSettings s = loadCommandSettings(options);
    population::ArchiveFolder folder{folderOf(a.driveMap, a.folder), cat->onNetwork()};
    population::ArchiveSettings settings = archiveSettings(*cat, s);
    settings.deleteAfterImport = a.deleteSource;
    population::ArchiveQuestions questions;
    // Questions are told apart by their exact wording, so these texts must stay equal to those the
    // import asks. A changed text would fall through to the last line and, without a terminal, be
    // answered No.
    questions.confirm = [&](const std::string& q) {
        if (q.rfind("Import files from ", 0) == 0) {
            return true; // the command itself is the answer
        }
        if (q == "Delete source files?") {
            return a.deleteSource;
        }
        return askYesNo(q, false); // "Delete permanently?": only on a terminal
    };
    // An empty --overwrite leaves the choice to the terminal, or to No when there is none.
    questions.overwrite = overwriteAnswers(a.overwrite);

    std::vector<std::string> files;
    std::vector<std::string> folders;
    for (const auto& src : a.sources) {
        struct stat st;
        // A source that cannot be examined goes with the files, so that the file import can report
        // it as missing. A link to a folder counts as a folder, since stat follows links.
        if (::stat(src.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            folders.push_back(absolutePath(src));
        } else {
            files.push_back(absolutePath(src));
        }
    }
    int64_t copied = 0;
    int64_t declined = 0;
    int64_t skipped = 0;
    int64_t deleted = 0;
    int64_t added = 0;
    int64_t missing = 0;
    size_t problems = 0;
    std::string error;
    // Adds one import's result to the totals and prints its notes at once.
    auto take = [&](const population::ImportResult& r) {
        copied += static_cast<int64_t>(r.copied.size());
        declined += static_cast<int64_t>(r.declined.size());
        missing += static_cast<int64_t>(r.missing.size());
        // Missing files are among the non-candidates but are reported apart: 5 non-candidates with
        // 2 missing give 3 skipped.
        skipped += r.notCandidates - static_cast<int64_t>(r.missing.size());
        for (const auto& m : r.missing) {
            printNotes({"File " + m + " does not exist"});
        }
        deleted += static_cast<int64_t>(r.deleted.size());
        added += r.recordsAdded;
        problems += r.problems.size();
        printNotes(r.problems);
        for (const auto& d : r.declined) {
            printNotes({"not replaced: " + d});
        }
        // Keeps the first error; it is thrown at the end, after the table.
        if (error.empty()) {
            error = r.error;
        }
    };
    if (!files.empty()) {
        take(population::importFiles(*cat, folder, files, settings, questions));
    }
    bool copiedFolders = false;
    std::vector<std::string> copiedFiles; // by the folder imports, recorded by the population below
    for (const auto& f : folders) {
        // An error from the files or from an earlier folder stops further folder imports. What was
        // already copied is still populated below.
        if (!error.empty()) {
            break;
        }
        population::ImportResult r = population::importFolder(*cat, folder, f, settings, questions);
        copiedFolders = copiedFolders || !r.copied.empty();
        // Collected over all folders, so that a failed population can name the copied files left
        // without a record.
        copiedFiles.insert(copiedFiles.end(), r.copied.begin(), r.copied.end());
        take(r);
    }
    // The folder import adds no records itself: the folder is populated again.
    if (copiedFolders) {
        // Starts at the target folder instead of the root. The folder path is passed empty and
        // filled in by presetDriveMapPaths.
        population::PopulationInputs in = population::populationInputs(
            *cat, s.user, settings.includeHidden, {folder.key.driveMap, {}, folder.key.path(), folder.useNetwork});
        population::presetDriveMapPaths(*cat, in);
        population::PopulationRun run(*cat, in);
        if (run.prepare()) {
            population::PopulationResult r = runWithProgress(run, "Populating KIV");
            printNotes(problemTexts(r));
            problems += r.problems.size();
            added += r.stats.documentsAdded + r.stats.documentsRefreshed;
            // This must precede checkRunStatus, whose general message would hide which copied
            // files have no record. If none is unrecorded, the general check still reports the
            // failure.
            if (r.status == population::RunStatus::Failed) {
                std::vector<std::string> unrecorded =
                    population::unrecordedFiles(*cat, folder.key.driveMap, run.root(), copiedFiles);
                if (!unrecorded.empty()) {
                    throw Error(population::notRecordedMessage(unrecorded, r.error));
                }
            }
            checkRunStatus(r);
        }
    }
    Table t{{"Copied", "Not replaced", "Skipped", "Source files deleted", "Records added or refreshed"}, {}};
    t.add({std::to_string(copied), std::to_string(declined), std::to_string(skipped), std::to_string(deleted),
           std::to_string(added)});
    printTable(options, t);
    // The endings are ranked, and the first that applies throws: an import error, then missing
    // sources, then other problems. With 2 missing sources and 3 problems, the message names the 2
    // sources.
    if (!error.empty()) {
        throw Error(error);
    }
    if (missing > 0) {
        throw FinishedWithProblems(fmt::format("{} source files do not exist and were not imported", missing));
    }
    endWithProblems(problems);
}

void setup(CLI::App& app, GlobalOptions& options)
{
    auto pa = std::make_shared<PopulateArgs>();
    auto* pop = app.add_subcommand("populate", "Catalogue the folder tree of a drive map (or refresh its thumbnails)");
    pop->add_option("DRIVEMAP", pa->driveMap, "Drive map name")->required();
    pop->add_option("--path", pa->path, "Folder path of a new drive map");
    pop->add_option("--network", pa->network, "Network path of a new drive map");
    pop->add_option("--from", pa->from, "Start folder below the root (A/B)");
    pop->add_flag("--xmp", pa->xmp, "Read the XMP metadata of PDF files (also when RetrieveXmp is off)");
    pop->add_flag("--thumbnails-only", pa->thumbnailsOnly, "Only refresh the thumbnails of images");
    pop->add_flag("--yes", pa->yes, "Answer Yes to \"Add drive mapping to the database?\"");
    pop->callback([&options, pa] { populate(options, *pa); });

    auto ua = std::make_shared<UpdateArgs>();
    auto* upd = app.add_subcommand("update", "Bring a folder's document records up to date with its files");
    upd->add_option("DRIVEMAP", ua->driveMap, "Drive map name")->required();
    // Required even for the root, which is given as "" or "/", so that the whole root folder is
    // never taken by leaving a word out.
    upd->add_option("FOLDERKEY", ua->folder, "Folder below the root (A/B; empty for the root)")->required();
    upd->add_flag("--delete-missing", ua->deleteMissing, "Delete the records of files that are gone");
    upd->callback([&options, ua] { update(options, *ua); });

    // Shared like the argument structs, because the flag is written during parsing, after setup
    // has returned.
    auto yes = std::make_shared<bool>(false);
    auto* cln = app.add_subcommand("cleanup", "Remove the records of files that do not exist (Admin)");
    cln->add_flag("--yes", *yes, "Answer Yes to \"Remove records for non-existent files?\"");
    cln->callback([&options, yes] { cleanup(options, *yes); });

    auto ia = std::make_shared<ImportArgs>();
    auto* imp = app.add_subcommand("import", "Copy files or folder trees into a catalogued folder");
    imp->add_option("DRIVEMAP", ia->driveMap, "Drive map name")->required();
    imp->add_option("FOLDERKEY", ia->folder, "Target folder below the root (A/B; empty for the root)")->required();
    imp->add_option("SOURCE", ia->sources, "Files and folders to import")->required();
    // Other words are refused while parsing, before a file is copied.
    imp->add_option("--overwrite", ia->overwrite, "Answer to \"Overwrite existing file ...?\"")
        ->check(CLI::IsMember({"yes", "no", "all"}));
    imp->add_flag("--delete-source", ia->deleteSource, "Delete the copied source files afterwards (to the Trash)");
    imp->callback([&options, ia] { importSources(options, *ia); });
}

// One registration under this name brings in all four commands.
const Registrar reg("populate", setup);

} // namespace
} // namespace kiv::cli
