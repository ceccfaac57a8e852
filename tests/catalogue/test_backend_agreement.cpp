// The two backends give the same rows for the same search: one small catalogue written into a
// SQLite catalogue and into a PostgreSQL one, and each query's hits compared with each other and
// with the hits the query must give.

#include "catalogue/catalogue.h"
#include "store_backends.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

using namespace kiv::catalogue;

namespace {

// Builds one record of the shared corpus. Drive map and folder are the same for all, so key order
// is decided by the parent folders and then by the file name.
DocumentRecord doc(const std::string& parent, const std::string& file, const std::string& title, int64_t size,
                   const kiv::DateTime& date, const std::string& status)
{
    DocumentRecord d;
    d.driveMap = "Docs";
    d.parentFolders = parent;
    d.folder = "F";
    d.fileName = file;
    d.title = title;
    d.fileSize = size;
    d.filedate = date;
    d.status = status;
    // Every record has the same writer, so the search for "o'hara ann" must give all five, with
    // the words in another order and another letter case.
    d.descriptionWriter = "Ann O'Hara";
    return d;
}

// Built on the first call and shared afterwards. In key order, ignoring case, the files are
// budget.xls, Report.PDF, a_b.txt, notes_1.txt, zeta.doc: "annual" and "Annual" count as one
// parent folder, so the file name decides between the first two.
const std::vector<DocumentRecord>& corpus()
{
    static const std::vector<DocumentRecord> docs = {
        doc("Annual", "Report.PDF", "Annual report 2005", 100, {2005, 1, 31, 10, 0, 0, 0}, "Checked"),
        doc("annual", "budget.xls", "The budget", 5000, {2006, 3, 1, 0, 0, 0, 0}, "checked"),
        doc("Minutes", "notes_1.txt", "Which way? Theory of the café", 50, {}, ""),
        doc("Minutes", "zeta.doc", "[draft] x-ray 50%", 0, {2004, 12, 31, 23, 59, 59, 0}, "Rescan"),
        doc("B\\C", "a_b.txt", "Ärger über Öl", 7, {2005, 6, 1, 0, 0, 0, 0}, "Unchecked"),
    };
    return docs;
}

// Joins the conditions with AND and asks for key order, so each case can list its hits as one
// fixed sequence.
SearchQuery where(std::vector<Condition> conditions)
{
    SearchQuery q;
    q.conditions = std::move(conditions);
    q.orderByKey = true;
    return q;
}

Condition cmp(const char* column, CompareOp op, QueryValue value)
{
    return Condition::compare(column, op, std::move(value));
}

Condition words(const char* column, const char* text)
{
    return Condition::textSearch(column, text);
}

// One query with the hits it must give; "what" goes into the failure message.
struct Case
{
    const char* what;
    SearchQuery query;
    std::vector<std::string> files; // the hits' File names in key order
};

// Runs the query and keeps the file names in the order the store gave them, so a comparison checks
// order as well as content.
std::vector<std::string> files(const Store& s, const SearchQuery& q)
{
    std::vector<std::string> out;
    for (const auto& d : s.searchDocuments(q)) {
        out.push_back(d.fileName);
    }
    return out;
}

} // namespace

// Runs for PostgreSQL alone, because the test opens the SQLite catalogue itself; a SQLite run
// would compare that backend with itself.
class BackendAgreement : public StoreTest
{
};
INSTANTIATE_TEST_SUITE_P(Server, BackendAgreement, ::testing::Values(Backend::PostgreSQL), backendName);

