#pragma once

// The current folder as an archive folder: importing a folder tree or chosen files into it,
// bringing its document records up to date with the disk (update), and removing the records of
// vanished files from the whole catalogue (clean-up).
//
// Questions go through callbacks; a missing callback answers No. Every command first plans (lists
// and compares, nothing written), then asks all its questions, then applies: files are copied,
// then the records are written in one short transaction, so no question is ever open while the
// catalogue is locked. Every function throws kiv::Error "Folder path must be defined" when the
// folder has no drive map (or one that cannot be resolved), before doing anything.
//
// Each command takes optional WorkHooks: progress per file copied or record written, and a cancel
// request that ends the work before the next step; what was done stays and the result says
// cancelled.

#include "catalogue/store.h"
#include "population/add_file.h"
#include "population/file_names.h"
#include "population/work_hooks.h"
#include "util/files.h"
#include "util/locale.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kiv::population {

// The folder the commands work on and how its drive map resolves.
struct ArchiveFolder
{
    catalogue::FolderKey key;
    bool useNetwork = false; // the network-paths flag
};

struct ArchiveSettings
{
    std::vector<std::string> excludedExtensions; // with their periods, letter case ignored
    AddFileSettings addFile;                     // RetrieveXmp and thumbnails
    bool deleteAfterImport = false;              // the DeleteAfterImport setting
    bool includeHidden = false;                  // the IncludeHiddenFiles setting
    Locale locale = Locale::system();            // short date format of the overwrite question
};

struct ArchiveQuestions
{
    // Yes/No: "Import files from %s to %s?", "Delete source files?", "Delete permanently?".
    files::ConfirmFn confirm;
    // Yes/No/All: "Overwrite existing file dated %s with file dated %s?".
    AnswerFn overwrite;
};

struct ImportResult
{
    bool started = true;               // false: "Import files from ... ?" was answered No
    std::vector<std::string> copied;   // target paths, in order
    std::vector<std::string> declined; // sources whose overwrite was declined
    int64_t notCandidates = 0;         // files left out: excluded, "$" or "~", not keyable, missing
    std::vector<std::string> missing;  // import files: sources that do not exist (also in notCandidates)
    std::vector<std::string> deleted;  // sources deleted after the import
    int64_t recordsAdded = 0;          // import files: records added or refreshed
    std::vector<std::string> problems; // reported and skipped (unreadable entries, names)
    std::string error;                 // the message that stopped the import; empty when complete
    bool cancelled = false;            // the hooks' cancel ended the copying; what was copied stays
};

// Import folder: copies every candidate file below sourceFolder into the folder's directory,
// keeping the sub-folder structure, after asking "Import files from %s to %s?". A target
// sub-folder that exists under another letter case is used under its own spelling. An existing
// file (letter case ignored) is replaced only after the overwrite question; every overwrite
// question is asked after "Import files ...?" and before the first copy. A problem that stops the
// import ("Cannot create target directory <dir>", "Cannot open file <path>", "Cannot create
// file <path>", "Cannot copy a file onto itself: <path>") is in error; files copied before stay.
// With deleteAfterImport and a complete import (not cancelled), asks "Delete source files?" and
// then deletes the copied source files only (to the Trash) and the folders left empty. Adds no
// records: the caller re-populates the folder. Refuses (kiv::Error) a source that is the folder
// itself or contains it. hooks: one step per file to copy.
ImportResult importFolder(catalogue::Store& catalogue, const ArchiveFolder& folder, const std::string& sourceFolder,
                          const ArchiveSettings& settings, const ArchiveQuestions& questions,
                          const WorkHooks& hooks = {});

// Import file: copies each candidate file into the folder's directory, then adds the copied
// files to the catalogue with the sources' dates and sizes in one transaction (also when the
// import stopped or was cancelled: records for what was copied). A catalogue error while
// recording throws kiv::Error naming the copied files left without a record (notRecordedMessage). A source that does
// not exist is counted in notCandidates and listed in missing. Existing files, stopping problems, questions (all asked
// before the first copy) and deleteAfterImport as for importFolder; a file cannot be imported onto itself. hooks: one
// step per file to copy.
ImportResult importFiles(catalogue::Store& catalogue, const ArchiveFolder& folder,
                         const std::vector<std::string>& sourceFiles, const ArchiveSettings& settings,
                         const ArchiveQuestions& questions, const WorkHooks& hooks = {});

// The files among copied (paths below the drive map's root) that have no document record: after a
// catalogue error, the files an import copied but could not record. A file whose record cannot be
// looked up counts as unrecorded. Never throws.
std::vector<std::string> unrecordedFiles(const catalogue::Store& catalogue, const std::string& driveMap,
                                         const std::string& root, const std::vector<std::string>& copied);

// The message of a catalogue error after an import copied files it could not all record: "File
// <path> was copied but not recorded: <cause>" (for several: "Files <path>, <path> were copied
// but not recorded: <cause>"); cause alone when every copied file is recorded.
std::string notRecordedMessage(const std::vector<std::string>& unrecorded, const std::string& cause);

struct UpdateResult
{
    int64_t added = 0;
    int64_t refreshed = 0;
    int64_t unchanged = 0;
    int64_t notCandidates = 0;
    std::vector<std::string> missing; // files of the folder's records that are gone
    int64_t deleted = 0;              // records deleted after the question
    std::vector<std::string> problems;
    bool cancelled = false; // the hooks' cancel ended the update; records written before stay
};

// Update: adds or refreshes a record for every candidate file of the folder's directory (and
// of its sub-folders, except for a drive map's root folder), and deletes the records of the
// folder whose file is gone after asking for each "File <path> does not exists.  Delete
// record?". A file that exists under another letter case is not gone. Every question is asked
// before the transaction starts; then the records are written and the answered deletions made
// in one transaction, committed also when a catalogue error ends the update (the error is then
// thrown). Throws kiv::Error "Drive map <name> cannot be resolved: no file was listed and no
// record was checked" or "The root <root> of drive map <name> cannot be reached: no file was
// listed and no record was checked" when the drive map's root cannot be used; nothing is then
// asked or changed. hooks: one step per file listed and per record to delete.
UpdateResult updateList(catalogue::Store& catalogue, const ArchiveFolder& folder, const ArchiveSettings& settings,
                        const files::ConfirmFn& deleteRecord, const WorkHooks& hooks = {});

struct CleanUpResult
{
    bool started = true; // false: the question was answered No
    int64_t checked = 0;
    int64_t removed = 0;
    std::vector<std::string> removedFiles;     // paths of the records removed
    std::vector<std::string> skippedDriveMaps; // "D: ..." drive maps whose records were not checked
    bool cancelled = false;                    // the hooks' cancel ended the clean-up
};

// Clean-up: asks "Remove records for non-existent files?" (before any transaction) and removes,
// without further questions, every document record of every drive map whose file does not
// exist; a file that exists under another letter case exists. Records of drive maps that cannot
// be resolved or whose root cannot be reached are kept (listed in skippedDriveMaps). The removals
// are one transaction. hooks: one step per record to remove; a cancel while the records are
// checked removes nothing, a cancel while removing keeps the removals made.
CleanUpResult cleanUp(catalogue::Store& catalogue, bool useNetwork, const files::ConfirmFn& confirm,
                      const WorkHooks& hooks = {});

} // namespace kiv::population
