#pragma once

// The catalogue: one directory holding kiv.db (the nine tables), wynkiv.ini and logs/.
// A Catalogue object owns the SQLite connection and is the SQLite implementation of Store; every
// statement of the system runs here. Its parts live in files by concern: opening and
// transactions (catalogue.cpp), record columns (record_columns.cpp), word-index upkeep
// (word_index_upkeep.cpp), drive maps, folders, documents, thumbnails, users, types, file
// extensions and saved searches (*_records.cpp), search statements (search_statements.cpp).
// Keys compare without regard to letter case. Every failure is a kiv::Error whose message can
// be shown to the user.

#include "catalogue/store.h"

#include <chrono>
#include <memory>
#include <string>

namespace kiv::catalogue {

class Catalogue final : public Store
{
  public:
    // The catalogue file inside a catalogue directory.
    static constexpr const char* kDatabaseFile = "kiv.db";

    // True when dir holds a catalogue file.
    static bool exists(const std::string& dir);

    // Installs a new catalogue in dir (created when missing, group-readable at most): all nine
    // tables, a random table password kept as the TablePassword setting in wynkiv.ini, the logs
    // folder, and creatorUserId as the first user with Security "Admin" (and creatorName as its
    // UserName; the id when empty). Fails when dir already holds a catalogue.
    static std::unique_ptr<Catalogue> create(const std::string& dir, const std::string& creatorUserId,
                                             const std::string& creatorName = {});

    // Opens the catalogue of dir, migrating an older schema step by step and creating the users,
    // DriveMap, Folders, Documents and Thumbnails tables when missing (never FolderCfg, DocCfg
    // or FileExt). Fails when dir holds no catalogue or the file is damaged.
    static std::unique_ptr<Catalogue> open(const std::string& dir);

    // A catalogue in memory with all nine tables and a random table password (tests, kiv match).
    static std::unique_ptr<Catalogue> openInMemory();

    ~Catalogue() override;
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    // The schema version of the file.
    int schemaVersion() const;
    // How long a write waits for another connection's write before it fails with "The catalogue
    // is busy..." (30 s unless changed; tests shorten it).
    void setBusyTimeout(std::chrono::milliseconds timeout);

    // --- Store ----------------------------------------------------------------------------
    void beginTransaction() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;
    // Gathers the plain records inserted inside a transaction (a population's) and writes them
    // many rows to a statement before the next other statement, and at the latest at commit.
    void gatherInserts(bool on) override;
    void sendGathered() override;
    void copyLogSoon() override;
    bool keepsWriteAheadLog() const override;

    // The catalogue directory; on a network file system the catalogue is opened with a rollback
    // journal and exclusive locking. databaseFile() is dir/kiv.db (empty in memory).
    const std::string& directory() const override;
    bool onNetwork() const override;
    std::string databaseFile() const override;

    // The day files of the directory's logs/ folder (activity_log.h); a catalogue in memory has
    // none and throws.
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

    struct Impl;

  private:
    explicit Catalogue(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace kiv::catalogue