TEST_P(BackendAgreement, SearchesGiveTheSameRows)
{
    using V = std::vector<std::string>;
    // The expected lists pin down the edges. "Filedate" before "2005-06-01" leaves out a_b.txt,
    // dated midnight of that very day, and notes_1.txt, which has no date. "NoOfPages" less than
    // "abc" gives all five, since a number sorts before a text. Status "checked" gives budget.xls
    // but not Report.PDF, whose status is "Checked". An empty any-of group matches nothing.
    const std::vector<Case> cases = {
        {"key column ignores case", where({cmp("Parent folders", CompareOp::Equal, std::string("ANNUAL"))}),
         V{"budget.xls", "Report.PDF"}},
        {"key column order ignores case", where({cmp("File name", CompareOp::Less, std::string("C"))}),
         V{"budget.xls", "a_b.txt"}},
        {"other text compares exactly", where({cmp("Status", CompareOp::Equal, std::string("checked"))}),
         V{"budget.xls"}},
        {"not equal", where({cmp("Status", CompareOp::NotEqual, std::string(""))}),
         V{"budget.xls", "Report.PDF", "a_b.txt", "zeta.doc"}},
        {"numbers", where({cmp("File size", CompareOp::GreaterEqual, int64_t{50})}),
         V{"budget.xls", "Report.PDF", "notes_1.txt"}},
        {"a number against a text that is one", where({cmp("File size", CompareOp::Equal, std::string("5000"))}),
         V{"budget.xls"}},
        {"every number is less than a text", where({cmp("NoOfPages", CompareOp::Less, std::string("abc"))}),
         V{"budget.xls", "Report.PDF", "a_b.txt", "notes_1.txt", "zeta.doc"}},
        {"no number is greater than a text", where({cmp("File size", CompareOp::Greater, std::string("abc"))}), V{}},
        {"date text against a day", where({cmp("Filedate", CompareOp::Less, std::string("2005-06-01"))}),
         V{"Report.PDF", "zeta.doc"}},
        {"date-time", where({cmp("Filedate", CompareOp::GreaterEqual, kiv::DateTime{2005, 6, 1, 0, 0, 0, 0})}),
         V{"budget.xls", "a_b.txt"}},
        {"no date is no match", where({cmp("Filedate", CompareOp::NotEqual, std::string("x"))}),
         V{"budget.xls", "Report.PDF", "a_b.txt", "zeta.doc"}},
        {"words in an indexed column", where({words("Title", "annual 2005")}), V{"Report.PDF"}},
        {"stop word prefix", where({words("Title", "the*")}), V{"budget.xls", "notes_1.txt"}},
        {"words in a column without a word index", where({words("Description writer", "o'hara ann")}),
         V{"budget.xls", "Report.PDF", "a_b.txt", "notes_1.txt", "zeta.doc"}},
        {"words of a number", where({words("File size", "5000")}), V{"budget.xls"}},
        {"words of a date", where({words("Filedate", "2005 31")}), V{"Report.PDF"}},
        {"folded non-ASCII words", where({words("Title", "ärger ÜBER café")}), V{}},
        {"folded non-ASCII words 2", where({words("Title", "ÄRGER öl")}), V{"a_b.txt"}},
        {"underscore is a word character", where({words("File name", "notes_*")}), V{"notes_1.txt"}},
        {"percent is no pattern", where({words("Title", "5*")}), V{"zeta.doc"}},
        {"empty prefix needs a word", where({words("Status", "*")}),
         V{"budget.xls", "Report.PDF", "a_b.txt", "zeta.doc"}},
        {"any of",
         where(
             {Condition::anyOfConditions({words("Title", "budget"), cmp("File size", CompareOp::Equal, int64_t{0})})}),
         V{"budget.xls", "zeta.doc"}},
        {"empty any of", where({Condition::anyOfConditions({})}), V{}},
        {"any of an indexed column and one without the index",
         where({Condition::anyOfConditions({words("Parent folders", "annual"), words("File name", "zeta*")})}),
         V{"budget.xls", "Report.PDF", "zeta.doc"}},
        {"any of two columns without the index",
         where({Condition::anyOfConditions({words("Filedate", "2005 31"), words("File size", "5000")})}),
         V{"budget.xls", "Report.PDF"}},
        {"words in an indexed column and in one without the index",
         where({words("Title", "annual"), words("Parent folders", "annual")}), V{"Report.PDF"}},
        {"conditions combine",
         where({words("Parent folders", "annual"), cmp("File size", CompareOp::Less, int64_t{1000})}), V{"Report.PDF"}},
    };
    auto sqlite = Catalogue::openInMemory();
    auto server = newStore();
    // Both catalogues get the records in the same order, which the unordered search at the end
    // relies on.
    for (const auto& d : corpus()) {
        sqlite->insertDocument(d);
        server->insertDocument(d);
    }
    for (const auto& c : cases) {
        // Each backend is held against the expected list, so a failure names the backend that is
        // wrong, and two backends with the same mistake do not pass.
        EXPECT_EQ(files(*sqlite, c.query), c.files) << "SQLite: " << c.what;
        EXPECT_EQ(files(*server, c.query), c.files) << "PostgreSQL: " << c.what;
    }
    // Without an order, both give the records in the order they were added, and a limit keeps
    // the first.
    SearchQuery added;
    // "the*" matches budget.xls, added second, and notes_1.txt, added third, so a limit of one
    // must keep budget.xls.
    added.where(words("Title", "the*"));
    added.limit = 1;
    EXPECT_EQ(files(*sqlite, added), V{"budget.xls"});
    EXPECT_EQ(files(*server, added), V{"budget.xls"});
}

class LongSearches : public StoreTest
{
};
KIV_STORE_TEST_SUITE(LongSearches);

