#pragma once

// Typed search conditions over the Folders and Documents tables. Conditions name a column by
// its table name ("File name", "Parent folders", ...; letter case ignored) and carry their
// value, which is always bound as a parameter: typed text never becomes SQL. An unknown column
// is refused with kiv::Error.

#include "util/datetime.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace kiv::catalogue {

enum class CompareOp { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, TextSearch };

// A text (dates as "yyyy-mm-dd" compare with the stored "yyyy-mm-dd hh:mm:ss"), a whole
// number, or a date-time (bound as its stored text).
using QueryValue = std::variant<std::string, int64_t, DateTime>;

struct Condition
{
    std::string column;
    CompareOp op = CompareOp::Equal;
    QueryValue value;

    // column op value.
    static Condition compare(std::string column, CompareOp op, QueryValue value);
    // TEXTSEARCH(words in column): every word of words found among the column's words.
    static Condition textSearch(std::string column, std::string words);
};

// A search: every condition must hold (AND). Results come in primary-key order.
struct SearchQuery
{
    std::vector<Condition> conditions;
    int64_t limit = 0; // 0: no limit

    SearchQuery& where(Condition c)
    {
        conditions.push_back(std::move(c));
        return *this;
    }
};

} // namespace kiv::catalogue
