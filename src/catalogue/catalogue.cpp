#include "catalogue/catalogue.h"

#include "catalogue/activity_log.h"
#include "catalogue/catalogue_impl.h"
#include "catalogue/fts.h"
#include "catalogue/location.h"
#include "catalogue/schema.h"
#include "catalogue/settings.h"
#include "util/error.h"
#include "util/strings.h"

#include <array>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <sqlite3.h>
#include <string_view>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace kiv::catalogue {

using detail::Query;

// --- Records -----------------------------------------------------------------------------

std::string FolderKey::path() const
{
    if (parentFolders.empty()) {
        return folder;
    }
    if (folder.empty()) {
        return parentFolders;
    }
    return parentFolders + "\\" + folder;
}

bool UserRecord::isAdmin() const
{
    return str::sameTextStr(security, "Admin");
}

const char* tableName(Table table)
{
    switch (table) {
    case Table::DriveMap:
        return "DriveMap";
    case Table::Folders:
        return "Folders";
    case Table::Documents:
        return "Documents";
    case Table::Thumbnails:
        return "Thumbnails";
    case Table::Users:
        return "users";
    case Table::FolderCfg:
        return "FolderCfg";
    case Table::DocCfg:
        return "DocCfg";
    case Table::FileExt:
        return "FileExt";
    }
    return "";
}

namespace {

// A column of a whole-record write. Text columns are written as coalesce(?, ''), so that an empty
// text can stay unbound (a Query starts with every parameter NULL): most texts of a new record are
// empty, and binding one costs more than the coalesce.
struct Column
{
    const char* name;
    bool text;
};

template <size_t N, typename Item> std::string joinColumns(const Column (&cols)[N], Item item)
{
    std::string out;
    for (size_t i = 0; i < N; ++i) {
        out += (i ? ", " : "") + item(cols[i]);
    }
    return out;
}

const char* placeholder(const Column& c)
{
    return c.text ? "coalesce(?, '')" : "?";
}

template <size_t N> std::string columnList(const Column (&cols)[N])
{
    return joinColumns(cols, [](const Column& c) { return fmt::format("\"{}\"", c.name); });
}

template <size_t N> std::string valueList(const Column (&cols)[N])
{
    return joinColumns(cols, [](const Column& c) { return std::string(placeholder(c)); });
}

template <size_t N> std::string setList(const Column (&cols)[N])
{
    return joinColumns(cols, [](const Column& c) { return fmt::format("\"{}\" = {}", c.name, placeholder(c)); });
}

constexpr Column kFolderColumns[] = {
    {"DriveMap", true}, {"Parent folders", true}, {"Folder", true},      {"Folder Title", true}, {"Description", true},
    {"Keywords", true}, {"Date", false},          {"Folder type", true}, {"XMP data", true},     {"Owner", true}};
const std::string kFolderCols = columnList(kFolderColumns);
constexpr const char* kFolderKeyOrder = R"(ORDER BY "DriveMap", "Parent folders", "Folder")";

constexpr Column kDocColumns[] = {{"DriveMap", true},    {"Parent folders", true}, {"Folder", true},
                                  {"File name", true},   {"Document Type", true},  {"Title", true},
                                  {"Author", true},      {"Subject", true},        {"Category", true},
                                  {"Description", true}, {"Annotation", true},     {"Description writer", true},
                                  {"Keywords", true},    {"Filedate", false},      {"Publisher", true},
                                  {"XMP data", true},    {"File size", false},     {"NoOfPages", false},
                                  {"Checked by", true},  {"Date checked", false},  {"Status", true}};
const std::string kDocCols = columnList(kDocColumns);
constexpr const char* kDocKeyOrder = R"(ORDER BY "DriveMap", "Parent folders", "Folder", "File name")";

constexpr const char* kThumbCols = R"("DriveMap", "Parent folders", "Folder", "File name", "Size", "Date", "Blob")";

// Binds a text column written through coalesce(?, ''): an empty text stays unbound.
void bindText(Query& q, int index, const std::string& text)
{
    if (!text.empty()) {
        q.bindRef(index, text);
    }
}

FolderRecord readFolder(const Query& q)
{
    FolderRecord r;
    r.driveMap = q.text(0);
    r.parentFolders = q.text(1);
    r.folder = q.text(2);
    r.folderTitle = q.text(3);
    r.description = q.text(4);
    r.keywords = q.text(5);
    r.date = q.dateTime(6);
    r.folderType = q.text(7);
    r.xmpData = q.text(8);
    r.owner = q.text(9);
    return r;
}

void bindFolder(Query& q, const FolderRecord& r, int first = 1)
{
    bindText(q, first, r.driveMap);
    bindText(q, first + 1, r.parentFolders);
    bindText(q, first + 2, r.folder);
    bindText(q, first + 3, r.folderTitle);
    bindText(q, first + 4, r.description);
    bindText(q, first + 5, r.keywords);
    q.bind(first + 6, r.date);
    bindText(q, first + 7, r.folderType);
    bindText(q, first + 8, r.xmpData);
    bindText(q, first + 9, r.owner);
}

DocumentRecord readDocument(const Query& q)
{
    DocumentRecord r;
    r.driveMap = q.text(0);
    r.parentFolders = q.text(1);
    r.folder = q.text(2);
    r.fileName = q.text(3);
    r.documentType = q.text(4);
    r.title = q.text(5);
    r.author = q.text(6);
    r.subject = q.text(7);
    r.category = q.text(8);
    r.description = q.text(9);
    r.annotation = q.text(10);
    r.descriptionWriter = q.text(11);
    r.keywords = q.text(12);
    r.filedate = q.dateTime(13);
    r.publisher = q.text(14);
    r.xmpData = q.text(15);
    r.fileSize = q.integer(16);
    r.noOfPages = q.integer(17);
    r.checkedBy = q.text(18);
    r.dateChecked = q.dateTime(19);
    r.status = q.text(20);
    return r;
}

void bindDocument(Query& q, const DocumentRecord& r, int first = 1)
{
    bindText(q, first, r.driveMap);
    bindText(q, first + 1, r.parentFolders);
    bindText(q, first + 2, r.folder);
    bindText(q, first + 3, r.fileName);
    bindText(q, first + 4, r.documentType);
    bindText(q, first + 5, r.title);
    bindText(q, first + 6, r.author);
    bindText(q, first + 7, r.subject);
    bindText(q, first + 8, r.category);
    bindText(q, first + 9, r.description);
    bindText(q, first + 10, r.annotation);
    bindText(q, first + 11, r.descriptionWriter);
    bindText(q, first + 12, r.keywords);
    q.bind(first + 13, r.filedate);
    bindText(q, first + 14, r.publisher);
    bindText(q, first + 15, r.xmpData);
    q.bind(first + 16, r.fileSize);
    q.bind(first + 17, r.noOfPages);
    bindText(q, first + 18, r.checkedBy);
    q.bind(first + 19, r.dateChecked);
    bindText(q, first + 20, r.status);
}

ThumbnailRecord readThumbnail(const Query& q)
{
    ThumbnailRecord r;
    r.driveMap = q.text(0);
    r.parentFolders = q.text(1);
    r.folder = q.text(2);
    r.fileName = q.text(3);
    r.size = q.integer(4);
    r.date = q.dateTime(5);
    r.blob = q.blob(6);
    return r;
}

// A key as shown in messages: parts joined by "/".
std::string showFolderKey(const FolderKey& k)
{
    std::string s = k.driveMap;
    for (const std::string* p : {&k.parentFolders, &k.folder}) {
        if (!p->empty()) {
            s += "/" + str::replaceAll("\\", "/", *p);
        }
    }
    return s;
}

std::string showDocumentKey(const DocumentKey& k)
{
    return showFolderKey(k.folderKey()) + "/" + k.fileName;
}

// Runs a write; a unique-key violation becomes duplicateMessage.
// Runs a write; a unique-key clash throws the message that duplicateMessage() makes (built only
// then: bulk inserts would otherwise format a message for every row).
template <typename Message> void runWrite(Query& q, Message&& duplicateMessage)
{
    try {
        q.run();
    } catch (const Error& e) {
        int code = q.errorCode();
        if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY) {
            throw Error(duplicateMessage());
        }
        throw;
    }
}