// A search over more records than fit one page of a server's answer: every record once, in the
// order added, a limit across pages kept, and writes from the callback between rows allowed.
TEST_P(LongSearches, EveryRecordOnceInTheOrderAdded)
{
    auto s = newStore();
    // An odd number, so the halves differ: 1173 records are titled "odd" and 1172 "even", and
    // mixing them up shows in the counts.
    constexpr int kCount = 2345;
    {
        Transaction tx(*s);
        for (int i = kCount; i > 0; --i) { // key order is the reverse of the order added
            DocumentRecord d;
            d.driveMap = "Docs";
            // Five digits with leading zeros make the text order of the names equal to their
            // numeric order.
            d.fileName = fmt::format("{:05d}.pdf", i);
            d.title = i % 2 ? "odd" : "even";
            s->insertDocument(d);
        }
        tx.commit();
    }
    int expected = kCount;
    int seen = 0;
    bool inOrder = true;
    s->forEachDocument(SearchQuery{}, [&](const DocumentRecord& d) {
        // Expects 02345.pdf first and 00001.pdf last. After the first mismatch the && no longer
        // evaluates the comparison, so expected stops counting and inOrder stays false.
        inOrder = inOrder && d.fileName == fmt::format("{:05d}.pdf", expected--);
        ++seen;
        // Fires at records 500, 1000, 1500 and 2000, which gives the four checked documents
        // counted below. Each write changes a record the running search has just delivered.
        if (seen % 500 == 0) {
            DocumentRecord changed = d;
            changed.status = "Checked";
            s->updateDocument(changed);
        }
        return true;
    });
    EXPECT_EQ(seen, kCount);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(s->documentsByStatus("checked").size(), 4u);

    // Found by words over several pages: in the order added too, with a search of its own and a
    // write run from the callback between rows, and a reader stopping early leaves nothing open.
    int even = kCount - kCount % 2;
    int evens = 0;
    bool nestedFound = false;
    inOrder = true;
    s->forEachDocument(SearchQuery().where(Condition::textSearch("Title", "even")), [&](const DocumentRecord& d) {
        inOrder = inOrder && d.fileName == fmt::format("{:05d}.pdf", even);
        even -= 2;
        // At the 150th hit a second search runs to its end inside the first and must find all 1173
        // odd records; the outer search then has to carry on where it was.
        if (++evens == 150) {
            nestedFound = s->searchDocuments(SearchQuery().where(Condition::textSearch("Title", "odd"))).size() ==
                          static_cast<size_t>(kCount - kCount / 2);
            DocumentRecord changed = d;
            changed.status = "Rescan";
            s->updateDocument(changed);
        }
        return true;
    });
    EXPECT_EQ(evens, kCount / 2);
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(nestedFound);
    EXPECT_EQ(s->documentsByStatus("rescan").size(), 1u);
    // The callback returns false at the 1150th of 1172 hits, so each run stops with 22 still to
    // come. Repeating it on the same store checks that an abandoned search does not hinder the
    // next.
    for (int run = 0; run < 3; ++run) {
        int read = 0;
        s->forEachDocument(SearchQuery().where(Condition::textSearch("Title", "even")),
                           [&](const DocumentRecord&) { return ++read < 1150; });
        EXPECT_EQ(read, 1150);
    }

    // A prefix found in most records, in key order: the first thousand read in key order, the
    // rest found by the word index after them.
    SearchQuery byKey;
    // The prefix matches "odd", half of the records; in key order they must come as 00001, 00003
    // and so on, the reverse of the order added.
    byKey.where(Condition::textSearch("Title", "od*"));
    byKey.orderByKey = true;
    int nextOdd = 1;
    int odds = 0;
    inOrder = true;
    s->forEachDocument(byKey, [&](const DocumentRecord& d) {
        inOrder = inOrder && d.fileName == fmt::format("{:05d}.pdf", nextOdd);
        nextOdd += 2;
        ++odds;
        return true;
    });
    EXPECT_EQ(odds, kCount - kCount / 2);
    EXPECT_TRUE(inOrder);

    SearchQuery limited;
    limited.where(Condition::textSearch("Title", "odd"));
    limited.limit = 1100;
    const auto odd = s->searchDocuments(limited);
    ASSERT_EQ(odd.size(), 1100u);
    // Without key order the hits run down from 02345.pdf in steps of two, so the 1100th is 2345 -
    // 2 * 1099 = 147, that is 00147.pdf.
    EXPECT_EQ(odd.back().fileName, fmt::format("{:05d}.pdf", kCount - 2 * 1099));
}
