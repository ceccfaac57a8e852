// The catalogue tables through the public API: keys, ranges, transactions, counts, creation
// rules, types, excluded extensions, thumbnails and searches.

#include "catalogue/catalogue.h"
#include "catalogue/file_extensions.h"
#include "catalogue/type_records.h"
#include "catalogue_fixture.h"
#include "store_backends.h"
#include "util/error.h"

#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>
#include <sqlite3.h>
#include <thread>

using namespace kiv::catalogue;
using ::testing::HasSubstr;

namespace {

// Sets the three key parts and leaves the rest at their defaults, so the result can also stand as
// the expected value for a record with no other data.
FolderRecord folder(const std::string& dm, const std::string& parent, const std::string& name)
{
    FolderRecord f;
    f.driveMap = dm;
    f.parentFolders = parent;
    f.folder = name;
    return f;
}

// The document counterpart of folder(): the four key parts and nothing else.
DocumentRecord doc(const std::string& dm, const std::string& parent, const std::string& fold, const std::string& file)
{
    DocumentRecord d;
    d.driveMap = dm;
    d.parentFolders = parent;
    d.folder = fold;
    d.fileName = file;
    return d;
}

// A document with every field set.
DocumentRecord fullDoc(const std::string& dm, const std::string& parent, const std::string& fold,
                       const std::string& file)
{
    DocumentRecord d = doc(dm, parent, fold, file);
    d.documentType = "Report";
    d.title = "Title";
    d.author = "Author";
    d.subject = "Subject";
    d.category = "Category";
    // A line end of two characters inside the text: a store that normalised line ends would fail
    // the comparison.
    d.description = "Line 1\r\nLine 2";
    d.annotation = "Note";
    d.descriptionWriter = "W";
    d.keywords = "k1; k2";
    d.filedate = kiv::DateTime{2005, 1, 31, 23, 59, 58, 0};
    d.publisher = "Pub";
    d.xmpData = "<wyn:metadata/>";
    // 5 GiB is 5368709120; the first factor is an int64_t so that the product is not computed in
    // int, where it would overflow.
    d.fileSize = int64_t{5} * 1024 * 1024 * 1024; // beyond 32 bits
    d.noOfPages = 12;
    d.checkedBy = "ME";
    d.dateChecked = kiv::DateTime{2006, 2, 1, 0, 0, 0, 0};
    d.status = "Checked";
    return d;
}

// A folder with every field set.
FolderRecord fullFolder(const std::string& dm, const std::string& parent, const std::string& name)
{
    FolderRecord f = folder(dm, parent, name);
    f.folderTitle = "T";
    f.description = "Desc";
    f.keywords = "k";
    f.date = kiv::DateTime{2005, 1, 31, 10, 0, 0, 0};
    f.folderType = "Project";
    f.xmpData = "<x/>";
    f.owner = "Me";
    return f;
}

// Joins the key parts with bars and leaves the drive map out. An empty part keeps its bar, so a
// document of the top-level folder Reports reads "|Reports|own.pdf".
std::vector<std::string> keysOf(const std::vector<DocumentRecord>& docs)
{
    std::vector<std::string> out;
    for (const auto& d : docs) {
        out.push_back(d.parentFolders + "|" + d.folder + "|" + d.fileName);
    }
    return out;
}

// Runs SQL on a connection of its own, past the store and its rules, to put a catalogue file into
// a state the store would not produce. The ASSERT leaves this function, not the calling test.
void rawExec(const std::string& dbFile, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dbFile.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    // err stays null when the statement succeeds, and a null pointer must not be streamed as text.
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

// Adds nothing to StoreTest; a fixture name of its own is what lets the macro below run this group
// once for each backend.
class CatalogueKeys : public StoreTest
{
};
KIV_STORE_TEST_SUITE(CatalogueKeys);

TEST_P(CatalogueKeys, KeysIgnoreLetterCase)
{
    auto cat = newStore();
    cat->insertFolder(folder("Docs", "Annual", "Reports"));
    auto found = cat->findFolder({"DOCS", "annual", "REPORTS"});
    ASSERT_TRUE(found);
    // The look-up ignores case, but the record comes back in the spelling it was inserted with.
    EXPECT_EQ(found->folder, "Reports");
    EXPECT_THAT(threwMessage([&] { cat->insertFolder(folder("docs", "ANNUAL", "reports")); }),
                HasSubstr("already exists"));

    cat->insertDocument(doc("Docs", "Annual", "Reports", "Plan.pdf"));
    EXPECT_THAT(threwMessage([&] { cat->insertDocument(doc("Docs", "Annual", "Reports", "PLAN.PDF")); }),
                HasSubstr("already exists"));
    EXPECT_TRUE(cat->findDocument({"docs", "annual", "reports", "plan.pdf"}));
    // Still one record: the refused insert neither added a second nor replaced the first.
    EXPECT_EQ(cat->recordCount(Table::Documents), 1);

    // A key change onto an existing key is refused and leaves both records.
    cat->insertDocument(doc("Docs", "Annual", "Reports", "Other.pdf"));
    // The new name "plan.PDF" equals the stored "Plan.pdf" once case is ignored, so moving
    // Other.pdf there must fail as an insert would.
    EXPECT_THAT(threwMessage([&] {
                    cat->updateDocument({"Docs", "Annual", "Reports", "Other.pdf"},
                                        doc("Docs", "Annual", "Reports", "plan.PDF"));
                }),
                HasSubstr("already exists"));
    EXPECT_EQ(cat->recordCount(Table::Documents), 2);
}

// Keys fold ASCII letters only: a key with capitals beyond ASCII is found as it was written, in
// every look-up a population makes, and "équipe" is another key than "Équipe".
TEST_P(CatalogueKeys, LettersBeyondAsciiCompareAsWritten)
{
    auto cat = newStore();
    cat->insertFolder(folder("Docs", "Clients\\Comptabilité", "Équipe"));
    cat->insertDocument(doc("Docs", "Clients\\Comptabilité", "Équipe", "Ärger.PDF"));
    // Mixes both rules: the ASCII letters differ in case from the stored text and must still
    // match, while "é" and "É" are written just as stored.
    const FolderKey team{"DOCS", "clients\\COMPTABILITé", "Équipe"};
    EXPECT_TRUE(cat->findFolder(team));
    EXPECT_TRUE(cat->findDocument({"docs", "Clients\\Comptabilité", "Équipe", "Ärger.pdf"}));
    ASSERT_EQ(cat->folderDocumentStamps(team).size(), 1u);
    EXPECT_EQ(cat->folderDocuments(team).size(), 1u);
    // The folder is given as parent "Clients" and name "Comptabilité"; the store has to join them
    // into the parent path that the stored document carries.
    EXPECT_EQ(cat->documentsBelow({"Docs", "Clients", "Comptabilité"}).size(), 1u);
    EXPECT_EQ(cat->childFolders({"Docs", "Clients", "Comptabilité"}).size(), 1u);

    EXPECT_FALSE(cat->findFolder({"Docs", "Clients\\Comptabilité", "équipe"}));
    EXPECT_FALSE(cat->findDocument({"Docs", "Clients\\Comptabilité", "Équipe", "ärger.pdf"}));
    // Accepted as a new document, since "ä" and "Ä" are different letters to the key; hence two
    // stamps in the folder afterwards.
    cat->insertDocument(doc("Docs", "Clients\\Comptabilité", "Équipe", "ärger.pdf"));
    EXPECT_EQ(cat->folderDocumentStamps(team).size(), 2u);
}

TEST_P(CatalogueKeys, RootAndTopLevelFolders)
{
    auto cat = newStore();
    cat->insertFolder(folder("D", "", ""));       // the drive map's root record
    cat->insertFolder(folder("D", "", "Top"));    // directly under the root
    cat->insertFolder(folder("D", "Top", "Sub")); // one level down
    cat->insertFolder(folder("E", "", "Other"));
    // The outer parentheses keep the macro from taking the commas inside the braces as argument
    // separators.
    EXPECT_TRUE((FolderKey{"D", "", ""}.isRoot()));
    auto top = cat->childFolders({"D", "", ""});
    // The root record has empty parent folders as well, just like Top, yet it must not be listed
    // as a child of itself.
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].folder, "Top");
    auto sub = cat->childFolders({"D", "", "Top"});
    ASSERT_EQ(sub.size(), 1u);
    EXPECT_EQ(sub[0].parentFolders, "Top");
    EXPECT_TRUE(cat->hasChildFolders({"D", "", "Top"}));
    EXPECT_FALSE(cat->hasChildFolders({"D", "Top", "Sub"}));
    // The root record counts here: root, Top and Sub. The drive map is given as "d" to check that
    // its case is ignored too.
    EXPECT_EQ(cat->foldersOfDriveMap("d").size(), 3u);
    EXPECT_TRUE(cat->driveMapHasFolders("e"));
    EXPECT_FALSE(cat->driveMapHasFolders("F"));
}

