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

// How a TEXTSEARCH condition runs. The words that the word index can answer form match, an FTS5
// expression for the column (empty when there are none); extraSql holds whatever else must hold
// (with "?" parameters extraParams), e.g. prefixes of stop words, which the index does not hold,
// or the whole test for a column without a word index. Both empty: true for every row;
// impossible: false for every row.
struct TextSearchPlan
{
    std::string match;
    std::string extraSql;
    std::vector<std::string> extraParams;
    bool impossible = false;
};
// Plans TEXTSEARCH(searchText in column): columnSql is the column as SQL (e.g. t."Title"),
// ftsTable and ftsColumn name its word index, both empty for a column without one.
TextSearchPlan planTextSearch(std::string_view searchText, const std::string& columnSql, const std::string& ftsTable,
                              const std::string& ftsColumn);

} // namespace kiv::catalogue::detail