// --- Word index upkeep -------------------------------------------------------------------
//
// Every write of Folders and Documents goes through these so that the word index always holds
// the words of the stored values. The table write comes first (it is the step that can fail on
// a key), then the index: removing words needs the old values, which are read before the write.

struct WordIndex
{
    const char* table;
    const char* fts;
    std::vector<const char*> src;  // table columns
    std::vector<const char*> cols; // word index columns
    std::string addSql;
    std::string deleteSql;
    std::string selectSrc;

    WordIndex(const char* t, const char* f, std::vector<const char*> s, std::vector<const char*> c)
        : table(t), fts(f), src(std::move(s)), cols(std::move(c))
    {
        std::string names;
        std::string marks;
        for (size_t i = 0; i < cols.size(); ++i) {
            names += std::string(", ") + cols[i];
            marks += ", ?";
            selectSrc += std::string(i ? ", " : "") + "\"" + src[i] + "\"";
        }
        addSql = fmt::format("INSERT INTO \"{0}\" (rowid{1}) VALUES (?{2})", fts, names, marks);
        deleteSql = fmt::format("INSERT INTO \"{0}\" (\"{0}\", rowid{1}) VALUES ('delete', ?{2})", fts, names, marks);
    }
};

const WordIndex& documentWords()
{
    static const WordIndex w(
        "Documents", detail::kDocumentWords,
        {"File name", "Title", "Subject", "Category", "Author", "Description", "Keywords", "Annotation", "XMP data"},
        {"filename", "title", "subject", "category", "author", "description", "keywords", "annotation", "xmpdata"});
    return w;
}

const WordIndex& folderWords()
{
    static const WordIndex w(
        "Folders", detail::kFolderWords,
        {"Parent folders", "Folder", "Folder Title", "Description", "Keywords", "XMP data", "Owner"},
        {"parentfolders", "folder", "foldertitle", "description", "keywords", "xmpdata", "owner"});
    return w;
}

using WordValues = std::vector<std::string>;

WordValues wordValues(const DocumentRecord& r)
{
    return {r.fileName, r.title, r.subject, r.category, r.author, r.description, r.keywords, r.annotation, r.xmpData};
}

WordValues wordValues(const FolderRecord& r)
{
    return {r.parentFolders, r.folder, r.folderTitle, r.description, r.keywords, r.xmpData, r.owner};
}

// The indexed values of a record being inserted, without copying them.
using TextRef = std::reference_wrapper<const std::string>;

std::array<TextRef, 9> wordViews(const DocumentRecord& r)
{
    return {r.fileName, r.title, r.subject, r.category, r.author, r.description, r.keywords, r.annotation, r.xmpData};
}

std::array<TextRef, 7> wordViews(const FolderRecord& r)
{
    return {r.parentFolders, r.folder, r.folderTitle, r.description, r.keywords, r.xmpData, r.owner};
}

template <typename Values> void wordsWrite(detail::Db& db, const std::string& sql, int64_t rowid, const Values& values)
{
    Query q(db, sql);
    q.bind(1, rowid);
    for (size_t i = 0; i < values.size(); ++i) {
        // An empty value stays unbound: the word index reads NULL as empty text.
        const std::string& v = values[i];
        if (!v.empty()) {
            q.bindRef(static_cast<int>(i + 2), v);
        }
    }
    q.run();
}

template <typename Values> void wordsAdd(detail::Db& db, const WordIndex& w, int64_t rowid, const Values& values)
{
    wordsWrite(db, w.addSql, rowid, values);
}

void wordsRemove(detail::Db& db, const WordIndex& w, int64_t rowid, const WordValues& oldValues)
{
    wordsWrite(db, w.deleteSql, rowid, oldValues);
}

