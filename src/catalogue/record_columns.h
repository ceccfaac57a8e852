#pragma once

// The columns of the catalogue's record tables and how records are read from and bound to
// statements (src/catalogue only).

#include "catalogue/records.h"
#include "catalogue/sqlite_db.h"
#include "util/error.h"

#include <span>
#include <string>

namespace kiv::catalogue::detail {

// A column of a whole-record write. Text columns are written as coalesce(?, ''), so that an empty
// text can stay unbound (a Query starts with every parameter NULL): most texts of a new record are
// empty, and binding one costs more than the coalesce.
struct Column
{
    const char* name;
    bool text;
};

// The columns of Folders and Documents in the order readFolder/readDocument read them.
std::span<const Column> folderRecordColumns();
std::span<const Column> documentRecordColumns();

// "col1", "col2", ... of a whole record.
std::string columnList(std::span<const Column> cols);
// The value placeholders of an INSERT of cols.
std::string valueList(std::span<const Column> cols);
// "col" = placeholder, ... of an UPDATE of cols.
std::string setList(std::span<const Column> cols);

// columnList of Folders and Documents, made once.
const std::string& folderColumnList();
const std::string& documentColumnList();

inline constexpr const char* kFolderKeyOrder = R"(ORDER BY "DriveMap", "Parent folders", "Folder")";
inline constexpr const char* kDocKeyOrder = R"(ORDER BY "DriveMap", "Parent folders", "Folder", "File name")";
inline constexpr const char* kThumbCols =
    R"("DriveMap", "Parent folders", "Folder", "File name", "Size", "Date", "Blob")";
inline constexpr const char* kFolderKeyWhere = R"("DriveMap" = ? AND "Parent folders" = ? AND "Folder" = ?)";
inline constexpr const char* kDocKeyWhere =
    R"("DriveMap" = ? AND "Parent folders" = ? AND "Folder" = ? AND "File name" = ?)";

// Binds a text column written through coalesce(?, ''): an empty text stays unbound.
void bindText(Query& q, int index, const std::string& text);

// Reading a whole record from the current row, and binding one from parameter first on.
FolderRecord readFolder(const Query& q);
void bindFolder(Query& q, const FolderRecord& r, int first = 1);
DocumentRecord readDocument(const Query& q);
void bindDocument(Query& q, const DocumentRecord& r, int first = 1);
ThumbnailRecord readThumbnail(const Query& q);

// Binding a key to kFolderKeyWhere / kDocKeyWhere.
void bindFolderKey(Query& q, const FolderKey& k);
void bindDocKey(Query& q, const DocumentKey& k);

// The table of a kind of type (FolderCfg or DocCfg): its name, its key column, and the kind as
// messages name it ("Folder type", "Document type").
struct TypeTable
{
    Table table;
    const char* name;
    const char* key;
    const char* what;
};
inline TypeTable typeTable(TypeKind kind)
{
    return kind == TypeKind::Folder ? TypeTable{Table::FolderCfg, "FolderCfg", "FolderType", "Folder type"}
                                    : TypeTable{Table::DocCfg, "DocCfg", "DocumentType", "Document type"};
}

// A key as shown in messages: parts joined by "/".
std::string showFolderKey(const FolderKey& k);
std::string showDocumentKey(const DocumentKey& k);

// True when the last failed step of q broke a unique key.
bool isKeyClash(const Query& q);

// Runs a write; a unique-key clash throws the message that duplicateMessage() makes (built only
// then: bulk inserts would otherwise format a message for every row).
template <typename Message> void runWrite(Query& q, Message&& duplicateMessage)
{
    try {
        q.run();
    } catch (const Error&) {
        if (isKeyClash(q)) {
            throw Error(duplicateMessage());
        }
        throw;
    }
}

// The rows of a table below a folder: Parent folders equal to the folder's path P or beginning
// with P and a backslash; for a root record every row of the drive map except the root folder's
// own. bindBelow binds its parameters.
std::string belowCondition(const FolderKey& folder);
void bindBelow(Query& q, const FolderKey& folder);

} // namespace kiv::catalogue::detail
