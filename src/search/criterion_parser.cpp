/*
 * Parses size and date criteria into an operator and a value, and turns these into catalogue
 * conditions or back into text. The reading helpers share a position that each moves past what it
 * accepts; a comparison is valid when the position finally reaches the end of its text, so
 * leftover characters are refused. The two public parsers report bad input as kiv::Error. Date
 * conditions are built from whole-day bounds, since stored values may carry a time of day, whereas
 * sizes are compared as they are.
 */
#include "search/criterion_parser.h"

#include "util/error.h"
#include "util/strings.h"

#include <fmt/format.h>
#include <limits>

namespace kiv::search {

using catalogue::CompareOp;
using catalogue::Condition;

namespace {

constexpr const char* kSizeExpected = "an operator (<, <=, >, >=, = or <>) followed by a whole number of bytes, "
                                      "such as <=102400";
constexpr const char* kDateExpected =
    "an operator (<, <=, >, >=, = or <>) followed by a date written yyyy-mm-dd, "
    "two of them joined by a comma for a range, such as >='2005-01-01',<='2005-01-31'";

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void skipBlanks(std::string_view s, size_t& i)
{
    while (i < s.size() && isBlank(s[i])) {
        ++i;
    }
}

// Reads an operator at i; false when there is none.
bool readOperator(std::string_view s, size_t& i, CompareOp& op)
{
    // Gives a null character past the end, so a lone "<" as the last character can be tested for a
    // second one.
    auto at = [&](size_t k) { return i + k < s.size() ? s[i + k] : '\0'; };
    // Two-character operators must be tried first: otherwise "<=5" would be taken as "<" and fail
    // at the "=".
    if (at(0) == '<' && at(1) == '=') {
        op = CompareOp::LessEqual;
        i += 2;
    } else if (at(0) == '<' && at(1) == '>') {
        op = CompareOp::NotEqual;
        i += 2;
    } else if (at(0) == '>' && at(1) == '=') {
        op = CompareOp::GreaterEqual;
        i += 2;
    } else if (at(0) == '<') {
        op = CompareOp::Less;
        i += 1;
    } else if (at(0) == '>') {
        op = CompareOp::Greater;
        i += 1;
    } else if (at(0) == '=') {
        op = CompareOp::Equal;
        i += 1;
    } else {
        return false;
    }
    return true;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads exactly n digits at i.
bool readDigits(std::string_view s, size_t& i, size_t n, int& value)
{
    value = 0;
    // On failure i stays at the offending character and value is incomplete, so callers must give
    // up: "2005-1-05" stops at the second month digit.
    for (size_t k = 0; k < n; ++k, ++i) {
        if (i >= s.size() || !isDigit(s[i])) {
            return false;
        }
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

// One comparison "op 'yyyy-mm-dd'"; false when it is not one.
bool parseDateComparison(std::string_view part, DateComparison& out)
{
    size_t i = 0;
    skipBlanks(part, i);
    if (!readOperator(part, i, out.op)) {
        return false;
    }
    skipBlanks(part, i);
    // Quotes are optional but must come in pairs; an opening quote without a closing one makes the
    // comparison invalid.
    bool quoted = i < part.size() && part[i] == '\'';
    if (quoted) {
        ++i;
    }
    int y = 0;
    int m = 0;
    int d = 0;
    // The operands run left to right and each moves i, so their order is the date format itself.
    // Each bounds check must stay ahead of the part[i++] it guards.
    if (!readDigits(part, i, 4, y) || i >= part.size() || part[i++] != '-' || !readDigits(part, i, 2, m) ||
        i >= part.size() || part[i++] != '-' || !readDigits(part, i, 2, d)) {
        return false;
    }
    if (quoted) {
        if (i >= part.size() || part[i] != '\'') {
            return false;
        }
        ++i;
    }
    skipBlanks(part, i);
    if (i != part.size()) {
        return false;
    }
    // 2005-02-29 has the right shape but fails here, February 2005 having 28 days. The month is
    // checked before daysInMonth() gets it.
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) {
        return false;
    }
    out.day = DateTime::date(y, m, d);
    return true;
}

std::string isoDay(const DateTime& d)
{
    return fmt::format("{:04}-{:02}-{:02}", d.year, d.month, d.day);
}

// Steps by day number, so 2005-12-31 leads to 2006-01-01.
DateTime nextDay(const DateTime& d)
{
    return DateTime::fromDayNumber(static_cast<double>(d.dayIndex() + 1));
}

} // namespace

SizeComparison parseSizeCriterion(std::string_view text)
{
    SizeComparison out;
    size_t i = 0;
    skipBlanks(text, i);
    bool ok = readOperator(text, i, out.op);
    skipBlanks(text, i);
    size_t digits = i;
    uint64_t value = 0;
    bool overflow = false;
    while (ok && i < text.size() && isDigit(text[i])) {
        uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        // Tests before multiplying whether the result would exceed the largest int64_t,
        // 9223372036854775807. After 922337203685477580 a digit 7 still fits, while an 8 sets
        // overflow.
        if (value > (static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) - digit) / 10) {
            overflow = true;
        }
        // Goes on after an overflow, where unsigned arithmetic wraps without undefined behaviour,
        // so that trailing rubbish is still found and gets the format message first.
        value = value * 10 + digit;
        ++i;
    }
    // Requires at least one digit: "<=" alone is refused.
    ok = ok && i > digits;
    skipBlanks(text, i);
    if (!ok || i != text.size()) {
        throw Error(fmt::format("The size criterion \"{}\" is not valid: expected {}", text, kSizeExpected));
    }
    if (overflow) {
        throw Error(fmt::format("The size criterion \"{}\" is not valid: the number is too large", text));
    }
    out.bytes = static_cast<int64_t>(value);
    return out;
}

std::vector<DateComparison> parseDateCriterion(std::string_view text)
{
    std::vector<DateComparison> out;
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        std::string_view part = text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
        DateComparison c;
        // A third part is refused because out already holds two. A trailing comma leaves an empty
        // part, which fails for want of an operator.
        if (!parseDateComparison(part, c) || out.size() == 2) {
            throw Error(fmt::format("The date criterion \"{}\" is not valid: expected {}", text, kDateExpected));
        }
        out.push_back(c);
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    return out;
}

// Writes the plain form: " <= 0100" parsed and written back is "<=100".
std::string sizeComparisonText(const SizeComparison& c)
{
    return catalogue::compareOperatorText(c.op) + std::to_string(c.bytes);
}

std::string dateComparisonText(const DateComparison& c)
{
    return std::string(catalogue::compareOperatorText(c.op)) + "'" + isoDay(c.day) + "'";
}

std::vector<Condition> dateConditions(const std::string& column, const DateComparison& c)
{
    // Dates are bound as "yyyy-mm-dd" text: stored date-times ("yyyy-mm-dd hh:mm:ss") of that day
    // sort after it and before the next day's.
    const std::string day = isoDay(c.day);
    const std::string next = isoDay(nextDay(c.day));
    // For 2005-01-31, "<=" becomes "before 2005-02-01" and so includes 2005-01-31 14:00:00, while
    // ">" becomes "from 2005-02-01" and leaves it out.
    switch (c.op) {
    case CompareOp::GreaterEqual:
        return {Condition::compare(column, CompareOp::GreaterEqual, day)};
    case CompareOp::Greater:
        return {Condition::compare(column, CompareOp::GreaterEqual, next)};
    case CompareOp::LessEqual:
        return {Condition::compare(column, CompareOp::Less, next)};
    case CompareOp::Less:
        return {Condition::compare(column, CompareOp::Less, day)};
    case CompareOp::Equal:
        // Two conditions that must both hold, enclosing the day from its start up to the next.
        return {Condition::compare(column, CompareOp::GreaterEqual, day),
                Condition::compare(column, CompareOp::Less, next)};
    case CompareOp::NotEqual:
        // One either-or condition, since no value lies both before the day and after it.
        return {Condition::anyOfConditions({Condition::compare(column, CompareOp::Less, day),
                                            Condition::compare(column, CompareOp::GreaterEqual, next)})};
    case CompareOp::TextSearch:
    case CompareOp::AnyOf:
        break;
    }
    // readOperator() yields neither of the two operators above, so this is reached by a comparison
    // built some other way.
    throw Error("Not a date comparison");
}

Condition sizeCondition(const std::string& column, const SizeComparison& c)
{
    return Condition::compare(column, c.op, c.bytes);
}

} // namespace kiv::search
