#pragma once

// The catalogue's plain reads and writes, whatever database holds them. A Store reads and writes
// whole records and keeps its indexes (keys, word index) in step; it applies no rules. Every rule
// (users, drive maps, types, excluded extensions, purging) is a free function over Store, so that
// another backend implementing this interface reuses all of them. Keys compare without regard to
// letter case. Failures are kiv::Error whose message can be shown to the user.

#include "catalogue/records.h"
#include "catalogue/search_query.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kiv::catalogue {

class Store
{
  public:
    virtual ~Store() = default;

    // --- Transactions -------------------------------------------------------------------
    // Starts a transaction; starting a second one while one is active throws.
    virtual void beginTransaction() = 0;
    // Commits the active transaction (throws when none is active; a failed commit rolls back).
    virtual void commit() = 0;
    // Rolls the active transaction back; does nothing when none is active.
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;
    // Lets the store gather the folders and documents inserted inside a transaction and send them together,
    // until its next other call or the end of the transaction: a server then pays one round trip
    // for many records. An insert's refusal ("already exists") is thrown by that later call (or by
    // commit) instead. For long runs that insert many documents they know to be new (a population's
    // batches); off by default, and nothing changes where a write costs no round trip.
    virtual void gatherInserts(bool on) { (void)on; }
    // Writes the inserts gathered so far now, so that a refusal is thrown here: a catalogue file
    // then keeps its transaction open with the records before the refused one, as after a single
    // insert's refusal, and a run that ends with the error can still commit them. A server sends
    // them with its next statement, which is where its refusal comes.
    virtual void sendGathered() {}
    // Asks for what the last commits left in a catalogue file's write-ahead log to be copied into
    // the file now, on a thread of the store's own, instead of when the log grows large or the
    // catalogue closes: a long run that still has work to do after a commit then overlaps the
    // copy and its flushes to disk with it. Nothing for other stores.
    virtual void copyLogSoon() {}
    // True when commits leave a write-ahead log that copyLogSoon() copies (a catalogue file).
    virtual bool keepsWriteAheadLog() const { return false; }

    // --- Where the catalogue lives --------------------------------------------------------
    // The local catalogue directory, holding wynkiv.ini and logs/ (no trailing "/"): the directory
    // of the catalogue file, or for a catalogue on a server the workstation's directory whose
    // settings name it. Empty for a catalogue in memory.
    virtual const std::string& directory() const = 0;
    // True when that directory lies on a network file system: drive maps then resolve through
    // their Network Path.
    virtual bool onNetwork() const = 0;
    // The catalogue file beside which a long writer leaves its WriterNote; empty when there is no
    // file (in memory, or on a server, whose sessions wait for each other's row locks themselves).
    virtual std::string databaseFile() const = 0;

    // --- Activity log (the daily logs of activity_log.h) -----------------------------------
    // Appends one entry stamped with now to the day's log: a file of the catalogue directory's
    // logs/ folder, or for a catalogue on a server the catalogue's own log there, which every
    // workstation reads. Throws kiv::Error when it cannot be written.
    virtual void logActivity(const std::string& text, const DateTime& now) = 0;
    void logActivity(const std::string& text);
    // The names of the day logs ("activityYYYYMMDD.log"; in a logs folder every "*.log" file),
    // sorted.
    virtual std::vector<std::string> activityLogNames() const = 0;
    // The text of one day log as its file holds it (entries joined by CR LF). Throws kiv::Error
    // for a name that names no log of the catalogue.
    virtual std::string activityLogText(const std::string& name) const = 0;
    // Deletes one day log; returns false when there was none.
    virtual bool deleteActivityLog(const std::string& name) = 0;
    // Adds the entries of a day log copied from another catalogue, as they stand, after the
    // entries of that day already here. Throws kiv::Error for a name that is not a day's
    // ("activityYYYYMMDD.log") and when the log cannot be written.
    virtual void addActivityLog(const std::string& name, const std::vector<std::string>& entries) = 0;

    // --- Tables ---------------------------------------------------------------------------
    // True when the table exists.
    virtual bool tableExists(Table table) const = 0;
    // Number of records of a table. Throws when FolderCfg, DocCfg or FileExt is missing.
    virtual int64_t recordCount(Table table) const = 0;
    // Checks that the word indexes of Folders and Documents hold exactly the words of the stored
    // records; throws kiv::Error naming the index otherwise.
    virtual void verifyWordIndex() const = 0;
    // Rebuilds both word indexes from the stored records.
    virtual void rebuildWordIndex() = 0;

