#pragma once

// The document list's operations on documents' files, addressed by document keys: view, delete,
// copy/cut and paste through the file list, send to a folder, send by e-mail, rename.
//
// Catalogue records follow their files. Destination paths always stay inside their target
// folder (a file name from the catalogue that is not a plain name is refused) and an existing
// file is never replaced without a question. Thumbnails are left as they are.

#include "catalogue/store.h"
#include "population/file_names.h"
#include "population/work_hooks.h"
#include "util/files.h"
#include "util/locale.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kiv::population {

// Opens the document's file with its associated program: starts xdg-open with an argument vector
// (never a shell) and waits for its exit status, which it gives once the program is launched.
// Throws kiv::Error "File <path> not available" when the file is missing, "No program is
// installed to open <path> (xdg-open is missing)" when xdg-open cannot be started, and "Cannot
// start the program that opens <path>" when it ends with a non-zero status (nothing opened).
void viewDocument(const catalogue::Store& catalogue, const catalogue::DocumentKey& key, bool useNetwork);

struct DeleteResult
{
    bool started = true; // false: the question was answered No
    int64_t filesDeleted = 0;
    int64_t recordsDeleted = 0;
    std::vector<std::string> problems; // files that could not be deleted (their records stay)
    bool cancelled = false;            // the hooks' cancel ended the deletion; records of deleted files go
};

// Asks "Delete selected <n> files from the harddisk?" and deletes each document's file (to the
// Trash; where there is none after "Delete permanently?"), then the records of the deleted files
// in one short transaction, so no question is open while the catalogue is locked. A file that
// cannot be deleted, or whose permanent deletion is declined, keeps its record; a record whose
// file is already gone is deleted. hooks: one step per document; after a cancel the records of
// the files deleted before are deleted.
DeleteResult deleteDocuments(catalogue::Store& catalogue, const std::vector<catalogue::DocumentKey>& keys,
                             bool useNetwork, const files::ConfirmFn& confirm, const WorkHooks& hooks = {});

// The file list of Copy, Cut and Send: key paths of documents and the mode of the next Paste.
struct FileList
{
    enum class Mode { Copy, Cut };
    Mode mode = Mode::Copy;
    std::vector<std::string> entries; // key paths ("D\A\B\file.pdf")

    // Refills the list with one entry per key, in order.
    void fill(Mode newMode, const std::vector<catalogue::DocumentKey>& keys);
    bool empty() const { return entries.empty(); }
    // The hint of the Paste command: "Cut and paste file list" or "Copy and paste file list".
    std::string pasteHint() const;
};

struct PasteResult
{
    bool started = true;               // false: the question was answered No
    std::vector<std::string> pasted;   // target paths
    std::vector<std::string> messages; // "File <target> exists" for each entry left alone
    std::vector<std::string> problems; // entries that cannot be pasted (unknown drive map, bad name)
    bool cancelled = false;            // the hooks' cancel ended the paste; the list is kept
};

// Paste: asks "Copy and paste <n> selected files to this folder?" (or "Cut and paste ..."), then
// copies or moves each entry's file into the target folder's directory under its file name, then
// writes the records of the pasted files in one short transaction. An existing file there (letter
// case ignored) is reported as "File <target> exists" and left alone. Copy mode adds a record in
// the target folder with the source record's fields except Annotation; cut mode moves the record.
// A record with the target key that has no file is replaced. When a file cannot be copied or
// moved, throws kiv::Error "Error copying and pasting file <source>" ("Error cutting and pasting
// file ..."): entries pasted before stay with their records and the list is kept. The list is
// also kept after a cancel (hooks: one step per entry); otherwise it is emptied.
PasteResult pasteFileList(catalogue::Store& catalogue, FileList& list, const catalogue::FolderKey& target,
                          bool useNetwork, const files::ConfirmFn& confirm, const WorkHooks& hooks = {});

struct SendResult
{
    std::vector<std::string> copied;   // target paths
    std::vector<std::string> declined; // targets that existed and were kept
    std::vector<std::string> problems;
    bool cancelled = false; // the hooks' cancel ended the copying; what was copied stays
};

// Send to any folder: refills list in copy mode and copies each document's file into folder
// (which must exist, else kiv::Error). Every overwrite question is asked before the first copy.
// The catalogue is not changed. A file that is missing or cannot be copied is a problem; the
// others are still sent. hooks: one step per file to copy.
SendResult sendToFolder(const catalogue::Store& catalogue, FileList& list,
                        const std::vector<catalogue::DocumentKey>& keys, const std::string& folder, bool useNetwork,
                        const AnswerFn& overwrite, const Locale& locale = Locale::system(),
                        const WorkHooks& hooks = {});

struct MailResult
{
    std::vector<std::string> attachments; // the files handed to the mail program
    std::string note;                     // for the user: files to attach by hand, copies made
};

// Send as e-mail attachment: refills list in copy mode and starts
// `xdg-email --subject "Files attached for your action" --attach FILE ...` (an argument vector,
// no shell). A file whose name holds a quote, a comma or "=" is attached through a copy with a
// safe name made in copyDir. When the desktop's mail program is not known to take attachments,
// note names the files to attach by hand. Throws kiv::Error "Error sending mail (<c>)." when the
// mail program fails with exit status c (127: it could not be started), and "File <path> not
// available" for a missing file. Nothing is started when keys is empty.
MailResult sendByEmail(const catalogue::Store& catalogue, FileList& list,
                       const std::vector<catalogue::DocumentKey>& keys, bool useNetwork, const std::string& copyDir);

// True when name would be mangled on its way to the mail program: it holds a quote, a comma or "=".
bool needsMailCopy(std::string_view name);

// Renames a document's file and record (the in-place edit of the File name). newName must be a
// plain name; throws kiv::Error "File exists" when a file of that name (letter case ignored, the
// document's own file aside) exists, and kiv::Error when the file cannot be renamed (the record
// is then unchanged). A folder record that was up to date with its directory before the rename is
// dated to the directory's new change time, so the program's own rename does not make it look out of date.
void renameDocument(catalogue::Store& catalogue, const catalogue::DocumentKey& key, const std::string& newName,
                    bool useNetwork);

} // namespace kiv::population
