#pragma once

// The catalogue on a PostgreSQL server: the PostgreSQL implementation of Store, so that several
// workstations and the robot share one catalogue. A PgStore owns one connection; the catalogue
// lives in the connection's current schema (the first of its search_path), so one database can
// hold several catalogues. Its parts live in files by concern: connecting, transactions and
// tables (pg_store.cpp), record columns and word tables (pg_records.cpp), drive maps, folders, documents and the
// other tables (pg_*_records.cpp), searches (pg_search.cpp). Keys compare without regard to the
// case of ASCII letters, as in the SQLite catalogue. Every failure is a kiv::Error whose message
// can be shown to the user; a message of the server is passed on as it is.

#include "catalogue/store.h"
#include "catalogue/user_crypto.h"

#include <chrono>
#include <memory>
#include <string>
#include <unordered_set>

namespace kiv::catalogue {

namespace detail {
class PgConnection;
}

class PgStore final : public Store
{
  public:
    // Connects to uri (postgresql://user@host:port/database?options=...) and installs whatever
    // of the catalogue's tables, word tables and roles is missing (see pg_schema.h). The users
    // table is sealed under tablePassword (a generated one: 64 hex digits), which the first
    // opening fixes for the catalogue; without it the users functions throw. Throws kiv::Error
    // when the server cannot be reached or refuses the schema, and when tablePassword is not a
    // generated one or not the catalogue's. localDirectory is the workstation's catalogue
    // directory (wynkiv.ini, logs/), which directory() and onNetwork() report; empty for none.
    static std::unique_ptr<PgStore> open(const std::string& uri, const std::string& tablePassword = {},
                                         const std::string& localDirectory = {});

    ~PgStore() override;
    PgStore(const PgStore&) = delete;
    PgStore& operator=(const PgStore&) = delete;

    // How long a write waits for rows another session is writing before it fails with "The
    // catalogue is busy; try again" (30 s unless changed; tests shorten it).
    void setBusyTimeout(std::chrono::milliseconds timeout);

    // Takes the server's session lock named name for this catalogue (its schema) and keeps it
    // until this store closes its connection, which also gives holderText as the connection's
    // application name. Returns nothing when taken; when another session holds the lock, that
    // session's application name (empty when the server does not show it).
    std::optional<std::string> tryHoldLock(const std::string& name, const std::string& holderText);

    // --- Store ----------------------------------------------------------------------------
    void beginTransaction() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;
    // Gathered folders and documents go in statements of up to kGatheredInserts rows, sent (folders
    // first) before any other statement of the connection; a rollback drops them unsent. Each goes
    // without waiting for the server, which writes it while the writer gathers the next: a refusal
    // fails the statement after it (at the latest the commit). While the store gathers, the word
    // indexes' pending lists may grow to 16 MB and a second session merges them (mergeBeside);
    // what is pending when it stops is merged then.
    void gatherInserts(bool on) override;
    static constexpr size_t kGatheredInserts = 1000;

    // The local directory given at open; no catalogue file (databaseFile() is empty).
    const std::string& directory() const override;
    bool onNetwork() const override;
    std::string databaseFile() const override;

    // The catalogue's log on the server (table ActivityLog), one day log per day of its entries.
    using Store::logActivity;
    void logActivity(const std::string& text, const DateTime& now) override;
    std::vector<std::string> activityLogNames() const override;
    std::string activityLogText(const std::string& name) const override;
    bool deleteActivityLog(const std::string& name) override;
    void addActivityLog(const std::string& name, const std::vector<std::string>& entries) override;

    bool tableExists(Table table) const override;
    int64_t recordCount(Table table) const override;
    void verifyWordIndex() const override;
    void rebuildWordIndex() override;

    std::optional<DriveMapRecord> findDriveMap(const std::string& name) const override;
    std::vector<DriveMapRecord> driveMaps() const override;
    void insertDriveMap(const DriveMapRecord& rec) override;
    void updateDriveMap(const DriveMapRecord& rec) override;
    bool deleteDriveMap(const std::string& name) override;