// The rowid and indexed values of the row matching where (bound by bind), if any.
template <typename Bind>
std::optional<std::pair<int64_t, WordValues>> wordsRow(detail::Db& db, const WordIndex& w, const std::string& where,
                                                       Bind bind)
{
    Query q(db, "SELECT rowid, " + w.selectSrc + " FROM \"" + w.table + "\" WHERE " + where);
    bind(q);
    if (!q.step()) {
        return std::nullopt;
    }
    WordValues v;
    for (size_t i = 0; i < w.src.size(); ++i) {
        v.push_back(q.text(static_cast<int>(i + 1)));
    }
    return std::make_pair(q.integer(0), std::move(v));
}

// Removes the words of every row matching where, before those rows are deleted.
template <typename Bind> void wordsRemoveWhere(detail::Db& db, const WordIndex& w, const std::string& where, Bind bind)
{
    std::string names;
    for (const char* c : w.cols) {
        names += std::string(", ") + c;
    }
    Query q(db,
            fmt::format("INSERT INTO \"{0}\" (\"{0}\", rowid{1}) SELECT 'delete', rowid, {2} FROM \"{3}\" WHERE {4}",
                        w.fts, names, w.selectSrc, w.table, where));
    bind(q);
    q.run();
}

constexpr const char* kFolderKeyWhere = R"("DriveMap" = ? AND "Parent folders" = ? AND "Folder" = ?)";
constexpr const char* kDocKeyWhere = R"("DriveMap" = ? AND "Parent folders" = ? AND "Folder" = ? AND "File name" = ?)";

auto bindFolderKey(const FolderKey& k)
{
    return [&k](Query& q) { q.bind(1, k.driveMap).bind(2, k.parentFolders).bind(3, k.folder); };
}

auto bindDocKey(const DocumentKey& k)
{
    return [&k](Query& q) { q.bind(1, k.driveMap).bind(2, k.parentFolders).bind(3, k.folder).bind(4, k.fileName); };
}

// The page cache: 64 MB for reading (reports and listings read thousands of records), 16 MB
// inside write transactions, with which a population run writing hundreds of megabytes runs
// about a tenth faster (measured with a million documents: dirty pages go to the log file
// early instead of piling up in memory).
constexpr const char* kReadCache = "PRAGMA cache_size = -65536";
constexpr const char* kWriteCache = "PRAGMA cache_size = -16384";

void configure(detail::Db& db, bool network, bool inMemory)
{
    detail::registerWordIndex(db.handle());
    if (inMemory) {
        return;
    }
    if (network) {
        // WAL needs shared memory on one host: a network file gets a rollback journal and is
        // held exclusively by one process at a time.
        db.exec("PRAGMA locking_mode = EXCLUSIVE; PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL;");
    } else {
        // Reads go through a memory map: listing and search results touch many pages, and each
        // read through the file costs a system call.
        db.exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA mmap_size = 1073741824;");
    }
    db.exec(kReadCache);
}

// A catalogue file in WAL mode has its log copied back by a thread of its own (a network file
// has no log).
void startCheckpointer(Catalogue::Impl& impl, const std::string& file)
{
    if (!impl.network) {
        impl.checkpointer = std::make_unique<detail::Checkpointer>(impl.db->handle(), file);
    }
}

std::string dbPath(const std::string& dir)
{
    return (fs::path(dir) / Catalogue::kDatabaseFile).string();
}

// The five tables that start-up creates when they are missing, in start-up order.
constexpr Table kStartupTables[] = {Table::Users, Table::DriveMap, Table::Folders, Table::Documents, Table::Thumbnails};
constexpr Table kAllTables[] = {Table::Users,      Table::DriveMap,  Table::Folders, Table::Documents,
                                Table::Thumbnails, Table::FolderCfg, Table::DocCfg,  Table::FileExt};

} // namespace

// --- Opening -----------------------------------------------------------------------------

Catalogue::Catalogue(std::unique_ptr<Impl> impl) : m_impl(std::move(impl))
{
}

Catalogue::~Catalogue()
{
    if (m_impl && m_impl->db && inTransaction()) {
        try {
            m_impl->db->exec("ROLLBACK");
        } catch (...) {
        }
    }
}

bool Catalogue::exists(const std::string& dir)
{
    std::error_code ec;
    return fs::is_regular_file(dbPath(dir), ec);
}

void Catalogue::Impl::requireTable(Table table) const
{
    if (!detail::tableExists(*db, tableName(table))) {
        throw Error(fmt::format("Table {} is missing from the catalogue {}", tableName(table),
                                dir.empty() ? std::string("in memory") : dbPath(dir)));
    }
}

std::unique_ptr<Catalogue> Catalogue::create(const std::string& dirIn, const std::string& creatorUserId,
                                             const std::string& creatorName)
{
    if (str::trimBlanks(creatorUserId).empty()) {
        throw Error("A new catalogue needs the id of its first user");
    }
    std::string dir = fs::absolute(dirIn).lexically_normal().string();
    while (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    ensureCatalogueDir(dir);
    const std::string file = dbPath(dir);
    if (exists(dir)) {
        throw Error(fmt::format("A catalogue already exists in {}", dir));
    }

    // The table password lives in the settings file, which may already hold other settings.
    SettingsFile settings((fs::path(dir) / kSettingsFile).string());
    settings.load();
    UserSettings us = settings.read();
    us.tablePassword = generateTablePassword();

    auto impl = std::make_unique<Impl>();
    impl->dir = dir;
    impl->network = isNetworkFileSystem(dir);
    impl->tablePassword = us.tablePassword;
    try {
        impl->db = std::make_unique<detail::Db>(file, true);
        // 16 KB pages (the default is 4 KB): a catalogue holds long rows and a large word index;
        // bulk inserts run about a fifth faster and the file is a little smaller.
        impl->db->exec("PRAGMA page_size = 16384");
        configure(*impl->db, impl->network, false);
        startCheckpointer(*impl, file);
        impl->db->exec("BEGIN IMMEDIATE");
        detail::createMeta(*impl->db);
        for (Table t : kAllTables) {
            detail::createTable(*impl->db, t);
        }
        impl->initUserCrypto(false);
        impl->db->exec("COMMIT");
        impl->version = detail::kSchemaVersion;
        settings.write(us);
        settings.save();
        ::chmod(file.c_str(), 0640);
    } catch (...) {
        impl->checkpointer.reset();
        impl->db.reset();
        std::error_code ec;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            fs::remove(file + suffix, ec);
        }
        throw;
    }
    std::unique_ptr<Catalogue> cat(new Catalogue(std::move(impl)));
    UserRecord first;
    first.userId = creatorUserId;
    first.userName = creatorName.empty() ? str::upperStr(creatorUserId) : creatorName;
    first.security = "Admin";
    cat->insertUser(first);
    std::error_code ec;
    fs::create_directories(fs::path(dir) / "logs", ec);
    return cat;
}

