/*
 * Turns the column tables of folder and document records into SQL fragments and moves records
 * between their structs and a Query. One order ties this together: the arrays produce the column,
 * value and SET lists, the bind functions number parameters by it, and the read functions take
 * result columns by it. A column added or moved therefore has to change in its array, its read
 * function and its bind function together. The remaining functions bind and show keys, recognize
 * unique-key clashes and select the rows below a folder.
 */
#include "catalogue/record_columns.h"

#include "util/strings.h"

#include <fmt/format.h>
#include <sqlite3.h>

namespace kiv::catalogue::detail {

namespace {

// An entry's position is both the result index in readFolder and the offset from first in
// bindFolder: "Date" is entry 6, read by dateTime(6) and bound at first + 6. It is not marked as
// text because coalesce would turn a missing date into '' instead of NULL.
constexpr Column kFolderColumns[] = {
    {"DriveMap", true}, {"Parent folders", true}, {"Folder", true},      {"Folder Title", true}, {"Description", true},
    {"Keywords", true}, {"Date", false},          {"Folder type", true}, {"XMP data", true},     {"Owner", true}};

// The entries marked false are the dates and numbers; bindDocument must give these to q.bind and
// the others to bindText.
constexpr Column kDocColumns[] = {{"DriveMap", true},    {"Parent folders", true}, {"Folder", true},
                                  {"File name", true},   {"Document Type", true},  {"Title", true},
                                  {"Author", true},      {"Subject", true},        {"Category", true},
                                  {"Description", true}, {"Annotation", true},     {"Description writer", true},
                                  {"Keywords", true},    {"Filedate", false},      {"Publisher", true},
                                  {"XMP data", true},    {"File size", false},     {"NoOfPages", false},
                                  {"Checked by", true},  {"Date checked", false},  {"Status", true}};

template <typename Item> std::string joinColumns(std::span<const Column> cols, Item item)
{
    std::string out;
    for (size_t i = 0; i < cols.size(); ++i) {
        // item has to return a std::string: adding two plain char pointers would not compile.
        out += (i ? ", " : "") + item(cols[i]);
    }
    return out;
}

// A column's DEFAULT applies only when the column is left out of an INSERT, so an unbound (NULL)
// parameter would break the NOT NULL of the text columns without the coalesce.
const char* placeholder(const Column& c)
{
    return c.text ? "coalesce(?, '')" : "?";
}

} // namespace

std::span<const Column> folderRecordColumns()
{
    return kFolderColumns;
}

std::span<const Column> documentRecordColumns()
{
    return kDocColumns;
}

std::string columnList(std::span<const Column> cols)
{
    return joinColumns(cols, [](const Column& c) { return fmt::format("\"{}\"", c.name); });
}

std::string valueList(std::span<const Column> cols)
{
    return joinColumns(cols, [](const Column& c) { return std::string(placeholder(c)); });
}

std::string setList(std::span<const Column> cols)
{
    // The first entries of a folder update become "DriveMap" = coalesce(?, ''), "Parent folders" =
    // coalesce(?, ''), while the date becomes "Date" = ?.
    return joinColumns(cols, [](const Column& c) { return fmt::format("\"{}\" = {}", c.name, placeholder(c)); });
}

const std::string& folderColumnList()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::string cols = columnList(kFolderColumns);
    return cols;
}

const std::string& documentColumnList()
{
    static const std::string cols = columnList(kDocColumns);
    return cols;
}

// Use it only where the placeholder has the coalesce; with a plain ? an empty text would be stored
// as NULL.
void bindText(Query& q, int index, const std::string& text)
{
    if (!text.empty()) {
        q.bindRef(index, text);
    }
}

// Result columns count from 0, so the SELECT has to begin with folderColumnList(); further columns
// may only follow it.
FolderRecord readFolder(const Query& q)
{
    FolderRecord r;
    r.driveMap = q.text(0);
    r.parentFolders = q.text(1);
    r.folder = q.text(2);
    r.folderTitle = q.text(3);
    r.description = q.text(4);
    r.keywords = q.text(5);
    r.date = q.dateTime(6);
    r.folderType = q.text(7);
    r.xmpData = q.text(8);
    r.owner = q.text(9);
    return r;
}

// Parameters count from 1: with first = 1 the record takes 1 to 10, and other parameters of the
// statement must keep out of that range.
void bindFolder(Query& q, const FolderRecord& r, int first)
{
    bindText(q, first, r.driveMap);
    bindText(q, first + 1, r.parentFolders);
    bindText(q, first + 2, r.folder);
    bindText(q, first + 3, r.folderTitle);
    bindText(q, first + 4, r.description);
    bindText(q, first + 5, r.keywords);
    q.bind(first + 6, r.date);
    bindText(q, first + 7, r.folderType);
    bindText(q, first + 8, r.xmpData);
    bindText(q, first + 9, r.owner);
}

