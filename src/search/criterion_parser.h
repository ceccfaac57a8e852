#pragma once

// Reading the size and date criteria that a person types or a chooser fills in, into
// comparisons whose values are bound as parameters: nothing typed ever becomes SQL.
//
//   size: an operator and a whole number of bytes, such as <=102400 or >5000
//   date: an operator and a date written yyyy-mm-dd (in single quotes or not), two of them
//         joined by a comma for a range, such as >='2005-01-01',<='2005-01-31'
//
// Operators: <, <=, >, >=, =, <>. Blanks around the parts are allowed.

#include "catalogue/search_query.h"
#include "util/datetime.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::search {

struct SizeComparison
{
    catalogue::CompareOp op = catalogue::CompareOp::Equal;
    int64_t bytes = 0;
};

// Reads a size criterion. Throws kiv::Error with a message that shows what is expected for
// anything else (also for a number beyond the 64-bit range).
SizeComparison parseSizeCriterion(std::string_view text);

struct DateComparison
{
    catalogue::CompareOp op = catalogue::CompareOp::Equal;
    DateTime day; // date only
};

// Reads a date criterion: one comparison, or two joined by a comma. Throws kiv::Error with a
// message that shows what is expected for anything else (also for a day that does not exist).
std::vector<DateComparison> parseDateCriterion(std::string_view text);

// The criterion as the statements show it: operator and number ("<=102400"), or operator and
// quoted date (">='2005-01-01'").
std::string sizeComparisonText(const SizeComparison& c);
std::string dateComparisonText(const DateComparison& c);

// The condition on a date-time column that compares whole days: a stored date-time counts as
// its day, so <= a day takes the whole of that day (column < next day), > a day starts at the
// next day, = a day is the day from midnight to midnight and <> a day everything outside it.
std::vector<catalogue::Condition> dateConditions(const std::string& column, const DateComparison& c);
// The condition on a whole-number column.
catalogue::Condition sizeCondition(const std::string& column, const SizeComparison& c);

} // namespace kiv::search