class CatalogueRanges : public StoreTest
{
};
KIV_STORE_TEST_SUITE(CatalogueRanges);

// A folder's subtree is the documents whose parent path is the folder's path or starts with that
// path and a backslash. Comparing the bare prefix "Reports" would also take in "Reports2" and
// "Reports 2".
TEST_P(CatalogueRanges, DocumentsBelowAFolderSkipSiblingsWithTheSamePrefix)
{
    auto cat = newStore();
    for (const auto& d : {
             doc("D", "", "", "root.pdf"),
             doc("D", "", "Reports", "own.pdf"),             // the folder's own document
             doc("D", "Reports", "2005", "a.pdf"),           // child folder
             doc("D", "reports\\2005", "Q1", "b.pdf"),       // grandchild (case differs)
             doc("D", "Reports\\\xc3\x89lan", "X", "c.pdf"), // sorts after "zzz"
             doc("D", "Reports\\zzz", "Y", "d.pdf"),
             doc("D", "Reports2", "2005", "sibling.pdf"), // sibling folder Reports2
             doc("D", "Reports 2", "X", "sibling2.pdf"),
             doc("D", "", "Reports2", "sibling3.pdf"),
             doc("E", "Reports", "2005", "otherdrive.pdf"),
         }) {
        cat->insertDocument(d);
    }
    // own.pdf is missing because it lies in Reports itself, not below it. The order ignores ASCII
    // case and compares other bytes by value, so 0xC3, the first byte of "É", comes after "z".
    EXPECT_EQ(keysOf(cat->documentsBelow({"D", "", "Reports"})),
              (std::vector<std::string>{"Reports|2005|a.pdf", "reports\\2005|Q1|b.pdf", "Reports\\zzz|Y|d.pdf",
                                        "Reports\\\xc3\x89lan|X|c.pdf"}));
    // a.pdf lies in the folder itself and is left out; b.pdf is found although its parent path is
    // spelled "reports".
    EXPECT_EQ(keysOf(cat->documentsBelow({"D", "Reports", "2005"})),
              (std::vector<std::string>{"reports\\2005|Q1|b.pdf"}));
    // The root: every document of the drive map except the root folder's own.
    auto all = cat->documentsBelow({"D", "", ""});
    // Nine documents were inserted for drive map D, and root.pdf is the one left out.
    EXPECT_EQ(all.size(), 8u);
    for (const auto& d : all) {
        EXPECT_NE(d.fileName, "root.pdf");
        EXPECT_NE(d.fileName, "otherdrive.pdf");
    }
    EXPECT_EQ(keysOf(cat->folderDocuments({"d", "", "reports"})), (std::vector<std::string>{"|Reports|own.pdf"}));

    // Folders below use the same rule.
    for (const auto& f : {folder("D", "", "Reports"), folder("D", "Reports", "2005"), folder("D", "", "Reports2"),
                          folder("D", "Reports2", "X")}) {
        cat->insertFolder(f);
    }
    // Reports is not below itself, and X belongs to Reports2, so 2005 is the one folder left.
    auto below = cat->foldersBelow({"D", "", "Reports"});
    ASSERT_EQ(below.size(), 1u);
    EXPECT_EQ(below[0].folder, "2005");

    // Stopping early.
    int seen = 0;
    // The callback returns true for the first two documents and false at the third, which must be
    // the last one delivered.
    cat->forEachDocumentBelow({"D", "", ""}, [&](const DocumentRecord&) { return ++seen < 3; });
    EXPECT_EQ(seen, 3);

    // Removes a.pdf alone: the deletion covers the folder's own documents and leaves b.pdf in its
    // subfolder, so three of the four remain below Reports.
    EXPECT_EQ(cat->deleteFolderDocuments({"D", "Reports", "2005"}), 1);
    EXPECT_EQ(cat->documentsBelow({"D", "", "Reports"}).size(), 3u);
}

TEST_P(CatalogueRanges, DocumentsByStatusIgnoreCase)
{
    auto cat = newStore();
    auto a = doc("D", "", "F", "a");
    a.status = "Checked";
    auto b = doc("D", "", "F", "b");
    b.status = "Unchecked";
    auto c = doc("D", "", "E", "c");
    c.status = "checked";
    auto none1 = doc("D", "", "F", "n1");
    auto none2 = doc("D", "", "A", "n2");
    for (const auto& d : {a, b, c, none1, none2}) {
        cat->insertDocument(d);
    }
    // "Unchecked" contains the word but is another status: the whole text is compared, without
    // case. The hits come in key order, folder E before F, not in the order inserted.
    EXPECT_EQ(keysOf(cat->documentsByStatus("CHECKED")), (std::vector<std::string>{"|E|c", "|F|a"}));
    // An empty status is a list of its own, not a wildcard: it gives the two documents that have
    // none.
    EXPECT_EQ(keysOf(cat->documentsByStatus("")), (std::vector<std::string>{"|A|n2", "|F|n1"}));
    // A status given later moves the document between the two lists.
    none1.status = "Rescan";
    cat->updateDocument(none1);
    EXPECT_EQ(keysOf(cat->documentsByStatus("rescan")), (std::vector<std::string>{"|F|n1"}));
    EXPECT_EQ(keysOf(cat->documentsByStatus("")), (std::vector<std::string>{"|A|n2"}));
}

class CatalogueRecords : public StoreTest
{
};
KIV_STORE_TEST_SUITE(CatalogueRecords);

// Reads back through the key and compares field by field, so a failure names the field. The two
// dates and the size are the values most likely to change on their way through a column type.
TEST_P(CatalogueRecords, AllFieldsRoundTrip)
{
    auto cat = newStore();
    const DocumentRecord d = fullDoc("D", "A\\B", "C", "r.pdf");
    cat->insertDocument(d);
    auto r = cat->findDocument(d.key());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->description, d.description);
    EXPECT_EQ(r->filedate, d.filedate);
    EXPECT_EQ(r->fileSize, d.fileSize);
    EXPECT_EQ(r->noOfPages, 12);
    EXPECT_EQ(r->dateChecked, d.dateChecked);
    EXPECT_EQ(r->status, "Checked");
    EXPECT_EQ(r->xmpData, d.xmpData);
    // A missing key gives an empty optional, not an exception or an empty record.
    EXPECT_TRUE(cat->findDocument(doc("D", "A\\B", "C", "other").key()) == std::nullopt);

    FolderRecord f = fullFolder("D", "A", "B");
    // An empty text between filled ones must come back empty and must not shift or drop its
    // neighbours.
    f.description.clear();
    cat->insertFolder(f);
    auto g = cat->findFolder(f.key());
    ASSERT_TRUE(g);
    EXPECT_EQ(g->date, f.date);
    EXPECT_EQ(g->folderType, "Project");
    EXPECT_TRUE(g->description.empty());
}