    // --- DriveMap -------------------------------------------------------------------------
    virtual std::optional<DriveMapRecord> findDriveMap(const std::string& name) const = 0;
    // Every drive map in key order.
    virtual std::vector<DriveMapRecord> driveMaps() const = 0;
    // Insert throws "Drive map: %s already defined" for an existing name and when DriveMap or
    // Path is empty. Update replaces Path and Network Path of the record named rec.driveMap and
    // throws when there is none.
    virtual void insertDriveMap(const DriveMapRecord& rec) = 0;
    virtual void updateDriveMap(const DriveMapRecord& rec) = 0;
    // Deletes the DriveMap record only; returns false when there was none.
    virtual bool deleteDriveMap(const std::string& name) = 0;

    // --- Folders --------------------------------------------------------------------------
    virtual std::optional<FolderRecord> findFolder(const FolderKey& key) const = 0;
    // Throws when a record with the same key (letter case ignored) exists or DriveMap is empty.
    virtual void insertFolder(const FolderRecord& rec) = 0;
    // Replaces every field of the record with key oldKey (the key may change). Throws when no
    // such record exists or the new key belongs to another record.
    virtual void updateFolder(const FolderKey& oldKey, const FolderRecord& rec) = 0;
    void updateFolder(const FolderRecord& rec) { updateFolder(rec.key(), rec); }
    virtual bool deleteFolder(const FolderKey& key) = 0;
    // The folders whose Parent folders is parent's own path, in key order. For a drive map's
    // root record (both key parts empty) these are the top-level folders.
    virtual std::vector<FolderRecord> childFolders(const FolderKey& parent) const = 0;
    virtual bool hasChildFolders(const FolderKey& parent) const = 0;
    // Every folder below parent at any depth (not parent itself), in key order; sibling folders
    // whose names merely begin with parent's name are not included.
    virtual std::vector<FolderRecord> foldersBelow(const FolderKey& parent) const = 0;
    // Every folder of a drive map in key order; the root record first when it exists.
    virtual std::vector<FolderRecord> foldersOfDriveMap(const std::string& driveMap) const = 0;
    // True when some folder record of the drive map exists.
    virtual bool driveMapHasFolders(const std::string& driveMap) const = 0;
    // Every distinct DriveMap of the Folders table (drive maps with folder records), in key order.
    virtual std::vector<std::string> folderDriveMaps() const = 0;
    // Deletes every Folders record of a drive map; returns the number deleted.
    virtual int64_t deleteFoldersOfDriveMap(const std::string& driveMap) = 0;

    // --- Documents ------------------------------------------------------------------------
    virtual std::optional<DocumentRecord> findDocument(const DocumentKey& key) const = 0;
    // Throws when a record with the same key (letter case ignored) exists.
    virtual void insertDocument(const DocumentRecord& rec) = 0;
    // Replaces every field of the record with key oldKey (the key may change); throws when there
    // is none.
    virtual void updateDocument(const DocumentKey& oldKey, const DocumentRecord& rec) = 0;
    void updateDocument(const DocumentRecord& rec) { updateDocument(rec.key(), rec); }
    virtual bool deleteDocument(const DocumentKey& key) = 0;
    // The documents of one folder in key order, one at a time without holding them all (a folder
    // may hold 100,000 documents). fn returns false to stop.
    virtual void forEachFolderDocument(const FolderKey& folder,
                                       const std::function<bool(const DocumentRecord&)>& fn) const = 0;
    // forEachFolderDocument collected into a vector.
    std::vector<DocumentRecord> folderDocuments(const FolderKey& folder) const;
    // File name, Filedate and File size of each document of one folder, without the rest.
    using DocumentStamp = catalogue::DocumentStamp;
    virtual std::vector<DocumentStamp> folderDocumentStamps(const FolderKey& folder) const = 0;
    // Every document of the folders below folder (not its own), in key order: Parent folders
    // equal to the folder's path or beginning with it and a backslash; for a root record every
    // document of the drive map except the root folder's own. fn returns false to stop.
    virtual void forEachDocumentBelow(const FolderKey& folder,
                                      const std::function<bool(const DocumentRecord&)>& fn) const = 0;
    // forEachDocumentBelow collected into a vector.
    std::vector<DocumentRecord> documentsBelow(const FolderKey& folder) const;
    // Documents whose Status equals status (letter case ignored), in key order.
    virtual std::vector<DocumentRecord> documentsByStatus(const std::string& status) const = 0;
    // Deletes every document record of one folder; returns the number deleted.
    virtual int64_t deleteFolderDocuments(const FolderKey& folder) = 0;
    // Deletes every Documents record of a drive map; returns the number deleted.
    virtual int64_t deleteDocumentsOfDriveMap(const std::string& driveMap) = 0;

