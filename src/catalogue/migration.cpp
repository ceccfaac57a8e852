/*
 * Copies every table of one store into another and proves the copy by comparing, table by table,
 * the record count and a checksum of the record fields taken from both stores. Source and target
 * are walked by the same code in the same table order, so equal contents give equal checksums
 * whatever order a store lists its records in. The table copy runs in one transaction on the
 * target, committed after the comparison has passed. Activity logs follow outside that
 * transaction, each read back after it is written.
 */
#include "catalogue/migration.h"

#include "catalogue/activity_log.h"
#include "catalogue/catalogue.h"
#include "catalogue/pg_store.h"
#include "catalogue/user_crypto.h"
#include "util/error.h"
#include "util/strings.h"

#include <algorithm>
#include <fmt/format.h>
#include <set>
#include <sodium.h>
#include <type_traits>

namespace kiv::catalogue {

namespace {

// The order of copying and of the checksum results. Drive maps come before folders, folders before
// documents and documents before thumbnails, so a record goes in after those whose key it extends.
constexpr Table kTables[] = {Table::Users,     Table::DriveMap, Table::Folders, Table::Documents,    Table::Thumbnails,
                             Table::FolderCfg, Table::DocCfg,   Table::FileExt, Table::SavedSearches};

// A running BLAKE2b checksum of length-prefixed fields.
class Checksum
{
  public:
    // No key, and the default output length, which must be the length hex() asks for. libsodium
    // has to be initialised before a Checksum is made; the public functions below do that first.
    Checksum() { crypto_generichash_init(&m_state, nullptr, 0, crypto_generichash_BYTES); }
    Checksum& add(std::string_view text)
    {
        // The length goes in ahead of the bytes so that field borders count: "ab", "c" and "a",
        // "bc" hold the same characters but hash differently. It is hashed as it lies in memory,
        // so the checksum depends on the machine's byte order.
        const uint64_t n = text.size();
        crypto_generichash_update(&m_state, reinterpret_cast<const unsigned char*>(&n), sizeof n);
        crypto_generichash_update(&m_state, reinterpret_cast<const unsigned char*>(text.data()), text.size());
        return *this;
    }
    Checksum& add(int64_t value) { return add(std::to_string(value)); }
    // A zero date still adds a field, of length 0, so an unset date and the field after it cannot
    // change places unnoticed.
    Checksum& add(const DateTime& d) { return add(d.isZero() ? std::string() : d.toIso()); }
    // Finishes the hash state, so call it once, after the last add().
    std::string hex()
    {
        unsigned char out[crypto_generichash_BYTES];
        crypto_generichash_final(&m_state, out, sizeof out);
        return detail::toHex(out, sizeof out);
    }

