#include "catalogue/catalogue.h"

#include "catalogue/activity_log.h"
#include "catalogue/catalogue_impl.h"
#include "catalogue/fts.h"
#include "catalogue/location.h"
#include "catalogue/schema.h"
#include "catalogue/settings.h"
#include "catalogue/users.h"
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

namespace {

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
constexpr Table kAllTables[] = {Table::Users,     Table::DriveMap,   Table::Folders,
                                Table::Documents, Table::Thumbnails, Table::FolderCfg,
                                Table::DocCfg,    Table::FileExt,    Table::SavedSearches};

} // namespace

// --- Opening -----------------------------------------------------------------------------

Catalogue::Catalogue(std::unique_ptr<Impl> impl) : m_impl(std::move(impl))
{
    m_impl->db->setBeforeStatement([impl = m_impl.get()] { impl->writeGathered(); });
}

bool Catalogue::Impl::gathers() const
{
    return gathering && sqlite3_get_autocommit(db->handle()) == 0;
}

void Catalogue::Impl::writeGathered()
{
    if (gathered.empty()) {
        return;
    }
    if (sqlite3_get_autocommit(db->handle()) != 0) {
        gathered.clear(); // lost with the transaction, which its commit reports
        return;
    }
    gathered.write(*db);
}

Catalogue::~Catalogue()
{
    if (m_impl) {
        m_impl->gathered.clear();
    }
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
        // 32 KB pages (the default is 4 KB): a catalogue holds long rows and a large word index.
        // Against 16 KB, 300,000 documents went in an eighth faster (a first population of /usr a
        // twentieth), searches and listings took as long, and a small catalogue's file is 0.5 MB
        // larger; against 4 KB, bulk inserts ran a fifth faster again. Catalogues made before keep
        // their pages.
        impl->db->exec("PRAGMA page_size = 32768");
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
    addUser(*cat, first);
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
        if (code == SQLITE_BUSY || code == SQLITE_FULL || code == SQLITE_IOERR) {
            throw; // the message already names the catalogue and the cause
        }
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
    impl->resealShortPassword();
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

std::string Catalogue::databaseFile() const
{
    return m_impl->dir.empty() ? std::string() : dbPath(m_impl->dir);
}

namespace {

const std::string& logDirectory(const std::string& dir)
{
    if (dir.empty()) {
        throw Error("A catalogue in memory has no activity log");
    }
    return dir;
}

} // namespace

void Catalogue::logActivity(const std::string& text, const DateTime& now)
{
    kiv::catalogue::logActivity(logDirectory(m_impl->dir), text, now);
}

std::vector<std::string> Catalogue::activityLogNames() const
{
    return listLogFiles(logDirectory(m_impl->dir));
}

std::string Catalogue::activityLogText(const std::string& name) const
{
    return readLogFile(logDirectory(m_impl->dir), name);
}

bool Catalogue::deleteActivityLog(const std::string& name)
{
    return deleteLogFile(logDirectory(m_impl->dir), name);
}

void Catalogue::addActivityLog(const std::string& name, const std::vector<std::string>& entries)
{
    appendLogEntries(logDirectory(m_impl->dir), name, entries);
}

void Catalogue::setBusyTimeout(std::chrono::milliseconds timeout)
{
    m_impl->db->setBusyTimeout(timeout);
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
        m_impl->writeGathered();
        m_impl->db->exec("COMMIT");
    } catch (...) {
        rollback();
        throw;
    }
    m_impl->db->exec(kReadCache);
}

void Catalogue::rollback()
{
    m_impl->gathered.clear();
    if (inTransaction()) {
        m_impl->db->exec("ROLLBACK");
    }
    m_impl->db->exec(kReadCache);
}

bool Catalogue::inTransaction() const
{
    return sqlite3_get_autocommit(m_impl->db->handle()) == 0;
}

void Catalogue::gatherInserts(bool on)
{
    if (!on) {
        m_impl->writeGathered();
    }
    m_impl->gathering = on;
}

void Catalogue::sendGathered()
{
    m_impl->writeGathered();
}

bool Catalogue::keepsWriteAheadLog() const
{
    return m_impl->checkpointer != nullptr;
}

void Catalogue::copyLogSoon()
{
    // Without a checkpointer's own connection (a network file has no log) nothing is copied here.
    if (m_impl->checkpointer) {
        m_impl->checkpointer->request();
    }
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

} // namespace kiv::catalogue
