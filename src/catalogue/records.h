#pragma once

// Plain records of the catalogue tables and their keys. Field names follow the table columns
// in camelCase. Text is UTF-8; date-times are local, whole seconds; the zero DateTime stands
// for "no date" (stored as NULL).

#include "util/datetime.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kiv::catalogue {

// Splits a key text at its last backslash: the part before it and the part after it. Without a
// backslash the first part is empty and the second is the whole text. The views point into key.
std::pair<std::string_view, std::string_view> splitAtLastSeparator(std::string_view key);

// A folder: DriveMap, Parent folders, Folder. Parent folders joins the folder names between the
// drive map's root and the folder with single backslashes; the root record has both empty.
struct FolderKey
{
    std::string driveMap;
    std::string parentFolders;
    std::string folder;

    bool isRoot() const { return parentFolders.empty() && folder.empty(); }
    // The folder's own path below the root: Parent folders, a backslash when both parts are
    // non-empty, and Folder. This is the Parent folders of the folder's children.
    std::string path() const;
    bool operator==(const FolderKey&) const = default;
};

// A document: the folder key and File name.
struct DocumentKey
{
    std::string driveMap;
    std::string parentFolders;
    std::string folder;
    std::string fileName;

    FolderKey folderKey() const { return {driveMap, parentFolders, folder}; }
    bool operator==(const DocumentKey&) const = default;
};

// File name, Filedate and File size of a document: what a population run compares with the
// files, read without the rest of the record.
struct DocumentStamp
{
    std::string fileName;
    DateTime filedate;
    int64_t fileSize = 0;
};

// Table DriveMap: a named root of a folder tree.
struct DriveMapRecord
{
    std::string driveMap;
    std::string path;
    std::string networkPath;
};

// Table Folders: one record per catalogued folder.
struct FolderRecord
{
    std::string driveMap;
    std::string parentFolders;
    std::string folder;
    std::string folderTitle;
    std::string description;
    std::string keywords;
    DateTime date;
    std::string folderType;
    std::string xmpData;
    std::string owner;

    FolderKey key() const { return {driveMap, parentFolders, folder}; }
    bool operator==(const FolderRecord&) const = default;
};

// Table Documents: one record per catalogued document file.
struct DocumentRecord
{
    std::string driveMap;
    std::string parentFolders;
    std::string folder;
    std::string fileName;
    std::string documentType;
    std::string title;
    std::string author;
    std::string subject;
    std::string category;
    std::string description;
    std::string annotation;
    std::string descriptionWriter;
    std::string keywords;
    DateTime filedate;
    std::string publisher;
    std::string xmpData;
    int64_t fileSize = 0;
    int64_t noOfPages = 0;
    std::string checkedBy;
    DateTime dateChecked;
    std::string status;

    DocumentKey key() const { return {driveMap, parentFolders, folder, fileName}; }
    FolderKey folderKey() const { return {driveMap, parentFolders, folder}; }
    bool operator==(const DocumentRecord&) const = default;
};

// Table Thumbnails: the stored thumbnail picture of an image document.
struct ThumbnailRecord
{
    std::string driveMap;
    std::string parentFolders;
    std::string folder;
    std::string fileName;
    int64_t size = 0; // the image file's size when the thumbnail was made
    DateTime date;    // the image file's date when the thumbnail was made
    std::vector<uint8_t> blob;

    DocumentKey key() const { return {driveMap, parentFolders, folder, fileName}; }
};

// Table users: who may use the catalogue. Stored sealed; UserID upper-cased.
struct UserRecord
{
    std::string userId;
    std::string userName;
    DateTime date;        // date the record was created (date only)
    std::string security; // "Admin" or "User"
    std::string defaultModel;
    std::string settings;
    std::string email;
    std::string emailFormat;
    std::string password;
    std::string affiliation;
    bool disabled = false;

    bool isAdmin() const;
};

// Which of the two type tables: FolderCfg (folder types) or DocCfg (document types).
enum class TypeKind { Folder, Document };

// A record of FolderCfg (key FolderType) or DocCfg (key DocumentType).
struct TypeConfigRecord
{
    std::string typeName; // FolderType or DocumentType
    std::string description;
    std::string xmpDefinition;
    std::string htmlForm;
    std::string xslDoc;
    DateTime date;
    std::string userId;
};
using FolderCfgRecord = TypeConfigRecord;
using DocCfgRecord = TypeConfigRecord;

// Table FileExt: a file extension excluded from population, with its leading period.
struct FileExtRecord
{
    std::string fileExtension;
    std::string description;
};

// Table SavedSearches: a folder or document search kept under a name (unique, letter case
// ignored) for every workstation of the catalogue. The definition is the search's stored text
// (search/saved_search.h); the catalogue keeps it as it is, without reading it.
struct SavedSearchRecord
{
    std::string name;
    std::string kind; // "folders" or "documents"
    std::string definition;
    std::string userId; // who saved it last
    DateTime date;      // when it was saved last
};

// The tables of a catalogue.
enum class Table { DriveMap, Folders, Documents, Thumbnails, Users, FolderCfg, DocCfg, FileExt, SavedSearches };

// The table's name as SQL and messages know it ("DriveMap", "Folders", ..., "users").
const char* tableName(Table table);

} // namespace kiv::catalogue
