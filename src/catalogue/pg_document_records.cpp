// The Documents table of the PostgreSQL catalogue.

#include "catalogue/pg_db.h"
#include "catalogue/pg_records.h"
#include "catalogue/pg_schema.h"
#include "catalogue/pg_store.h"
#include "catalogue/record_columns.h"
#include "util/strings.h"

#include <fmt/format.h>

namespace kiv::catalogue {

using namespace detail;

namespace {

// Reads, writes and deletes document rows, and answers what stamps a folder's documents have.
// While gathering is on inside a transaction, inserts collect in memory and sendGatheredInserts
// sends them in bulk, together with the gathered folders; otherwise each insert is its own
// statement. A stamp lookup tries a cache of a whole subtree first and queries the single folder
// when there is none. The methods that change documents call documentsWritten before anything
// else, which drops that cache and keeps cachedStamps from building another while its flag is set.
std::vector<DocumentRecord> readDocuments(const PgResult& r)
{
    std::vector<DocumentRecord> out;
    out.reserve(static_cast<size_t>(r.rows()));
    for (int row = 0; row < r.rows(); ++row) {
        out.push_back(pgReadDocument(r, row));
    }
    return out;
}

// Shared by the single insert, the clash check in updateDocument and the gathered copy, so a
// duplicate is reported in the same words by whichever path meets it.
std::string duplicateMessage(const DocumentRecord& rec)
{
    return fmt::format("Document {} already exists in the catalogue", showDocumentKey(rec.key()));
}

// updateDocument compares two of these rowids to tell the row being changed from another row that
// already holds the new key.
std::optional<int64_t> documentRowid(PgConnection& db, const DocumentKey& key)
{
    PgParams p;
    PgResult r =
        db.query(fmt::format(R"(SELECT "rowid" FROM "Documents" WHERE {})", kPgDocKeyWhere), addDocKey(p, key));
    if (r.rows() == 0) {
        return std::nullopt;
    }
    return r.integer(0, 0);
}

} // namespace

std::optional<DocumentRecord> PgStore::findDocument(const DocumentKey& key) const
{
    PgParams p;
    PgResult r = m_db->query(fmt::format(R"(SELECT {} FROM "Documents" WHERE {})", pgDocumentColumns(), kPgDocKeyWhere),
                             addDocKey(p, key));
    if (r.rows() == 0) {
        return std::nullopt;
    }
    return pgReadDocument(r, 0);
}

// Empties both lists at once: whichever of folders or documents reaches kGatheredInserts first,
// the rows waiting in the other go too.
void PgStore::sendGatheredInserts()
{
    // Both statements are made before either goes: the server, still writing the statement before
    // them, then goes from one to the next without waiting for the writer to make the second.
    const auto folders = gatheredFoldersStatement();
    const auto documents = gatheredDocumentsStatement();
    // An empty function tests false, which is how the two makers say that they had no rows.
    if (folders) {
        folders();
    }
    if (documents) {
        documents();
    }
    if (folders || documents) {
        mergeBeside();
    }
}

// Takes the gathered rows out of the store and returns the statement as a function still to be
// called. After this the rows exist only in that function, so dropping it uncalled would lose
// them.
std::function<void()> PgStore::gatheredDocumentsStatement()
{
    if (m_gathered.empty()) {
        return {};
    }
    std::vector<DocumentRecord> rows = std::move(m_gathered);
    // A moved-from vector is valid but its content is unspecified, so the clear makes it surely
    // empty. m_gatheredIn goes with it, because it names the folders of just these rows.
    m_gathered.clear();
    m_gatheredIn.clear();
    static const std::string sql = pgCopyStatement("Documents", pgDocumentColumns());
    // The server writes them while the writer gathers the next ones.
    return pgGatheredCopy<DocumentRecord>(*m_db, sql, std::move(rows), m_gatheredAny, duplicateMessage);
}

void PgStore::insertDocument(const DocumentRecord& rec)
{
    // Stands before the gathering branch so that a row which is only gathered also counts as
    // written; otherwise stamps cached earlier would go on hiding it.
    documentsWritten();
    if (m_gather && m_db->inTransaction()) {
        // The documents of a folder come one after another.
        const bool sameFolder = !m_gathered.empty() && m_gathered.back().driveMap == rec.driveMap &&
                                m_gathered.back().parentFolders == rec.parentFolders &&
                                m_gathered.back().folder == rec.folder;
        m_gathered.push_back(rec);
        if (!sameFolder) {
            m_gatheredIn.insert(pgFoldedKey({rec.driveMap, rec.parentFolders, rec.folder}));
        }
        if (m_gathered.size() >= kGatheredInserts) {
            sendGatheredInserts();
        }
        return;
    }
    // The 21 document columns take $1 to $21 and the word lexemes start at $22. A new column
    // changes these numbers here and in updateDocument.
    static const std::string sql = fmt::format(
        R"(INSERT INTO "Documents" ({}, "Words", "Other words") VALUES ({}, {}) ON CONFLICT DO NOTHING RETURNING "rowid")",
        pgDocumentColumns(), pgPlaceholders(21), pgWordsFromParams(22));
    PgParams p;
    addLexemes(addDocument(p, rec), pgWordLexemes(Table::Documents, pgWordValues(rec)));
    PgResult r = m_db->query(sql, p);
    // With ON CONFLICT DO NOTHING a clashing row is skipped without an error and RETURNING gives
    // no row. The duplicate is thus noticed while the transaction can still be used.
    if (r.rows() == 0) {
        throw Error(duplicateMessage(rec));
    }
}

// Finds the row by its old key, makes sure that no other row has the new key, and then writes all
// columns by rowid. Looking first matters because a statement refused by the server would abort
// the whole transaction.
void PgStore::updateDocument(const DocumentKey& oldKey, const DocumentRecord& rec)
{
    documentsWritten();
    auto rowid = documentRowid(*m_db, oldKey);
    if (!rowid) {
        throw Error(fmt::format("Document {} is not in the catalogue", showDocumentKey(oldKey)));
    }
    auto other = documentRowid(*m_db, rec.key());
    // When the key is unchanged, both lookups give the same rowid and the update goes on; only a
    // different row is a clash.
    if (other && *other != *rowid) {
        throw Error(duplicateMessage(rec));
    }
    static const std::string sql =
        fmt::format(R"(UPDATE "Documents" SET ({}, "Words", "Other words") = ROW({}, {}) WHERE "rowid" = $24)",
                    pgDocumentColumns(), pgPlaceholders(21), pgWordsFromParams(22));
    PgParams p;
    // The order of adding fixes the numbers: $1 to $21 for the columns, $22 and $23 for the
    // lexemes, $24 for the rowid in the WHERE clause.
    addLexemes(addDocument(p, rec), pgWordLexemes(Table::Documents, pgWordValues(rec))).add(*rowid);
    m_db->query(sql, p);
}

bool PgStore::deleteDocument(const DocumentKey& key)
{
    documentsWritten();
    PgParams p;
    return m_db->query(fmt::format(R"(DELETE FROM "Documents" WHERE {})", kPgDocKeyWhere), addDocKey(p, key))
               .affected() > 0;
}

// The query has run before fn is first called, so returning false ends the calls but saves none of
// the query's work.
void PgStore::forEachFolderDocument(const FolderKey& folder, const std::function<bool(const DocumentRecord&)>& fn) const
{
    PgParams p;
    PgResult r = m_db->query(fmt::format(R"(SELECT {} FROM "Documents" WHERE {} {})", pgDocumentColumns(),
                                         kPgFolderKeyWhere, kPgDocKeyOrder),
                             addFolderKey(p, folder));
    for (int row = 0; row < r.rows(); ++row) {
        if (!fn(pgReadDocument(r, row))) {
            return;
        }
    }
}

namespace {

// True when folder is root or lies below it (keys compared as the catalogue compares them).
bool withinSubtree(const FolderKey& root, const FolderKey& folder)
{
    if (pgFoldedKey({root.driveMap}) != pgFoldedKey({folder.driveMap})) {
        return false;
    }
    // A drive map's root holds every folder of that map, and the map has just been found equal.
    if (root.isRoot()) {
        return true;
    }
    const std::string path = pgFoldedKey({root.path()});
    const std::string inside = pgFoldedKey({folder.path()});
    // Both end in the 0 that pgFoldedKey puts after each part.
    const std::string below = path.substr(0, path.size() - 1) + "\\";
    return inside == path || inside.compare(0, below.size(), below) == 0;
}

} // namespace

// The marks for subtrees that are too large go along with the stamps, since both rest on row
// counts that a write can change.
void PgStore::forgetReadAhead() const
{
    m_stampCache.reset();
    m_largeSubtrees.clear();
}

// Once the flag is set, cachedStamps finds no cache and builds none, so stamps are read by query
// and can reflect the writes.
void PgStore::documentsWritten()
{
    forgetReadAhead();
    m_wroteDocuments = true;
}

namespace {

// The folder and its ancestors, the drive map's root record first.
std::vector<FolderKey> ancestorsDownTo(const FolderKey& folder)
{
    std::vector<FolderKey> out{{folder.driveMap, "", ""}};
    // The root is already in the list, so going on would add it twice.
    if (folder.isRoot()) {
        return out;
    }
    std::string parent;
    // For parent folders a\b and folder c this adds a under an empty parent, then b under a. The
    // folder itself follows last, as c under a\b.
    for (const std::string& name : str::splitWords(folder.parentFolders, str::CharSet("\\"))) {
        out.push_back({folder.driveMap, parent, name});
        parent += (parent.empty() ? "" : "\\") + name;
    }
    out.push_back(folder);
    return out;
}

} // namespace

// No value means that the cache cannot answer and the caller must query; an empty vector is an
// answer, namely that the folder has no documents.
std::optional<std::vector<DocumentStamp>> PgStore::cachedStamps(const FolderKey& folder) const
{
    if (!m_gather || !m_db->inTransaction()) {
        return std::nullopt;
    }
    // A folder outside the cached subtree makes cacheSubtreeOf look for another root. If none is
    // found the old cache stays, as it still holds for its own subtree.
    if (!m_stampCache || !withinSubtree(m_stampCache->root, folder)) {
        if (m_wroteDocuments || !cacheSubtreeOf(folder)) {
            return std::nullopt;
        }
    }
    auto it = m_stampCache->byFolder.find(pgFoldedKey({folder.driveMap, folder.parentFolders, folder.folder}));
    // The cache covers the whole subtree, so a folder without an entry there has no documents.
    return it == m_stampCache->byFolder.end() ? std::vector<DocumentStamp>() : it->second;
}

bool PgStore::cacheSubtreeOf(const FolderKey& folder) const
{
    // The highest ancestor whose subtree holds few enough documents; subtrees found too large stay
    // known as such for the transaction.
    std::optional<FolderKey> root;
    for (const FolderKey& a : ancestorsDownTo(folder)) {
        const std::string key = pgFoldedKey({a.driveMap, a.parentFolders, a.folder});
        if (m_largeSubtrees.count(key) > 0) {
            continue;
        }
        PgParams p;
        // The inner LIMIT stops one row past the allowed number, enough to tell that a subtree is
        // too large without counting all of it. The limit is added last, so p.size() is its own
        // placeholder number.
        addBelow(p, a).add(kStampCacheRows + 1);
        const PgResult n =
            m_db->query(fmt::format(R"(SELECT count(*) FROM (SELECT 1 FROM "Documents" WHERE {} LIMIT ${}) AS s)",
                                    pgBelowCondition(a), p.size()),
                        p);
        // Ancestors come from the top down, so the first that fits is the widest and serves the
        // most folders to come.
        if (n.integer(0, 0) <= kStampCacheRows) {
            root = a;
            break;
        }
        m_largeSubtrees.insert(key);
    }
    // Even the folder's own subtree is too large, so the caller reads this one folder by itself.
    if (!root) {
        return false;
    }
    constexpr const char* kStampCols =
        R"("DriveMap", "Parent folders", "Folder", "File name", "Filedate", "File size")";
    // The root's own documents and those below it come from two queries, each with its own
    // parameters because each numbers its placeholders from $1.
    PgParams below;
    const PgResult under =
        m_db->query(fmt::format(R"(SELECT {} FROM "Documents" WHERE {})", kStampCols, pgBelowCondition(*root)),
                    addBelow(below, *root));
    PgParams own;
    const PgResult here = m_db->query(
        fmt::format(R"(SELECT {} FROM "Documents" WHERE {})", kStampCols, kPgFolderKeyWhere), addFolderKey(own, *root));
    StampCache cache{*root, {}};
    for (const PgResult* r : {&here, &under}) {
        for (int row = 0; row < r->rows(); ++row) {
            // The key must be folded from the same three parts as in cachedStamps, or the lookup
            // would miss and report the folder as empty.
            cache.byFolder[pgFoldedKey({r->text(row, 0), r->text(row, 1), r->text(row, 2)})].push_back(
                {r->text(row, 3), r->dateTime(row, 4), r->integer(row, 5)});
        }
    }
    // Assigned only after both queries have succeeded, so a failure on the way leaves the former
    // cache whole.
    m_stampCache = std::move(cache);
    return true;
}

std::vector<DocumentStamp> PgStore::folderDocumentStamps(const FolderKey& folder) const
{
    if (auto cached = cachedStamps(folder)) {
        return *cached;
    }
    // A population reads the stamps of each folder it comes to: documents gathered for other
    // folders need not be sent first.
    const bool gatheredHere =
        m_gatheredIn.count(pgFoldedKey({folder.driveMap, folder.parentFolders, folder.folder})) > 0;
    static const std::string sql =
        fmt::format(R"(SELECT "File name", "Filedate", "File size" FROM "Documents" WHERE {})", kPgFolderKeyWhere);
    PgParams p;
    addFolderKey(p, folder);
    // Rows waiting for this very folder would be missing from an answer that passes them by, so
    // only then is the ordinary query used.
    PgResult r = gatheredHere ? m_db->query(sql, p) : m_db->queryAsIs(sql, p);
    std::vector<DocumentStamp> out;
    for (int row = 0; row < r.rows(); ++row) {
        out.push_back({r.text(row, 0), r.dateTime(row, 1), r.integer(row, 2)});
    }
    return out;
}

void PgStore::forEachDocumentBelow(const FolderKey& folder, const std::function<bool(const DocumentRecord&)>& fn) const
{
    PgParams p;
    PgResult r = m_db->query(fmt::format(R"(SELECT {} FROM "Documents" WHERE {} {})", pgDocumentColumns(),
                                         pgBelowCondition(folder), kPgDocKeyOrder),
                             addBelow(p, folder));
    for (int row = 0; row < r.rows(); ++row) {
        if (!fn(pgReadDocument(r, row))) {
            return;
        }
    }
}

std::vector<DocumentRecord> PgStore::documentsByStatus(const std::string& status) const
{
    PgParams p;
    if (status.empty()) {
        return readDocuments(m_db->query(
            fmt::format(R"(SELECT {} FROM "Documents" WHERE "Status" = '' {})", pgDocumentColumns(), kPgDocKeyOrder)));
    }
    // The status is not empty here, so the test against '' shuts out no match.
    return readDocuments(m_db->query(fmt::format(R"(SELECT {} FROM "Documents"
 WHERE lower("Status") = lower($1 COLLATE "C") AND "Status" <> '' {})",
                                                 pgDocumentColumns(), kPgDocKeyOrder),
                                     p.add(status)));
}

// Deletes the documents lying directly in the folder, not those of folders below it, and returns
// how many went.
int64_t PgStore::deleteFolderDocuments(const FolderKey& folder)
{
    documentsWritten();
    PgParams p;
    return m_db->query(fmt::format(R"(DELETE FROM "Documents" WHERE {})", kPgFolderKeyWhere), addFolderKey(p, folder))
        .affected();
}

int64_t PgStore::deleteDocumentsOfDriveMap(const std::string& driveMap)
{
    documentsWritten();
    PgParams p;
    return m_db->query(R"(DELETE FROM "Documents" WHERE lower("DriveMap") = lower($1 COLLATE "C"))", p.add(driveMap))
        .affected();
}

} // namespace kiv::catalogue
