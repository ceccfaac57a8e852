/*
 * Builds and runs the SQL that keeps an FTS5 index in step with its table. The statement texts are
 * made once per index from two parallel column lists, and a record's values are delivered in the
 * same order, so position alone ties a value to its column. Changing a row means removing its old
 * words and then adding the new ones. The removal must get exactly the values that were indexed,
 * or the index no longer agrees with its rows.
 */
#include "catalogue/word_index_upkeep.h"

#include "catalogue/schema.h"

#include <fmt/format.h>

namespace kiv::catalogue::detail {

WordIndex::WordIndex(const char* t, const char* f, std::vector<const char*> s, std::vector<const char*> c)
    : table(t), fts(f), src(std::move(s)), cols(std::move(c))
{
    std::string names;
    std::string marks;
    for (size_t i = 0; i < cols.size(); ++i) {
        // Names and marks begin with a comma because they follow rowid: columns a and b give
        // (rowid, a, b) VALUES (?, ?, ?). The rowid is thus parameter 1 and the values start at 2.
        // The select list has no leading comma, and its names are quoted because some contain
        // blanks.
        names += std::string(", ") + cols[i];
        marks += ", ?";
        selectSrc += std::string(i ? ", " : "") + "\"" + src[i] + "\"";
    }
    addSql = fmt::format("INSERT INTO \"{0}\" (rowid{1}) VALUES (?{2})", fts, names, marks);
    // In FTS5 a column with the index's own name carries a command, here 'delete'.
    deleteSql = fmt::format("INSERT INTO \"{0}\" (\"{0}\", rowid{1}) VALUES ('delete', ?{2})", fts, names, marks);
}

const WordIndex& documentWords()
{
    // The same order is repeated in wordValues and wordViews; a column added or moved here must
    // change there too.
    static const WordIndex w(
        "Documents", kDocumentWords,
        {"File name", "Title", "Subject", "Category", "Author", "Description", "Keywords", "Annotation", "XMP data"},
        {"filename", "title", "subject", "category", "author", "description", "keywords", "annotation", "xmpdata"});
    return w;
}

const WordIndex& folderWords()
{
    static const WordIndex w(
        "Folders", kFolderWords,
        {"Parent folders", "Folder", "Folder Title", "Description", "Keywords", "XMP data", "Owner"},
        {"parentfolders", "folder", "foldertitle", "description", "keywords", "xmpdata", "owner"});
    return w;
}

WordValues wordValues(const DocumentRecord& r)
{
    return {r.fileName, r.title, r.subject, r.category, r.author, r.description, r.keywords, r.annotation, r.xmpData};
}

WordValues wordValues(const FolderRecord& r)
{
    return {r.parentFolders, r.folder, r.folderTitle, r.description, r.keywords, r.xmpData, r.owner};
}

// The references point into r, which must outlive the array.
std::array<TextRef, 9> wordViews(const DocumentRecord& r)
{
    return {r.fileName, r.title, r.subject, r.category, r.author, r.description, r.keywords, r.annotation, r.xmpData};
}

std::array<TextRef, 7> wordViews(const FolderRecord& r)
{
    return {r.parentFolders, r.folder, r.folderTitle, r.description, r.keywords, r.xmpData, r.owner};
}

void wordsRemove(Db& db, const WordIndex& w, int64_t rowid, const WordValues& oldValues)
{
    wordsWrite(db, w.deleteSql, rowid, oldValues);
}

std::optional<std::pair<int64_t, WordValues>> wordsRow(Db& db, const WordIndex& w, const std::string& where,
                                                       const BindWhere& bind)
{
    // The where text becomes part of the SQL as it stands; bind supplies its parameters. Column 0
    // is the rowid, so source column i is read at i + 1. Only the first matching row is used.
    Query q(db, "SELECT rowid, " + w.selectSrc + " FROM \"" + w.table + "\" WHERE " + where);
    bind(q);
    if (!q.step()) {
        return std::nullopt;
    }
    WordValues v;
    for (size_t i = 0; i < w.src.size(); ++i) {
        v.push_back(q.text(static_cast<int>(i + 1)));
    }
    return std::make_pair(q.integer(0), std::move(v));
}

void wordsRemoveWhere(Db& db, const WordIndex& w, const std::string& where, const BindWhere& bind)
{
    std::string names;
    for (const char* c : w.cols) {
        names += std::string(", ") + c;
    }
    // The old values are read from the table itself, so this must run while the rows still hold
    // what was indexed.
    Query q(db,
            fmt::format("INSERT INTO \"{0}\" (\"{0}\", rowid{1}) SELECT 'delete', rowid, {2} FROM \"{3}\" WHERE {4}",
                        w.fts, names, w.selectSrc, w.table, where));
    bind(q);
    q.run();
}

void wordsReplace(Db& db, const WordIndex& w, int64_t rowid, const WordValues& old, const WordValues& now)
{
    // Equal values leave the index untouched and save both statements.
    if (now != old) {
        wordsRemove(db, w, rowid, old);
        wordsAdd(db, w, rowid, now);
    }
}

} // namespace kiv::catalogue::detail