std::unique_ptr<Catalogue> Catalogue::open(const std::string& dirIn)
{
    std::string dir = fs::absolute(dirIn).lexically_normal().string();
    while (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    const std::string file = dbPath(dir);
    if (!exists(dir)) {
        throw Error(fmt::format("No catalogue in {} (run \"kiv init\" to create one)", dir));
    }
    auto impl = std::make_unique<Impl>();
    impl->dir = dir;
    impl->network = isNetworkFileSystem(dir);
    impl->db = std::make_unique<detail::Db>(file, false);
    try {
        configure(*impl->db, impl->network, false);
        startCheckpointer(*impl, file);
        impl->version = detail::readSchemaVersion(*impl->db);
    } catch (const Error& e) {
        int code = impl->db->lastErrorCode() & 0xFF;
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) {
            throw Error(fmt::format("The catalogue file {} is damaged or is not a catalogue: {}", file, e.what()));
        }
        throw Error(fmt::format("Cannot open the catalogue file {}: {}", file, e.what()));
    }
    if (impl->version == 0) {
        throw Error(fmt::format("The file {} is not a WynKiv catalogue", file));
    }
    if (impl->version > detail::kSchemaVersion) {
        throw Error(fmt::format("The catalogue {} was made by a newer version of WynKiv (catalogue version {})", file,
                                impl->version));
    }
    if (impl->version < detail::kSchemaVersion) {
        detail::migrate(*impl->db, impl->version);
        impl->version = detail::kSchemaVersion;
    }
    for (Table t : kStartupTables) {
        detail::createTable(*impl->db, t);
    }
    return std::unique_ptr<Catalogue>(new Catalogue(std::move(impl)));
}

std::unique_ptr<Catalogue> Catalogue::openInMemory()
{
    auto impl = std::make_unique<Impl>();
    impl->db = std::make_unique<detail::Db>(":memory:", true);
    configure(*impl->db, false, true);
    detail::createMeta(*impl->db);
    for (Table t : kAllTables) {
        detail::createTable(*impl->db, t);
    }
    impl->tablePassword = generateTablePassword();
    impl->initUserCrypto(true);
    impl->version = detail::kSchemaVersion;
    return std::unique_ptr<Catalogue>(new Catalogue(std::move(impl)));
}

const std::string& Catalogue::directory() const
{
    return m_impl->dir;
}

bool Catalogue::onNetwork() const
{
    return m_impl->network;
}

int Catalogue::schemaVersion() const
{
    return m_impl->version;
}

void Catalogue::logActivity(const std::string& text) const
{
    if (m_impl->dir.empty()) {
        throw Error("A catalogue in memory has no activity log");
    }
    kiv::catalogue::logActivity(m_impl->dir, text);
}

// --- Transactions ------------------------------------------------------------------------

void Catalogue::beginTransaction()
{
    if (inTransaction()) {
        throw Error("A transaction is already active");
    }
    m_impl->db->exec(kWriteCache);
    m_impl->db->exec("BEGIN IMMEDIATE");
}

void Catalogue::commit()
{
    if (!inTransaction()) {
        throw Error("No transaction is active");
    }
    try {
        m_impl->db->exec("COMMIT");
    } catch (...) {
        rollback();
        throw;
    }
    m_impl->db->exec(kReadCache);
}

void Catalogue::rollback()
{
    if (inTransaction()) {
        m_impl->db->exec("ROLLBACK");
    }
    m_impl->db->exec(kReadCache);
}

bool Catalogue::inTransaction() const
{
    return sqlite3_get_autocommit(m_impl->db->handle()) == 0;
}

Catalogue::Transaction::Transaction(Catalogue& catalogue) : m_catalogue(catalogue)
{
    m_catalogue.beginTransaction();
}

Catalogue::Transaction::~Transaction()
{
    if (!m_done) {
        try {
            m_catalogue.rollback();
        } catch (...) {
        }
    }
}

void Catalogue::Transaction::commit()
{
    m_done = true;
    m_catalogue.commit();
}

// --- Tables ------------------------------------------------------------------------------

bool Catalogue::tableExists(Table table) const
{
    return detail::tableExists(*m_impl->db, tableName(table));
}

int64_t Catalogue::recordCount(Table table) const
{
    m_impl->requireTable(table);
    Query q(*m_impl->db, fmt::format("SELECT count(*) FROM \"{}\"", tableName(table)));
    q.step();
    return q.integer(0);
}

void Catalogue::verifyWordIndex() const
{
    for (const char* fts : {detail::kFolderWords, detail::kDocumentWords}) {
        try {
            m_impl->db->exec(fmt::format(R"(INSERT INTO "{0}" ("{0}", rank) VALUES ('integrity-check', 1))", fts));
        } catch (const Error& e) {
            throw Error(fmt::format("The word index {} does not match its table: {}", fts, e.what()));
        }
    }
}

void Catalogue::rebuildWordIndex()
{
    for (const char* fts : {detail::kFolderWords, detail::kDocumentWords}) {
        m_impl->db->exec(fmt::format(R"(INSERT INTO "{0}" ("{0}") VALUES ('rebuild'))", fts));
    }
}