  private:
    crypto_generichash_state m_state;
};

// The addRecord overloads decide what the comparison can see: a field that is not added here could
// be lost in a copy without an error. A new record field belongs in its overload, and moving one
// changes the checksums.
void addRecord(Checksum& c, const FolderRecord& f)
{
    c.add(f.driveMap).add(f.parentFolders).add(f.folder).add(f.folderTitle).add(f.description).add(f.keywords);
    c.add(f.date).add(f.folderType).add(f.xmpData).add(f.owner);
}

void addRecord(Checksum& c, const DocumentRecord& d)
{
    c.add(d.driveMap).add(d.parentFolders).add(d.folder).add(d.fileName).add(d.documentType).add(d.title);
    c.add(d.author).add(d.subject).add(d.category).add(d.description).add(d.annotation).add(d.descriptionWriter);
    c.add(d.keywords).add(d.filedate).add(d.publisher).add(d.xmpData).add(d.fileSize).add(d.noOfPages);
    c.add(d.checkedBy).add(d.dateChecked).add(d.status);
}

void addRecord(Checksum& c, const ThumbnailRecord& t)
{
    c.add(t.driveMap).add(t.parentFolders).add(t.folder).add(t.fileName).add(t.size).add(t.date);
    c.add(std::string_view(reinterpret_cast<const char*>(t.blob.data()), t.blob.size()));
}

void addRecord(Checksum& c, const UserRecord& u)
{
    const auto bytes = detail::serialize(u);
    c.add(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void addRecord(Checksum& c, const DriveMapRecord& d)
{
    c.add(d.driveMap).add(d.path).add(d.networkPath);
}

void addRecord(Checksum& c, const TypeConfigRecord& t)
{
    c.add(t.typeName).add(t.description).add(t.xmpDefinition).add(t.htmlForm).add(t.xslDoc).add(t.date).add(t.userId);
}

void addRecord(Checksum& c, const FileExtRecord& e)
{
    c.add(e.fileExtension).add(e.description);
}

void addRecord(Checksum& c, const SavedSearchRecord& s)
{
    c.add(s.name).add(s.kind).add(s.definition).add(s.userId).add(s.date);
}

// The drive maps that records of any table may belong to, each once (letter case ignored), in
// key order: those of DriveMap, of Folders and of Documents.
std::vector<std::string> allDriveMaps(const Store& store)
{
    // Holds the upper-cased names, while out keeps the spelling met first: "Main" in DriveMap and
    // "MAIN" in a document give the one entry "Main".
    std::set<std::string> seen;
    std::vector<std::string> out;
    auto note = [&](const std::string& name) {
        if (seen.insert(str::upperStr(name)).second) {
            out.push_back(name);
        }
    };
    for (const auto& d : store.driveMaps()) {
        note(d.driveMap);
    }
    for (const auto& d : store.folderDriveMaps()) {
        note(d);
    }
    // Reads all documents, since a drive map may occur in them alone; forEachRecord would then
    // never ask for its thumbnails.
    store.forEachDocument(SearchQuery{}, [&](const DocumentRecord& d) {
        note(d.driveMap);
        return true;
    });
    // Checksums depend on the order of records, so both stores need the same order of drive maps.
    // Lower case matters for characters between the two alphabets: "A_" sorts before "AB" here,
    // but would come after it in upper case.
    std::sort(out.begin(), out.end(),
              [](const std::string& a, const std::string& b) { return str::lowerStr(a) < str::lowerStr(b); });
    return out;
}

// Calls fn for every record of table in key order (documents: in the store's own order, which
// keeps the order in which they were added).
template <typename Fn>
void forEachRecord(const Store& store, Table table, const std::vector<std::string>& driveMaps, Fn&& fn)
{
    switch (table) {
    case Table::Users:
        for (const auto& u : store.users()) {
            fn(u);
        }
        break;
    case Table::DriveMap:
        for (const auto& d : store.driveMaps()) {
            fn(d);
        }
        break;
    case Table::Folders:
        for (const auto& dm : driveMaps) {
            for (const auto& f : store.foldersOfDriveMap(dm)) {
                fn(f);
            }
        }
        break;
    case Table::Documents:
        // Used for copying only; catalogueChecksums takes documents through documentChecksum
        // instead.
        store.forEachDocument(SearchQuery{}, [&](const DocumentRecord& d) {
            fn(d);
            return true;
        });
        break;
    case Table::Thumbnails:
        for (const auto& dm : driveMaps) {
            for (const auto& t : store.folderThumbnails({dm, "", ""})) {
                fn(t);
            }
            for (const auto& t : store.thumbnailsBelow({dm, "", ""})) {
                fn(t);
            }
        }
        break;
    case Table::FolderCfg:
    case Table::DocCfg:
        for (const auto& t : store.types(table == Table::FolderCfg ? TypeKind::Folder : TypeKind::Document)) {
            fn(t);
        }
        break;
    case Table::FileExt:
        for (const auto& e : store.fileExtensions()) {
            fn(e);
        }
        break;
    case Table::SavedSearches:
        for (const auto& s : store.savedSearches()) {
            fn(s);
        }
        break;
    }
}

// Documents are compared in key order: the two stores may list them in different orders of
// their own.
std::string documentChecksum(const Store& store)
{
    Checksum c;
    SearchQuery all;
    all.orderByKey = true;
    store.forEachDocument(all, [&](const DocumentRecord& d) {
        addRecord(c, d);
        return true;
    });
    return c.hex();
}

void copyRecord(Store& to, const UserRecord& u)
{
    to.insertUserRecord(u);
}
void copyRecord(Store& to, const DriveMapRecord& d)
{
    to.insertDriveMap(d);
}
void copyRecord(Store& to, const FolderRecord& f)
{
    to.insertFolder(f);
}
void copyRecord(Store& to, const DocumentRecord& d)
{
    to.insertDocument(d);
}
void copyRecord(Store& to, const ThumbnailRecord& t)
{
    to.putThumbnail(t);
}
void copyRecord(Store& to, const FileExtRecord& e)
{
    to.insertFileExtensionRecord(e);
}
void copyRecord(Store& to, const SavedSearchRecord& s)
{
    to.putSavedSearchRecord(s, false);
}

void requireEmpty(const Store& to)
{
    for (Table t : kTables) {
        // Users may be there already: copyCatalogue deletes them before it copies the source's.
        if (t != Table::Users && to.recordCount(t) > 0) {
            throw Error(fmt::format("The catalogue to copy into already holds records of table {}", tableName(t)));
        }
    }
}

} // namespace

std::vector<TableChecksum> catalogueChecksums(const Store& store)
{
    detail::initSodium();
    const auto driveMaps = allDriveMaps(store);
    std::vector<TableChecksum> out;
    for (Table t : kTables) {
        // The count comes from the store, not from the walk below, so records the walk doesn't
        // reach, such as thumbnails of a drive map not in the list, still show up as a difference
        // in copyCatalogue.
        TableChecksum sum{t, store.recordCount(t), {}};
        if (t == Table::Documents) {
            sum.checksum = documentChecksum(store);
        } else {
            Checksum c;
            forEachRecord(store, t, driveMaps, [&](const auto& rec) { addRecord(c, rec); });
            sum.checksum = c.hex();
        }
        out.push_back(std::move(sum));
    }
    return out;
}

std::vector<TableChecksum> copyCatalogue(const Store& from, Store& to)
{
    // Comes before the transaction and the deletion of users, so a target that is refused keeps
    // its contents.
    requireEmpty(to);
    const auto driveMaps = allDriveMaps(from);
    Transaction tx(to);
    // Left in place, the target's own users would add to the copied ones: 1 there and 5 in the
    // source would make 6 against 5 and fail the comparison.
    for (const auto& u : to.users()) {
        to.deleteUserRecord(u.userId);
    }
    for (Table t : kTables) {
        forEachRecord(from, t, driveMaps, [&](const auto& rec) {
            // The lambda is compiled for every record type, and TypeConfigRecord has no copyRecord
            // because it doesn't say which of its two tables it belongs to; t decides that.
            // decay_t strips the const reference, without which the test would never hold.
            if constexpr (std::is_same_v<std::decay_t<decltype(rec)>, TypeConfigRecord>) {
                to.insertTypeRecord(t == Table::FolderCfg ? TypeKind::Folder : TypeKind::Document, rec);
            } else {
                copyRecord(to, rec);
            }
        });
    }
    // Reads the source a second time, so a record changed there since it was copied also ends the
    // copy with an error. Both lists follow kTables, so index i is the same table in each.
    const auto expected = catalogueChecksums(from);
    const auto copied = catalogueChecksums(to);
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i].count != copied[i].count) {
            throw Error(fmt::format("The copy of table {} holds {} records instead of {}", tableName(expected[i].table),
                                    copied[i].count, expected[i].count));
        }
        if (expected[i].checksum != copied[i].checksum) {
            throw Error(fmt::format("The copy of table {} differs from the original", tableName(expected[i].table)));
        }
    }
    // Reached only when all counts and checksums agree; an error above leaves without committing.
    tx.commit();
    return copied;
}

