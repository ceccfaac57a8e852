// The inserts a catalogue file gathers during a population's batches and writes many rows to a
// statement: the same rows, rowids and words as single inserts, and a refusal that keeps the
// records before it.

#include "catalogue/catalogue.h"
#include "catalogue/prepared_words.h"
#include "catalogue/search_query.h"
#include "catalogue_fixture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <limits>
#include <sqlite3.h>
#include <string>
#include <vector>

using namespace kiv::catalogue;

namespace {

DocumentRecord plainDoc(const std::string& folder, const std::string& name)
{
    DocumentRecord d;
    d.driveMap = "D";
    d.folder = folder;
    d.fileName = name;
    d.fileSize = static_cast<int64_t>(name.size());
    d.filedate = kiv::DateTime{2024, 5, 6, 7, 8, 9, 0};
    return d;
}

FolderRecord plainFolder(const std::string& name)
{
    FolderRecord f;
    f.driveMap = "D";
    f.folder = name;
    f.date = kiv::DateTime{2023, 1, 2, 3, 4, 5, 0};
    return f;
}

// The rows of a table in rowid order, as text.
std::vector<std::string> rows(const std::string& dir, const std::string& sql)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2((dir + "/kiv.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    std::vector<std::string> out;
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        std::string line;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const auto* t = sqlite3_column_text(stmt, i);
            line += (i ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "NULL");
        }
        out.push_back(line);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

void exec(const std::string& dir, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/kiv.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

size_t wordHits(Catalogue& cat, const std::string& column, const std::string& words)
{
    SearchQuery q;
    q.where(Condition::textSearch(column, words));
    return cat.searchDocuments(q).size();
}

// What inserting the records writes: the rows of both tables with their rowids.
std::vector<std::string> tables(const std::string& dir)
{
    std::vector<std::string> all = rows(dir, R"(SELECT rowid, * FROM "Documents" ORDER BY rowid)");
    for (auto& r : rows(dir, R"(SELECT rowid, * FROM "Folders" ORDER BY rowid)")) {
        all.push_back(std::move(r));
    }
    return all;
}

class GatheredInserts : public TempDirTest
{
  protected:
    // Inserts n documents of folders of seven, a folder before each, some of them with a title (not
    // gathered), gathering or not; returns what the tables hold then.
    std::vector<std::string> fill(const std::string& dir, bool gather, int n)
    {
        auto cat = Catalogue::create(dir, "tester");
        cat->gatherInserts(gather);
        cat->beginTransaction();
        for (int i = 0; i < n; ++i) {
            const std::string folder = fmt::format("f{:03d}", i / 7);
            if (i % 7 == 0) {
                cat->insertFolder(plainFolder(folder));
            }
            DocumentRecord d = plainDoc(folder, fmt::format("Report {:04d} draft.pdf", i));
            if (i % 97 == 5) {
                d.title = "With a title";
            }
            kiv::catalogue::PreparedWords words(d.fileName);
            kiv::catalogue::PreparedWordsHint hint(&words);
            cat->insertDocument(d);
        }
        cat->commit();
        cat->gatherInserts(false);
        cat->verifyWordIndex();
        EXPECT_EQ(wordHits(*cat, "File name", "report draft"), static_cast<size_t>(n));
        EXPECT_EQ(wordHits(*cat, "File name", "0042"), n > 42 ? 1u : 0u);
        EXPECT_EQ(wordHits(*cat, "Title", "title"), static_cast<size_t>((n + 91) / 97));
        return tables(dir);
    }
};

} // namespace

// Enough records for every size of statement, and records that are not gathered among them:
// the tables hold exactly what single inserts leave, rowids and all, and every word is found.
TEST_F(GatheredInserts, WriteWhatSingleInsertsWrite)
{
    for (int n : {1, 15, 17, 700, 1300}) {
        const auto single = fill(path(fmt::format("single{}", n)), false, n);
        const auto gathered = fill(path(fmt::format("gathered{}", n)), true, n);
        EXPECT_EQ(gathered, single) << n << " records";
        EXPECT_EQ(single.size(), static_cast<size_t>(n + (n + 6) / 7)) << n;
    }
}

// A taken key in the middle of a statement's rows: the refusal is thrown when the gathered rows
// are sent, the transaction stays open with the records before the refused one (and their
// words), and nothing after it is written.
TEST_F(GatheredInserts, ARefusalKeepsTheRecordsBeforeIt)
{
    auto cat = Catalogue::create(m_dir, "tester");
    cat->insertDocument(plainDoc("F", "taken 0300.pdf"));
    cat->gatherInserts(true);
    cat->beginTransaction();
    for (int i = 0; i <= 400; ++i) {
        cat->insertDocument(plainDoc("F", fmt::format("{} {:04d}.pdf", i == 300 ? "TAKEN" : "new", i)));
    }
    EXPECT_EQ(threwMessage([&] { cat->sendGathered(); }),
              "Document D/F/TAKEN 0300.pdf already exists in the catalogue");
    ASSERT_TRUE(cat->inTransaction());
    cat->commit();
    cat->gatherInserts(false);
    EXPECT_EQ(cat->recordCount(Table::Documents), 301);
    EXPECT_TRUE(cat->findDocument({"D", "", "F", "new 0299.pdf"}));
    EXPECT_FALSE(cat->findDocument({"D", "", "F", "new 0301.pdf"}));
    EXPECT_EQ(wordHits(*cat, "File name", "new"), 300u);
    cat->verifyWordIndex();
}

// A table whose largest rowid is the largest there is: SQLite then gives free rowids at random,
// and the gathered records go in one at a time instead of past the end.
TEST_F(GatheredInserts, RecordsAfterTheLargestRowidGoInOneAtATime)
{
    {
        auto cat = Catalogue::create(m_dir, "tester");
        cat->insertDocument(plainDoc("F", "last.pdf"));
    }
    exec(m_dir, fmt::format(R"(UPDATE "Documents" SET rowid = {} WHERE "File name" = 'last.pdf')",
                            std::numeric_limits<int64_t>::max()));
    auto cat = Catalogue::open(m_dir);
    cat->gatherInserts(true);
    cat->beginTransaction();
    for (int i = 0; i < 40; ++i) {
        cat->insertDocument(plainDoc("F", fmt::format("n{:02d}.pdf", i)));
    }
    cat->commit();
    cat->gatherInserts(false);
    EXPECT_EQ(cat->recordCount(Table::Documents), 41);
    EXPECT_TRUE(cat->findDocument({"D", "", "F", "n39.pdf"}));
    EXPECT_EQ(rows(m_dir, R"(SELECT count(*) FROM "Documents" WHERE rowid > 0)"), std::vector<std::string>{"41"});
}