    // --- Search ---------------------------------------------------------------------------
    // Runs a search over Documents or Folders (conditions joined by AND); fn returns false to
    // stop. Throws for a condition naming no column of the table.
    virtual void forEachDocument(const SearchQuery& query,
                                 const std::function<bool(const DocumentRecord&)>& fn) const = 0;
    virtual void forEachFolder(const SearchQuery& query, const std::function<bool(const FolderRecord&)>& fn) const = 0;
    // The searches above collected into vectors.
    std::vector<DocumentRecord> searchDocuments(const SearchQuery& query) const;
    std::vector<FolderRecord> searchFolders(const SearchQuery& query) const;

    // --- Thumbnails -----------------------------------------------------------------------
    virtual std::optional<ThumbnailRecord> findThumbnail(const DocumentKey& key) const = 0;
    // Inserts or replaces the thumbnail of rec's document.
    virtual void putThumbnail(const ThumbnailRecord& rec) = 0;
    virtual bool deleteThumbnail(const DocumentKey& key) = 0;
    // The thumbnails of one folder in key order.
    virtual std::vector<ThumbnailRecord> folderThumbnails(const FolderKey& folder) const = 0;
    // The thumbnails of the folders below folder (not its own), in key order, selected by their
    // Parent folders as forEachDocumentBelow selects documents: also those of folders that have no
    // folder record.
    virtual std::vector<ThumbnailRecord> thumbnailsBelow(const FolderKey& folder) const = 0;
    // Deletes every Thumbnails record of a drive map; returns the number deleted.
    virtual int64_t deleteThumbnailsOfDriveMap(const std::string& driveMap) = 0;
    // The thumbnails folderThumbnails (below false) or thumbnailsBelow (below true) selects, in the
    // same order, without their Blob (left empty): lists that show one picture at a time read it
    // with findThumbnail and need not hold every picture of a drive map.
    virtual std::vector<ThumbnailRecord> thumbnailEntries(const FolderKey& folder, bool below) const = 0;

    // --- Users (sealed records; the rules are in users.h) --------------------------------
    // Every user in UserID order.
    virtual std::vector<UserRecord> users() const = 0;
    // The record of userId (letter case ignored).
    virtual std::optional<UserRecord> findUser(const std::string& userId) const = 0;
    // Stores rec as it is (its UserID already upper-cased). Throws "User %s already exists" for
    // an existing UserID and "The user name '%s' is already used by another user" for a clash of
    // UserName.
    virtual void insertUserRecord(const UserRecord& rec) = 0;
    // Replaces the record of rec.userId as it is; the same name clash throws.
    virtual void updateUserRecord(const UserRecord& rec) = 0;
    // Deletes the record of userId; returns false when there was none.
    virtual bool deleteUserRecord(const std::string& userId) = 0;

    // --- Types (FolderCfg, DocCfg; the rules are in type_records.h) -----------------------
    // Each throws a clear error naming the table when it is missing from the catalogue.
    virtual std::optional<TypeConfigRecord> findType(TypeKind kind, const std::string& name) const = 0;
    // Every record in type-name order.
    virtual std::vector<TypeConfigRecord> types(TypeKind kind) const = 0;
    virtual std::vector<std::string> typeNames(TypeKind kind) const = 0;
    // Stores rec as it is; throws "Folder type %s already exists" (or Document type) for an
    // existing name.
    virtual void insertTypeRecord(TypeKind kind, const TypeConfigRecord& rec) = 0;
    // Replaces the record named rec.typeName; throws "Folder type %s not found" when there is none.
    virtual void updateTypeRecord(TypeKind kind, const TypeConfigRecord& rec) = 0;
    virtual bool deleteType(TypeKind kind, const std::string& name) = 0;
    // HTMLForm and XSL Doc of a type; empty for an unknown type.
    std::string folderTypeHtmlForm(const std::string& folderType) const;
    std::string folderTypeXslDoc(const std::string& folderType) const;
    std::string docTypeHtmlForm(const std::string& docType) const;
    std::string docTypeXslDoc(const std::string& docType) const;

    // --- FileExt (the rules are in file_extensions.h) -----------------------------------
    // Every record in File extension order; throws when FileExt is missing.
    virtual std::vector<FileExtRecord> fileExtensions() const = 0;
    // Stores rec as it is; throws "File extension %s is already excluded" for an existing one.
    virtual void insertFileExtensionRecord(const FileExtRecord& rec) = 0;
    // Deletes the record whose File extension equals extension (letter case ignored); false when
    // there was none.
    virtual bool deleteFileExtensionRecord(const std::string& extension) = 0;

