#pragma once

// Questions and file-name checks shared by import, update and the file operations.

#include "catalogue/store.h"
#include "util/datetime.h"
#include "util/locale.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::population {

// Answers of a question that also offers All ("yes to every following one").
enum class Answer { Yes, No, All };
using AnswerFn = std::function<Answer(const std::string& question)>;

// "Overwrite existing file dated %s with file dated %s?" with both dates in the locale's short
// date format.
std::string overwriteQuestion(const DateTime& existing, const DateTime& source, const Locale& locale);

// Remembers the answers of one command's overwrite questions: after All, no more questions.
class OverwriteAsker
{
  public:
    explicit OverwriteAsker(AnswerFn ask) : m_ask(std::move(ask)) {}
    // True when the existing file may be replaced. Without a question function: never.
    bool mayOverwrite(const std::string& question);

  private:
    AnswerFn m_ask;
    bool m_all = false;
};

// True for a name that can stand for one file inside a folder: not empty, not "." or "..",
// without "/", "\" or a NUL character.
bool isPlainName(std::string_view name);

// True when the key's names can only address a file inside its drive map's root: every folder
// name of Parent folders and Folder is empty or a plain name, and so is a non-empty File name.
bool isContainedKey(const catalogue::DocumentKey& key);

// The path of the entry of dir whose name equals name, letter case ignored (ASCII letters, as
// catalogue keys compare); the exact name is preferred. nullopt when there is none.
std::optional<std::string> findNameIgnoringCase(const std::string& dir, const std::string& name);

// True when the file of a catalogue key exists below root, letter case ignored in every name (a
// folder renamed from "reports" to "Reports" still holds the files of the records keyed "reports").
bool existsIgnoringCase(const std::string& root, const std::string& parentFolders, const std::string& folder,
                        const std::string& fileName);

// True when inner is outer or lies below it, both resolved (symbolic links, "." and "..") as far
// as they exist.
bool isSameOrInside(const std::string& inner, const std::string& outer);

// The directory of a folder key below root, checked before anything uses it as a path: every
// name of Parent folders and Folder is a plain name (no empty, "." or ".." component, no "/"),
// and the directory, symbolic links resolved as far as it exists, lies below root (or is root,
// for the drive map's own record). Throws kiv::Error "Folder <key> is not below the root of drive
// map <name>" otherwise.
std::string containedFolderPath(const std::string& root, const catalogue::FolderKey& folder);

// The directory of a catalogue folder: its drive map's root (Network Path with useNetwork),
// Parent folders and Folder, checked by containedFolderPath. Throws kiv::Error "Folder path must
// be defined" for an empty drive map name and for a drive map that cannot be resolved.
std::string folderDirectory(const catalogue::Store& catalogue, const catalogue::FolderKey& folder, bool useNetwork);

// The file of a document, or empty when its drive map cannot be resolved or its key is not
// contained (isContainedKey).
std::string documentPath(const catalogue::Store& catalogue, const catalogue::DocumentKey& key, bool useNetwork);

// True when a drive map root can be used to decide that files are missing: an absolute path
// naming a directory that holds at least one entry. A missing root, an unknown drive map
// ("Error") and an empty directory (an unmounted share's mount point) are not reachable.
bool rootReachable(const std::string& root);

// Deletes a user's file: to the Trash where its file system has one; where it has none,
// confirm is asked "Delete permanently?" (its answer is remembered in permanent, which starts
// empty). Returns true when the file is gone; throws kiv::Error when it cannot be deleted.
bool deleteUserFile(const std::string& path, const std::function<bool(const std::string&)>& confirm,
                    std::optional<bool>& permanent);

} // namespace kiv::population