// --- DriveMap ----------------------------------------------------------------------------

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

void Catalogue::updateDriveMap(const DriveMapRecord& rec)
{
    if (rec.path.empty()) {
        throw Error("Field 'Path' must have a value");
    }
    Query q(*m_impl->db, R"(UPDATE "DriveMap" SET "Path" = ?, "Network Path" = ? WHERE "DriveMap" = ?)");
    q.bind(1, rec.path).bind(2, rec.networkPath).bind(3, rec.driveMap).run();
    if (q.changes() == 0) {
        throw Error(fmt::format("Drive map: {} not found", rec.driveMap));
    }
}

bool Catalogue::deleteDriveMap(const std::string& name)
{
    Query q(*m_impl->db, R"(DELETE FROM "DriveMap" WHERE "DriveMap" = ?)");
    q.bind(1, name).run();
    return q.changes() > 0;
}

// --- Folders -----------------------------------------------------------------------------

std::optional<FolderRecord> Catalogue::findFolder(const FolderKey& key) const
{
    static const std::string sql = fmt::format(R"(SELECT {} FROM "Folders" WHERE {})", kFolderCols, kFolderKeyWhere);
    Query q(*m_impl->db, sql);
    q.bind(1, key.driveMap).bind(2, key.parentFolders).bind(3, key.folder);
    if (!q.step()) {
        return std::nullopt;
    }
    return readFolder(q);
}

void Catalogue::insertFolder(const FolderRecord& rec)
{
    if (rec.driveMap.empty()) {
        throw Error("Field 'DriveMap' must have a value");
    }
    static const std::string sql =
        fmt::format(R"(INSERT INTO "Folders" ({}) VALUES ({}))", kFolderCols, valueList(kFolderColumns));
    Query q(*m_impl->db, sql);
    bindFolder(q, rec);
    runWrite(q, [&] { return fmt::format("Folder {} already exists in the catalogue", showFolderKey(rec.key())); });
    wordsAdd(*m_impl->db, folderWords(), m_impl->db->lastInsertRowid(), wordViews(rec));
}

void Catalogue::updateFolder(const FolderKey& oldKey, const FolderRecord& rec)
{
    if (rec.driveMap.empty()) {
        throw Error("Field 'DriveMap' must have a value");
    }
    auto old = wordsRow(*m_impl->db, folderWords(), kFolderKeyWhere, bindFolderKey(oldKey));
    if (!old) {
        throw Error(fmt::format("Folder {} is not in the catalogue", showFolderKey(oldKey)));
    }
    static const std::string sql = fmt::format(R"(UPDATE "Folders" SET {} WHERE rowid = ?)", setList(kFolderColumns));
    Query q(*m_impl->db, sql);
    bindFolder(q, rec);
    q.bind(11, old->first);
    runWrite(q, [&] { return fmt::format("Folder {} already exists in the catalogue", showFolderKey(rec.key())); });
    WordValues now = wordValues(rec);
    if (now != old->second) {
        wordsRemove(*m_impl->db, folderWords(), old->first, old->second);
        wordsAdd(*m_impl->db, folderWords(), old->first, now);
    }
}

bool Catalogue::deleteFolder(const FolderKey& key)
{
    auto old = wordsRow(*m_impl->db, folderWords(), kFolderKeyWhere, bindFolderKey(key));
    if (!old) {
        return false;
    }
    Query q(*m_impl->db, R"(DELETE FROM "Folders" WHERE rowid = ?)");
    q.bind(1, old->first).run();
    wordsRemove(*m_impl->db, folderWords(), old->first, old->second);
    return true;
}

std::vector<FolderRecord> Catalogue::childFolders(const FolderKey& parent) const
{
    std::vector<FolderRecord> out;
    if (parent.isRoot()) {
        Query q(*m_impl->db, fmt::format(R"(SELECT {} FROM "Folders" WHERE "DriveMap" = ? AND "Parent folders" = ''
 AND "Folder" <> '' {})",
                                         kFolderCols, kFolderKeyOrder));
        q.bind(1, parent.driveMap);
        while (q.step()) {
            out.push_back(readFolder(q));
        }
        return out;
    }
    Query q(*m_impl->db, fmt::format(R"(SELECT {} FROM "Folders" WHERE "DriveMap" = ? AND "Parent folders" = ? {})",
                                     kFolderCols, kFolderKeyOrder));
    q.bind(1, parent.driveMap).bind(2, parent.path());
    while (q.step()) {
        out.push_back(readFolder(q));
    }
    return out;
}

bool Catalogue::hasChildFolders(const FolderKey& parent) const
{
    if (parent.isRoot()) {
        Query q(*m_impl->db,
                R"(SELECT 1 FROM "Folders" WHERE "DriveMap" = ? AND "Parent folders" = '' AND "Folder" <> '' LIMIT 1)");
        q.bind(1, parent.driveMap);
        return q.step();
    }
    Query q(*m_impl->db, R"(SELECT 1 FROM "Folders" WHERE "DriveMap" = ? AND "Parent folders" = ? LIMIT 1)");
    q.bind(1, parent.driveMap).bind(2, parent.path());
    return q.step();
}

namespace {

// The rows of a table below a folder: Parent folders equal to the folder's path P or beginning
// with P and a backslash. In NOCASE order these lie in [P, P + "]"); a sibling such as P + "2"
// lies there too and is skipped by the second condition. For a root record every row of the
// drive map except the root folder's own.
std::string belowCondition(const FolderKey& folder)
{
    if (folder.isRoot()) {
        return R"("DriveMap" = ?1 AND NOT ("Parent folders" = '' AND "Folder" = ''))";
    }
    return R"("DriveMap" = ?1 AND "Parent folders" >= ?2 AND "Parent folders" < ?3
 AND ("Parent folders" = ?2 OR "Parent folders" >= ?4))";
}

