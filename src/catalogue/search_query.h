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

enum class CompareOp { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, TextSearch, AnyOf };

// The operator of a comparison as SQL writes it ("=", "<>", "<", "<=", ">", ">="); empty for
// TextSearch and AnyOf, which are not operators.
inline const char* compareOperatorText(CompareOp op)
{
    switch (op) {
    case CompareOp::Equal:
        return "=";
    case CompareOp::NotEqual:
        return "<>";
    case CompareOp::Less:
        return "<";
    case CompareOp::LessEqual:
        return "<=";
    case CompareOp::Greater:
        return ">";
    case CompareOp::GreaterEqual:
        return ">=";
    case CompareOp::TextSearch:
    case CompareOp::AnyOf:
        break;
    }
    return "";
}

// A text (dates as "yyyy-mm-dd" compare with the stored "yyyy-mm-dd hh:mm:ss"), a whole
// number, or a date-time (bound as its stored text).
using QueryValue = std::variant<std::string, int64_t, DateTime>;

struct Condition
{
    std::string column;
    CompareOp op = CompareOp::Equal;
    QueryValue value;
    std::vector<Condition> anyOf; // AnyOf: at least one of these holds

    // column op value.
    static Condition compare(std::string column, CompareOp op, QueryValue value);
    // TEXTSEARCH(words in column): every word of words found among the column's words.
    static Condition textSearch(std::string column, std::string words);
    // (c1 OR c2 OR ...): true when at least one of the conditions holds; false when empty.
    static Condition anyOfConditions(std::vector<Condition> conditions);
};

// A search: every condition must hold (AND). Results come in the store's own order (for word
// searches the order in which records were added), or in primary-key order with orderByKey,
// which costs a sort of every hit before the first row arrives.
struct SearchQuery
{
    std::vector<Condition> conditions;
    int64_t limit = 0; // 0: no limit
    bool orderByKey = false;

    SearchQuery& where(Condition c)
    {
        conditions.push_back(std::move(c));
        return *this;
    }
};

} // namespace kiv::catalogue