    using Store::updateFolder;
    std::optional<FolderRecord> findFolder(const FolderKey& key) const override;
    void insertFolder(const FolderRecord& rec) override;
    void updateFolder(const FolderKey& oldKey, const FolderRecord& rec) override;
    bool deleteFolder(const FolderKey& key) override;
    std::vector<FolderRecord> childFolders(const FolderKey& parent) const override;
    bool hasChildFolders(const FolderKey& parent) const override;
    std::vector<FolderRecord> foldersBelow(const FolderKey& parent) const override;
    std::vector<FolderRecord> foldersOfDriveMap(const std::string& driveMap) const override;
    bool driveMapHasFolders(const std::string& driveMap) const override;
    std::vector<std::string> folderDriveMaps() const override;
    int64_t deleteFoldersOfDriveMap(const std::string& driveMap) override;

    using Store::updateDocument;
    std::optional<DocumentRecord> findDocument(const DocumentKey& key) const override;
    void insertDocument(const DocumentRecord& rec) override;
    void updateDocument(const DocumentKey& oldKey, const DocumentRecord& rec) override;
    bool deleteDocument(const DocumentKey& key) override;
    void forEachFolderDocument(const FolderKey& folder,
                               const std::function<bool(const DocumentRecord&)>& fn) const override;
    std::vector<DocumentStamp> folderDocumentStamps(const FolderKey& folder) const override;
    void forEachDocumentBelow(const FolderKey& folder,
                              const std::function<bool(const DocumentRecord&)>& fn) const override;
    std::vector<DocumentRecord> documentsByStatus(const std::string& status) const override;
    int64_t deleteFolderDocuments(const FolderKey& folder) override;
    int64_t deleteDocumentsOfDriveMap(const std::string& driveMap) override;

    void forEachDocument(const SearchQuery& query, const std::function<bool(const DocumentRecord&)>& fn) const override;
    void forEachFolder(const SearchQuery& query, const std::function<bool(const FolderRecord&)>& fn) const override;

    std::optional<ThumbnailRecord> findThumbnail(const DocumentKey& key) const override;
    void putThumbnail(const ThumbnailRecord& rec) override;
    bool deleteThumbnail(const DocumentKey& key) override;
    std::vector<ThumbnailRecord> folderThumbnails(const FolderKey& folder) const override;
    std::vector<ThumbnailRecord> thumbnailsBelow(const FolderKey& folder) const override;
    int64_t deleteThumbnailsOfDriveMap(const std::string& driveMap) override;
    std::vector<ThumbnailRecord> thumbnailEntries(const FolderKey& folder, bool below) const override;

    std::vector<UserRecord> users() const override;
    std::optional<UserRecord> findUser(const std::string& userId) const override;
    void insertUserRecord(const UserRecord& rec) override;
    void updateUserRecord(const UserRecord& rec) override;
    bool deleteUserRecord(const std::string& userId) override;

    std::optional<TypeConfigRecord> findType(TypeKind kind, const std::string& name) const override;
    std::vector<TypeConfigRecord> types(TypeKind kind) const override;
    std::vector<std::string> typeNames(TypeKind kind) const override;
    void insertTypeRecord(TypeKind kind, const TypeConfigRecord& rec) override;
    void updateTypeRecord(TypeKind kind, const TypeConfigRecord& rec) override;
    bool deleteType(TypeKind kind, const std::string& name) override;

    std::vector<FileExtRecord> fileExtensions() const override;
    void insertFileExtensionRecord(const FileExtRecord& rec) override;
    bool deleteFileExtensionRecord(const std::string& extension) override;

    std::vector<SavedSearchRecord> savedSearches() const override;
    std::optional<SavedSearchRecord> findSavedSearch(const std::string& name) const override;
    void putSavedSearchRecord(const SavedSearchRecord& rec, bool replace) override;
    void renameSavedSearchRecord(const std::string& oldName, const std::string& newName) override;
    bool deleteSavedSearchRecord(const std::string& name) override;