// Empty texts are written as '' without being bound, so a statement used again must not carry the
// texts of the record written before it, and an update to empty texts must empty them.
TEST_P(CatalogueRecords, EmptyTextsStayEmptyAfterFullRecords)
{
    auto cat = newStore();
    const DocumentRecord full = fullDoc("D", "A", "B", "full.pdf");
    cat->insertDocument(full);

    const DocumentRecord bare = doc("D", "A", "B", "bare.pdf");
    // The order matters: the bare record follows the full one, so a text left over from the
    // earlier statement would turn up in it.
    cat->insertDocument(bare);
    EXPECT_EQ(cat->findDocument(bare.key()), bare);
    // Checks the other direction: writing the bare record must not have touched the full one.
    EXPECT_EQ(cat->findDocument(full.key()), full);

    DocumentRecord emptied = doc("D", "A", "B", "full.pdf");
    // Same key, every other field at its default: the update replaces the whole record, and it
    // does not treat empty values as "leave as it is".
    cat->updateDocument(full.key(), emptied);
    EXPECT_EQ(cat->findDocument(full.key()), emptied);

    const FolderRecord f = fullFolder("D", "A", "B");
    cat->insertFolder(f);
    const FolderRecord g = folder("D", "A", "C");
    cat->insertFolder(g);
    EXPECT_EQ(cat->findFolder(g.key()), g);
    const FolderRecord h = folder("D", "A", "B");
    // Repeats the check for folders: h has the key of f, so the full record must end up with no
    // more than its key.
    cat->updateFolder(f.key(), h);
    EXPECT_EQ(cat->findFolder(h.key()), h);
}

// A record with only its key, Filedate and File size is written by a statement of its own; a
// record with any one other field set keeps that field, and a root document keeps its empty key
// parts.
TEST_P(CatalogueRecords, EachFieldBeyondTheStampIsKept)
{
    auto cat = newStore();
    const DocumentRecord full = fullDoc("D", "A", "B", "full.pdf");
    using Set = void (*)(DocumentRecord&, const DocumentRecord&);
    // Each entry copies one field from the full record. The lambdas capture nothing, so they
    // convert to plain function pointers. A field added to DocumentRecord needs an entry here to
    // be covered.
    const std::pair<const char*, Set> fields[] = {
        {"Document Type", [](DocumentRecord& r, const DocumentRecord& f) { r.documentType = f.documentType; }},
        {"Title", [](DocumentRecord& r, const DocumentRecord& f) { r.title = f.title; }},
        {"Author", [](DocumentRecord& r, const DocumentRecord& f) { r.author = f.author; }},
        {"Subject", [](DocumentRecord& r, const DocumentRecord& f) { r.subject = f.subject; }},
        {"Category", [](DocumentRecord& r, const DocumentRecord& f) { r.category = f.category; }},
        {"Description", [](DocumentRecord& r, const DocumentRecord& f) { r.description = f.description; }},
        {"Annotation", [](DocumentRecord& r, const DocumentRecord& f) { r.annotation = f.annotation; }},
        {"Description writer",
         [](DocumentRecord& r, const DocumentRecord& f) { r.descriptionWriter = f.descriptionWriter; }},
        {"Keywords", [](DocumentRecord& r, const DocumentRecord& f) { r.keywords = f.keywords; }},
        {"Publisher", [](DocumentRecord& r, const DocumentRecord& f) { r.publisher = f.publisher; }},
        {"XMP data", [](DocumentRecord& r, const DocumentRecord& f) { r.xmpData = f.xmpData; }},
        {"NoOfPages", [](DocumentRecord& r, const DocumentRecord& f) { r.noOfPages = f.noOfPages; }},
        {"Checked by", [](DocumentRecord& r, const DocumentRecord& f) { r.checkedBy = f.checkedBy; }},
        {"Date checked", [](DocumentRecord& r, const DocumentRecord& f) { r.dateChecked = f.dateChecked; }},
        {"Status", [](DocumentRecord& r, const DocumentRecord& f) { r.status = f.status; }},
    };
    int n = 0;
    for (const auto& [name, set] : fields) {
        // The counter gives each record a file name of its own, f0.pdf to f14.pdf, so no insert
        // collides with an earlier one.
        DocumentRecord r = doc("D", "A", "B", "f" + std::to_string(n++) + ".pdf");
        // Every record carries the date and the size as well, so the field under test is all that
        // sets it apart from one that has just those.
        r.filedate = full.filedate;
        r.fileSize = 4096;
        set(r, full);
        ASSERT_NE(r, doc("D", "A", "B", r.fileName)) << name;
        cat->insertDocument(r);
        EXPECT_EQ(cat->findDocument(r.key()), r) << name;
    }
    DocumentRecord stamped = doc("D", "A", "B", "stamped.pdf");
    stamped.filedate = full.filedate;
    stamped.fileSize = 77;
    cat->insertDocument(stamped);
    // The case with no further field: compared whole, so a stray value in any other field would
    // show.
    EXPECT_EQ(cat->findDocument(stamped.key()), stamped);
    const DocumentRecord root = doc("D", "", "", "root.pdf");
    cat->insertDocument(root);
    EXPECT_EQ(cat->findDocument(root.key()), root);
    // Throws when the word index does not match the records, so the plain call is a check in
    // itself.
    cat->verifyWordIndex();
}

class CatalogueTransactions : public StoreTest
{
};
KIV_STORE_TEST_SUITE(CatalogueTransactions);

// Inside a population's batches the stamps of every folder are those stored, whether its subtree
// is small or holds more documents than a store reads ahead, and a document the batch inserts is
// among its folder's stamps at once.
TEST_P(CatalogueTransactions, FolderStampsInBatchesAreTheStoredOnes)
{
    auto cat = newStore();
    {
        BatchedTransaction fill(*cat, std::chrono::hours(1));
        fill.begin();
        // Puts 20001 documents into one folder, to form the large subtree; Leaf and Other are the
        // small ones to compare it with.
        for (int i = 0; i < 20001; ++i) {
            cat->insertDocument(doc("Docs", "Big", "Deep", fmt::format("d{:05d}.txt", i)));
        }
        cat->insertDocument(doc("Docs", "Big\\Deep", "Leaf", "leaf.txt"));
        cat->insertDocument(doc("Docs", "", "Other", "o1.txt"));
        cat->insertDocument(doc("Docs", "", "Other", "o2.txt"));
        ASSERT_TRUE(fill.commit());
    }
    BatchedTransaction tx(*cat, std::chrono::hours(1));
    tx.begin();
    // Collects names in a set, because the order of the stamps is not what is being tested.
    const auto names = [&](const FolderKey& f) {
        std::set<std::string> out;
        for (const auto& s : cat->folderDocumentStamps(f)) {
            out.insert(s.fileName);
        }
        return out;
    };
    // Asks for the small folder below the large one first, before anything has been read for Deep
    // itself.
    EXPECT_EQ(names({"Docs", "Big\\Deep", "Leaf"}), (std::set<std::string>{"leaf.txt"}));
    EXPECT_EQ(cat->folderDocumentStamps({"docs", "BIG", "deep"}).size(), 20001u);
    // A folder without documents gives an empty list, even when its neighbours under the same
    // parent have some.
    EXPECT_EQ(names({"Docs", "Big\\Deep", "Empty"}), std::set<std::string>{});
    EXPECT_EQ(names({"Docs", "", "Other"}), (std::set<std::string>{"o1.txt", "o2.txt"}));
    // The root has no documents of its own here; those of its subfolders must not be reported as
    // its own.
    EXPECT_EQ(names({"Docs", "", ""}), std::set<std::string>{});
    // Inserted after the stamps of Other were read, so an answer kept from that earlier read would
    // lack o3.txt.
    cat->insertDocument(doc("Docs", "", "Other", "o3.txt"));
    EXPECT_EQ(names({"Docs", "", "Other"}), (std::set<std::string>{"o1.txt", "o2.txt", "o3.txt"}));
    // Reads Leaf again to see that the insert into another folder did not disturb what is known
    // about it.
    EXPECT_EQ(names({"Docs", "Big\\Deep", "Leaf"}), (std::set<std::string>{"leaf.txt"}));
}

