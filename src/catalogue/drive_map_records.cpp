// The DriveMap table of the SQLite catalogue (the rules are in drive_maps.cpp).

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_impl.h"
#include "catalogue/record_columns.h"

#include <fmt/format.h>

namespace kiv::catalogue {

using namespace detail;

// The columns are read by position, so the SELECT list must keep the field order of
// DriveMapRecord: name, path, network path.
std::optional<DriveMapRecord> Catalogue::findDriveMap(const std::string& name) const
{
    Query q(*m_impl->db, R"(SELECT "DriveMap", "Path", "Network Path" FROM "DriveMap" WHERE "DriveMap" = ?)");
    q.bind(1, name);
    if (!q.step()) {
        return std::nullopt;
    }
    return DriveMapRecord{q.text(0), q.text(1), q.text(2)};
}

std::vector<DriveMapRecord> Catalogue::driveMaps() const
{
    std::vector<DriveMapRecord> out;
    Query q(*m_impl->db, R"(SELECT "DriveMap", "Path", "Network Path" FROM "DriveMap" ORDER BY "DriveMap")");
    while (q.step()) {
        out.push_back({q.text(0), q.text(1), q.text(2)});
    }
    return out;
}

// Refuses an empty name or path before touching the table, while an empty network path is
// accepted. The stricter rules, such as absolute paths, are in validateDriveMap.
void Catalogue::insertDriveMap(const DriveMapRecord& rec)
{
    if (rec.driveMap.empty()) {
        throw Error("Field 'DriveMap' must have a value");
    }
    if (rec.path.empty()) {
        throw Error("Field 'Path' must have a value");
    }
    Query q(*m_impl->db, R"(INSERT INTO "DriveMap" ("DriveMap", "Path", "Network Path") VALUES (?, ?, ?))");
    q.bind(1, rec.driveMap).bind(2, rec.path).bind(3, rec.networkPath);
    runWrite(q, [&] { return fmt::format("Drive map: {} already defined", rec.driveMap); });
}

// The name only selects the row and is not in the SET list, so a drive map cannot be renamed this
// way.
void Catalogue::updateDriveMap(const DriveMapRecord& rec)
{
    if (rec.path.empty()) {
        throw Error("Field 'Path' must have a value");
    }
    Query q(*m_impl->db, R"(UPDATE "DriveMap" SET "Path" = ?, "Network Path" = ? WHERE "DriveMap" = ?)");
    q.bind(1, rec.path).bind(2, rec.networkPath).bind(3, rec.driveMap).run();
    // SQLite counts a matched row as changed even when the new values equal the old, so zero means
    // that no such drive map exists.
    if (q.changes() == 0) {
        throw Error(fmt::format("Drive map: {} not found", rec.driveMap));
    }
}

// Does not look for folders that still use the name; the free function deleteDriveMap checks that
// before calling here. False means there was nothing to delete.
bool Catalogue::deleteDriveMap(const std::string& name)
{
    Query q(*m_impl->db, R"(DELETE FROM "DriveMap" WHERE "DriveMap" = ?)");
    q.bind(1, name).run();
    return q.changes() > 0;
}

} // namespace kiv::catalogue
