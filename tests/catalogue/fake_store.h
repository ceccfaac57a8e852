/*
 * Reads and writes go straight to one Data value, the current contents, and an optional second
 * copy serves both as the snapshot and as the sign that a transaction is active. Beginning fills
 * that copy, committing drops it and rolling back puts it back, so changes to users and extensions
 * made in between are undone together. Two public counters let a test see how its transactions
 * ended. Operations on other kinds of record end in one shared helper that throws, so a test that
 * strays into them fails at once.
 */
#pragma once

// A Store kept in memory, with no SQL: users, excluded extensions and transactions (a snapshot
// taken at begin and restored at rollback). It shows that the rules over Store run on any
// backend. The operations no test here needs throw.

#include "catalogue/store.h"
#include "util/error.h"
#include "util/strings.h"

#include <map>
#include <optional>
#include <string>

namespace kiv::catalogue::test {

class FakeStore final : public Store
{
  public:
    // Counts completed commits: a commit with no transaction throws before the count is raised.
    int commits = 0;
    // Counts rollbacks that restored something; a rollback with no transaction active leaves it as
    // it is.
    int rollbacks = 0;

    void beginTransaction() override
    {
        // Transactions do not nest: a second snapshot would overwrite the first and lose the state
        // that rollback must return to.
        if (m_saved) {
            throw Error("A transaction is already active");
        }
        // Copies both maps whole, so the cost grows with the contents; writes after this go on
        // changing m_data directly.
        m_saved = m_data;
    }
    void commit() override
    {
        if (!m_saved) {
            throw Error("No transaction is active");
        }
        // The changes are already in m_data, so committing needs no more than forgetting the way
        // back.
        m_saved.reset();
        ++commits;
    }
    void rollback() override
    {
        // Without a transaction this does nothing and does not throw, unlike commit.
        if (m_saved) {
            // The restore comes before the reset, which destroys the snapshot being copied from.
            m_data = *m_saved;
            m_saved.reset();
            ++rollbacks;
        }
    }
    bool inTransaction() const override { return m_saved.has_value(); }

    const std::string& directory() const override { return m_directory; }
    bool onNetwork() const override { return false; }
    std::string databaseFile() const override { return {}; }
    using Store::logActivity;
    // Overrides one overload; the using declaration above keeps the other overloads of Store
    // visible, which this one would otherwise hide.
    void logActivity(const std::string&, const DateTime&) override { unused(); }
    std::vector<std::string> activityLogNames() const override { unused(); }
    std::string activityLogText(const std::string&) const override { unused(); }
    void addActivityLog(const std::string&, const std::vector<std::string>&) override { unused(); }
    bool deleteActivityLog(const std::string&) override { unused(); }

    // True for every table, including those whose record operations throw here.
    bool tableExists(Table) const override { return true; }
    int64_t recordCount(Table table) const override
    {
        if (table == Table::Users) {
            return static_cast<int64_t>(m_data.users.size());
        }
        if (table == Table::FileExt) {
            return static_cast<int64_t>(m_data.extensions.size());
        }
        // Counting any other table throws. As unused() is [[noreturn]], the function needs no
        // return value on this path.
        unused();
    }
    void verifyWordIndex() const override { unused(); }
    void rebuildWordIndex() override { unused(); }

    std::optional<DriveMapRecord> findDriveMap(const std::string&) const override { unused(); }
    std::vector<DriveMapRecord> driveMaps() const override { unused(); }
    void insertDriveMap(const DriveMapRecord&) override { unused(); }
    void updateDriveMap(const DriveMapRecord&) override { unused(); }
    bool deleteDriveMap(const std::string&) override { unused(); }

    std::optional<FolderRecord> findFolder(const FolderKey&) const override { unused(); }
    void insertFolder(const FolderRecord&) override { unused(); }
    void updateFolder(const FolderKey&, const FolderRecord&) override { unused(); }
    bool deleteFolder(const FolderKey&) override { unused(); }
    std::vector<FolderRecord> childFolders(const FolderKey&) const override { unused(); }
    bool hasChildFolders(const FolderKey&) const override { unused(); }
    std::vector<FolderRecord> foldersBelow(const FolderKey&) const override { unused(); }
    std::vector<FolderRecord> foldersOfDriveMap(const std::string&) const override { unused(); }
    bool driveMapHasFolders(const std::string&) const override { unused(); }
    std::vector<std::string> folderDriveMaps() const override { unused(); }
    int64_t deleteFoldersOfDriveMap(const std::string&) override { unused(); }

    std::optional<DocumentRecord> findDocument(const DocumentKey&) const override { unused(); }
    void insertDocument(const DocumentRecord&) override { unused(); }
    void updateDocument(const DocumentKey&, const DocumentRecord&) override { unused(); }
    bool deleteDocument(const DocumentKey&) override { unused(); }
    void forEachFolderDocument(const FolderKey&, const std::function<bool(const DocumentRecord&)>&) const override
    {
        // Throws before the callback is called, so it cannot be mistaken for a folder with no
        // documents.
        unused();
    }
    std::vector<DocumentStamp> folderDocumentStamps(const FolderKey&) const override { unused(); }
    void forEachDocumentBelow(const FolderKey&, const std::function<bool(const DocumentRecord&)>&) const override
    {
        unused();
    }
    std::vector<DocumentRecord> documentsByStatus(const std::string&) const override { unused(); }
    int64_t deleteFolderDocuments(const FolderKey&) override { unused(); }
    int64_t deleteDocumentsOfDriveMap(const std::string&) override { unused(); }