void bindBelow(Query& q, const FolderKey& folder)
{
    q.bind(1, folder.driveMap);
    if (!folder.isRoot()) {
        std::string p = folder.path();
        q.bind(2, p).bind(3, p + "]").bind(4, p + "\\");
    }
}

} // namespace

std::vector<FolderRecord> Catalogue::foldersBelow(const FolderKey& parent) const
{
    std::vector<FolderRecord> out;
    Query q(*m_impl->db, fmt::format(R"(SELECT {} FROM "Folders" WHERE {} {})", kFolderCols, belowCondition(parent),
                                     kFolderKeyOrder));
    bindBelow(q, parent);
    while (q.step()) {
        out.push_back(readFolder(q));
    }
    return out;
}

std::vector<FolderRecord> Catalogue::foldersOfDriveMap(const std::string& driveMap) const
{
    std::vector<FolderRecord> out;
    Query q(*m_impl->db,
            fmt::format(R"(SELECT {} FROM "Folders" WHERE "DriveMap" = ? {})", kFolderCols, kFolderKeyOrder));
    q.bind(1, driveMap);
    while (q.step()) {
        out.push_back(readFolder(q));
    }
    return out;
}

bool Catalogue::driveMapHasFolders(const std::string& driveMap) const
{
    Query q(*m_impl->db, R"(SELECT 1 FROM "Folders" WHERE "DriveMap" = ? LIMIT 1)");
    q.bind(1, driveMap);
    return q.step();
}

std::vector<std::string> Catalogue::folderDriveMaps() const
{
    std::vector<std::string> out;
    Query q(*m_impl->db, R"(SELECT DISTINCT "DriveMap" FROM "Folders" ORDER BY "DriveMap")");
    while (q.step()) {
        out.push_back(q.text(0));
    }
    return out;
}

// --- Documents ---------------------------------------------------------------------------

std::optional<DocumentRecord> Catalogue::findDocument(const DocumentKey& key) const
{
    static const std::string sql = fmt::format(R"(SELECT {} FROM "Documents" WHERE {})", kDocCols, kDocKeyWhere);
    Query q(*m_impl->db, sql);
    q.bind(1, key.driveMap).bind(2, key.parentFolders).bind(3, key.folder).bind(4, key.fileName);
    if (!q.step()) {
        return std::nullopt;
    }
    return readDocument(q);
}

void Catalogue::insertDocument(const DocumentRecord& rec)
{
    static const std::string sql =
        fmt::format(R"(INSERT INTO "Documents" ({}) VALUES ({}))", kDocCols, valueList(kDocColumns));
    Query q(*m_impl->db, sql);
    bindDocument(q, rec);
    runWrite(q, [&] { return fmt::format("Document {} already exists in the catalogue", showDocumentKey(rec.key())); });
    wordsAdd(*m_impl->db, documentWords(), m_impl->db->lastInsertRowid(), wordViews(rec));
}

void Catalogue::updateDocument(const DocumentKey& oldKey, const DocumentRecord& rec)
{
    auto old = wordsRow(*m_impl->db, documentWords(), kDocKeyWhere, bindDocKey(oldKey));
    if (!old) {
        throw Error(fmt::format("Document {} is not in the catalogue", showDocumentKey(oldKey)));
    }
    static const std::string sql = fmt::format(R"(UPDATE "Documents" SET {} WHERE rowid = ?)", setList(kDocColumns));
    Query q(*m_impl->db, sql);
    bindDocument(q, rec);
    q.bind(22, old->first);
    runWrite(q, [&] { return fmt::format("Document {} already exists in the catalogue", showDocumentKey(rec.key())); });
    WordValues now = wordValues(rec);
    if (now != old->second) {
        wordsRemove(*m_impl->db, documentWords(), old->first, old->second);
        wordsAdd(*m_impl->db, documentWords(), old->first, now);
    }
}

bool Catalogue::deleteDocument(const DocumentKey& key)
{
    auto old = wordsRow(*m_impl->db, documentWords(), kDocKeyWhere, bindDocKey(key));
    if (!old) {
        return false;
    }
    Query q(*m_impl->db, R"(DELETE FROM "Documents" WHERE rowid = ?)");
    q.bind(1, old->first).run();
    wordsRemove(*m_impl->db, documentWords(), old->first, old->second);
    return true;
}

std::vector<DocumentRecord> Catalogue::folderDocuments(const FolderKey& folder) const
{
    static const std::string sql =
        fmt::format(R"(SELECT {} FROM "Documents" WHERE "DriveMap" = ? AND "Parent folders" = ?
 AND "Folder" = ? {})",
                    kDocCols, kDocKeyOrder);
    std::vector<DocumentRecord> out;
    Query q(*m_impl->db, sql);
    q.bind(1, folder.driveMap).bind(2, folder.parentFolders).bind(3, folder.folder);
    while (q.step()) {
        out.push_back(readDocument(q));
    }
    return out;
}

std::vector<Catalogue::DocumentStamp> Catalogue::folderDocumentStamps(const FolderKey& folder) const
{
    std::vector<DocumentStamp> out;
    Query q(*m_impl->db, R"(SELECT "File name", "Filedate", "File size" FROM "Documents" WHERE "DriveMap" = ?
 AND "Parent folders" = ? AND "Folder" = ?)");
    q.bindRef(1, folder.driveMap).bindRef(2, folder.parentFolders).bindRef(3, folder.folder);
    while (q.step()) {
        out.push_back({q.text(0), q.dateTime(1), q.integer(2)});
    }
    return out;
}

void Catalogue::forEachDocumentBelow(const FolderKey& folder,
                                     const std::function<bool(const DocumentRecord&)>& fn) const
{
    Query q(*m_impl->db,
            fmt::format(R"(SELECT {} FROM "Documents" WHERE {} {})", kDocCols, belowCondition(folder), kDocKeyOrder));
    bindBelow(q, folder);
    while (q.step()) {
        if (!fn(readDocument(q))) {
            return;
        }
    }
}