// The documents a batch inserts are read back inside it and kept by its commit; a refused one
// fails the batch, at the latest at its commit, and takes the batch's other records with it; a
// rolled-back batch leaves nothing. Enough documents to fill several of a server's statements; the
// refused name holds what a server puts between the parts of a key it shows.
TEST_P(CatalogueTransactions, BatchedInsertsAreReadBackAndARefusalFailsTheirBatch)
{
    auto cat = newStore();
    cat->insertDocument(doc("D", "", "F", "kept, a)=(b.pdf"));
    {
        BatchedTransaction tx(*cat, std::chrono::hours(1));
        tx.begin();
        for (int i = 0; i < 1203; ++i) {
            cat->insertDocument(doc("D", "", "F", fmt::format("n{:04d}.pdf", i)));
            // Folders are inserted between the documents, at each even i from 0 to 1202, which
            // makes 602. Inserts of two kinds are thus under way at the same time.
            if (i % 2 == 0) {
                cat->insertFolder(folder("D", "F", fmt::format("sub{:04d}", i)));
            }
        }
        // Asks for the last document inserted, in another letter case, while the batch is open:
        // pending inserts have to be visible to look-ups.
        EXPECT_TRUE(cat->findDocument({"d", "", "f", "N1202.PDF"}));
        EXPECT_EQ(cat->childFolders({"D", "", "F"}).size(), 602u);
        cat->insertDocument(doc("D", "", "G", "g.pdf"));
        // 1203 from the loop and the one inserted before the batch. The document just added to G
        // must not be counted in F.
        EXPECT_EQ(cat->folderDocumentStamps({"D", "", "F"}).size(), 1204u);
        cat->insertDocument(doc("D", "", "F", "f.pdf"));
        // The count is repeated after one more insert, so a result remembered from the call above
        // would be one short.
        EXPECT_EQ(cat->folderDocumentStamps({"d", "", "f"}).size(), 1205u);
        EXPECT_EQ(cat->folderDocumentStamps({"D", "", "G"}).size(), 1u);
        cat->insertDocument(doc("D", "", "F", "last.pdf"));
        EXPECT_TRUE(tx.commit());
    }
    // The first document, 1203 from the loop, g.pdf, f.pdf and last.pdf add up to 1207; without
    // g.pdf, folder F has 1206.
    EXPECT_EQ(cat->recordCount(Table::Documents), 1207);
    EXPECT_EQ(cat->folderDocumentStamps({"D", "", "F"}).size(), 1206u);
    {
        BatchedTransaction tx(*cat, std::chrono::hours(1));
        // begin, inserts and commit all sit inside the lambda, since a backend may report the
        // refused insert at once or as late as the commit.
        const std::string refused = threwMessage([&] {
            tx.begin();
            cat->insertDocument(doc("D", "", "F", "new1.pdf"));
            cat->insertDocument(doc("D", "", "F", "KEPT, A)=(B.pdf"));
            cat->insertDocument(doc("D", "", "F", "new2.pdf"));
            tx.commit();
        });
        // The message shows the name as the refused insert spelled it, not as stored, and the
        // empty parent folders leave no double slash.
        EXPECT_EQ(refused, "Document D/F/KEPT, A)=(B.pdf already exists in the catalogue");
        BatchedTransaction again(*cat, std::chrono::hours(1));
        EXPECT_EQ(threwMessage([&] {
                      again.begin();
                      cat->insertFolder(folder("D", "F", "new"));
                      // Clashes with sub0000, inserted at i = 0 in the first batch. The folder
                      // "new" before it has to disappear with the batch.
                      cat->insertFolder(folder("D", "F", "SUB0000"));
                      again.commit();
                  }),
                  "Folder D/F/SUB0000 already exists in the catalogue");
    }
    {
        // More than one of a server's statements: one of them is still out when the batch rolls back.
        BatchedTransaction tx(*cat, std::chrono::hours(1));
        tx.begin();
        for (int i = 0; i < 1400; ++i) {
            cat->insertDocument(doc("D", "", "H", fmt::format("h{:04d}.pdf", i)));
        }
        // Goes to another folder than the 1400 before it. There is no commit, so the end of the
        // block undoes them all.
        cat->insertDocument(doc("D", "", "F", "dropped.pdf"));
    } // rolled back
    // A rollback also drops a statement sent and refused, without failing; the store goes on. A
    // catalogue file refuses the insert when it writes the rows it gathered, a server when the
    // statement's result is read.
    cat->gatherInserts(true);
    cat->beginTransaction();
    // The clash comes first and many inserts follow, so a store that sends rows in groups has
    // already sent the bad one by the time the rollback comes.
    const std::string refusedBeforeRollback = threwMessage([&] {
        cat->insertDocument(doc("D", "", "F", "KEPT, A)=(B.PDF"));
        for (int i = 0; i < 1400; ++i) {
            cat->insertDocument(doc("D", "", "H", fmt::format("h{:04d}.pdf", i)));
        }
    });
    // Both outcomes are right: "(no error)" when the refusal is still waiting to be read, the
    // message when it has come out during the inserts.
    EXPECT_THAT(refusedBeforeRollback,
                ::testing::AnyOf("(no error)", "Document D/F/KEPT, A)=(B.PDF already exists in the catalogue"));
    EXPECT_NO_THROW(cat->rollback());
    // Switches gathering off again, so the checks below run in the store's ordinary mode.
    cat->gatherInserts(false);
    EXPECT_FALSE(cat->inTransaction());
    // The same total as after the first batch: neither the two failed batches nor the two
    // rolled-back ones left a document.
    EXPECT_EQ(cat->recordCount(Table::Documents), 1207);
    EXPECT_FALSE(cat->findDocument({"D", "", "H", "h0000.pdf"}));
    EXPECT_FALSE(cat->findDocument({"D", "", "F", "new1.pdf"}));
    EXPECT_FALSE(cat->findDocument({"D", "", "F", "dropped.pdf"}));
    EXPECT_FALSE(cat->findFolder({"D", "F", "new"}));
    EXPECT_EQ(cat->childFolders({"D", "", "F"}).size(), 602u);
    cat->verifyWordIndex();
}