DocumentRecord readDocument(const Query& q)
{
    DocumentRecord r;
    r.driveMap = q.text(0);
    r.parentFolders = q.text(1);
    r.folder = q.text(2);
    r.fileName = q.text(3);
    r.documentType = q.text(4);
    r.title = q.text(5);
    r.author = q.text(6);
    r.subject = q.text(7);
    r.category = q.text(8);
    r.description = q.text(9);
    r.annotation = q.text(10);
    r.descriptionWriter = q.text(11);
    r.keywords = q.text(12);
    r.filedate = q.dateTime(13);
    r.publisher = q.text(14);
    r.xmpData = q.text(15);
    r.fileSize = q.integer(16);
    r.noOfPages = q.integer(17);
    r.checkedBy = q.text(18);
    r.dateChecked = q.dateTime(19);
    r.status = q.text(20);
    return r;
}

// Takes 21 parameters, first to first + 20, in the order of kDocColumns.
void bindDocument(Query& q, const DocumentRecord& r, int first)
{
    bindText(q, first, r.driveMap);
    bindText(q, first + 1, r.parentFolders);
    bindText(q, first + 2, r.folder);
    bindText(q, first + 3, r.fileName);
    bindText(q, first + 4, r.documentType);
    bindText(q, first + 5, r.title);
    bindText(q, first + 6, r.author);
    bindText(q, first + 7, r.subject);
    bindText(q, first + 8, r.category);
    bindText(q, first + 9, r.description);
    bindText(q, first + 10, r.annotation);
    bindText(q, first + 11, r.descriptionWriter);
    bindText(q, first + 12, r.keywords);
    q.bind(first + 13, r.filedate);
    bindText(q, first + 14, r.publisher);
    bindText(q, first + 15, r.xmpData);
    q.bind(first + 16, r.fileSize);
    q.bind(first + 17, r.noOfPages);
    bindText(q, first + 18, r.checkedBy);
    q.bind(first + 19, r.dateChecked);
    bindText(q, first + 20, r.status);
}

// The indexes follow kThumbCols, which a SELECT has to use for this reader.
ThumbnailRecord readThumbnail(const Query& q)
{
    ThumbnailRecord r;
    r.driveMap = q.text(0);
    r.parentFolders = q.text(1);
    r.folder = q.text(2);
    r.fileName = q.text(3);
    r.size = q.integer(4);
    r.date = q.dateTime(5);
    r.blob = q.blob(6);
    return r;
}

// The numbers are fixed at 1 to 3, so the key's placeholders have to be the first in the
// statement; a SET list with plain ? in front of them would shift them.
void bindFolderKey(Query& q, const FolderKey& k)
{
    q.bind(1, k.driveMap).bind(2, k.parentFolders).bind(3, k.folder);
}

void bindDocKey(Query& q, const DocumentKey& k)
{
    q.bind(1, k.driveMap).bind(2, k.parentFolders).bind(3, k.folder).bind(4, k.fileName);
}

std::string showFolderKey(const FolderKey& k)
{
    std::string s = k.driveMap;
    // Empty parts are skipped so that no doubled slash appears: D, A\B and C give D/A/B/C, and a
    // root key gives just D.
    for (const std::string* p : {&k.parentFolders, &k.folder}) {
        if (!p->empty()) {
            s += "/" + str::replaceAll("\\", "/", *p);
        }
    }
    return s;
}

std::string showDocumentKey(const DocumentKey& k)
{
    return showFolderKey(k.folderKey()) + "/" + k.fileName;
}

// Unique indexes and primary keys report different extended codes, and the catalogue's tables use
// both. Other constraint failures, such as a CHECK, give false, so runWrite passes their own error
// on.
bool isKeyClash(const Query& q)
{
    int code = q.errorCode();
    return code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY;
}

// In NOCASE order the rows below P lie in [P, P + "]"); a sibling such as P + "2" lies there too
// and is skipped by the second condition.
std::string belowCondition(const FolderKey& folder)
{
    if (folder.isRoot()) {
        // Top-level folders also have empty Parent folders but a non-empty Folder, so both parts
        // are tested to leave out only the root's own rows.
        return R"("DriveMap" = ?1 AND NOT ("Parent folders" = '' AND "Folder" = ''))";
    }
    return R"("DriveMap" = ?1 AND "Parent folders" >= ?2 AND "Parent folders" < ?3
 AND ("Parent folders" = ?2 OR "Parent folders" >= ?4))";
}

void bindBelow(Query& q, const FolderKey& folder)
{
    q.bind(1, folder.driveMap);
    // The root condition has no parameter but ?1, so nothing more may be bound for it.
    if (!folder.isRoot()) {
        std::string p = folder.path();
        q.bind(2, p).bind(3, p + "]").bind(4, p + "\\");
    }
}

} // namespace kiv::catalogue::detail