std::vector<DocumentRecord> Catalogue::documentsBelow(const FolderKey& folder) const
{
    std::vector<DocumentRecord> out;
    forEachDocumentBelow(folder, [&](const DocumentRecord& r) {
        out.push_back(r);
        return true;
    });
    return out;
}

std::vector<DocumentRecord> Catalogue::documentsByStatus(const std::string& status) const
{
    // The status index holds only documents with a status (most have none until reviewed, and
    // population runs then skip the index); "Status" <> '' lets a search for a status use it.
    static const std::string withStatus =
        fmt::format(R"(SELECT {} FROM "Documents" WHERE "Status" = ? COLLATE NOCASE AND "Status" <> '' {})", kDocCols,
                    kDocKeyOrder);
    static const std::string withoutStatus =
        fmt::format(R"(SELECT {} FROM "Documents" WHERE "Status" = '' {})", kDocCols, kDocKeyOrder);
    std::vector<DocumentRecord> out;
    Query q(*m_impl->db, status.empty() ? withoutStatus : withStatus);
    if (!status.empty()) {
        q.bind(1, status);
    }
    while (q.step()) {
        out.push_back(readDocument(q));
    }
    return out;
}

int64_t Catalogue::deleteFolderDocuments(const FolderKey& folder)
{
    wordsRemoveWhere(*m_impl->db, documentWords(), kFolderKeyWhere, bindFolderKey(folder));
    Query q(*m_impl->db, fmt::format(R"(DELETE FROM "Documents" WHERE {})", kFolderKeyWhere));
    bindFolderKey(folder)(q);
    q.run();
    return q.changes();
}

// --- Thumbnails --------------------------------------------------------------------------

std::optional<ThumbnailRecord> Catalogue::findThumbnail(const DocumentKey& key) const
{
    Query q(*m_impl->db, fmt::format(R"(SELECT {} FROM "Thumbnails" WHERE "DriveMap" = ? AND "Parent folders" = ?
 AND "Folder" = ? AND "File name" = ?)",
                                     kThumbCols));
    q.bind(1, key.driveMap).bind(2, key.parentFolders).bind(3, key.folder).bind(4, key.fileName);
    if (!q.step()) {
        return std::nullopt;
    }
    return readThumbnail(q);
}

void Catalogue::putThumbnail(const ThumbnailRecord& rec)
{
    Query q(*m_impl->db, fmt::format(R"(INSERT INTO "Thumbnails" ({}) VALUES (?, ?, ?, ?, ?, ?, ?)
 ON CONFLICT ("DriveMap", "Parent folders", "Folder", "File name")
 DO UPDATE SET "Size" = excluded."Size", "Date" = excluded."Date", "Blob" = excluded."Blob")",
                                     kThumbCols));
    q.bind(1, rec.driveMap).bind(2, rec.parentFolders).bind(3, rec.folder).bind(4, rec.fileName);
    q.bind(5, rec.size).bind(6, rec.date).bindBlob(7, rec.blob.data(), rec.blob.size());
    q.run();
}

bool Catalogue::deleteThumbnail(const DocumentKey& key)
{
    Query q(*m_impl->db, R"(DELETE FROM "Thumbnails" WHERE "DriveMap" = ? AND "Parent folders" = ? AND "Folder" = ?
 AND "File name" = ?)");
    q.bind(1, key.driveMap).bind(2, key.parentFolders).bind(3, key.folder).bind(4, key.fileName).run();
    return q.changes() > 0;
}

std::vector<ThumbnailRecord> Catalogue::folderThumbnails(const FolderKey& folder) const
{
    std::vector<ThumbnailRecord> out;
    Query q(*m_impl->db, fmt::format(R"(SELECT {} FROM "Thumbnails" WHERE "DriveMap" = ? AND "Parent folders" = ?
 AND "Folder" = ? {})",
                                     kThumbCols, kDocKeyOrder));
    q.bind(1, folder.driveMap).bind(2, folder.parentFolders).bind(3, folder.folder);
    while (q.step()) {
        out.push_back(readThumbnail(q));
    }
    return out;
}

std::vector<ThumbnailRecord> Catalogue::thumbnailsBelow(const FolderKey& folder) const
{
    std::vector<ThumbnailRecord> out;
    Query q(*m_impl->db, fmt::format(R"(SELECT {} FROM "Thumbnails" WHERE {} {})", kThumbCols, belowCondition(folder),
                                     kDocKeyOrder));
    bindBelow(q, folder);
    while (q.step()) {
        out.push_back(readThumbnail(q));
    }
    return out;
}

// --- Removing a drive map ----------------------------------------------------------------

void Catalogue::purgeDriveMap(const std::string& driveMap)
{
    std::optional<Transaction> tx;
    if (!inTransaction()) {
        tx.emplace(*this);
    }
    auto bindName = [&driveMap](Query& q) { q.bind(1, driveMap); };
    wordsRemoveWhere(*m_impl->db, folderWords(), R"("DriveMap" = ?)", bindName);
    wordsRemoveWhere(*m_impl->db, documentWords(), R"("DriveMap" = ?)", bindName);
    for (const char* table : {"DriveMap", "Folders", "Documents", "Thumbnails"}) {
        Query q(*m_impl->db, fmt::format(R"(DELETE FROM "{}" WHERE "DriveMap" = ?)", table));
        q.bind(1, driveMap).run();
    }
    if (tx) {
        tx->commit();
    }
}

// --- Search ------------------------------------------------------------------------------