ActivityLogCopy copyActivityLogs(const Store& from, Store& to)
{
    detail::initSodium();
    ActivityLogCopy out;
    Checksum sum;
    for (const std::string& name : from.activityLogNames()) {
        // A name without a day is reported in skipped and enters neither the checksum nor the
        // entry count.
        if (dayOfLogName(name).empty()) {
            out.skipped.push_back(name);
            continue;
        }
        const std::vector<std::string> entries = logLines(from.activityLogText(name));
        to.addActivityLog(name, entries);
        // Compares the whole log, not just what was added: other entries under the same name in
        // the target make this throw.
        if (logLines(to.activityLogText(name)) != entries) {
            throw Error(fmt::format("The copy of activity log {} differs from the original", name));
        }
        // One checksum runs over all copied logs, so it depends on the order of the names as well
        // as on the entries.
        sum.add(name);
        for (const std::string& entry : entries) {
            sum.add(entry);
        }
        out.entries += static_cast<int64_t>(entries.size());
    }
    out.checksum = sum.hex();
    return out;
}

Migration migrateCatalogue(const Store& from, Store& to)
{
    Migration m;
    m.tables = copyCatalogue(from, to);
    // The tables are committed by now. If a log fails, they stay, and another run into the same
    // target is refused by requireEmpty once any table but Users holds records.
    m.logs = copyActivityLogs(from, to);
    return m;
}

std::unique_ptr<Store> openStore(const std::string& location, const std::string& tablePassword)
{
    // tablePassword matters only for a server; for a catalogue directory it is ignored.
    if (isServerLocation(location)) {
        return PgStore::open(location, tablePassword);
    }
    return Catalogue::open(location);
}

} // namespace kiv::catalogue
