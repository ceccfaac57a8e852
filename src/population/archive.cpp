/*
 * Brings files into an archive folder and keeps the catalogue in step with the disk. Both imports
 * first plan every copy and ask every overwrite question, then copy in order, and offer to delete
 * the sources only after a run without error or cancel. importFiles then records its copies in one
 * transaction, and updateList and cleanUp likewise gather their answers before they open one. A
 * cancel request ends the loops early and keeps what was done. Names are matched ignoring letter
 * case throughout, and paths become backslash keys before they reach the catalogue.
 */
#include "population/archive.h"

#include "catalogue/drive_maps.h"
#include "population/folder_dates.h"
#include "population/gone_documents.h"
#include "population/listing.h"
#include "population/skip_rules.h"
#include "thumbnails/thumbnail_store.h"
#include "util/error.h"
#include "util/files.h"
#include "util/strings.h"

#include <algorithm>
#include <filesystem>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kiv::population {

namespace {

bool isDirectory(const std::string& path)
{
    struct stat st;
    // stat follows symbolic links, so a link to a directory counts as one. A path that cannot be
    // examined gives false.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool pathExists(const std::string& path)
{
    struct stat st;
    // False also for a link whose target is gone, because the link is followed.
    return ::stat(path.c_str(), &st) == 0;
}

std::string withoutTrailingSlash(std::string p)
{
    // The length test keeps the root: "/" stays "/", while "/a//" becomes "/a".
    while (p.size() > 1 && p.back() == '/') {
        p.pop_back();
    }
    return p;
}

std::string parentOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    // "/a/b" gives "/a" and "/a" gives "/". The path must contain a slash; one without any would
    // come back unchanged.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// True when both paths name the same file (the same device and inode).
bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa;
    struct stat sb;
    // Recognises a file reached through a symbolic link, a hard link or another spelling of its
    // path. If either path cannot be examined the answer is false.
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Creates dir with its parents; false when it is not a directory afterwards.
bool makeDirectories(const std::string& dir)
{
    std::error_code ec;
    // The error code only keeps this from throwing; the check that follows decides, so a directory
    // that was already there is a success.
    fs::create_directories(dir, ec);
    return isDirectory(dir);
}

// The directory base/relDir ("/" between names), each name that exists below base under another
// letter case taken in its existing spelling, so that an import never makes "Sub" beside "sub".
std::string directoryIgnoringCase(const std::string& base, const std::string& relDir)
{
    std::string current = base;
    // Once one name is missing, nothing below it can exist, so the remaining names are added
    // without a search. With "sub" present in base, "Sub/New/X" gives base/sub/New/X.
    bool existing = true;
    for (const auto& name : str::splitWords(relDir, str::CharSet("/"))) {
        if (name.empty()) {
            continue;
        }
        std::optional<std::string> found = existing ? findNameIgnoringCase(current, name) : std::nullopt;
        // A plain file of that name is no match, because the path has to lead through a directory.
        if (found && isDirectory(*found)) {
            current = std::move(*found);
        } else {
            existing = false;
            current += "/" + name;
        }
    }
    return current;
}

// A file to copy, as planned before the first copy.
struct CopyPlan
{
    std::string source;
    std::string target;
    DateTime date;
    int64_t size = 0;
};

// Copies the planned files in order: directories made, progress reported, a cancel request
// honoured before each copy. A stopping problem goes into result.error. Returns the sources copied.
std::vector<const CopyPlan*> copyPlanned(const std::vector<CopyPlan>& plans, const WorkHooks& hooks,
                                         ImportResult& result)
{
    // The pointers refer to elements of plans, so the caller must keep that vector alive and
    // unchanged while it uses the result.
    std::vector<const CopyPlan*> done;
    const auto count = static_cast<int64_t>(plans.size());
    for (const auto& plan : plans) {
        if (hooks.cancelRequested()) {
            result.cancelled = true;
            break;
        }
        // Reports the number of files finished before this one, so the count starts at 0 and
        // reaches the total only in the last report below.
        hooks.report(static_cast<int64_t>(done.size()), count);
        std::string dir = parentOf(plan.target);
        if (!makeDirectories(dir)) {
            result.error = "Cannot create target directory " + dir;
            break;
        }
        try {
            files::copyFileTo(plan.source, plan.target);
        } catch (const Error& err) {
            result.error = err.what();
            // The first failure ends the run. Files copied before it stay in place and in the
            // returned list.
            break;
        }
        result.copied.push_back(plan.target);
        done.push_back(&plan);
    }
    // A run that was cancelled or failed does not report completion.
    if (!result.cancelled && result.error.empty()) {
        hooks.report(count, count);
    }
    return done;
}

// Deletes the copied sources after "Delete source files?"; false when it was answered No.
bool deleteCopiedSources(const std::vector<std::string>& sources, const ArchiveQuestions& questions,
                         ImportResult& result)
{
    // A missing confirm function counts as No, so sources are never deleted without an answer.
    // Nothing is asked when nothing was copied.
    if (sources.empty() || !questions.confirm || !questions.confirm("Delete source files?")) {
        return false;
    }
    std::optional<bool> permanent;
    for (const auto& src : sources) {
        try {
            if (deleteUserFile(src, questions.confirm, permanent)) {
                result.deleted.push_back(src);
            }
        } catch (const Error& e) {
            // A source that cannot be deleted is noted and the others are still tried.
            result.problems.push_back(e.what());
        }
    }
    // True says that the question was answered Yes, even if some sources could not be deleted;
    // importFolder then goes on to the empty folders.
    return true;
}

// Adds the records of the copied files in one transaction; what was written before an error is
// kept where the catalogue allows.
void recordCopied(catalogue::Store& catalogue, const ArchiveFolder& folder, const std::string& root,
                  const std::vector<const CopyPlan*>& copied, const ArchiveSettings& settings, ImportResult& result,
                  std::vector<std::string>& copiedSources, const CurrentFolders& current)
{
    catalogue::writeKeepingWorkDone(catalogue, [&] {
        current.keep(catalogue);
        for (const CopyPlan* c : copied) {
            copiedSources.push_back(c->source);
            // The catalogue takes paths relative to the root with backslashes: under root
            // "/srv/docs", the target "/srv/docs/A/b.pdf" becomes "A\b.pdf".
            std::string relPath = toKeyNotation(pathBelowRoot(c->target, root));
            AddFileResult added =
                addFileToDocTbl(catalogue, folder.key.driveMap, root, relPath, c->size, c->date, settings.addFile);
            result.problems.insert(result.problems.end(), added.problems.begin(), added.problems.end());
            // Counts records that were refreshed or had their size corrected as well as new ones,
            // since a copy may overwrite a file that already had a record.
            if (added.change == RecordChange::Added || added.change == RecordChange::Refreshed ||
                added.change == RecordChange::SizeUpdated) {
                ++result.recordsAdded;
            }
        }
    });
}

} // namespace

ImportResult importFolder(catalogue::Store& catalogue, const ArchiveFolder& folder, const std::string& sourceFolder,
                          const ArchiveSettings& settings, const ArchiveQuestions& questions, const WorkHooks& hooks)
{
    const std::string target = withoutTrailingSlash(folderDirectory(catalogue, folder.key, folder.useNetwork));
    const std::string source = withoutTrailingSlash(sourceFolder);
    // Checked before anything is listed or asked, so a wrong source ends in an exception and not
    // in an empty import.
    if (!isDirectory(source)) {
        throw Error(fmt::format("Cannot open folder {}", source));
    }
    // Source "/a" with target "/a/b" is refused, because the tree would be copied into itself. The
    // other way round, from "/a/b" to "/a", is allowed.
    if (isSameOrInside(target, source)) {
        throw Error(fmt::format("Cannot import folder {} into itself or into a folder inside it: {}", source, target));
    }
    ImportResult result;
    // The source is listed before the question, so its listing problems are in the result even
    // when the answer is No. Files that appear later are not part of this import.
    Listing listing = listFiles(source, {.mask = "*.*", .recurse = true, .includeHidden = settings.includeHidden});
    for (const auto& p : listing.problems) {
        result.problems.push_back(p.message);
    }
    // Without a confirm function the import does not start; started tells the caller that this was
    // a refusal and not an empty source.
    if (!questions.confirm || !questions.confirm(fmt::format("Import files from {} to {}?", source, target))) {
        result.started = false;
        return result;
    }
    // Plan and ask: nothing is copied before every overwrite question is answered.
    OverwriteAsker asker(questions.overwrite);
    std::vector<CopyPlan> plans;
    for (const auto& e : listing.entries) {
        if (e.isFolder) {
            continue;
        }
        std::string rel = pathBelowRoot(e.path, source);
        std::string name = nameOf(rel);
        if (rel.empty() || hasTempMarker(rel) || isExcludedExtension(name, settings.excludedExtensions)) {
            ++result.notCandidates;
            continue;
        }
        // A backslash separates folders in catalogue keys, so a file name holding one would be
        // taken for a folder and a file.
        if (name.find('\\') != std::string::npos) {
            ++result.notCandidates;
            result.problems.push_back(fmt::format("Not imported: the name holds a backslash: {}", e.path));
            continue;
        }
        size_t slash = rel.rfind('/');
        // A file directly in the source goes straight to the target. For "Sub/x.pdf" the folder
        // part "Sub" is looked up in the target ignoring case, and the file name is handled
        // separately below.
        std::string dir = slash == std::string::npos ? target : directoryIgnoringCase(target, rel.substr(0, slash));
        std::string targetPath = dir + "/" + name;
        if (auto existing = findNameIgnoringCase(dir, name)) {
            if (sameFile(*existing, e.path)) {
                result.error = "Cannot copy a file onto itself: " + *existing;
                // Ends the planning, not the import: the files planned before this one are still
                // copied.
                break;
            }
            if (!asker.mayOverwrite(overwriteQuestion(files::folderDate(*existing), e.date, settings.locale))) {
                result.declined.push_back(e.path);
                continue;
            }
            // Keeps the existing spelling, so that "Report.pdf" replaces "report.pdf" and does not
            // end up beside it.
            targetPath = *existing;
        }
        plans.push_back({e.path, targetPath, e.date, e.size});
    }
    // A planning error is set aside while the copies run, because copyPlanned uses result.error to
    // tell whether it finished. It is put back afterwards unless copying brought an error of its
    // own, which takes precedence.
    std::string planError = std::move(result.error);
    result.error.clear();
    // The import's own copies do not make a folder record that was current look out of date.
    CurrentFolders current;
    current.note(catalogue, folder.key, target);
    std::vector<const CopyPlan*> copied = copyPlanned(plans, hooks, result);
    if (result.error.empty()) {
        result.error = std::move(planError);
    }
    std::vector<std::string> copiedSources;
    // Files that were declined, skipped or not reached are not in this list, so their sources are
    // never offered for deletion.
    for (const CopyPlan* c : copied) {
        copiedSources.push_back(c->source);
    }
    // The order of the conditions matters: the user is asked about deletion only when every
    // planned file was copied and the setting wants it.
    if (result.error.empty() && !result.cancelled && settings.deleteAfterImport &&
        deleteCopiedSources(copiedSources, questions, result)) {
        // Then the folders left empty, deepest first, the source folder last.
        std::vector<std::string> dirs;
        for (const auto& e : listing.entries) {
            if (e.isFolder) {
                dirs.push_back(e.path);
            }
        }
        // A folder's path is longer than its parent's, so sorting by falling length puts "/s/a/b"
        // before "/s/a" and each folder is emptied of its subfolders first. Equal lengths are
        // ordered by name, which brings duplicates together for unique.
        std::sort(dirs.begin(), dirs.end(), [](const std::string& a, const std::string& b) {
            return a.size() != b.size() ? a.size() > b.size() : a > b;
        });
        dirs.erase(std::unique(dirs.begin(), dirs.end()), dirs.end());
        dirs.push_back(source);
        // rmdir removes only empty directories. A folder that still holds a declined, skipped or
        // undeletable file therefore stays, and that failure is deliberately not reported.
        for (const auto& d : dirs) {
            ::rmdir(d.c_str());
        }
    }
    return result;
}

ImportResult importFiles(catalogue::Store& catalogue, const ArchiveFolder& folder,
                         const std::vector<std::string>& sourceFiles, const ArchiveSettings& settings,
                         const ArchiveQuestions& questions, const WorkHooks& hooks)
{
    const std::string target = withoutTrailingSlash(folderDirectory(catalogue, folder.key, folder.useNetwork));
    const std::string root = catalogue::driveMapPath(catalogue, folder.key.driveMap, folder.useNetwork);
    ImportResult result;
    // Plan and ask: nothing is copied before every overwrite question is answered.
    OverwriteAsker asker(questions.overwrite);
    std::vector<CopyPlan> plans;
    for (const auto& src : sourceFiles) {
        // Each file goes directly into the target folder under its bare name; the folders it came
        // from are not recreated.
        std::string name = nameOf(withoutTrailingSlash(src));
        if (!pathExists(src)) {
            ++result.notCandidates;
            // A missing file is counted among those that are no candidates and is also listed by
            // name, unlike a folder or a file with an excluded extension.
            result.missing.push_back(src);
            continue;
        }
        if (!isRegularFile(src) || hasTempMarker(src) || isExcludedExtension(name, settings.excludedExtensions)) {
            ++result.notCandidates;
            continue;
        }
        if (name.find('\\') != std::string::npos) {
            ++result.notCandidates;
            result.problems.push_back(fmt::format("Not imported: the name holds a backslash: {}", src));
            continue;
        }
        DateTime srcDate = files::folderDate(src);
        std::string targetPath = target + "/" + name;
        if (auto existing = findNameIgnoringCase(target, name)) {
            if (sameFile(*existing, src)) {
                // As in importFolder, this stops the planning while the files already planned are
                // still copied.
                result.error = "Cannot copy a file onto itself: " + *existing;
                break;
            }
            if (!asker.mayOverwrite(overwriteQuestion(files::folderDate(*existing), srcDate, settings.locale))) {
                result.declined.push_back(src);
                continue;
            }
            targetPath = *existing;
        }
        plans.push_back({src, targetPath, srcDate, files::fileSizeOf(src)});
    }
    // Set aside so that copyPlanned starts without an error, then restored below unless copying
    // failed itself.
    std::string planError = std::move(result.error);
    result.error.clear();
    // The import's own copies do not make a folder record that was current look out of date.
    CurrentFolders current;
    current.note(catalogue, folder.key, target);
    std::vector<const CopyPlan*> copied = copyPlanned(plans, hooks, result);
    if (result.error.empty()) {
        result.error = std::move(planError);
    }
    // The records of the copied files, in one short transaction.
    std::vector<std::string> copiedSources;
    try {
        recordCopied(catalogue, folder, root, copied, settings, result, copiedSources, current);
    } catch (const Error& e) {
        // The catalogue may have kept part of the records, so it is asked again which copies have
        // none before the message is made. The exception also skips the deletion below, so the
        // sources survive a failed recording.
        throw Error(notRecordedMessage(unrecordedFiles(catalogue, folder.key.driveMap, root, result.copied), e.what()));
    }
    // Reached only after the records are written, so a source is deleted only when its copy has
    // been handed to the catalogue.
    if (result.error.empty() && !result.cancelled && settings.deleteAfterImport) {
        deleteCopiedSources(copiedSources, questions, result);
    }
    return result;
}

std::vector<std::string> unrecordedFiles(const catalogue::Store& catalogue, const std::string& driveMap,
                                         const std::string& root, const std::vector<std::string>& copied)
{
    std::vector<std::string> out;
    for (const auto& path : copied) {
        bool recorded = false;
        try {
            // A lookup that throws leaves recorded false. When the catalogue is failing, a file is
            // thus rather named once too often than passed over.
            recorded =
                catalogue.findDocument(thumbnails::documentKeyOf(driveMap, toKeyNotation(pathBelowRoot(path, root))))
                    .has_value();
        } catch (const std::exception&) {
        }
        if (!recorded) {
            out.push_back(path);
        }
    }
    return out;
}

std::string notRecordedMessage(const std::vector<std::string>& unrecorded, const std::string& cause)
{
    // Every copy has its record despite the error, so the cause stands alone. With one file left
    // over the text is, for example, "File /a/x.pdf was copied but not recorded: " followed by the
    // cause.
    if (unrecorded.empty()) {
        return cause;
    }
    if (unrecorded.size() == 1) {
        return fmt::format("File {} was copied but not recorded: {}", unrecorded.front(), cause);
    }
    return fmt::format("Files {} were copied but not recorded: {}", fmt::join(unrecorded, ", "), cause);
}

UpdateResult updateList(catalogue::Store& catalogue, const ArchiveFolder& folder, const ArchiveSettings& settings,
                        const files::ConfirmFn& deleteRecord, const WorkHooks& hooks)
{
    const catalogue::FolderKey& key = folder.key;
    if (key.driveMap.empty()) {
        throw Error("Folder path must be defined");
    }
    const std::string root = catalogue::driveMapPath(catalogue, key.driveMap, folder.useNetwork);
    // If the root is unknown or cannot be reached, every file would look missing and every record
    // would be offered for deletion. Both cases therefore stop here, before any listing or
    // question.
    if (root == catalogue::kUnknownDriveMap) {
        throw Error(
            fmt::format("Drive map {} cannot be resolved: no file was listed and no record was checked", key.driveMap));
    }
    if (!rootReachable(root)) {
        throw Error(
            fmt::format("The root {} of drive map {} cannot be reached: no file was listed and no record was checked",
                        root, key.driveMap));
    }
    UpdateResult result;
    const std::string dir = containedFolderPath(root, key);
    // Subfolders are listed only for a key that names a folder; with an empty folder name just the
    // directory itself is read.
    Listing listing =
        listFiles(dir, {.mask = "*.*", .recurse = !key.folder.empty(), .includeHidden = settings.includeHidden});
    for (const auto& p : listing.problems) {
        result.problems.push_back(p.message);
    }
    // Plan: the files to add or refresh, and the records whose file is gone.
    std::vector<std::pair<const FileFacts*, std::string>> candidates; // entry, key path
    EntryFilter filter(root, settings.excludedExtensions);
    for (const auto& e : listing.entries) {
        EntryFilter::Decision d = filter.check(e);
        if (d.reason != SkipReason::None) {
            // Some reasons for skipping deserve a message and others are routine. Either way only
            // files are counted as no candidates, not folders.
            if (isReportedSkip(d.reason)) {
                result.problems.push_back(d.message);
            }
            if (!e.isFolder) {
                ++result.notCandidates;
            }
            continue;
        }
        if (!e.isFolder) {
            // Stores a pointer into listing.entries, which must not change until the transaction
            // below is over.
            candidates.emplace_back(&e, std::move(d.keyPath));
        }
    }
    // Ask: every question before the transaction starts.
    std::vector<catalogue::DocumentKey> toDelete;
    for (const auto& rec : catalogue.folderDocuments(key)) {
        // The lookup ignores letter case, so a file renamed from "A.pdf" to "a.pdf" does not count
        // as gone.
        if (existsIgnoringCase(root, rec.parentFolders, rec.folder, rec.fileName)) {
            continue;
        }
        std::string path = catalogue::buildPath(root, rec.parentFolders, rec.folder, rec.fileName);
        // Listed whatever the answer is. Without a deleteRecord function the missing files are
        // still reported and no record is removed.
        result.missing.push_back(path);
        if (deleteRecord && deleteRecord("File " + path + " does not exists.  Delete record?")) {
            toDelete.push_back(rec.key());
        }
    }
    // Apply, in one transaction.
    const auto count = static_cast<int64_t>(candidates.size() + toDelete.size());
    int64_t done = 0;
    catalogue::writeKeepingWorkDone(catalogue, [&] {
        for (const auto& [e, keyPath] : candidates) {
            // Leaves the loop without throwing, so the records written so far are kept by the
            // transaction.
            if (hooks.cancelRequested()) {
                result.cancelled = true;
                break;
            }
            hooks.report(done++, count);
            AddFileResult added =
                addFileToDocTbl(catalogue, key.driveMap, root, keyPath, e->size, e->date, settings.addFile);
            result.problems.insert(result.problems.end(), added.problems.begin(), added.problems.end());
            switch (added.change) {
            case RecordChange::Added:
                ++result.added;
                break;
            case RecordChange::Refreshed:
            case RecordChange::SizeUpdated:
                ++result.refreshed;
                break;
            case RecordChange::Unchanged:
                ++result.unchanged;
                break;
            case RecordChange::Vanished:
            // Nothing was written for these files. An unreadable one has already left its message
            // in the problems; a vanished one leaves no trace in the counts.
            case RecordChange::Unreadable:
                break;
            }
        }
        for (const auto& doc : toDelete) {
            // A cancel during the additions also skips every deletion, as does a new request made
            // here.
            if (result.cancelled || hooks.cancelRequested()) {
                result.cancelled = true;
                break;
            }
            hooks.report(done++, count);
            if (catalogue.deleteDocument(doc)) {
                ++result.deleted;
            }
        }
        // The folder's records now match its directory: its record is current.
        if (!result.cancelled) {
            // Done only after a complete pass. After a cancel the folder still has unprocessed
            // files, so its record must not be marked as current.
            keepFolderRecordCurrent(catalogue, key, dir);
        }
    });
    if (!result.cancelled) {
        hooks.report(count, count);
    }
    return result;
}

CleanUpResult cleanUp(catalogue::Store& catalogue, bool useNetwork, const files::ConfirmFn& confirm,
                      const WorkHooks& hooks)
{
    CleanUpResult result;
    // As in the imports, a missing confirm function counts as No and nothing is searched.
    if (!confirm || !confirm("Remove records for non-existent files?")) {
        result.started = false;
        return result;
    }
    // The search, which looks at the disk, is finished before the transaction opens, so the
    // catalogue is not held during it.
    GoneDocuments found = findGoneDocuments(catalogue, useNetwork, {}, hooks);
    // Filled in before the cancel check, so that even a cancelled search tells how far it came and
    // which drive maps it left out.
    result.checked = found.checked;
    result.skippedDriveMaps = std::move(found.skippedDriveMaps);
    if (found.cancelled) {
        result.cancelled = true;
        return result;
    }
    const std::vector<GoneDocument>& gone = found.gone;
    const auto count = static_cast<int64_t>(gone.size());
    int64_t done = 0;
    catalogue::writeKeepingWorkDone(catalogue, [&] {
        for (const auto& [key, path] : gone) {
            if (hooks.cancelRequested()) {
                result.cancelled = true;
                break;
            }
            hooks.report(done++, count);
            // Only a record that was really removed is counted and listed; one that had already
            // disappeared since the search is passed over.
            if (catalogue.deleteDocument(key)) {
                ++result.removed;
                result.removedFiles.push_back(path);
            }
        }
    });
    if (!result.cancelled) {
        hooks.report(count, count);
    }
    return result;
}

} // namespace kiv::population
