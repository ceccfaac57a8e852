/*
 * Carries out the user's commands on catalogued files: open, delete, paste, send to a folder, mail
 * and rename. Each turns keys into paths and does its work on disk; delete, paste and rename then
 * bring the records into line. Delete and paste handle all their files first and write the records
 * afterwards together, only for files that were dealt with. Sending to a folder or by mail changes
 * no record but fills the file list, which a later paste reads. Desktop programs are started
 * without a shell and waited for.
 */
#include "population/file_operations.h"

#include "catalogue/drive_maps.h"
#include "population/folder_dates.h"
#include "util/error.h"
#include "util/files.h"
#include "util/strings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kiv::population {

namespace {

// Follows symbolic links: a link to a regular file counts, a dangling one does not.
bool isRegularFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Unlike isRegularFile this looks at the entry itself, so a dangling link exists and can be
// deleted.
bool pathExists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Compares device and inode, not text, so two spellings, links or hard links of one file are
// recognised as the same. False when either path cannot be read.
bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa;
    struct stat sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::string parentOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    // "/a/b" gives "/a", "/b" gives "/" and "b" gives ".".
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The path shown for a document whose drive map cannot be resolved, as the root text "Error".
std::string shownPath(const catalogue::DocumentKey& key)
{
    return catalogue::buildPath(catalogue::kUnknownDriveMap, key.parentFolders, key.folder, key.fileName);
}

// Renames without ever replacing an existing file. Returns 0 or the errno of the failure.
int renameNoReplace(const std::string& from, const std::string& to)
{
    // The kernel checks and renames in one step, so a file that appears after the caller's own
    // check gives EEXIST instead of being replaced.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // Only these two errors suggest that the flag is not supported. Others go back to the caller;
    // pasteFile relies on getting EXDEV to switch to copying.
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // A file system without the flag: link and unlink never replace either.
    if (::link(from.c_str(), to.c_str()) != 0) {
        return errno;
    }
    ::unlink(from.c_str());
    return 0;
}

// Runs argv (no shell) and waits: its exit status, 128 + signal, or 127 when it cannot start.
int runProgram(const std::vector<std::string>& argv, std::string* output = nullptr)
{
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    // The argument array must end with a null pointer. Its other entries point into argv's
    // strings, which have to stay unchanged until the program is spawned.
    args.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output) {
        // Close-on-exec keeps the pipe's own descriptors out of the program; the duplicate made as
        // descriptor 1 does not carry the flag and stays open there.
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return 127;
        }
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end is closed before reading, or the read loop would never see the end of
    // the output. Reading also comes before waiting, since a program that fills the pipe would
    // block and never exit.
    if (output) {
        ::close(pipeFds[1]);
        if (rc == 0) {
            char buf[4096];
            ssize_t n;
            while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
                if (n > 0) {
                    output->append(buf, static_cast<size_t>(n));
                }
            }
        }
        ::close(pipeFds[0]);
    }
    // posix_spawnp returns its error as a value. There is no child to wait for in this case.
    if (rc != 0) {
        return 127;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return 127;
        }
    }
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    // A program killed by signal 9 gives 137.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 127;
}