// Records written in batches come back exactly as written, whatever their texts hold: tabs, line
// ends, backslashes, quotes, non-ASCII letters, no date; and their words are found.
TEST_P(CatalogueTransactions, BatchedRecordsKeepEveryCharacterOfTheirTexts)
{
    auto cat = newStore();
    DocumentRecord d = doc("D", "Tab\tParent", "Back\\slash", "it's \"q\".pdf");
    // Holds both kinds of line end, a non-ASCII capital and the characters \N, which stand for
    // null in the text form of PostgreSQL's COPY; text written there without escaping would come
    // back changed.
    d.title = "line one\nline two\r\nÄrger \\N end";
    d.description = "tab\there 'quoted' \\ x";
    d.fileSize = 1234;
    // No date next to a leap day in dateChecked: the missing value must stay missing and not take
    // the place of the other.
    d.filedate = {};
    d.dateChecked = kiv::DateTime{2024, 2, 29, 23, 59, 58, 0};
    FolderRecord f = folder("D", "Tab\tParent", "Back\\slash");
    f.description = "a\tb\nc";
    cat->gatherInserts(true);
    cat->beginTransaction();
    cat->insertFolder(f);
    cat->insertDocument(d);
    cat->commit();
    cat->gatherInserts(false);

    // Compares the whole record, found by a key that itself holds a tab, a backslash and quotes.
    EXPECT_EQ(cat->findDocument(d.key()), d);
    EXPECT_EQ(cat->findFolder(f.key()), f);
    SearchQuery byWords;
    // Finds "Ärger" by "ärger" and takes the two words from different lines in another order:
    // words are folded and matched one by one.
    byWords.where(Condition::textSearch("Title", "ärger two"));
    ASSERT_EQ(cat->searchDocuments(byWords).size(), 1u);
    SearchQuery byQuote;
    // The apostrophe is dropped from words, so "it's" in the file name is found as "its".
    byQuote.where(Condition::textSearch("File name", "its"));
    EXPECT_EQ(cat->searchDocuments(byQuote).size(), 1u);
    SearchQuery byParent;
    // The tab in "Tab\tParent" separates words, so the second part is found alone.
    byParent.where(Condition::textSearch("Parent folders", "parent"));
    EXPECT_EQ(cat->searchDocuments(byParent).size(), 1u);
    cat->verifyWordIndex();
}

TEST_P(CatalogueTransactions, BeginCommitRollback)
{
    auto cat = newStore();
    cat->beginTransaction();
    EXPECT_TRUE(cat->inTransaction());
    EXPECT_THAT(threwMessage([&] { cat->beginTransaction(); }), HasSubstr("already active"));
    cat->insertDocument(doc("D", "", "F", "a"));
    cat->rollback();
    EXPECT_FALSE(cat->inTransaction());
    // Zero shows that the rollback undid the insert made after begin, although a second begin had
    // been refused in between.
    EXPECT_EQ(cat->recordCount(Table::Documents), 0);

    {
        Transaction tx(*cat);
        cat->insertDocument(doc("D", "", "F", "b"));
        {
            // A second one joins the active transaction and leaves it to its owner.
            Transaction second(*cat);
            // Leaving this block destroys the joined transaction without a commit. That must not
            // end or undo the outer one, which the check after the block confirms.
            EXPECT_TRUE(second.joined());
        }
        EXPECT_TRUE(cat->inTransaction());
        tx.commit();
    }
    EXPECT_EQ(cat->recordCount(Table::Documents), 1);

    try {
        // No commit is reached: the exception unwinds tx, whose destructor rolls back before the
        // handler runs, so the count stays at one.
        Transaction tx(*cat);
        cat->insertDocument(doc("D", "", "F", "c"));
        throw kiv::Error("stop");
    } catch (const kiv::Error&) {
    }
    EXPECT_FALSE(cat->inTransaction());
    EXPECT_EQ(cat->recordCount(Table::Documents), 1);
    // A commit needs an active transaction; the one above ended with its rollback.
    EXPECT_THROW(cat->commit(), kiv::Error);
}

class CatalogueSearch : public StoreTest
{
};
KIV_STORE_TEST_SUITE(CatalogueSearch);

TEST_P(CatalogueSearch, ConditionsCombine)
{
    auto cat = newStore();
    auto a = doc("D", "", "F", "a.pdf");
    a.title = "Annual report";
    a.fileSize = 100;
    a.filedate = kiv::DateTime{2005, 1, 31, 10, 0, 0, 0};
    auto b = doc("D", "", "F", "b.pdf");
    b.title = "Annual budget";
    b.fileSize = 5000;
    b.filedate = kiv::DateTime{2006, 3, 1, 0, 0, 0, 0};
    auto c = doc("D", "", "G", "c.txt");
    // Holds "annual" in the subject alone and has no date, so it tells a title search from a
    // subject search and must stay out of date comparisons.
    c.title = "Minutes";
    c.subject = "annual meeting";
    c.fileSize = 50;
    for (const auto& d : {a, b, c}) {
        cat->insertDocument(d);
    }
    // Takes the query by value, so it can ask for key order without changing the caller's query.
    auto names = [&](SearchQuery q) {
        q.orderByKey = true;
        std::vector<std::string> out;
        for (const auto& d : cat->searchDocuments(q)) {
            out.push_back(d.fileName);
        }
        return out;
    };
    using V = std::vector<std::string>;
    // The column is named "title" here and "Title" elsewhere: column names ignore case. c.txt must
    // not appear, as its match is in the subject.
    EXPECT_EQ(names(SearchQuery().where(Condition::textSearch("title", "annual"))), (V{"a.pdf", "b.pdf"}));
    // Conditions added one after another are joined with AND. Both annual titles pass the size
    // limit, but b.pdf is dated March 2006, so a.pdf is left.
    EXPECT_EQ(names(SearchQuery()
                        .where(Condition::textSearch("Title", "annual"))
                        .where(Condition::compare("File size", CompareOp::LessEqual, int64_t{102400}))
                        .where(Condition::compare("Filedate", CompareOp::Less, std::string("2006-01-01")))),
              (V{"a.pdf"}));
    EXPECT_EQ(names(SearchQuery().where(Condition::anyOfConditions(
                  {Condition::textSearch("Title", "annual"), Condition::textSearch("Subject", "annual")}))),
              (V{"a.pdf", "b.pdf", "c.txt"}));
    // b.pdf is dated at exactly this moment, so the comparison has to include its bound.
    EXPECT_EQ(names(SearchQuery().where(
                  Condition::compare("Filedate", CompareOp::GreaterEqual, kiv::DateTime{2006, 3, 1, 0, 0, 0, 0}))),
              (V{"b.pdf"}));
    SearchQuery limited;
    limited.where(Condition::textSearch("Title", "ann*"));
    // Two titles match the prefix; the limit alone brings the result down to one.
    limited.limit = 1;
    EXPECT_EQ(cat->searchDocuments(limited).size(), 1u);

    FolderRecord f = folder("D", "Projects\\2005", "Bridge");
    f.keywords = "steel; river";
    cat->insertFolder(f);
    // The backslash separates words, so "Projects\2005" answers the search for "projects 2005",
    // and "riv*" finds "river" after the semicolon.
    auto folders = cat->searchFolders(SearchQuery()
                                          .where(Condition::textSearch("Parent folders", "projects 2005"))
                                          .where(Condition::textSearch("Keywords", "riv*")));
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0].folder, "Bridge");
}