namespace {

struct BuiltQuery
{
    std::string sql;
    std::vector<QueryValue> params;
};

const detail::ColumnInfo& findColumn(const std::vector<detail::ColumnInfo>& cols, const std::string& name,
                                     const char* table)
{
    for (const auto& c : cols) {
        if (str::sameTextStr(c.name, str::trimBlanks(name))) {
            return c;
        }
    }
    throw Error(fmt::format("Table {} has no field '{}'", table, name));
}

struct SearchContext
{
    const char* table;
    const std::vector<detail::ColumnInfo>& columns;
    const char* ftsTable;
};

// One condition as SQL over the alias t; its parameters are appended to params. Word-index
// matches of top-level conditions are collected in topMatch (one MATCH drives the query), those
// inside an OR group become subqueries.
std::string compileCondition(const Condition& c, const SearchContext& ctx, std::vector<QueryValue>& params,
                             std::string* topMatch)
{
    if (c.op == CompareOp::AnyOf) {
        std::string sql;
        for (const auto& sub : c.anyOf) {
            sql += (sql.empty() ? "" : " OR ") + compileCondition(sub, ctx, params, nullptr);
        }
        return sql.empty() ? "0" : "(" + sql + ")";
    }
    const auto& col = findColumn(ctx.columns, c.column, ctx.table);
    std::string colSql = fmt::format("t.\"{}\"", col.name);
    if (c.op != CompareOp::TextSearch) {
        params.push_back(c.value);
        return fmt::format("{} {} ?", colSql, compareOperatorText(c.op));
    }
    const std::string* text = std::get_if<std::string>(&c.value);
    auto plan = detail::planTextSearch(text ? *text : std::string(), colSql, *col.fts ? ctx.ftsTable : "", col.fts);
    if (plan.impossible) {
        return "0";
    }
    std::string sql;
    if (!plan.match.empty()) {
        if (topMatch) {
            *topMatch += (topMatch->empty() ? "" : " AND ") + plan.match;
        } else {
            sql = fmt::format("t.rowid IN (SELECT rowid FROM \"{0}\" WHERE \"{0}\" MATCH ?)", ctx.ftsTable);
            params.emplace_back(plan.match);
        }
    }
    if (!plan.extraSql.empty()) {
        sql += (sql.empty() ? "" : " AND ") + plan.extraSql;
        for (auto& p : plan.extraParams) {
            params.emplace_back(std::move(p));
        }
    }
    return sql.empty() ? "1" : sql;
}

BuiltQuery buildSearch(const SearchQuery& query, const char* table, const std::vector<detail::ColumnInfo>& columns,
                       const std::vector<const char*>& keyColumns, const char* ftsTable)
{
    SearchContext ctx{table, columns, ftsTable};
    std::vector<QueryValue> whereParams;
    std::string where;
    std::string match;
    for (const auto& c : query.conditions) {
        std::string part = compileCondition(c, ctx, whereParams, &match);
        if (part != "1") {
            where += (where.empty() ? "" : " AND ") + part;
        }
    }
    std::string cols;
    for (const auto& c : columns) {
        cols += fmt::format("{}t.\"{}\"", cols.empty() ? "" : ", ", c.name);
    }
    BuiltQuery b;
    if (match.empty()) {
        b.sql = fmt::format("SELECT {} FROM \"{}\" AS t", cols, table);
        if (!where.empty()) {
            b.sql += " WHERE " + where;
        }
    } else {
        // The word index drives the query: rows come as the index finds them, so a limit ends
        // the search early.
        b.sql =
            fmt::format("SELECT {0} FROM \"{1}\" JOIN \"{2}\" AS t ON t.rowid = \"{1}\".rowid WHERE \"{1}\" MATCH ?",
                        cols, ftsTable, table);
        b.params.emplace_back(match);
        if (!where.empty()) {
            b.sql += " AND " + where;
        }
    }
    b.params.insert(b.params.end(), whereParams.begin(), whereParams.end());
    if (query.orderByKey) {
        std::string order;
        for (const char* k : keyColumns) {
            order += fmt::format("{}t.\"{}\"", order.empty() ? "" : ", ", k);
        }
        b.sql += " ORDER BY " + order;
    }
    if (query.limit > 0) {
        b.sql += " LIMIT ?";
        b.params.emplace_back(query.limit);
    }
    return b;
}

void bindAll(Query& q, const std::vector<QueryValue>& params)
{
    int i = 1;
    for (const auto& p : params) {
        std::visit([&](const auto& v) { q.bind(i, v); }, p);
        ++i;
    }
}

} // namespace

void Catalogue::forEachDocument(const SearchQuery& query, const std::function<bool(const DocumentRecord&)>& fn) const
{
    BuiltQuery b = buildSearch(query, "Documents", detail::documentColumns(),
                               {"DriveMap", "Parent folders", "Folder", "File name"}, detail::kDocumentWords);
    Query q(*m_impl->db, b.sql);
    bindAll(q, b.params);
    while (q.step()) {
        if (!fn(readDocument(q))) {
            return;
        }
    }
}

void Catalogue::forEachFolder(const SearchQuery& query, const std::function<bool(const FolderRecord&)>& fn) const
{
    BuiltQuery b = buildSearch(query, "Folders", detail::folderColumns(), {"DriveMap", "Parent folders", "Folder"},
                               detail::kFolderWords);
    Query q(*m_impl->db, b.sql);
    bindAll(q, b.params);
    while (q.step()) {
        if (!fn(readFolder(q))) {
            return;
        }
    }
}

std::vector<DocumentRecord> Catalogue::searchDocuments(const SearchQuery& query) const
{
    std::vector<DocumentRecord> out;
    forEachDocument(query, [&](const DocumentRecord& r) {
        out.push_back(r);
        return true;
    });
    return out;
}

std::vector<FolderRecord> Catalogue::searchFolders(const SearchQuery& query) const
{
    std::vector<FolderRecord> out;
    forEachFolder(query, [&](const FolderRecord& r) {
        out.push_back(r);
        return true;
    });
    return out;
}

Condition Condition::compare(std::string column, CompareOp op, QueryValue value)
{
    return Condition{std::move(column), op, std::move(value), {}};
}

Condition Condition::textSearch(std::string column, std::string words)
{
    return Condition{std::move(column), CompareOp::TextSearch, std::move(words), {}};
}

Condition Condition::anyOfConditions(std::vector<Condition> conditions)
{
    return Condition{{}, CompareOp::AnyOf, std::string(), std::move(conditions)};
}

} // namespace kiv::catalogue