// Mail programs that xdg-email hands attachments to.
bool mailProgramTakesAttachments()
{
    std::string handler;
    if (runProgram({"xdg-mime", "query", "default", "x-scheme-handler/mailto"}, &handler) != 0) {
        return false;
    }
    // The answer is the name of a desktop entry, so a known program is looked for anywhere in it,
    // in lower case: "Thunderbird.desktop" matches "thunderbird".
    std::string h = str::lowerStr(handler);
    for (const char* known : {"thunderbird", "icedove", "evolution", "kmail", "claws"}) {
        if (h.find(known) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Replaces the same four characters that needsMailCopy looks for; the two sets must stay equal.
// "a,b=c.pdf" becomes "a_b_c.pdf".
std::string safeMailName(std::string_view name)
{
    std::string out(name);
    for (char& c : out) {
        if (c == '"' || c == '\'' || c == ',' || c == '=') {
            c = '_';
        }
    }
    return out;
}

} // namespace

void viewDocument(const catalogue::Store& catalogue, const catalogue::DocumentKey& key, bool useNetwork)
{
    std::string path = documentPath(catalogue, key, useNetwork);
    if (path.empty() || !pathExists(path)) {
        throw Error(fmt::format("File {} not available", path.empty() ? shownPath(key) : path));
    }
    // xdg-open returns once the program is launched; a non-zero status means nothing was opened.
    int rc = runProgram({"xdg-open", path});
    // 127 is tested first because it is also non-zero and would otherwise get the general message.
    if (rc == 127) {
        throw Error(fmt::format("No program is installed to open {} (xdg-open is missing)", path));
    }
    if (rc != 0) {
        throw Error(fmt::format("Cannot start the program that opens {}", path));
    }
}

DeleteResult deleteDocuments(catalogue::Store& catalogue, const std::vector<catalogue::DocumentKey>& keys,
                             bool useNetwork, const files::ConfirmFn& confirm, const WorkHooks& hooks)
{
    DeleteResult result;
    if (!confirm || !confirm(fmt::format("Delete selected {} files from the harddisk?", keys.size()))) {
        // started tells a refusal, or a missing confirm function, from a run that found nothing to
        // delete.
        result.started = false;
        return result;
    }
    // The files first, with their questions; the records after, in one short transaction.
    std::optional<bool> permanent;
    // These point into keys, which must not change until the records are written.
    std::vector<const catalogue::DocumentKey*> recordsToDelete;
    CurrentFolders current;
    const auto count = static_cast<int64_t>(keys.size());
    int64_t done = 0;
    for (const auto& key : keys) {
        // Cancelling takes effect between files. The records of files already deleted are still
        // removed below.
        if (hooks.cancelRequested()) {
            result.cancelled = true;
            break;
        }
        hooks.report(done++, count);
        std::string root = catalogue::driveMapPath(catalogue, key.driveMap, useNetwork);
        // With the root out of reach every file would look missing, and the records would be
        // deleted although the files still exist.
        if (!rootReachable(root)) {
            result.problems.push_back(fmt::format("Not deleted: the root of drive map {} cannot be reached: {}",
                                                  key.driveMap, catalogue::displayPath(catalogue::keyPath(key))));
            continue;
        }
        // isContainedKey accepts an empty file name, which would make the path that of the folder,
        // so the name is tested as well.
        if (!isContainedKey(key) || !isPlainName(key.fileName)) {
            result.problems.push_back(fmt::format("Not deleted: {} does not name a file inside its drive map",
                                                  catalogue::displayPath(catalogue::keyPath(key))));
            continue;
        }
        std::string path = catalogue::buildPath(root, key.parentFolders, key.folder, key.fileName);
        // A file that is already gone is no error: the key goes straight to recordsToDelete and
        // only its record is removed.
        if (pathExists(path)) {
            // Deleting an entry changes the directory's modification time, so the folder is noted
            // before the file goes and kept in the transaction after it.
            current.note(catalogue, {key.driveMap, key.parentFolders, key.folder}, parentOf(path));
            try {
                // False means that permanent deletion was declined; the file stays, and so must
                // its record.
                if (!deleteUserFile(path, confirm, permanent)) {
                    result.problems.push_back(fmt::format("Not deleted: {}", path));
                    continue;
                }
            } catch (const Error& e) {
                result.problems.push_back(e.what());
                continue;
            }
            ++result.filesDeleted;
        }
        recordsToDelete.push_back(&key);
    }
    if (!recordsToDelete.empty() || !current.empty()) {
        catalogue::writeKeepingWorkDone(catalogue, [&] {
            for (const catalogue::DocumentKey* key : recordsToDelete) {
                // The two counts can differ: a file may have had no record, and a record no file.
                if (catalogue.deleteDocument(*key)) {
                    ++result.recordsDeleted;
                }
            }
            current.keep(catalogue);
        });
    }
    if (!result.cancelled) {
        hooks.report(count, count);
    }
    return result;
}

void FileList::fill(Mode newMode, const std::vector<catalogue::DocumentKey>& keys)
{
    mode = newMode;
    entries.clear();
    for (const auto& k : keys) {
        // Keys are held as text, which pasteFileList parses back with parseKeyPath.
        entries.push_back(catalogue::keyPath(k));
    }
}

std::string FileList::pasteHint() const
{
    return mode == Mode::Cut ? "Cut and paste file list" : "Copy and paste file list";
}

namespace {

// Moves or copies one entry's file to dest; throws kiv::Error "Error cutting and pasting file
// <source>" ("Error copying and pasting file ...") when it cannot.
void pasteFile(const std::string& source, const std::string& dest, bool cut)
{
    if (!cut) {
        try {
            files::copyFileTo(source, dest);
        } catch (const Error&) {
            throw Error("Error copying and pasting file " + source);
        }
        return;
    }
    // The message names the cause (errno's text): "No space left on device" asks for other action
    // than "Permission denied".
    auto failed = [&source](int err) {
        return Error("Error cutting and pasting file " + source + (err ? std::string(": ") + std::strerror(err) : ""));
    };
    // A rename cannot cross file systems and then fails with EXDEV; only in that case is the file
    // copied and its source removed.
    int err = renameNoReplace(source, dest);
    if (err == EXDEV) {
        // Cleared so that an error left by the failed rename is not given as the cause when the
        // copy is refused without a failing call.
        errno = 0;
        try {
            files::copyFileTo(source, dest);
        } catch (const Error&) {
            throw failed(errno); // the errno of the failed call, 0 for a refusal without one
        }
        // When the source cannot be removed, the copy is taken away again, so that a failed cut
        // does not leave the file in both places. The error is saved first because the second
        // unlink may overwrite errno.
        if (::unlink(source.c_str()) != 0) {
            err = errno;
            ::unlink(dest.c_str());
            throw failed(err);
        }
    } else if (err != 0) {
        throw failed(err);
    }
}

// The record of a pasted file: copy mode adds one in the target folder (without Annotation), cut
// mode moves the record; a record of the target folder without its file is replaced.
void pasteRecord(catalogue::Store& catalogue, const catalogue::DocumentKey& key, const catalogue::FolderKey& target,
                 bool cut)
{
    std::optional<catalogue::DocumentRecord> rec = catalogue.findDocument(key);
    // A file without a record is pasted all the same; there is just nothing to carry over.
    if (!rec) {
        return;
    }
    catalogue::DocumentKey destKey{target.driveMap, target.parentFolders, target.folder, key.fileName};
    // In cut mode the record found at the target can be the very one being moved, when the target
    // is its own folder. Deleting it would leave updateDocument nothing to change.
    if (auto stale = catalogue.findDocument(destKey); stale && !(cut && stale->key() == rec->key())) {
        catalogue.deleteDocument(stale->key());
    }
    // Starts from the whole record, so that everything but the address, and in copy mode the
    // annotation, is carried over.
    catalogue::DocumentRecord moved = *rec;
    moved.driveMap = target.driveMap;
    moved.parentFolders = target.parentFolders;
    moved.folder = target.folder;
    moved.fileName = key.fileName;
    if (cut) {
        // The old key finds the record, since moved already holds the new address.
        catalogue.updateDocument(rec->key(), moved);
    } else {
        moved.annotation.clear();
        catalogue.insertDocument(moved);
    }
}

} // namespace

PasteResult pasteFileList(catalogue::Store& catalogue, FileList& list, const catalogue::FolderKey& target,
                          bool useNetwork, const files::ConfirmFn& confirm, const WorkHooks& hooks)
{
    PasteResult result;
    const bool cut = list.mode == FileList::Mode::Cut;
    std::string question =
        fmt::format("{} and paste {} selected files to this folder?", cut ? "Cut" : "Copy", list.entries.size());
    if (!confirm || !confirm(question)) {
        result.started = false;
        return result;
    }
    // Throws for a target that cannot be used before a single file has been touched.
    const std::string targetDir = folderDirectory(catalogue, target, useNetwork);
    CurrentFolders current;
    // The target is noted before the first paste, because each new entry changes the directory's
    // modification time.
    current.note(catalogue, target, targetDir);
    // The files first; then the records of those pasted, in one short transaction (also when a
    // file could not be pasted: the error is thrown after the records of the others are written).
    std::vector<catalogue::DocumentKey> pastedKeys;
    // Holds the first paste error until the records of the files already pasted are written;
    // throwing at once would leave those files and their records apart.
    std::optional<Error> failure;
    const auto count = static_cast<int64_t>(list.entries.size());
    int64_t done = 0;
    for (const auto& entry : list.entries) {
        if (hooks.cancelRequested()) {
            result.cancelled = true;
            break;
        }
        hooks.report(done++, count);
        if (entry.empty()) {
            continue;
        }
        catalogue::DocumentKey key = catalogue::parseKeyPath(entry);
        // Entries are plain text, so the parsed key is checked again before it becomes a path.
        if (!isPlainName(key.fileName) || !isContainedKey(key)) {
            result.problems.push_back(
                fmt::format("Not pasted: {} does not name a file inside its drive map", catalogue::displayPath(entry)));
            continue;
        }
        std::string source = documentPath(catalogue, key, useNetwork);
        if (source.empty()) {
            result.problems.push_back(fmt::format("Not pasted: drive map {} cannot be resolved: {}", key.driveMap,
                                                  catalogue::displayPath(entry)));
            continue;
        }
        std::string dest = targetDir + "/" + key.fileName;
        // Letter case is ignored because catalogue keys compare that way: "A.pdf" and "a.pdf" in
        // one folder would share a key. Nothing is overwritten here; the entry is skipped with a
        // message.
        if (findNameIgnoringCase(targetDir, key.fileName)) {
            result.messages.push_back("File " + dest + " exists");
            continue;
        }
        if (cut) {
            // Cutting also takes an entry out of the source directory, so that folder needs noting
            // too; copying leaves it as it was.
            current.note(catalogue, {key.driveMap, key.parentFolders, key.folder}, parentOf(source));
        }
        try {
            pasteFile(source, dest, cut);
        } catch (const Error& e) {
            failure = e;
            break;
        }
        result.pasted.push_back(dest);
        pastedKeys.push_back(std::move(key));
    }
    if (!pastedKeys.empty()) {
        catalogue::writeKeepingWorkDone(catalogue, [&] {
            for (const auto& key : pastedKeys) {
                pasteRecord(catalogue, key, target, cut);
            }
            current.keep(catalogue);
        });
    }
    if (failure) {
        // Thrown before the list is cleared, so the list stays whole, as it does after a cancel.
        // When it is pasted into the same folder again, files that already arrived are reported as
        // existing.
        throw *failure;
    }
    if (!result.cancelled) {
        // A finished paste uses up the list, in copy mode as well, including entries that were
        // skipped.
        list.entries.clear();
        hooks.report(count, count);
    }
    return result;
}

SendResult sendToFolder(const catalogue::Store& catalogue, FileList& list,
                        const std::vector<catalogue::DocumentKey>& keys, const std::string& folder, bool useNetwork,
                        const AnswerFn& overwrite, const Locale& locale, const WorkHooks& hooks)
{
    // Filled before any check, so the documents can still be pasted by hand when sending fails.
    list.fill(FileList::Mode::Copy, keys);
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        throw Error(fmt::format("Folder {} does not exist", folder));
    }
    SendResult result;
    // Plan and ask every overwrite question; then copy.
    OverwriteAsker asker(overwrite);
    std::vector<std::pair<std::string, std::string>> copies; // source, target
    for (const auto& key : keys) {
        if (!isPlainName(key.fileName)) {
            result.problems.push_back(fmt::format("Not sent: '{}' is not a file name", key.fileName));
            continue;
        }
        std::string source = documentPath(catalogue, key, useNetwork);
        if (source.empty() || !isRegularFile(source)) {
            result.problems.push_back(fmt::format("File {} not available", source.empty() ? shownPath(key) : source));
            continue;
        }
        std::string dest = folder;
        // Adds the separator only when needed, so "/x" and "/x/" lead to the same target.
        if (dest.empty() || dest.back() != '/') {
            dest += '/';
        }
        dest += key.fileName;
        if (auto existing = findNameIgnoringCase(parentOf(dest), key.fileName)) {
            // Tested before the overwrite question, which would make no sense for one and the same
            // file reached by two paths.
            if (sameFile(*existing, source)) {
                result.problems.push_back("Cannot copy a file onto itself: " + *existing);
                continue;
            }
            if (!asker.mayOverwrite(
                    overwriteQuestion(files::folderDate(*existing), files::folderDate(source), locale))) {
                result.declined.push_back(*existing);
                continue;
            }
            // The existing spelling becomes the target, so sending "report.pdf" replaces
            // "Report.pdf" instead of adding a second file beside it.
            dest = *existing;
        }
        copies.emplace_back(std::move(source), std::move(dest));
    }
    const auto count = static_cast<int64_t>(copies.size());
    int64_t done = 0;
    for (const auto& [source, dest] : copies) {
        if (hooks.cancelRequested()) {
            result.cancelled = true;
            break;
        }
        hooks.report(done++, count);
        // One failed copy is noted and the rest go on, unlike pasteFileList, which stops at its
        // first error.
        try {
            files::copyFileTo(source, dest);
            result.copied.push_back(dest);
        } catch (const Error& e) {
            result.problems.push_back(e.what());
        }
    }
    if (!result.cancelled) {
        hooks.report(count, count);
    }
    return result;
}

bool needsMailCopy(std::string_view name)
{
    // Must list the same characters as safeMailName, or a copy could keep a character that made it
    // necessary.
    return name.find_first_of("\"',=") != std::string_view::npos;
}

MailResult sendByEmail(const catalogue::Store& catalogue, FileList& list,
                       const std::vector<catalogue::DocumentKey>& keys, bool useNetwork, const std::string& copyDir)
{
    list.fill(FileList::Mode::Copy, keys);
    MailResult result;
    // The list has been emptied by now, but no mail program is started.
    if (keys.empty()) {
        return result;
    }
    std::vector<std::string> copies;
    for (const auto& key : keys) {
        std::string source = documentPath(catalogue, key, useNetwork);
        if (source.empty() || !isRegularFile(source)) {
            // One unavailable file stops the whole mail, which is never sent with some of its
            // files missing.
            throw Error(fmt::format("File {} not available", source.empty() ? shownPath(key) : source));
        }
        std::string name = source.substr(source.rfind('/') + 1);
        if (!needsMailCopy(name)) {
            result.attachments.push_back(source);
            continue;
        }
        // Each copy gets a folder of its own, so that safe names cannot collide.
        std::string dir = fmt::format("{}/{}", copyDir, result.attachments.size() + 1);
        // The number is the attachment's position: the third attachment is copied into "3" under
        // copyDir even when the first two needed no copy. A folder that already exists is used
        // again. copyDir itself must exist, as mkdir makes one level only.
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
            throw Error(fmt::format("Cannot create folder {}: {}", dir, std::strerror(errno)));
        }
        std::string copy = files::copyFileTo(source, dir + "/" + safeMailName(name));
        result.attachments.push_back(copy);
        copies.push_back(copy);
    }
    // The answer does not stop the mail; it only decides whether the note lists the files to
    // attach by hand.
    bool takesAttachments = mailProgramTakesAttachments();
    std::vector<std::string> argv{"xdg-email", "--subject", "Files attached for your action"};
    for (const auto& a : result.attachments) {
        argv.push_back("--attach");
        argv.push_back(a);
    }
    int c = runProgram(argv);
    // Includes 127, when xdg-email could not be started.
    if (c != 0) {
        throw Error(fmt::format("Error sending mail ({}).", c));
    }
    if (!copies.empty()) {
        result.note = "Files whose names hold a quote, a comma or \"=\" are attached as copies: " +
                      fmt::format("{}", fmt::join(copies, ", "));
    }
    if (!takesAttachments) {
        std::string text = "The desktop's mail program may not take attachments; attach these files yourself: " +
                           fmt::format("{}", fmt::join(result.attachments, ", "));
        result.note = result.note.empty() ? text : result.note + "\n" + text;
    }
    return result;
}