// OR groups of word searches run as one word-index expression when the index answers every
// member, and through subqueries otherwise; both ways give the rows the search rules give.
TEST_P(CatalogueSearch, OrGroupsOfWordSearchesFindTheSameRowsEitherWay)
{
    auto cat = newStore();
    // Title and subject are the two columns the groups search; everything else stays the same, so
    // these texts alone decide the hits.
    auto add = [&](const char* file, const char* title, const char* subject) {
        auto d = doc("D", "", "F", file);
        d.title = title;
        d.subject = subject;
        cat->insertDocument(d);
    };
    add("a.pdf", "Annual report", "");
    add("b.pdf", "Annual budget", "theatre");
    add("c.txt", "Minutes", "annual meeting");
    add("d.txt", "Other", "");
    auto anyOf = [](const char* title, const char* subject) {
        return Condition::anyOfConditions(
            {Condition::textSearch("Title", title), Condition::textSearch("Subject", subject)});
    };
    using V = std::vector<std::string>;
    struct Case
    {
        const char* title;
        const char* subject;
        V expected;
    };
    // Each member needs all its words in its own column: "annual budget" gives b.pdf by its title,
    // while c.txt has "annual" in the subject but no "budget". For "minutes" or "th*", c.txt comes
    // from its title and b.pdf from "theatre". A member that can match nothing leaves the result
    // to the other one.
    const Case cases[] = {
        {"annual", "annual", {"a.pdf", "b.pdf", "c.txt"}},
        {"annual budget", "annual budget", {"b.pdf"}},
        {"ann*", "meet*", {"a.pdf", "b.pdf", "c.txt"}},
        {"minutes", "th*", {"b.pdf", "c.txt"}}, // stop words begin with "th": the column text decides too
        {"an*x", "annual", {"c.txt"}},          // an impossible member adds nothing
        {"an*x", "mee*ting", {}},               // every member impossible
        {"the", "nothing", {"a.pdf", "b.pdf", "c.txt", "d.txt"}}, // no words left: every row
    };
    for (const auto& c : cases) {
        SearchQuery q;
        q.where(anyOf(c.title, c.subject));
        q.orderByKey = true;
        V got;
        for (const auto& d : cat->searchDocuments(q)) {
            got.push_back(d.fileName);
        }
        EXPECT_EQ(got, c.expected) << c.title << " | " << c.subject;
    }
    SearchQuery both;
    // The group is joined with AND to a search on the title: three files satisfy the group, but
    // c.txt alone is titled Minutes.
    both.where(Condition::textSearch("Title", "minutes")).where(anyOf("annual", "annual"));
    ASSERT_EQ(cat->searchDocuments(both).size(), 1u);
    EXPECT_EQ(cat->searchDocuments(both)[0].fileName, "c.txt");
    SearchQuery limited;
    limited.where(anyOf("annual", "annual"));
    // Three rows match, so two shows that the limit applies to the group as a whole and that no
    // row is counted once for each member.
    limited.limit = 2;
    EXPECT_EQ(cat->searchDocuments(limited).size(), 2u);
}

// Key order over a word found in most rows reads the first rows through the table in key order
// and the rest through the word index; over a rare word the index finds the rows and they are
// sorted. Rows are inserted out of key order, and folder names differ in case, so that every way
// must sort as the key index does (without regard to case).
TEST_P(CatalogueSearch, KeyOrderHoldsForFrequentAndRareWords)
{
    auto cat = newStore();
    std::vector<std::string> common;
    std::vector<std::string> rare;
    cat->beginTransaction();
    for (int i = 2999; i >= 0; --i) {
        char name[16];
        // 7919 has no factor in common with 3000, so each i gives a different name from f0000 to
        // f2999 in scattered order: i = 2999 gives f1081, i = 1 gives f1919.
        std::snprintf(name, sizeof name, "f%04d.pdf", (i * 7919) % 3000);
        // By byte value "B" sorts before "a", ignoring case it sorts after it. An ordering that
        // minds case would put the two folders the wrong way round.
        auto d = doc("D", "", i % 2 ? "B" : "a", name);
        // 600 of the 3000 rows are multiples of five, which leaves "common" in 2400, the frequent
        // word. "rare" goes to the 31 multiples of 97.
        d.title = (i % 5 == 0) ? "other words" : "common words";
        d.subject = (i % 97 == 0) ? "rare" : "";
        d.fileSize = i;
        cat->insertDocument(d);
        // Written with a lower-case folder letter, so the plain std::sort below yields the order
        // that the case-blind key index must give.
        std::string key = (i % 2 ? "b/" : "a/") + std::string(name);
        if (i % 5 != 0) {
            common.push_back(key);
        }
        if (i % 97 == 0) {
            rare.push_back(key);
        }
    }
    cat->commit();
    std::sort(common.begin(), common.end());
    std::sort(rare.begin(), rare.end());
    // Turns the hits into the same lower-case form as the expected lists without sorting them, so
    // the comparison tests the store's own order.
    auto keys = [&](SearchQuery q) {
        q.orderByKey = true;
        std::vector<std::string> out;
        for (const auto& d : cat->searchDocuments(q)) {
            out.push_back((d.folder == "B" ? "b/" : "a/") + d.fileName);
        }
        return out;
    };
    auto anyOf = [](const char* words) {
        return Condition::anyOfConditions(
            {Condition::textSearch("Title", words), Condition::textSearch("Subject", words)});
    };
    // The first n expected keys; n must not exceed the 2400 in common.
    auto first = [&](size_t n) { return std::vector<std::string>(common.begin(), common.begin() + n); };
    EXPECT_EQ(keys(SearchQuery().where(Condition::textSearch("Title", "common"))), common);
    EXPECT_EQ(keys(SearchQuery().where(anyOf("comm*"))), common);
    EXPECT_EQ(keys(SearchQuery().where(anyOf("rare"))), rare);
    // 10 lies well inside the first thousand rows, 1000 ends with them and 1500 goes past them,
    // where rows found in a different way have to follow without a gap or a repeat.
    for (int64_t limit : {10, 1000, 1500}) {
        SearchQuery limited;
        limited.where(anyOf("common"));
        limited.limit = limit;
        EXPECT_EQ(keys(limited), first(static_cast<size_t>(limit))) << limit;
    }
    auto small = keys(SearchQuery()
                          .where(Condition::textSearch("Title", "common"))
                          .where(Condition::compare("File size", CompareOp::Less, int64_t{100})));
    // File size equals i, so the condition keeps i from 0 to 99; twenty of these are multiples of
    // five and lack the word, which leaves 80.
    EXPECT_EQ(small.size(), 80u);
    EXPECT_TRUE(std::is_sorted(small.begin(), small.end()));
}

class CatalogueTypes : public StoreTest
{
};
KIV_STORE_TEST_SUITE(CatalogueTypes);

TEST_P(CatalogueTypes, LookupsAndExcludedExtensions)
{
    auto cat = newStore();
    TypeConfigRecord t;
    t.typeName = "Project";
    t.htmlForm = "<form/>";
    t.xslDoc = "<xsl/>";
    addType(*cat, TypeKind::Folder, t);
    // t is used again, so the document type keeps the style sheet "<xsl/>" set above and differs
    // in name and form.
    t.typeName = "Invoice";
    t.htmlForm = "<form id='inv'/>";
    addType(*cat, TypeKind::Document, t);
    EXPECT_EQ(cat->folderTypeHtmlForm("project"), "<form/>");
    EXPECT_EQ(cat->folderTypeXslDoc("PROJECT"), "<xsl/>");
    EXPECT_EQ(cat->docTypeHtmlForm("Invoice"), "<form id='inv'/>");
    EXPECT_EQ(cat->docTypeXslDoc("Invoice"), "<xsl/>");
    // An unknown type gives an empty text and no error.
    EXPECT_EQ(cat->folderTypeHtmlForm("Unknown"), "");
    // Project exists as a folder type only: the two kinds do not share names.
    EXPECT_EQ(cat->docTypeXslDoc("Project"), "");
    // Refused because "PROJECT" equals "Project" without regard to case; the list of names after
    // it still has the first spelling.
    EXPECT_THROW(addType(*cat, TypeKind::Folder, TypeConfigRecord{"PROJECT", "", "", "", "", {}, ""}), kiv::Error);
    EXPECT_EQ(cat->typeNames(TypeKind::Folder), std::vector<std::string>{"Project"});

    excludeExtension(*cat, {".TMP", "temporary"});
    // Given without a dot and, on the next line, with blanks around it: both are stored in the
    // form with a leading dot and no blanks.
    excludeExtension(*cat, {"bak", ""});
    excludeExtension(*cat, {" .~lock ", ""});
    EXPECT_THAT(threwMessage([&] { excludeExtension(*cat, {".tmp", ""}); }), HasSubstr("already excluded"));
    // Sorted without regard to case, so ".TMP" follows ".bak"; "~" has a higher code than the
    // letters and comes last. The spelling ".TMP" is kept.
    EXPECT_EQ(excludedExtensions(*cat), (std::vector<std::string>{".bak", ".TMP", ".~lock"}));
    // The dot may be left out here too, and the case may differ; the second removal finds nothing
    // and returns false.
    EXPECT_TRUE(removeExcludedExtension(*cat, "tmp"));
    EXPECT_FALSE(removeExcludedExtension(*cat, ".tmp"));
    EXPECT_EQ(cat->recordCount(Table::FileExt), 2);
}

