#pragma once

// The catalogue: one directory holding kiv.db (the eight tables), wynkiv.ini and logs/.
// A Catalogue object owns the SQLite connection; every statement of the system runs here.
// Keys compare without regard to letter case. Every failure is a kiv::Error whose message can
// be shown to the user.

#include "catalogue/records.h"
#include "catalogue/search_query.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kiv::catalogue {

class Catalogue
{
  public:
    // The catalogue file inside a catalogue directory.
    static constexpr const char* kDatabaseFile = "kiv.db";

    // True when dir holds a catalogue file.
    static bool exists(const std::string& dir);

    // Installs a new catalogue in dir (created when missing, group-readable at most): all eight
    // tables, a random table password kept as the TablePassword setting in wynkiv.ini, the logs
    // folder, and creatorUserId as the first user with Security "Admin" (and creatorName as its
    // UserName; the id when empty). Fails when dir already holds a catalogue.
    static std::unique_ptr<Catalogue> create(const std::string& dir, const std::string& creatorUserId,
                                             const std::string& creatorName = {});

    // Opens the catalogue of dir, migrating an older schema step by step and creating the users,
    // DriveMap, Folders, Documents and Thumbnails tables when missing (never FolderCfg, DocCfg
    // or FileExt). Fails when dir holds no catalogue or the file is damaged.
    static std::unique_ptr<Catalogue> open(const std::string& dir);

    // A catalogue in memory with all eight tables and a random table password (tests, kiv match).
    static std::unique_ptr<Catalogue> openInMemory();

    ~Catalogue();
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    // The catalogue directory (no trailing "/"); empty in memory.
    const std::string& directory() const;
    // True when the catalogue lies on a network file system: opened with a rollback journal and
    // exclusive locking, and drive maps resolve through their Network Path.
    bool onNetwork() const;
    // The schema version of the file.
    int schemaVersion() const;

    // Appends an entry to today's activity log of the catalogue directory (logActivity of
    // activity_log.h). Throws kiv::Error when the log file cannot be written.
    void logActivity(const std::string& text) const;

    // --- Transactions -------------------------------------------------------------------
    // Starts a transaction; starting a second one while one is active throws.
    void beginTransaction();
    // Commits the active transaction (throws when none is active).
    void commit();
    // Rolls the active transaction back; does nothing when none is active.
    void rollback();
    bool inTransaction() const;

    // Begins a transaction on construction and rolls it back on destruction unless committed.
    class Transaction
    {
      public:
        explicit Transaction(Catalogue& catalogue);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit();

      private:
        Catalogue& m_catalogue;
        bool m_done = false;
    };

    // --- Tables ---------------------------------------------------------------------------
    // True when the table exists in the file.
    bool tableExists(Table table) const;
    // Number of records of a table. Throws when FolderCfg, DocCfg or FileExt is missing.
    int64_t recordCount(Table table) const;
    // Checks that the word indexes of Folders and Documents hold exactly the words of the stored
    // records; throws kiv::Error naming the index otherwise.
    void verifyWordIndex() const;
    // Rebuilds both word indexes from the stored records.
    void rebuildWordIndex();

    // --- DriveMap -------------------------------------------------------------------------
    std::optional<DriveMapRecord> findDriveMap(const std::string& name) const;
    // Every drive map in key order.
    std::vector<DriveMapRecord> driveMaps() const;
    // Plain record writes; the rules of adding and removing drive maps are in drive_maps.h.
    // Insert throws "Drive map: %s already defined" for an existing name and when DriveMap or
    // Path is empty. Update replaces Path and Network Path of the record named rec.driveMap.
    void insertDriveMap(const DriveMapRecord& rec);
    void updateDriveMap(const DriveMapRecord& rec);
    // Deletes the DriveMap record only; returns false when there was none.
    bool deleteDriveMap(const std::string& name);

    // --- Folders --------------------------------------------------------------------------
    std::optional<FolderRecord> findFolder(const FolderKey& key) const;
    // Throws when a record with the same key (letter case ignored) exists or DriveMap is empty.
    void insertFolder(const FolderRecord& rec);
    // Replaces every field of the record with key oldKey (the key may change). Throws when no
    // such record exists or the new key belongs to another record.
    void updateFolder(const FolderKey& oldKey, const FolderRecord& rec);
    void updateFolder(const FolderRecord& rec) { updateFolder(rec.key(), rec); }
    bool deleteFolder(const FolderKey& key);
    // The folders whose Parent folders is parent's own path, in key order. For a drive map's
    // root record (both key parts empty) these are the top-level folders.
    std::vector<FolderRecord> childFolders(const FolderKey& parent) const;
    bool hasChildFolders(const FolderKey& parent) const;
    // Every folder below parent at any depth (not parent itself), in key order; sibling folders
    // whose names merely begin with parent's name are not included.
    std::vector<FolderRecord> foldersBelow(const FolderKey& parent) const;
    // Every folder of a drive map in key order; the root record first when it exists.
    std::vector<FolderRecord> foldersOfDriveMap(const std::string& driveMap) const;
    // True when some folder record of the drive map exists.
    bool driveMapHasFolders(const std::string& driveMap) const;
    // Every distinct DriveMap of the Folders table (drive maps with folder records), in key order.
    std::vector<std::string> folderDriveMaps() const;

