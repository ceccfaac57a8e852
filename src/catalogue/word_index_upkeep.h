#pragma once

// Word-index upkeep (src/catalogue only). Every write of Folders and Documents goes through these
// so that the word index always holds the words of the stored values. The table write comes
// first (it is the step that can fail on a key), then the index: removing words needs the old
// values, which are read before the write.

#include "catalogue/records.h"
#include "catalogue/sqlite_db.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kiv::catalogue::detail {

// The word index of one table: its indexed columns and the statements that add and remove words.
struct WordIndex
{
    const char* table;
    const char* fts;
    std::vector<const char*> src;  // table columns
    std::vector<const char*> cols; // word index columns
    std::string addSql;
    std::string deleteSql;
    std::string selectSrc;

    WordIndex(const char* t, const char* f, std::vector<const char*> s, std::vector<const char*> c);
};

const WordIndex& documentWords();
const WordIndex& folderWords();

// The indexed values of a record, in the word index's column order.
using WordValues = std::vector<std::string>;
WordValues wordValues(const DocumentRecord& r);
WordValues wordValues(const FolderRecord& r);

// The indexed values of a record being inserted, without copying them.
using TextRef = std::reference_wrapper<const std::string>;
std::array<TextRef, 9> wordViews(const DocumentRecord& r);
std::array<TextRef, 7> wordViews(const FolderRecord& r);

// Binds rowid and the values to q (addSql or deleteSql); an empty value stays unbound (the word
// index reads NULL as empty text). The values must stay unchanged until q ends.
template <typename Values> void bindWords(Query& q, int64_t rowid, const Values& values)
{
    q.bind(1, rowid);
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string& v = values[i];
        if (!v.empty()) {
            q.bindRef(static_cast<int>(i + 2), v);
        }
    }
}

// Runs sql (addSql or deleteSql) for rowid and the values, as bindWords binds them.
template <typename Values> void wordsWrite(Db& db, const std::string& sql, int64_t rowid, const Values& values)
{
    Query q(db, sql);
    bindWords(q, rowid, values);
    q.run();
}

// Adds the words of a row's values.
template <typename Values> void wordsAdd(Db& db, const WordIndex& w, int64_t rowid, const Values& values)
{
    wordsWrite(db, w.addSql, rowid, values);
}

// Removes the words of a row's old values.
void wordsRemove(Db& db, const WordIndex& w, int64_t rowid, const WordValues& oldValues);

// Binds the parameters of a WHERE text.
using BindWhere = std::function<void(Query&)>;

// The rowid and indexed values of the row matching where, if any.
std::optional<std::pair<int64_t, WordValues>> wordsRow(Db& db, const WordIndex& w, const std::string& where,
                                                       const BindWhere& bind);

// Removes the words of every row matching where, before those rows are deleted.
void wordsRemoveWhere(Db& db, const WordIndex& w, const std::string& where, const BindWhere& bind);

// Replaces the words of row rowid when its values changed from old to now.
void wordsReplace(Db& db, const WordIndex& w, int64_t rowid, const WordValues& old, const WordValues& now);

} // namespace kiv::catalogue::detail
