#pragma once

// The current folder as an archive folder: importing a folder tree or chosen files into it,
// bringing its document records up to date with the disk (update), and removing the records of
// vanished files from the whole catalogue (clean-up).
//
// Questions go through callbacks; a missing callback answers No. Every function throws
// kiv::Error "Folder path must be defined" when the folder has no drive map (or one that cannot
// be resolved), before doing anything.

#include "catalogue/catalogue.h"
#include "population/add_file.h"
#include "population/file_names.h"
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
    int64_t notCandidates = 0;         // files left out: excluded, "$" or "~", not keyable
    std::vector<std::string> deleted;  // sources deleted after the import
    int64_t recordsAdded = 0;          // import files: records added or refreshed
    std::vector<std::string> problems; // reported and skipped (unreadable entries, names)
    std::string error;                 // the message that stopped the import; empty when complete
};

// Import folder: copies every candidate file below sourceFolder into the folder's directory,
// keeping the sub-folder structure, after asking "Import files from %s to %s?". An existing
// file (letter case ignored) is replaced only after the overwrite question. A problem that
// stops the import ("Cannot create target directory <dir>", "Cannot open file <path>",
// "Cannot create file <path>") is in error; files copied before stay. With deleteAfterImport
// and a complete import, asks "Delete source files?" and then deletes the copied source files
// only (to the Trash) and the folders left empty. Adds no records: the caller re-populates the
// folder. Refuses (kiv::Error) a source that is the folder itself or contains it.
ImportResult importFolder(catalogue::Catalogue& catalogue, const ArchiveFolder& folder, const std::string& sourceFolder,
                          const ArchiveSettings& settings, const ArchiveQuestions& questions);

// Import file: copies each candidate file into the folder's directory and adds it to the
// catalogue with the source's date and size (one transaction, committed also when the import
// stops). Existing files, stopping problems and deleteAfterImport as for importFolder; a file
// cannot be imported onto itself.
ImportResult importFiles(catalogue::Catalogue& catalogue, const ArchiveFolder& folder,
                         const std::vector<std::string>& sourceFiles, const ArchiveSettings& settings,
                         const ArchiveQuestions& questions);

struct UpdateResult
{
    int64_t added = 0;
    int64_t refreshed = 0;
    int64_t unchanged = 0;
    int64_t notCandidates = 0;
    std::vector<std::string> missing; // files of the folder's records that are gone
    int64_t deleted = 0;              // records deleted after the question
    bool rootReachable = true;        // false: nothing was listed and no record was checked
    std::string note;                 // why records were not checked, for the user
    std::vector<std::string> problems;
};

// Update: adds or refreshes a record for every candidate file of the folder's directory (and
// of its sub-folders, except for a drive map's root folder), then asks for each record of the
// folder whose file is gone "File <path> does not exists.  Delete record?" and deletes it on
// Yes. When the drive map's root cannot be reached nothing is changed. One transaction,
// committed also when a catalogue error ends the update (the error is then thrown).
UpdateResult updateList(catalogue::Catalogue& catalogue, const ArchiveFolder& folder, const ArchiveSettings& settings,
                        const files::ConfirmFn& deleteRecord);

struct CleanUpResult
{
    bool started = true; // false: the question was answered No
    int64_t checked = 0;
    int64_t removed = 0;
    std::vector<std::string> removedFiles;     // paths of the records removed
    std::vector<std::string> skippedDriveMaps; // "D: ..." drive maps whose records were not checked
};

// Clean-up: asks "Remove records for non-existent files?" and removes, without further
// questions, every document record of every drive map whose file does not exist. Records of
// drive maps that cannot be resolved or whose root cannot be reached are kept (listed in
// skippedDriveMaps). One transaction.
CleanUpResult cleanUp(catalogue::Catalogue& catalogue, bool useNetwork, const files::ConfirmFn& confirm);

} // namespace kiv::population