    // --- Documents ------------------------------------------------------------------------
    std::optional<DocumentRecord> findDocument(const DocumentKey& key) const;
    // Throws when a record with the same key (letter case ignored) exists.
    void insertDocument(const DocumentRecord& rec);
    // Replaces every field of the record with key oldKey (the key may change).
    void updateDocument(const DocumentKey& oldKey, const DocumentRecord& rec);
    void updateDocument(const DocumentRecord& rec) { updateDocument(rec.key(), rec); }
    bool deleteDocument(const DocumentKey& key);
    // The documents of one folder in key order.
    std::vector<DocumentRecord> folderDocuments(const FolderKey& folder) const;
    // File name, Filedate and File size of each document of one folder (what a population run
    // compares with the files), read without the rest of the records.
    struct DocumentStamp
    {
        std::string fileName;
        DateTime filedate;
        int64_t fileSize = 0;
    };
    std::vector<DocumentStamp> folderDocumentStamps(const FolderKey& folder) const;
    // Every document of the folders below folder (not its own), in key order: Parent folders
    // equal to the folder's path or beginning with it and a backslash; for a root record every
    // document of the drive map except the root folder's own. fn returns false to stop.
    void forEachDocumentBelow(const FolderKey& folder, const std::function<bool(const DocumentRecord&)>& fn) const;
    std::vector<DocumentRecord> documentsBelow(const FolderKey& folder) const;
    // Documents whose Status equals status (letter case ignored), in key order.
    std::vector<DocumentRecord> documentsByStatus(const std::string& status) const;
    // Deletes every document record of one folder; returns the number deleted.
    int64_t deleteFolderDocuments(const FolderKey& folder);

    // --- Search ---------------------------------------------------------------------------
    // Runs a search over Documents or Folders (conditions joined by AND, key order).
    std::vector<DocumentRecord> searchDocuments(const SearchQuery& query) const;
    std::vector<FolderRecord> searchFolders(const SearchQuery& query) const;
    void forEachDocument(const SearchQuery& query, const std::function<bool(const DocumentRecord&)>& fn) const;
    void forEachFolder(const SearchQuery& query, const std::function<bool(const FolderRecord&)>& fn) const;

    // --- Thumbnails -----------------------------------------------------------------------
    std::optional<ThumbnailRecord> findThumbnail(const DocumentKey& key) const;
    // Inserts or replaces the thumbnail of rec's document.
    void putThumbnail(const ThumbnailRecord& rec);
    bool deleteThumbnail(const DocumentKey& key);
    // The thumbnails of one folder in key order.
    std::vector<ThumbnailRecord> folderThumbnails(const FolderKey& folder) const;
    // The thumbnails of the folders below folder (not its own), in key order, selected by their
    // Parent folders as forEachDocumentBelow selects documents: also those of folders that have no
    // folder record.
    std::vector<ThumbnailRecord> thumbnailsBelow(const FolderKey& folder) const;

    // --- Removing a drive map's records ---------------------------------------------------
    // Deletes the DriveMap record and every Folders, Documents and Thumbnails record of the
    // drive map in one transaction (or inside the caller's active one). Files are untouched.
    void purgeDriveMap(const std::string& driveMap);

    // --- Users (sealed records) -----------------------------------------------------------
    // Every user in UserID order.
    std::vector<UserRecord> users() const;
    std::optional<UserRecord> findUser(const std::string& userId) const;
    // True when a record of userId (letter case ignored) exists and is not Disabled.
    bool hasUser(const std::string& userId) const;
    // Stores a new user: UserID upper-cased, an empty Date becomes today. Throws when UserID or
    // UserName is empty, UserID exists, or another user has the same UserName.
    void insertUser(UserRecord rec);
    // Replaces the record of rec.userId, with the same rules; refuses to demote or disable the
    // last active Admin.
    void updateUser(UserRecord rec);
    // Deletes userId's record. Throws "You cannot delete your own record" when userId equals
    // currentUserId (letter case ignored) and refuses to delete the last active Admin.
    void deleteUser(const std::string& userId, const std::string& currentUserId);
    // The user check at start-up: returns the record of userId, or throws "You have no rights to
    // use the application" (with a hint to run "kiv users add" when the table is empty) for an
    // unknown or Disabled user.
    UserRecord checkUser(const std::string& userId) const;

    // --- Types (FolderCfg, DocCfg) --------------------------------------------------------
    // Each throws a clear error naming the table when it is missing from the catalogue.
    std::string folderTypeHtmlForm(const std::string& folderType) const;
    std::string folderTypeXslDoc(const std::string& folderType) const;
    std::string docTypeHtmlForm(const std::string& docType) const;
    std::string docTypeXslDoc(const std::string& docType) const;
    std::optional<TypeConfigRecord> findType(TypeKind kind, const std::string& name) const;
    // Every record in type-name order.
    std::vector<TypeConfigRecord> types(TypeKind kind) const;
    std::vector<std::string> typeNames(TypeKind kind) const;
    // Throws for an empty or existing name.
    void insertType(TypeKind kind, const TypeConfigRecord& rec);
    // Replaces the record named rec.typeName; throws when there is none.
    void updateType(TypeKind kind, const TypeConfigRecord& rec);
    bool deleteType(TypeKind kind, const std::string& name);

    // --- FileExt --------------------------------------------------------------------------
    std::vector<FileExtRecord> fileExtensions() const;
    // The excluded extensions: every non-empty File extension, sorted, without duplicates
    // (letter case ignored).
    std::vector<std::string> excludedExtensions() const;
    // Adds an extension (a missing leading period is added). Throws for an empty or existing one.
    void insertFileExtension(FileExtRecord rec);
    bool deleteFileExtension(const std::string& extension);

    struct Impl;

  private:
    explicit Catalogue(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace kiv::catalogue