    void forEachDocument(const SearchQuery&, const std::function<bool(const DocumentRecord&)>&) const override
    {
        unused();
    }
    void forEachFolder(const SearchQuery&, const std::function<bool(const FolderRecord&)>&) const override { unused(); }

    std::optional<ThumbnailRecord> findThumbnail(const DocumentKey&) const override { unused(); }
    void putThumbnail(const ThumbnailRecord&) override { unused(); }
    bool deleteThumbnail(const DocumentKey&) override { unused(); }
    std::vector<ThumbnailRecord> folderThumbnails(const FolderKey&) const override { unused(); }
    std::vector<ThumbnailRecord> thumbnailsBelow(const FolderKey&) const override { unused(); }
    int64_t deleteThumbnailsOfDriveMap(const std::string&) override { unused(); }
    std::vector<ThumbnailRecord> thumbnailEntries(const FolderKey&, bool) const override { unused(); }

    // Users keyed by upper-cased UserID; no name index: the rules must find a name clash.
    std::vector<UserRecord> users() const override
    {
        // The order is that of the map's keys, not the order of insertion.
        std::vector<UserRecord> out;
        for (const auto& [id, u] : m_data.users) {
            out.push_back(u);
        }
        return out;
    }
    std::optional<UserRecord> findUser(const std::string& userId) const override
    {
        // The map compares keys exactly, so the look-up text is upper-cased first: "ann" finds the
        // user stored under "ANN".
        auto it = m_data.users.find(str::upperStr(userId));
        return it == m_data.users.end() ? std::nullopt : std::optional<UserRecord>(it->second);
    }
    // The key is taken as given, so rec.userId must be upper-cased already or findUser and
    // deleteUserRecord will miss it. An existing user with the same key is replaced without an
    // error.
    void insertUserRecord(const UserRecord& rec) override { m_data.users[rec.userId] = rec; }
    void updateUserRecord(const UserRecord& rec) override { m_data.users[rec.userId] = rec; }
    bool deleteUserRecord(const std::string& userId) override { return m_data.users.erase(str::upperStr(userId)) > 0; }

    std::optional<TypeConfigRecord> findType(TypeKind, const std::string&) const override { unused(); }
    std::vector<TypeConfigRecord> types(TypeKind) const override { unused(); }
    std::vector<std::string> typeNames(TypeKind) const override { unused(); }
    void insertTypeRecord(TypeKind, const TypeConfigRecord&) override { unused(); }
    void updateTypeRecord(TypeKind, const TypeConfigRecord&) override { unused(); }
    bool deleteType(TypeKind, const std::string&) override { unused(); }

    // Extensions keyed by their lower-cased text, in insertion spelling.
    std::vector<FileExtRecord> fileExtensions() const override
    {
        std::vector<FileExtRecord> out;
        for (const auto& [key, r] : m_data.extensions) {
            out.push_back(r);
        }
        return out;
    }
    void insertFileExtensionRecord(const FileExtRecord& rec) override
    {
        // emplace leaves an existing entry untouched and reports false, so with ".TMP" stored,
        // adding ".tmp" throws and the first spelling stays.
        if (!m_data.extensions.emplace(str::lowerStr(rec.fileExtension), rec).second) {
            throw Error("File extension " + rec.fileExtension + " is already excluded");
        }
    }
    bool deleteFileExtensionRecord(const std::string& extension) override
    {
        // Letter case is ignored but nothing else is adjusted: "tmp" does not remove ".tmp". The
        // result is false when there was no such entry.
        return m_data.extensions.erase(str::lowerStr(extension)) > 0;
    }

    std::vector<SavedSearchRecord> savedSearches() const override { unused(); }
    std::optional<SavedSearchRecord> findSavedSearch(const std::string&) const override { unused(); }
    void putSavedSearchRecord(const SavedSearchRecord&, bool) override { unused(); }
    void renameSavedSearchRecord(const std::string&, const std::string&) override { unused(); }
    bool deleteSavedSearchRecord(const std::string&) override { unused(); }

  private:
    // Nothing here assigns it, so directory() returns a reference to an empty string that lives as
    // long as the store.
    std::string m_directory;
    // Being [[noreturn]], it can be the whole body of an override with any return type.
    [[noreturn]] static void unused() { throw Error("not kept by the fake store"); }

    // Holds all that a transaction restores. A new kind of record belongs in here, as a map kept
    // beside it would survive a rollback.
    struct Data
    {
        std::map<std::string, UserRecord> users;
        std::map<std::string, FileExtRecord> extensions;
    };
    Data m_data;
    // Engaged from begin until commit or rollback; inTransaction() reads nothing else.
    std::optional<Data> m_saved;
};

} // namespace kiv::catalogue::test
