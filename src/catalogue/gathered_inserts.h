#pragma once

// The new records a catalogue file's long run inserts (src/catalogue only), gathered while the
// store gathers inserts (Store::gatherInserts) and written many rows to a statement. A population
// inserts tens of thousands of records that hold nothing but their key and stamp; one statement
// for each of them, and one more for its words, cost its writing thread, the run's bottleneck,
// about as much as the rows themselves.

#include "catalogue/prepared_words.h"
#include "catalogue/records.h"
#include "catalogue/sqlite_db.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::catalogue::detail {

// True when a document record holds nothing but its key, Filedate and File size (every other
// field has the table's default): the records a population inserts, which are gathered.
bool holdsOnlyKeyAndStamp(const DocumentRecord& r);
// True when a folder record holds nothing but its key and Date.
bool holdsOnlyKeyAndDate(const FolderRecord& r);

// Inserts one record at once, with its words; throws the refusal "... already exists in the
// catalogue" for a key that is taken.
void insertDocumentRow(Db& db, const DocumentRecord& rec);
void insertFolderRow(Db& db, const FolderRecord& rec);

class GatheredInserts
{
  public:
    // Records gathered before they are written: enough to take the statements' cost off the rows,
    // few enough to keep a batch's memory small.
    static constexpr size_t kRows = 512;

    // Gathers a record for which holdsOnlyKeyAndStamp (holdsOnlyKeyAndDate) holds, with the words
    // prepared for its file name if any. True when kRows records are waiting: the caller writes them.
    bool add(const DocumentRecord& rec, std::optional<PreparedWords> fileNameWords);
    bool add(const FolderRecord& rec);
    bool empty() const { return m_documents.rows.empty() && m_folders.empty(); }

    // Writes the gathered records, folders first, each table's in the order they came, so that
    // every record gets the rowid a single insert would have given it. A refused key throws that
    // record's refusal; what was gathered is dropped either way.
    void write(Db& db);
    // Drops what was gathered (the transaction rolls back).
    void clear();

  private:
    // A gathered document: its key texts lie one after another in Documents::texts, each followed
    // by a NUL, so that gathering one allocates no string of its own.
    struct Document
    {
        size_t text; // where its drive map begins in texts
        uint32_t sizes[4];
        DateTime filedate;
        int64_t fileSize;
        std::optional<PreparedWords> words;
    };
    struct Documents
    {
        std::vector<Document> rows;
        std::string texts;

        // Key text k (0: drive map, 1: parent folders, 2: folder, 3: file name) of row i.
        std::string_view text(size_t i, int k) const;
        DocumentRecord record(size_t i) const;
    };
    void writeDocuments(Db& db, const Documents& documents);
    void writeFolders(Db& db, const std::vector<FolderRecord>& rows);

    Documents m_documents;
    std::vector<FolderRecord> m_folders;
};

} // namespace kiv::catalogue::detail
