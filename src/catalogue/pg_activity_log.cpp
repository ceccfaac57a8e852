// The activity log of a catalogue on a PostgreSQL server: every entry a row of ActivityLog, so
// that the robot's lines reach every workstation. A day log is the entries of one day, named and
// shown as the day files of a logs folder are ("activityYYYYMMDD.log", entries joined by CR LF).

#include "catalogue/activity_log.h"
#include "catalogue/pg_db.h"
#include "catalogue/pg_store.h"
#include "util/error.h"

#include <algorithm>
#include <fmt/format.h>

namespace kiv::catalogue {

using detail::PgParams;
using detail::PgResult;

namespace {

// The day ("YYYYMMDD") a day log's name stands for; throws for a name of no day log.
std::string dayOfDayLog(const std::string& name)
{
    std::string day = dayOfLogName(name);
    if (day.empty()) {
        throw Error(fmt::format("'{}' is not the name of an activity log file", name));
    }
    return day;
}

// Entries inserted by one statement at most.
constexpr size_t kEntriesPerStatement = 500;

} // namespace

void PgStore::logActivity(const std::string& text, const DateTime& now)
{
    DateTime stamp = now;
    stamp.msec = 0;
    PgParams p;
    p.add(fmt::format("{:04d}{:02d}{:02d}", stamp.year, stamp.month, stamp.day)).add(stamp.toIso() + ": " + text);
    m_db->query(R"(INSERT INTO "ActivityLog" ("Day", "Entry") VALUES ($1, $2))", p);
}

std::vector<std::string> PgStore::activityLogNames() const
{
    const PgResult r = m_db->query(R"(SELECT DISTINCT "Day" FROM "ActivityLog" ORDER BY "Day")");
    std::vector<std::string> out;
    for (int row = 0; row < r.rows(); ++row) {
        out.push_back("activity" + r.text(row, 0) + ".log");
    }
    return out;
}

std::string PgStore::activityLogText(const std::string& name) const
{
    PgParams p;
    const PgResult r =
        m_db->query(R"(SELECT "Entry" FROM "ActivityLog" WHERE "Day" = $1 ORDER BY "Seq")", p.add(dayOfDayLog(name)));
    if (r.rows() == 0) {
        throw Error(fmt::format("No activity log {} in the catalogue on the server", name));
    }
    std::string text;
    for (int row = 0; row < r.rows(); ++row) {
        text += (row > 0 ? "\r\n" : "") + r.text(row, 0);
    }
    return text;
}

bool PgStore::deleteActivityLog(const std::string& name)
{
    PgParams p;
    return m_db->query(R"(DELETE FROM "ActivityLog" WHERE "Day" = $1)", p.add(dayOfDayLog(name))).affected() > 0;
}

void PgStore::addActivityLog(const std::string& name, const std::vector<std::string>& entries)
{
    const std::string day = dayOfDayLog(name);
    for (size_t first = 0; first < entries.size(); first += kEntriesPerStatement) {
        const size_t n = std::min(kEntriesPerStatement, entries.size() - first);
        PgParams p;
        p.add(day);
        std::string values;
        for (size_t i = 0; i < n; ++i) {
            p.add(entries[first + i]);
            values += fmt::format("{}($1, ${})", i ? ", " : "", i + 2);
        }
        m_db->query(R"(INSERT INTO "ActivityLog" ("Day", "Entry") VALUES )" + values, p);
    }
}

} // namespace kiv::catalogue
