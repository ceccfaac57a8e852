// kiv criteria: the date and size criteria that the choosers of the search dialogs make, for
// use with kiv search --date and --size.

#include "search/criteria.h"

#include "cli/common.h"
#include "util/error.h"
#include "util/strings.h"

#include <algorithm>
#include <fmt/format.h>

namespace kiv::cli {
namespace {

// Turns a choice typed on the command line into the criterion text built by the search module, and
// prints it. The date and size subcommands share one CriteriaArgs: the callbacks hold it through a
// shared_ptr, because setup returns before the command line is parsed and they run. The callbacks
// check the words, convert dates and numbers with readDate and readKilobytes, and throw Error
// before printing when a value is wrong. The catalogue is not opened here, so no user check takes
// place.
struct CriteriaArgs
{
    std::vector<std::string> date;
    std::string today;
    std::vector<std::string> size;
};

// Text that does not parse and a parsed date that is not valid end in the same error. The time of
// day is dropped, so both ends of a range are plain days.
DateTime readDate(const std::string& text)
{
    auto d = DateTime::parseIso(text);
    if (!d || !d->isValid()) {
        throw Error(fmt::format("'{}' is not a date (yyyy-mm-dd)", text));
    }
    return d->dateOnly();
}

// A typed number of kilobytes. A number too long for the size field comes back as one above
// search::kMaxSizeKilobytes, so the size criterion refuses it with the range it takes.
int64_t readKilobytes(const std::string& text)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        throw Error(fmt::format("'{}' is not a number of kilobytes", text));
    }
    // Leading zeros must not count towards the length checked next. For "007" first is 2; for
    // "000" nothing is found and the minimum keeps the last digit, so the result is 0.
    size_t first = std::min(text.find_first_not_of('0'), text.size() - 1);
    // Compares lengths before converting, since std::stoll throws on a number too long for it. A
    // number with as many digits as the limit can still exceed it and is returned as it is.
    if (text.size() - first > std::to_string(search::kMaxSizeKilobytes).size()) {
        return search::kMaxSizeKilobytes + 1;
    }
    return std::stoll(text.substr(first));
}

void setup(CLI::App& app, GlobalOptions& options)
{
    auto a = std::make_shared<CriteriaArgs>();
    auto* cmd = app.add_subcommand("criteria", "Print a date or size criterion for kiv search");
    cmd->require_subcommand(1);

    auto* date = cmd->add_subcommand("date", "Date criterion: week, month, year (back from today) or FROM TO");
    date->add_option("CHOICE", a->date, "week | month | year | FROM TO (yyyy-mm-dd)")->required()->expected(1, 2);
    date->add_option("--today", a->today, "The day the past week, month or year ends (default: today)");
    date->callback([&options, a]() {
        using search::DateOption;
        const auto& v = a->date;
        search::DateRange range = search::initialDateRange();
        // Two values are read as dates, so "week month" fails in readDate; --today plays no part
        // in this branch.
        if (v.size() == 2) {
            range = {readDate(v[0]), readDate(v[1])};
        } else {
            DateOption option;
            if (str::sameTextStr(v[0], "week")) {
                option = DateOption::PastWeek;
            } else if (str::sameTextStr(v[0], "month")) {
                option = DateOption::PastMonth;
            } else if (str::sameTextStr(v[0], "year")) {
                option = DateOption::PastYear;
            } else {
                throw Error(fmt::format("'{}': use week, month, year or two dates FROM TO", v[0]));
            }
            DateTime today = a->today.empty() ? DateTime::now() : readDate(a->today);
            range = search::dateOptionRange(option, today, range);
        }
        printText(options, search::dateCriterionText(range));
    });

    auto* size = cmd->add_subcommand("size", "Size criterion: lt100k, lt1m, gt1m, atleast KB or atmost KB");
    size->add_option("CHOICE", a->size, "lt100k | lt1m | gt1m | atleast KB | atmost KB")->required()->expected(1, 2);
    size->callback([&options, a]() {
        using search::SizeOption;
        const auto& v = a->size;
        const std::string& choice = v[0];
        std::string text;
        // The number of values is tested with the word, so "lt100k 5" and "atleast" without a
        // number both reach the final error.
        if (v.size() == 1 && str::sameTextStr(choice, "lt100k")) {
            text = search::sizeCriterionText(SizeOption::LessThan100KB, "", 0);
        } else if (v.size() == 1 && str::sameTextStr(choice, "lt1m")) {
            text = search::sizeCriterionText(SizeOption::LessThan1MB, "", 0);
        } else if (v.size() == 1 && str::sameTextStr(choice, "gt1m")) {
            text = search::sizeCriterionText(SizeOption::GreaterThan1MB, "", 0);
        } else if (v.size() == 2 && str::sameTextStr(choice, "atleast")) {
            text = search::sizeCriterionText(SizeOption::SpecifySize, "at least", readKilobytes(v[1]));
        } else if (v.size() == 2 && str::sameTextStr(choice, "atmost")) {
            text = search::sizeCriterionText(SizeOption::SpecifySize, "at most", readKilobytes(v[1]));
        } else {
            throw Error("Use lt100k, lt1m, gt1m, atleast KB or atmost KB");
        }
        printText(options, text);
    });
}

const Registrar reg("criteria", setup);

} // namespace
} // namespace kiv::cli