class CatalogueThumbnails : public StoreTest
{
};
KIV_STORE_TEST_SUITE(CatalogueThumbnails);

TEST_P(CatalogueThumbnails, PutReplacesAndDriveMapPurgeRemoves)
{
    auto cat = newStore();
    // The parent folders stay empty, so the thumbnail belongs to the top-level folder Pics.
    ThumbnailRecord t;
    t.driveMap = "D";
    t.folder = "Pics";
    t.fileName = "a.jpg";
    t.size = 1234;
    t.date = kiv::DateTime{2005, 1, 31, 10, 0, 0, 0};
    t.blob = {0xFF, 0xD8, 0x00, 0x01};
    cat->putThumbnail(t);
    t.size = 99;
    t.blob = {1, 2, 3};
    // Same key with a new size and a shorter blob: the second put must replace the record whole,
    // with no bytes left from the first.
    cat->putThumbnail(t);
    auto r = cat->findThumbnail({"d", "", "pics", "A.JPG"});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->size, 99);
    EXPECT_EQ(r->blob, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(cat->folderThumbnails({"D", "", "Pics"}).size(), 1u);
    // One record after two puts, so the second did not add another.
    EXPECT_EQ(cat->recordCount(Table::Thumbnails), 1);
    EXPECT_TRUE(cat->deleteThumbnail(t.key()));
    EXPECT_FALSE(cat->findThumbnail(t.key()));
}

// Works on catalogue files in a temporary directory and is not run per backend, since damage,
// reopening and file versions concern the SQLite file.
class CatalogueFiles : public TempDirTest
{
};

TEST_F(CatalogueFiles, CreateMakesEveryTableAndStartupRecreatesOnlyFive)
{
    {
        // The enclosing block closes the catalogue before its tables are dropped through another
        // connection.
        auto cat = Catalogue::create(m_dir, "jsmith");
        for (Table t : {Table::DriveMap, Table::Folders, Table::Documents, Table::Thumbnails, Table::Users,
                        Table::FolderCfg, Table::DocCfg, Table::FileExt, Table::SavedSearches}) {
            EXPECT_TRUE(cat->tableExists(t)) << tableName(t);
        }
        EXPECT_EQ(cat->schemaVersion(), 3);
        // The name given as "jsmith" is stored upper-cased, and this first user is an
        // administrator.
        EXPECT_EQ(cat->users().at(0).userId, "JSMITH");
        EXPECT_TRUE(cat->users().at(0).isAdmin());
        EXPECT_TRUE(std::filesystem::is_directory(path("logs")));
    }
    EXPECT_THAT(threwMessage([&] { Catalogue::create(m_dir, "other"); }), HasSubstr("already exists"));

    rawExec(path("kiv.db"), "DROP TABLE users; DROP TABLE DriveMap; DROP TABLE Thumbnails; DROP TABLE FolderCfg;"
                            "DROP TABLE FileExt;");
    // Opening makes three of the dropped tables again. FolderCfg and FileExt stay missing, and
    // that does not stop the catalogue from opening.
    auto cat = Catalogue::open(m_dir);
    for (Table t : {Table::DriveMap, Table::Thumbnails, Table::Users}) {
        EXPECT_TRUE(cat->tableExists(t)) << tableName(t);
    }
    EXPECT_FALSE(cat->tableExists(Table::FolderCfg));
    EXPECT_FALSE(cat->tableExists(Table::FileExt));
    // A missing configuration table is reported by name when it is first used, so the parts that
    // do not need it go on working.
    EXPECT_THAT(threwMessage([&] { cat->folderTypeHtmlForm("x"); }), HasSubstr("Table FolderCfg is missing"));
    EXPECT_THAT(threwMessage([&] { excludedExtensions(*cat); }), HasSubstr("Table FileExt is missing"));
    EXPECT_EQ(cat->docTypeHtmlForm("x"), ""); // DocCfg is still there
    // The table is back but its rows are not: the administrator made by create is gone with the
    // dropped table.
    EXPECT_EQ(cat->recordCount(Table::Users), 0);
}

TEST_F(CatalogueFiles, BadInputGivesClearMessagesAndKeepsFiles)
{
    // Opening does not create: in an empty directory it fails with a message of its own.
    EXPECT_THAT(threwMessage([&] { Catalogue::open(m_dir); }), HasSubstr("No catalogue in"));

    // A damaged catalogue file is reported and left as it was.
    const std::string garbage(5000, 'x');
    {
        // The stream is a temporary that closes at the end of the statement, so the bytes are on
        // disk before open reads them.
        std::ofstream(path("kiv.db"), std::ios::binary) << garbage;
    }
    EXPECT_THAT(threwMessage([&] { Catalogue::open(m_dir); }), HasSubstr("damaged"));
    std::ifstream in(path("kiv.db"), std::ios::binary);
    // The extra parentheses make this a variable; without them the line would declare a function.
    std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, garbage);

    // A directory that cannot be made.
    {
        std::ofstream(path("plainfile")) << "x";
    }
    // plainfile is an ordinary file, so no directory can be made beneath it.
    EXPECT_THAT(threwMessage([&] { Catalogue::create(path("plainfile/sub"), "u"); }),
                HasSubstr("Cannot create the catalogue directory"));
}

TEST_F(CatalogueFiles, DataSurvivesReopen)
{
    {
        auto cat = Catalogue::create(m_dir, "me");
        // Declared after the catalogue and therefore destroyed before it, while the store it
        // refers to still exists.
        Transaction tx(*cat);
        auto d = doc("D", "A", "B", "c.pdf");
        d.title = "Persistent words";
        cat->insertDocument(d);
        tx.commit();
    }
    {
        auto cat = Catalogue::open(m_dir);
        EXPECT_EQ(cat->recordCount(Table::Documents), 1);
        EXPECT_EQ(cat->searchDocuments(SearchQuery().where(Condition::textSearch("Title", "persistent"))).size(), 1u);
        cat->verifyWordIndex();
    }
    // A record changed behind the store's back leaves the index out of step: the check sees it
    // and a rebuild mends it.
    rawExec(path("kiv.db"), "UPDATE Documents SET Title = 'Changed words'");
    // Opening succeeds although the index still holds the old title; the mismatch shows when it is
    // asked for.
    auto cat = Catalogue::open(m_dir);
    EXPECT_THROW(cat->verifyWordIndex(), kiv::Error);
    cat->rebuildWordIndex();
    cat->verifyWordIndex();
    // The new word is found after the rebuild, so the index was made again from the records
    // themselves.
    EXPECT_EQ(cat->searchDocuments(SearchQuery().where(Condition::textSearch("Title", "changed"))).size(), 1u);
}