  private:
    PgStore(std::unique_ptr<detail::PgConnection> db, std::optional<detail::UserKeys> userKeys);
    // Throws a clear error naming the table when it is missing (FolderCfg, DocCfg, FileExt).
    void requireTable(Table table) const;

    // The keys of the users table; throws when the store was opened without the table password.
    const detail::UserKeys& userKeys() const;

    std::unique_ptr<detail::PgConnection> m_db;
    std::string m_uri; // what m_db connected to
    // While inserts are gathered: a second session that merges the word indexes' pending lists
    // into the indexes, one merge after another, from the kSendsBeforeMerging-th gathered
    // statement on; null before, and when it could not connect (m_mergerFailed).
    std::unique_ptr<detail::PgConnection> m_merger;
    bool m_mergerFailed = false;
    static constexpr int kSendsBeforeMerging = 4;
    // Gathered statements sent while one merge runs at most: the next one waits for it. More let
    // the lists grow longer for searches beside the population. At a million documents: with 16
    // the inserts went 1.7 times as fast as with the inserting session merging, and searches
    // beside them took 16 ms; with 32 1.9 times, 18 ms (95% within 41 ms); with 64 2.1 times,
    // 28 ms (69 ms). kiv.db's searches beside its writer: 17 ms (52 ms).
    static constexpr int kSendsPerMerge = 32;
    int m_sendsSinceMerge = 0;
    // After a gathered statement went: sends the next merge on m_merger when the one before has
    // ended (or waits for it when kSendsPerMerge statements went meanwhile).
    void mergeBeside();
    // Sets the inserting session's limits for a population (gatherInserts(true)).
    void startGathering();
    std::optional<detail::UserKeys> m_userKeys;
    // Sends the gathered folders, then the gathered documents; the connection's next statement
    // throws "Folder X already exists in the catalogue" or "Document X ..." for the first one refused
    // (the others are written).
    void sendGatheredInserts();
    // The statement that inserts the gathered folders (documents), made now and sent when called,
    // and the gathering emptied; nothing when none are gathered.
    std::function<void()> gatheredFoldersStatement();
    std::function<void()> gatheredDocumentsStatement();

    std::string m_directory;
    bool m_onNetwork = false;
    bool m_raisedWorkMem = false; // gathering raised the session's work_mem (reset when it stops)
    bool m_gather = false;
    // The stamps of a whole subtree read at once while inserts are gathered (a population's
    // batches): a run that walks the subtree then needs no round trip per folder. Dropped at the
    // first document written and at the end of every transaction; none is read again in a
    // transaction that has written documents.
    struct StampCache
    {
        FolderKey root;
        std::unordered_map<std::string, std::vector<DocumentStamp>> byFolder; // by pgFoldedKey
    };
    // The stamps of folder from the cache, read for its subtree when none covers it; nothing when
    // the subtree holds more than kStampCacheRows documents (or documents were written).
    std::optional<std::vector<DocumentStamp>> cachedStamps(const FolderKey& folder) const;
    // Reads the stamps of the subtree of folder's highest ancestor (or of folder) that holds at most
    // kStampCacheRows documents into the cache; false when none does.
    bool cacheSubtreeOf(const FolderKey& folder) const;
    // Forgets the stamps read ahead and the subtrees found too large (at the end of a transaction).
    void forgetReadAhead() const;
    // Forgets them after a document write, and reads none ahead for the rest of the transaction.
    void documentsWritten();
    static constexpr int kStampCacheRows = 20000;
    mutable std::optional<StampCache> m_stampCache;
    mutable std::unordered_set<std::string> m_largeSubtrees; // folded keys of subtrees too large
    bool m_wroteDocuments = false;
    std::vector<DocumentRecord> m_gathered;
    std::unordered_set<std::string> m_gatheredIn; // the folded folder keys of m_gathered
    bool m_gatheredAny = false;                   // a gathered insert was sent since gathering began
    std::vector<FolderRecord> m_gatheredFolders;
};

} // namespace kiv::catalogue
