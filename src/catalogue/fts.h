#pragma once

// The word index inside SQLite (src/catalogue only): the "kiv" FTS5 tokenizer, the
// kiv_textsearch() SQL function, and the building of TEXTSEARCH conditions.

#include "catalogue/word_index.h"

#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace kiv::catalogue::detail {

// Registers the "kiv" tokenizer and the kiv_textsearch(search, value) function on a connection.
// Throws kiv::Error when FTS5 is not available.
void registerWordIndex(sqlite3* db);

// True when some stop word begins with stem (the index holds no stop words, so such prefix
// terms also look at the column text).
bool isStopWordPrefix(std::string_view stem);
// Evaluates parsed search terms against a value.
bool termsMatch(const std::vector<SearchTerm>& terms, std::string_view value);

// A TEXTSEARCH condition as SQL with "?" parameters, and their values in order.
struct SqlCondition
{
    std::string sql;
    std::vector<std::string> params;
};
// TEXTSEARCH(searchText in column) on table (alias "t"): ftsTable and ftsColumn name the
// column's word index, or are empty for a column without one.
SqlCondition textSearchSql(std::string_view searchText, const std::string& columnSql, const std::string& ftsTable,
                           const std::string& ftsColumn);

} // namespace kiv::catalogue::detail