// Reads the first column of the first row over a separate connection. It gives "(no row)" when the
// statement cannot be prepared, for instance because a table is missing, and when there is no row.
std::string rawText(const std::string& dbFile, const std::string& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(dbFile.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    std::string out = "(no row)";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
        // Copied into a string before the finalize below, which makes SQLite's pointer invalid.
        out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// A commit that leaves a large log behind has it copied into the catalogue file on the
// catalogue's own thread: while the catalogue stays open, and also when it is closed at once.
TEST_F(CatalogueFiles, LargeCommitsAreCopiedOutOfTheLog)
{
    // 40 documents of half a megabyte: more than the 16 MB of log that ask for a copy.
    const std::string big(512 * 1024, 'x');
    auto insertMany = [&](Catalogue& cat, const std::string& folder) {
        Transaction tx(cat);
        for (int i = 0; i < 40; ++i) {
            auto d = doc("D", "A", folder, "f" + std::to_string(i) + ".pdf");
            d.publisher = big;
            cat.insertDocument(d);
        }
        tx.commit();
    };
    auto cat = Catalogue::create(m_dir, "me");
    // Taken after creation and before the first large commit, so the growth measured later comes
    // from that commit.
    const auto before = std::filesystem::file_size(path("kiv.db"));
    insertMany(*cat, "B");
    bool copied = false;
    // Polls up to 400 times with pauses of 50 ms, about 20 seconds at most, because the copy runs
    // on another thread. It ends as soon as the file has grown.
    for (int i = 0; i < 400 && !copied; ++i) {
        // Just under the 20971520 bytes inserted: the file passes this mark only when nearly all
        // the text has been copied into it.
        copied = std::filesystem::file_size(path("kiv.db")) > before + 20'000'000;
        if (!copied) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    EXPECT_TRUE(copied);
    EXPECT_EQ(cat->recordCount(Table::Documents), 40);

    insertMany(*cat, "C");
    // Closes straight after the second commit, leaving no time to wait for the copy. The missing
    // -wal file shows that closing finished the work.
    cat.reset();
    EXPECT_FALSE(std::filesystem::exists(path("kiv.db-wal")));
    auto again = Catalogue::open(m_dir);
    EXPECT_EQ(again->recordCount(Table::Documents), 80);
    // SQLite's own check of the file, which answers with the single row "ok" when it finds no
    // fault.
    EXPECT_EQ(rawText(path("kiv.db"), "PRAGMA integrity_check"), "ok");
}

TEST_F(CatalogueFiles, FirstVersionFileIsMigratedAndKeepsItsRecords)
{
    {
        // Made by the current code and then turned back by SQL, so the block must close the
        // catalogue first.
        auto cat = Catalogue::create(m_dir, "me");
        auto d = doc("D", "A", "B", "c.pdf");
        d.title = "Kept words";
        cat->insertDocument(d);
    }
    // A catalogue as the first version made it: default merging of the word index segments and a
    // status index over every document.
    rawExec(path("kiv.db"), "UPDATE meta SET Value = '1' WHERE Key = 'schema_version';"
                            "DELETE FROM Documents_words_config WHERE k = 'automerge';"
                            "DELETE FROM Folders_words_config WHERE k = 'automerge';"
                            "DROP INDEX DocumentStatus;"
                            "CREATE INDEX DocumentStatus ON Documents (Status COLLATE NOCASE);"
                            "DROP TABLE SavedSearches;");
    {
        // Opening alone does the migration; the checks in this block then use the catalogue as
        // usual.
        auto cat = Catalogue::open(m_dir);
        EXPECT_EQ(cat->schemaVersion(), 3);
        EXPECT_EQ(cat->searchDocuments(SearchQuery().where(Condition::textSearch("Title", "kept"))).size(), 1u);
        // The migrated status index leaves out documents with an empty status, so this shows that
        // they are still found without it.
        EXPECT_EQ(cat->documentsByStatus("").size(), 1u);
        cat->verifyWordIndex();
    }
    // Read from the file after the catalogue is closed, so the new version is known to be stored
    // and not just reported by the open object.
    EXPECT_EQ(rawText(path("kiv.db"), "SELECT Value FROM meta WHERE Key = 'schema_version'"), "3");
    EXPECT_EQ(rawText(path("kiv.db"), "SELECT v FROM Documents_words_config WHERE k = 'automerge'"), "8");
    EXPECT_EQ(rawText(path("kiv.db"), "SELECT v FROM Folders_words_config WHERE k = 'automerge'"), "8");
    EXPECT_THAT(rawText(path("kiv.db"), "SELECT sql FROM sqlite_master WHERE name = 'DocumentStatus'"),
                HasSubstr("WHERE \"Status\" <> ''"));

    // "0" means the table exists and is empty; without the table the answer would be "(no row)".
    EXPECT_EQ(rawText(path("kiv.db"), "SELECT count(*) FROM SavedSearches"), "0");

    // A file from a later version is refused, not opened and changed.
    rawExec(path("kiv.db"), "UPDATE meta SET Value = '99' WHERE Key = 'schema_version'");
    // The version is checked before anything is done with the file: 99 is above the 3 this code
    // knows.
    EXPECT_THAT(threwMessage([&] { Catalogue::open(m_dir); }), HasSubstr("newer version"));
}

// A catalogue of the second version has no saved searches: opening it adds their table, keeps
// its records, and lets saved searches be stored at once.
TEST_F(CatalogueFiles, SecondVersionFileGetsTheSavedSearchesTable)
{
    {
        auto cat = Catalogue::create(m_dir, "me");
        auto d = doc("D", "A", "B", "c.pdf");
        d.title = "Kept words";
        cat->insertDocument(d);
    }
    rawExec(path("kiv.db"), "UPDATE meta SET Value = '2' WHERE Key = 'schema_version'; DROP TABLE SavedSearches;");
    {
        auto cat = Catalogue::open(m_dir);
        EXPECT_EQ(cat->schemaVersion(), 3);
        EXPECT_TRUE(cat->tableExists(Table::SavedSearches));
        EXPECT_EQ(cat->recordCount(Table::Documents), 1);
        SavedSearchRecord r;
        r.name = "Reports";
        r.kind = "documents";
        r.definition = "x";
        // Stores a search right after the migration, in the same session, so the new table must be
        // usable without reopening.
        cat->putSavedSearchRecord(r, false);
    }
    EXPECT_EQ(rawText(path("kiv.db"), "SELECT Value FROM meta WHERE Key = 'schema_version'"), "3");
    EXPECT_EQ(rawText(path("kiv.db"), "SELECT Name FROM SavedSearches"), "Reports");
    // The migrated table must have the case-blind primary key, as two names that differ in case
    // would otherwise become two searches.
    EXPECT_THAT(rawText(path("kiv.db"), "SELECT sql FROM sqlite_master WHERE name = 'SavedSearches'"),
                HasSubstr("COLLATE NOCASE PRIMARY KEY"));
}

// A catalogue whose SavedSearches table was lost says so when a saved search is used.
TEST_F(CatalogueFiles, AMissingSavedSearchesTableIsNamed)
{
    // The returned catalogue is not kept, so it closes at the end of this statement and the file
    // is free for the raw connection.
    Catalogue::create(m_dir, "me");
    rawExec(path("kiv.db"), "DROP TABLE SavedSearches;");
    // The file still says version 3, so no migration runs and the table stays missing, unlike in a
    // file of version 2.
    auto cat = Catalogue::open(m_dir);
    EXPECT_THAT(threwMessage([&] { cat->savedSearches(); }), HasSubstr("Table SavedSearches is missing"));
}

} // namespace