    // --- SavedSearches (the rules are in saved_searches.h) --------------------------------
    // Each throws a clear error naming the table when it is missing from the catalogue.
    // Every saved search in name order (letter case ignored).
    virtual std::vector<SavedSearchRecord> savedSearches() const = 0;
    // The saved search named name (letter case ignored).
    virtual std::optional<SavedSearchRecord> findSavedSearch(const std::string& name) const = 0;
    // Stores rec as it is. With replace, a saved search of the same name (letter case ignored)
    // gives way to it, name spelling included; without, that throws "A saved search named %s
    // already exists".
    virtual void putSavedSearchRecord(const SavedSearchRecord& rec, bool replace) = 0;
    // Gives the saved search oldName the name newName (only the name changes). Throws "Saved
    // search %s not found" and "A saved search named %s already exists" (another one; a change
    // of letter case alone is allowed).
    virtual void renameSavedSearchRecord(const std::string& oldName, const std::string& newName) = 0;
    // Deletes the saved search named name; returns false when there was none.
    virtual bool deleteSavedSearchRecord(const std::string& name) = 0;
};

// A transaction of a store for one block of work. Constructed while the store has no active
// transaction, it begins one, commits it in commit() and rolls it back in its destructor unless
// committed (so an exception undoes the work). Constructed while the store is already in a
// transaction, it joins that one: neither commit() nor the destructor ends it, and the caller
// that began it decides. Throws what beginTransaction or commit throws.
class Transaction
{
  public:
    explicit Transaction(Store& store);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    // Commits an own transaction; for a joined one only marks the work as done.
    void commit();
    // True when this object joined a transaction that was already active.
    bool joined() const { return m_joined; }

  private:
    Store& m_store;
    bool m_joined = false;
    bool m_done = false;
};

// The transaction of a long run (a population), committed in batches so that other writers (the
// GUI, the robot, other processes) get their turn between them instead of waiting for the whole
// run. While it lives, the store gathers the records it inserts (Store::gatherInserts): a
// refused insert fails the batch when it is sent, at the latest when the batch commits. begin() opens a batch when none
// is open; commitIfDue() commits the open one once interval has passed since it began, and leaves the next closed until
// the next begin(), so that work between the two (the run's progress callback) holds no lock. Constructed while the
// store is already in a transaction, it joins that one and neither begins nor commits. The destructor rolls an open
// batch back (an exception); what earlier batches committed stays.
class BatchedTransaction
{
  public:
    BatchedTransaction(Store& store, std::chrono::milliseconds interval);
    ~BatchedTransaction();
    BatchedTransaction(const BatchedTransaction&) = delete;
    BatchedTransaction& operator=(const BatchedTransaction&) = delete;

    // Opens a batch when none is open. Throws what beginTransaction throws.
    void begin();
    // Commits the open batch when interval has passed since it began, then pauses a hundredth of
    // the interval so that a writer waiting for the catalogue gets it. True when it committed.
    // Throws what commit throws, and kiv::Error when the store has rolled the batch back itself
    // (the batch is then lost).
    bool commitIfDue();
    // Commits the open batch now, as commitIfDue() does once it is due but without the pause
    // after it (a waiting writer then gets its turn at the next batch). False when no batch is
    // open or the transaction is joined. The gathered inserts are sent first (sendGathered): a
    // refusal leaves the batch open.
    bool commitBatch();
    // Sends the inserts gathered in the open batch (Store::sendGathered): a run calls it before
    // its last commit, so that a refusal ends the run with the records before it still to commit.
    void sendGathered();
    // Commits the open batch now. Returns false when a batch's work was lost: the store rolled it
    // back itself (a full disk) or an earlier commit failed; true otherwise (also with nothing
    // open, or joined). Throws what commit throws (the batch is then lost).
    bool commit();
    // True when this object joined a transaction that was already active.
    bool joined() const { return m_joined; }
    // The number of batches committed so far.
    int64_t batchesCommitted() const { return m_committed; }

  private:
    Store& m_store;
    std::chrono::milliseconds m_interval;
    bool m_joined = false;
    bool m_open = false;
    bool m_lost = false; // a batch was rolled back or failed to commit
    std::chrono::steady_clock::time_point m_began;
    int64_t m_committed = 0;
};

// Runs write inside one Transaction (or the caller's active one) and commits what it wrote also
// when write throws, then rethrows: commands whose files are already copied or deleted keep the
// records of that work rather than losing them with the error. When the engine has already rolled
// the transaction back itself (a full disk), nothing is committed.
void writeKeepingWorkDone(Store& store, const std::function<void()>& write);

// Runs write in a transaction of its own that is always rolled back: it shows whether the store
// accepts the writes (keys, rules) and lets reads inside write see their effect, and keeps nothing.
// Editors that stage changes until Save use it to check each change at once. Throws kiv::Error
// when a transaction is already active (its writes could not be taken back), and passes on what
// write throws.
void tryWrites(Store& store, const std::function<void()>& write);

} // namespace kiv::catalogue