void renameDocument(catalogue::Store& catalogue, const catalogue::DocumentKey& key, const std::string& newName,
                    bool useNetwork)
{
    // documentPath checks the old key only, so the new name needs its own check before it is
    // joined to the directory.
    if (!isPlainName(newName)) {
        throw Error(fmt::format("'{}' is not a file name", newName));
    }
    // Compares exactly, so a change of letter case alone still goes on to the rename.
    if (newName == key.fileName) {
        return;
    }
    std::string oldPath = documentPath(catalogue, key, useNetwork);
    if (oldPath.empty()) {
        throw Error("Folder path must be defined");
    }
    std::string dir = parentOf(oldPath);
    std::string newPath = dir + "/" + newName;
    // For a change such as "report.pdf" to "Report.pdf" the search finds the file itself; sameFile
    // lets that through, while a different file under the name stops the rename.
    if (auto existing = findNameIgnoringCase(dir, newName); existing && !sameFile(*existing, oldPath)) {
        throw Error("File exists");
    }
    const catalogue::FolderKey folder{key.driveMap, key.parentFolders, key.folder};
    // Asked before the rename, which changes the directory's modification time. Only a folder
    // record that was current is brought up to date afterwards; one that was already behind is
    // left alone.
    const bool folderCurrent = folderRecordCurrent(catalogue, folder, dir);
    if (int err = renameNoReplace(oldPath, newPath)) {
        throw Error(fmt::format("Cannot rename {} to {}: {}", oldPath, newName, std::strerror(err)));
    }
    if (folderCurrent) {
        keepFolderRecordCurrent(catalogue, folder, dir);
    }
    std::optional<catalogue::DocumentRecord> rec = catalogue.findDocument(key);
    if (!rec) {
        return;
    }
    catalogue::DocumentKey newKey{key.driveMap, key.parentFolders, key.folder, newName};
    // No other file has the new name at this point, so another record under it has lost its file
    // and gives way. When only the letter case changes, the lookup can return this same record,
    // which must be kept.
    if (auto stale = catalogue.findDocument(newKey); stale && stale->key() != rec->key()) {
        catalogue.deleteDocument(stale->key());
    }
    catalogue::DocumentRecord renamed = *rec;
    renamed.fileName = newName;
    catalogue.updateDocument(rec->key(), renamed);
}

} // namespace kiv::population
