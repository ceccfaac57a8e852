/*
 * Builds small file trees in a scratch folder, populates a catalogue from them and compares the
 * stored keys, counts, problems and messages with what the tree should give. The fixture makes the
 * inputs for drive map D and runs a PopulationRun on its catalogue, while two free functions turn
 * the stored records into sets of path strings that can be compared whole. Tests that need a
 * question answered, an abort or a number of worker threads set up the run themselves before
 * calling run(). The progress callback also serves as a hook into a running population: tests
 * abort the run or delete files from within it. Catalogue files replace the fixture's catalogue
 * where the files on disk or a reopening matter.
 */
#include "catalogue/catalogue.h"
#include "population/population_run.h"
#include "tree_fixture.h"
#include "util/error.h"

#include <algorithm>
#include <set>
#include <sqlite3.h>

namespace fs = std::filesystem;
using namespace kiv;
using namespace kiv::population;
using kivtest::docKey;

namespace {

// Gives each key as a path that starts with the drive map, such as D\A\notes.txt. A set makes the
// order of the records irrelevant but would also hide a key met twice, so tests check the counts
// of added documents beside it.
std::set<std::string> documentNames(const catalogue::Catalogue& cat)
{
    std::set<std::string> out;
    cat.forEachDocument({}, [&](const catalogue::DocumentRecord& r) {
        out.insert(catalogue::keyPath(r.key()));
        return true;
    });
    return out;
}

// Folder paths come without the drive map, unlike the document keys above: the root folder is the
// empty string and A/B is A\B.
std::set<std::string> folderNames(const catalogue::Catalogue& cat)
{
    std::set<std::string> out;
    for (const auto& f : cat.foldersOfDriveMap("D")) {
        out.insert(f.key().path());
    }
    return out;
}

class PopulationRunTest : public kivtest::TreeTest
{
  protected:
    // parentFolders is the start folder below the root, written with forward slashes as in "A/B";
    // when empty the run starts at the root itself. Tests rely on .tmp being excluded here.
    PopulationInputs inputs(const std::string& parentFolders = {}) const
    {
        PopulationInputs in;
        in.driveMap = "D";
        in.folderPath = root();
        in.parentFolders = parentFolders;
        in.excludedExtensions = {".tmp"};
        return in;
    }

    // Uses a new PopulationRun for each call, on the same catalogue, so a second call in a test is
    // a repopulation.
    PopulationResult populate(const PopulationInputs& in, PopulationRun::ProgressFn progress = {})
    {
        PopulationRun run(*cat, in);
        run.setProgress(std::move(progress));
        auto r = run.run();
        EXPECT_TRUE(r.has_value());
        // An empty result has already failed the expectation above; the default result lets the
        // caller's own checks go on instead of throwing on an empty optional.
        return r.value_or(PopulationResult{});
    }
};

// The checks belong to prepare(), so no walk is needed to see them. They come before the question
// about an unknown drive map: N is unknown in four of the five cases, yet the user is not asked.
TEST_F(PopulationRunTest, OkChecksAndTheirMessages)
{
    struct Case
    {
        std::string driveMap;
        std::string folderPath;
        std::string networkPath;
        bool useNetwork;
        const char* message;
    };
    const std::string missing = root() + "/missing";
    // The flag decides which path counts. In the second row a valid network path does not make up
    // for the empty folder path, because the flag is off; in the third a valid folder path does
    // not make up for the empty network path, because it is on.
    const Case cases[] = {
        {"", root(), "", false, "Drive mapping must be specified"},
        {"N", "", root(), false, "Folder path must be specified"},
        {"N", root(), "", true, "Network path must be specified"},
        {"N", missing, "", false, "Folder path does not exists"},
        // With the network-paths flag the network root is the one that must exist.
        {"N", root(), missing, true, "Folder path does not exists"},
    };
    for (const auto& c : cases) {
        PopulationInputs in;
        in.driveMap = c.driveMap;
        in.folderPath = c.folderPath;
        in.networkPath = c.networkPath;
        in.useNetwork = c.useNetwork;
        PopulationRun run(*cat, in);
        bool asked = false;
        // Assigns and returns true in one step: a question asked too early would be recorded and
        // also answered with yes.
        run.setQuestion([&](const std::string&) { return asked = true; });
        try {
            run.prepare();
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_FALSE(asked);
    }
    EXPECT_FALSE(cat->findDriveMap("N"));
}

// A user without Admin security cannot add a drive map through a population: refused before the
// question, nothing written. A known drive map is populated as usual.
TEST_F(PopulationRunTest, OnlyAnAdminAddsADriveMapThroughAPopulation)
{
    file("a.txt");
    PopulationInputs in = inputs();
    in.driveMap = "NEW";
    in.mayAddDriveMap = false;
    bool asked = false;
    PopulationRun run(*cat, in);
    run.setQuestion([&](const std::string&) { return asked = true; });
    try {
        run.prepare();
        ADD_FAILURE() << "no refusal";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Drive map NEW is not defined; adding a drive map needs Admin rights");
    }
    EXPECT_FALSE(asked);
    EXPECT_FALSE(cat->findDriveMap("NEW"));
    // Not even the record of the root folder may be left behind by the refused run.
    EXPECT_EQ(cat->recordCount(catalogue::Table::Folders), 0);

    // The same missing right does no harm here, since drive map D is already in the catalogue and
    // nothing has to be added to it.
    PopulationInputs known = inputs();
    known.mayAddDriveMap = false;
    auto r = PopulationRun(*cat, known).run();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->stats.documentsAdded, 1);
}

// Runs the same inputs with both answers. After a no, run() returns an empty optional rather than
// a result with a status, and neither the drive map nor a folder is stored.
TEST_F(PopulationRunTest, UnknownDriveMapIsAddedOnlyAfterYes)
{
    file("a.txt");
    PopulationInputs in = inputs();
    in.driveMap = "NEW";
    in.networkPath = "/net/share";
    std::vector<std::string> questions;

    PopulationRun no(*cat, in);
    no.setQuestion([&](const std::string& q) {
        questions.push_back(q);
        return false;
    });
    EXPECT_FALSE(no.run().has_value());
    EXPECT_FALSE(cat->findDriveMap("NEW"));
    EXPECT_EQ(cat->recordCount(catalogue::Table::Folders), 0);

    PopulationRun yes(*cat, in);
    yes.setQuestion([&](const std::string& q) {
        questions.push_back(q);
        return true;
    });
    auto r = yes.run();
    ASSERT_TRUE(r);
    // Two equal entries show that each run asked exactly once, and that the refusal was not
    // remembered for the second run.
    EXPECT_EQ(questions, std::vector<std::string>(2, "Add drive mapping to the database?"));
    auto dm = cat->findDriveMap("NEW");
    ASSERT_TRUE(dm);
    EXPECT_EQ(dm->path, root());
    EXPECT_EQ(dm->networkPath, "/net/share");
    EXPECT_TRUE(cat->findDocument({"NEW", "", "", "a.txt"}));

    // An invalid new drive map is refused, not stored.
    in.driveMap = "MUCH-TOO-LONG-NAME";
    // The yes does not override the check of the name: run() throws, and the drive map must not
    // have been stored before the check.
    PopulationRun bad(*cat, in);
    bad.setQuestion([](const std::string&) { return true; });
    EXPECT_THROW(bad.run(), Error);
    EXPECT_FALSE(cat->findDriveMap("MUCH-TOO-LONG-NAME"));
}

// Fifteen files are made: 8 are added, 6 are counted as skipped, and .hidden.txt appears in
// neither number.
TEST_F(PopulationRunTest, CataloguesTheTreeWithItsSkipRules)
{
    file("top.txt");
    file("A/notes.txt");
    file("A/B/report.pdf", "%PDF-1.4 not really");
    file("A/$sys.txt");
    file("A/drop.TMP");
    // A file whose name starts with a dot leaves no trace at all: no record, no problem and no
    // place in the skipped count.
    file("A/.hidden.txt");
    // A tilde at the start or at the end of a folder's name excludes everything below it, at any
    // depth: y.txt lies one folder further down and is still skipped. Neither folder gets a
    // record, nor does old~/deep.
    file("~tmp/x.txt");
    file("old~/deep/y.txt");
    file("name=with=equals.txt");
    file("space 'single' \"double\".txt");
    file("new\nline.txt");
    // These bytes are not valid UTF-8. The name must reach the key byte for byte, without being
    // replaced or refused.
    file("bad\xff\xfe.txt");
    // The backslash separates the parts of a key, so this name could not be told from a file
    // slash.txt in a folder named back.
    file("back\\slash.txt");
    // Keys do not distinguish letter case, so only one of these two files can have a record.
    // Case.txt is kept and the other is reported as a problem. The test needs a file system that
    // tells the two names apart.
    file("Case.txt");
    file("case.txt");
    dir("Empty");

    PopulationResult r = populate(inputs());
    EXPECT_EQ(r.status, RunStatus::Completed);
    EXPECT_EQ(documentNames(*cat), (std::set<std::string>{
                                       "D\\top.txt",
                                       "D\\A\\notes.txt",
                                       "D\\A\\B\\report.pdf",
                                       "D\\name=with=equals.txt",
                                       "D\\space 'single' \"double\".txt",
                                       "D\\new\nline.txt",
                                       "D\\bad\xff\xfe.txt",
                                       "D\\Case.txt",
                                   }));
    // Empty has a record although it holds no file, and with the root that makes the four folders
    // added.
    EXPECT_EQ(folderNames(*cat), (std::set<std::string>{"", "A", "A\\B", "Empty"}));
    ASSERT_EQ(r.problems.size(), 2u);
    EXPECT_EQ(r.problems[0].message, "Not catalogued: the name holds a backslash: " + path("back\\slash.txt"));
    EXPECT_EQ(r.problems[1].message,
              "Not catalogued: the name differs only in letter case from Case.txt: " + path("case.txt"));
    EXPECT_EQ(r.stats.documentsAdded, 8);
    EXPECT_EQ(r.stats.foldersAdded, 4);
    EXPECT_EQ(r.stats.skipped, 6); // $sys, drop.TMP, x.txt, y.txt, back\slash, case.txt
    auto folderA = cat->findFolder({"D", "", "A"});
    ASSERT_TRUE(folderA);
    EXPECT_EQ(folderA->date, files::folderDate(path("A")));
}

// New documents are found by the words of their names, and the word index holds exactly the
// words its tokenizer makes of the stored names (the run splits them on another thread).
TEST_F(PopulationRunTest, NewDocumentsAreFoundByTheWordsOfTheirNames)
{
    file("Minutes of the Board.doc");
    file("A/report-report_final 2024.PDF");
    file("A/Café Équipe.txt");
    file("A/B/x.txt");
    std::string many; // more words than a name is split into ahead of its write, in 205 bytes
    // Makes the words b0 to b9, c0 to c9 and so on up to h5. Each takes three bytes with its
    // blank, so 66 of them make 198 bytes, and end.txt brings the name to 205.
    for (int i = 0; i < 66; ++i) {
        many += std::string(1, static_cast<char>('b' + i / 10)) + std::to_string(i % 10) + " ";
    }
    file("A/" + many + "end.txt");
    PopulationResult r = populate(inputs());
    ASSERT_EQ(r.status, RunStatus::Completed);
    EXPECT_EQ(r.stats.documentsAdded, 5);
    auto found = [&](const char* words) {
        catalogue::SearchQuery q;
        q.where(catalogue::Condition::textSearch("File name", words));
        std::set<std::string> names;
        for (const auto& d : cat->searchDocuments(q)) {
            names.insert(d.fileName);
        }
        return names;
    };
    // The order and the letter case of the words do not matter to the search.
    EXPECT_EQ(found("board minutes"), std::set<std::string>{"Minutes of the Board.doc"});
    EXPECT_EQ(found("report_final pdf"), std::set<std::string>{"report-report_final 2024.PDF"});
    // Letter case is also ignored for accented letters: the stored name has a capital É.
    EXPECT_EQ(found("équipe café"), std::set<std::string>{"Café Équipe.txt"});
    // h5 is the last of the 66 words and end follows it, so words beyond the part split ahead must
    // have reached the index too.
    EXPECT_EQ(found("h5 end"), std::set<std::string>{many + "end.txt"});
    // Nearly all the other names end in txt, which contains an x; a match inside a word would
    // return them as well.
    EXPECT_EQ(found("x"), std::set<std::string>{"x.txt"});
    cat->verifyWordIndex();
}

TEST_F(PopulationRunTest, RepopulatingAnUnchangedTreeWritesNothing)
{
    // A catalogue file, so that any write would show in its files.
    std::string dir = (tmp() / "cat").string();
    // This catalogue stays open over both runs. Closing the last connection lets SQLite fold the
    // log into the database and delete it, which would change the files without any write by the
    // run.
    auto fileCat = catalogue::Catalogue::create(dir, "tester");
    fileCat->insertDriveMap({"D", root(), {}});
    for (int i = 0; i < 30; ++i) {
        file("F" + std::to_string(i % 3) + "/sub/doc" + std::to_string(i) + ".txt", std::string(i, 'x'));
    }
    fixture("img_600x400.jpg", "F1/photo.jpg");
    // The photo must be clearly older than its thumbnail. If both fell in the same second, the
    // second run would make the thumbnail again and the snapshots would differ.
    setTime(path("F1/photo.jpg"), 1700000000);
    PopulationInputs in = inputs();
    in.thumbnails.useThumbNails = true;
    auto run = [&] {
        PopulationRun r(*fileCat, in);
        return *r.run();
    };
    PopulationResult first = run();
    EXPECT_EQ(first.stats.documentsAdded, 31);
    EXPECT_EQ(first.stats.thumbnailsStored, 1);

    // Size and modification time of the database and of its log, as one string. The error_code
    // overloads give fixed values for a file that does not exist, so a missing log does not throw,
    // and one that appears between the snapshots still changes the string.
    auto snapshot = [&] {
        std::string out;
        for (const char* f : {"/kiv.db", "/kiv.db-wal"}) {
            std::error_code ec;
            out += std::to_string(fs::file_size(dir + f, ec)) + ":" +
                   std::to_string(fs::last_write_time(dir + f, ec).time_since_epoch().count()) + " ";
        }
        return out;
    };
    std::string before = snapshot();
    PopulationResult second = run();
    EXPECT_EQ(second.status, RunStatus::Completed);
    EXPECT_EQ(second.stats.documentsUnchanged, 31);
    // One sum is enough because none of these counts can be negative.
    EXPECT_EQ(second.stats.documentsAdded + second.stats.documentsRefreshed + second.stats.foldersAdded +
                  second.stats.thumbnailsStored,
              0);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(PopulationRunTest, StoredRecordsAreFoundWhereverTheyLieInThePartOfTheTree)
{
    // A current record written before the run, in the start folder itself or only below it: the
    // run must find it and keep it, never add the file a second time.
    struct Case
    {
        const char* start;
        const char* file;
        catalogue::DocumentKey key;
    };
    // A key splits the path into the last folder and the folders above it: A/B/C/deeper.txt has
    // the parents A\B and the folder C, and a file in the root has both parts empty.
    const Case cases[] = {
        {"", "top.txt", docKey("", "", "top.txt")},
        {"", "A/B/deep.txt", docKey("A", "B", "deep.txt")},
        {"A", "A/inA.txt", docKey("", "A", "inA.txt")},
        {"A", "A/B/C/deeper.txt", docKey("A\\B", "C", "deeper.txt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        fs::remove_all(root());
        fs::create_directories(root());
        // Each case needs its own catalogue as well as its own tree, or the records of the case
        // before would remain under the same drive map.
        cat = catalogue::Catalogue::openInMemory();
        cat->insertDriveMap({"D", root(), {}});
        file(c.file);
        // A second file in the same folder, without a record, shows that the run does add what is
        // new there. For top.txt the parent path is empty, so this becomes new.txt in the root.
        file(fs::path(c.file).parent_path().append("new.txt").string());
        catalogue::DocumentRecord stored = kivtest::bareDoc("D", c.key.parentFolders, c.key.folder, c.key.fileName);
        // A date later than the file's own makes the record count as current, so the run must
        // leave it unchanged. The title then shows that the record was kept rather than written
        // anew.
        stored.filedate = DateTime::date(2100, 1, 1);
        stored.fileSize = 1;
        stored.title = "kept";
        cat->insertDocument(stored);

        PopulationResult r = populate(inputs(c.start));
        EXPECT_EQ(r.status, RunStatus::Completed) << r.error;
        EXPECT_EQ(r.stats.documentsUnchanged, 1);
        EXPECT_EQ(r.stats.documentsAdded, 1);
        auto rec = cat->findDocument(c.key);
        ASSERT_TRUE(rec);
        EXPECT_EQ(rec->title, "kept");
    }
}

// Needs a file system that distinguishes letter case. The records must follow the new spelling in
// place: adding new ones would lose what users entered.
TEST_F(PopulationRunTest, RecordsTakeTheLetterCaseOfARenamedFolderOrFile)
{
    file("reports/x/b.pdf");
    file("reports/A.pdf");
    fixture("img_600x400.jpg", "reports/x/photo.jpg");
    PopulationInputs in = inputs();
    in.thumbnails.useThumbNails = true;
    populate(in);
    auto doc = cat->findDocument({"D", "", "reports", "A.pdf"});
    ASSERT_TRUE(doc);
    // Values that cannot be read from the file; a record deleted and added again would come back
    // without them.
    doc->annotation = "read by the board";
    doc->status = "Checked";
    doc->documentType = "Minutes";
    cat->updateDocument(*doc);

    // On disk the folder is renamed "Reports" and the file "a.pdf".
    fs::rename(path("reports"), path("Reports"));
    // The folder already has its new name here, so both paths of this second renaming go through
    // Reports.
    fs::rename(path("Reports/A.pdf"), path("Reports/a.pdf"));
    PopulationResult r = populate(in);
    EXPECT_EQ(r.stats.foldersAdded + r.stats.documentsAdded, 0);
    // The record of the subfolder x holds the name of its parent in its own key, so it has to
    // change although x was not renamed.
    EXPECT_EQ(folderNames(*cat), (std::set<std::string>{"", "Reports", "Reports\\x"}));
    EXPECT_EQ(documentNames(*cat),
              (std::set<std::string>{"D\\Reports\\a.pdf", "D\\Reports\\x\\b.pdf", "D\\Reports\\x\\photo.jpg"}));
    auto kept = cat->findDocument({"D", "", "Reports", "a.pdf"});
    ASSERT_TRUE(kept);
    // Lookups ignore letter case, so finding the record proves nothing about its spelling; the
    // stored fields have to be compared.
    EXPECT_EQ(kept->fileName, "a.pdf");
    EXPECT_EQ(kept->folder, "Reports");
    EXPECT_EQ(kept->annotation, "read by the board");
    EXPECT_EQ(kept->status, "Checked");
    EXPECT_EQ(kept->documentType, "Minutes");
    // Thumbnails have keys of their own. This one must have moved to the new spelling with its
    // image still in it.
    auto thumbs = cat->thumbnailsBelow({"D", "", "Reports"});
    ASSERT_EQ(thumbs.size(), 1u);
    EXPECT_EQ(thumbs[0].parentFolders, "Reports");
    EXPECT_FALSE(thumbs[0].blob.empty());
}

TEST_F(PopulationRunTest, SubFolderKeysStayRelativeToTheRoot)
{
    file("A/B/C/deep.txt");
    file("A/B/own.txt");
    // Lies beside the start folder, not below it: folder A gets a record as part of the path to
    // A/B, but this file gets none.
    file("A/other.txt");
    PopulationResult r = populate(inputs("A/B"));
    EXPECT_EQ(r.startFolder, path("A/B"));
    EXPECT_EQ(documentNames(*cat), (std::set<std::string>{"D\\A\\B\\C\\deep.txt", "D\\A\\B\\own.txt"}));
    // The folders between the root and the start folder are added so that the tree reaches it.
    EXPECT_EQ(folderNames(*cat), (std::set<std::string>{"", "A", "A\\B", "A\\B\\C"}));
}

TEST_F(PopulationRunTest, ProgressCountsEveryLineAndAnEmptyTreeAddsTheRootOnly)
{
    std::vector<int64_t> calls;
    PopulationResult empty = populate(inputs(), [&](int64_t line, int64_t) { calls.push_back(line); });
    // Without entries there are no lines and hence no progress calls, yet the root folder is still
    // recorded.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(folderNames(*cat), (std::set<std::string>{""}));
    EXPECT_EQ(empty.stats.foldersAdded, 1);

    file("a/1.txt");
    file("2.txt");
    int64_t total = 0;
    populate(inputs(), [&](int64_t line, int64_t count) {
        calls.push_back(line);
        // Overwritten at every call, so the value checked is the one reported with the last line.
        total = count;
    });
    // The folder "a" is listed twice: before its files and among its parent's entries.
    EXPECT_EQ(total, 4);
    EXPECT_EQ(calls, (std::vector<int64_t>{1, 2, 3, 4}));
}

TEST_F(PopulationRunTest, AbortKeepsTheRecordsWrittenBefore)
{
    for (int i = 0; i < 6; ++i) {
        file("f" + std::to_string(i) + ".txt");
    }
    PopulationRun run(*cat, inputs());
    run.setProgress([&](int64_t line, int64_t) {
        if (line == 4) {
            run.requestAbort();
        }
    });
    PopulationResult r = *run.run();
    EXPECT_EQ(r.status, RunStatus::Aborted);
    // An aborted run still commits what it has written, so the three records are kept rather than
    // rolled back.
    EXPECT_TRUE(r.committed);
    EXPECT_EQ(r.stats.linesDone, 3);
    EXPECT_EQ(documentNames(*cat), (std::set<std::string>{"D\\f0.txt", "D\\f1.txt", "D\\f2.txt"}));
    EXPECT_FALSE(cat->inTransaction());
}

// Aborting at the first line of a tree still being listed ends the walk and the run cleanly.
TEST_F(PopulationRunTest, AbortWhileTheTreeIsStillListed)
{
    for (int d = 0; d < 40; ++d) {
        for (int f = 0; f < 40; ++f) {
            file("d" + std::to_string(d) + "/f" + std::to_string(f) + ".txt");
        }
    }
    PopulationRun run(*cat, inputs());
    run.setProgress([&](int64_t, int64_t) { run.requestAbort(); });
    PopulationResult r = *run.run();
    EXPECT_EQ(r.status, RunStatus::Aborted);
    EXPECT_TRUE(r.committed);
    // The request comes from the callback of the first line, before that line is processed, so not
    // a single line counts as done.
    EXPECT_EQ(r.stats.linesDone, 0);
    EXPECT_TRUE(documentNames(*cat).empty());
    EXPECT_FALSE(cat->inTransaction());
    // The same run again, to the end, catalogues every file.
    PopulationRun again(*cat, inputs());
    EXPECT_EQ(again.run()->status, RunStatus::Completed);
    EXPECT_EQ(documentNames(*cat).size(), 1600u);
}

// A tree of many more lines than the run holds at once: every file is catalogued under its own
// key and size, and progress counts every line to the end (the number of lines, once known, is
// the whole tree's).
TEST_F(PopulationRunTest, LargeTreeIsCataloguedWhole)
{
    std::set<std::string> expected;
    for (int d = 0; d < 50; ++d) {
        for (int f = 0; f < 60; ++f) {
            std::string rel = "d" + std::to_string(d) + "/f" + std::to_string(f) + ".txt";
            // The size d + f differs between neighbouring files, so data attached to the wrong
            // line would show: d49/f59.txt has 108 bytes and the file before it 107.
            file(rel, std::string(static_cast<size_t>(d + f), 'x'));
            expected.insert("D\\d" + std::to_string(d) + "\\f" + std::to_string(f) + ".txt");
        }
    }
    // 3,000 files and 50 folders counted twice make 3,100 lines.
    const int64_t lines = 50 * 60 + 50 * 2; // every folder is listed twice
    int64_t lastLine = 0;
    std::set<int64_t> counts; // 0 while the tree is still being listed, then the number of lines
    PopulationResult r = populate(inputs(), [&](int64_t line, int64_t count) {
        lastLine = line;
        counts.insert(count);
    });
    EXPECT_EQ(r.status, RunStatus::Completed);
    EXPECT_EQ(r.stats.lines, lines);
    EXPECT_EQ(r.stats.linesDone, lines);
    EXPECT_EQ(lastLine, lines);
    counts.erase(0);
    // When the listing ends depends on the timing of the threads, so the callback may have seen no
    // count but 0. Otherwise 3,100 is the one value allowed; a count of the lines listed so far
    // would fail.
    EXPECT_TRUE(counts.empty() || counts == std::set<int64_t>{lines});
    EXPECT_EQ(r.stats.documentsAdded, 3000);
    EXPECT_EQ(documentNames(*cat), expected);
    auto doc = cat->findDocument(docKey("", "d49", "f59.txt"));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->fileSize, 49 + 59);
    // All 3,000 records are found again by their keys in a second run, so none is added twice.
    EXPECT_EQ(populate(inputs()).stats.documentsUnchanged, 3000);
}

TEST_F(PopulationRunTest, FilesVanishingDuringTheRunAreLeftOut)
{
    file("a/gone.txt");
    file("a/stays.txt");
    file("b/x/gone-with-folder.txt");
    file("c/big-gone.bin", std::string(4096, 'x'));
    file("z.txt");
    PopulationResult r = populate(inputs(), [&](int64_t line, int64_t) {
        // The files go while the run is at its first line, so that their own lines are still to
        // come.
        if (line == 1) {
            fs::remove(path("a/gone.txt"));
            fs::remove(path("c/big-gone.bin"));
            fs::remove_all(path("b/x"));
        }
    });
    EXPECT_EQ(r.status, RunStatus::Completed);
    EXPECT_TRUE(r.problems.empty());
    // Counts files: the two removed singly and the one inside b/x; the folder itself adds nothing.
    // Vanishing is normal on a live tree, so it is not reported as a problem.
    EXPECT_EQ(r.stats.vanished, 3);
    EXPECT_EQ(documentNames(*cat), (std::set<std::string>{"D\\a\\stays.txt", "D\\z.txt"}));
}

TEST_F(PopulationRunTest, SymlinkLoopsAreWalkedOnce)
{
    file("real/doc.txt");
    // Leads back to the root. Followed without a check, it would give real/loop/real/loop and so
    // on without end.
    fs::create_directory_symlink(root(), path("real/loop"));
    // A link to a file is no loop: it is catalogued under its own name beside the document it
    // points to.
    fs::create_symlink(path("real/doc.txt"), path("link.txt"));
    PopulationResult r = populate(inputs());
    EXPECT_EQ(r.status, RunStatus::Completed);
    EXPECT_EQ(documentNames(*cat), (std::set<std::string>{"D\\real\\doc.txt", "D\\link.txt"}));
}

TEST_F(PopulationRunTest, PdfMetadataReadOnWorkerThreadsLandsOnItsOwnRecord)
{
    for (int i = 0; i < 40; ++i) {
        // PDFs with and without a title alternate, with text files among them, so a value landing
        // one record too far would give a wrong title at once. 40 PDFs, 40 text files and the
        // malformed one make the 81 documents.
        fixture(i % 2 ? "xmp_basic.pdf" : "no_xmp.pdf", "p/doc" + std::to_string(i) + ".pdf");
        file("p/doc" + std::to_string(i) + ".txt");
    }
    fixture("malformed_xmp.pdf", "p/zz-malformed.pdf");
    PopulationInputs in = inputs();
    in.retrieveXmp = true;
    PopulationRun run(*cat, in);
    // With several workers the metadata may be ready in another order than the files were listed.
    run.setWorkerThreads(3);
    PopulationResult r = *run.run();
    EXPECT_EQ(r.stats.documentsAdded, 81);
    for (int i = 0; i < 40; ++i) {
        auto rec = cat->findDocument(docKey("", "p", "doc" + std::to_string(i) + ".pdf"));
        ASSERT_TRUE(rec);
        EXPECT_EQ(rec->title, i % 2 ? "Annual report, Rapport annuel" : "") << i;
    }
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_NE(r.problems[0].message.find("zz-malformed.pdf"), std::string::npos);
    EXPECT_TRUE(cat->findDocument(docKey("", "p", "zz-malformed.pdf")));
}

// A file with the compound-document signature and garbage after it is catalogued without
// summary information, and the run reports it and goes on; a file named .pdf that is no PDF
// is catalogued without XMP values, as a damaged PDF is.
TEST_F(PopulationRunTest, DamagedDocumentsAreCataloguedWithoutTheirMetadata)
{
    file("office/fake.doc", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(1000, 'g'));
    file("office/fake.pdf", std::string(2000, '\0'));
    file("office/z.txt");
    PopulationInputs in = inputs();
    in.retrieveXmp = true;
    PopulationResult r = populate(in);
    EXPECT_EQ(r.status, RunStatus::Completed);
    EXPECT_EQ(r.stats.documentsAdded, 3);
    // Only the damaged .doc is reported; the .pdf full of zero bytes passes without a problem.
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(r.problems[0].path, path("office/fake.doc"));
    // rfind with position 0 tests for a prefix. The reason that follows it is left open and is
    // printed if the check fails.
    EXPECT_EQ(r.problems[0].message.rfind("Cannot read summary information of " + path("office/fake.doc") + ": ", 0),
              0u)
        << r.problems[0].message;
    for (const char* name : {"fake.doc", "fake.pdf"}) {
        auto rec = cat->findDocument(docKey("", "office", name));
        ASSERT_TRUE(rec) << name;
        EXPECT_TRUE(rec->title.empty() && rec->author.empty()) << name;
    }
}

TEST_F(PopulationRunTest, ThumbnailModeTouchesOnlyThumbnails)
{
    fixture("img_600x400.jpg", "pics/a.jpg");
    fixture("img_100x80.tif", "pics/b.TIF");
    fixture("img_100x80.tif", "pics/c.tiff");
    fixture("img_400x600.png", "~old/d.png");
    fixture("not_an_image.jpg", "pics/e.jpg");
    fixture("img_600x400.jpg", "back\\slash/f.jpg"); // a folder that cannot be keyed
    file("pics/notes.txt");
    // Images older than the thumbnails made of them (a thumbnail made in the file's own second
    // is made again).
    for (const char* f : {"pics/a.jpg", "pics/b.TIF", "pics/c.tiff", "~old/d.png", "pics/e.jpg"}) {
        setTime(path(f), 1700000000);
    }
    PopulationInputs in = inputs();
    in.thumbnailMode = true;
    in.thumbnails.useThumbNails = true;
    PopulationResult r = populate(in);
    // Only a.jpg and b.TIF count: the extension is compared without regard to letter case, but
    // .tiff is not among those taken. The skip rule for names with a tilde applies in this mode
    // too, and e.jpg has the right extension but no readable image.
    EXPECT_EQ(r.stats.thumbnailsStored, 2);
    EXPECT_TRUE(cat->findThumbnail(docKey("", "pics", "a.jpg")));
    EXPECT_TRUE(cat->findThumbnail(docKey("", "pics", "b.TIF")));
    EXPECT_FALSE(cat->findThumbnail(docKey("", "pics", "c.tiff")));
    EXPECT_EQ(cat->recordCount(catalogue::Table::Thumbnails), 2);
    EXPECT_EQ(cat->recordCount(catalogue::Table::Documents), 0);
    EXPECT_EQ(cat->recordCount(catalogue::Table::Folders), 0);
    // The file ending in .tiff and the folder with the tilde are passed over without a problem.
    ASSERT_EQ(r.problems.size(), 2u);
    EXPECT_EQ(r.problems[0].message, "Not catalogued: the name holds a backslash: " + path("back\\slash"));
    EXPECT_EQ(r.problems[1].message, "Problem generating thumbnail for file: " + path("pics/e.jpg"));
    // The stored thumbnails are newer than their images, so a second run makes none.
    EXPECT_EQ(populate(in).stats.thumbnailsStored, 0);
}

TEST_F(PopulationRunTest, CatalogueErrorEndsTheRunAndKeepsEarlierRecords)
{
    std::string dir = (tmp() / "cat").string();
    {
        auto fileCat = catalogue::Catalogue::create(dir, "tester");
        fileCat->insertDriveMap({"D", root(), {}});
    }
    // The engine refuses one record, as it would a key it cannot store.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/kiv.db").c_str(), &db), SQLITE_OK);
    // The trigger is stored in the database itself and so also acts on the connection opened later
    // for the run. ABORT undoes the refused statement alone and leaves the transaction open, which
    // is what allows the earlier records to be committed.
    ASSERT_EQ(sqlite3_exec(db,
                           R"(CREATE TRIGGER refuse BEFORE INSERT ON "Documents" WHEN NEW."File name" = 'c.txt'
                              BEGIN SELECT RAISE(ABORT, 'record refused'); END;)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    file("a.txt");
    file("b.txt");
    file("c.txt");
    file("d.txt");
    {
        auto fileCat = catalogue::Catalogue::open(dir);
        PopulationRun run(*fileCat, inputs());
        PopulationResult r = *run.run();
        EXPECT_EQ(r.status, RunStatus::Failed);
        EXPECT_NE(r.error.find("record refused"), std::string::npos) << r.error;
        // A failed run commits too: a.txt and b.txt came before the error and must survive the
        // reopening below. d.txt comes after it and is not reached.
        EXPECT_TRUE(r.committed);
    }
    auto reopened = catalogue::Catalogue::open(dir);
    EXPECT_EQ(documentNames(*reopened), (std::set<std::string>{"D\\a.txt", "D\\b.txt"}));
}

// Permissions do not stop root, so the run goes as an unprivileged user in a child process.
// A file whose content is needed (a compound document by its name) that cannot be read is
// reported, and so is a folder that cannot be listed; the run goes on.
TEST_F(PopulationRunTest, UnreadableFilesAndFoldersAreReportedAndTheRunGoesOn)
{
    file("locked/secret.txt");
    file("open/visible.txt");
    file("open/private.doc", std::string(2048, 'p'));
    file("z.txt");
    fs::permissions(path("locked"), fs::perms::none);
    fs::permissions(path("open/private.doc"), fs::perms::none);
    // The other user must be able to pass through every folder down to the tree. The folder locked
    // and private.doc are left out of this and stay closed.
    for (const fs::path& p : {tmp(), fs::path(root()), fs::path(path("open"))}) {
        fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    }
    std::string got = kivtest::runAsNobody([&] {
        // Held in memory because the unprivileged user may not write to the scratch folder, which
        // the permissions above open to others for reading only.
        auto memory = catalogue::Catalogue::openInMemory();
        memory->insertDriveMap({"D", root(), {}});
        PopulationRun run(*memory, inputs());
        PopulationResult r = *run.run();
        // The outcome is handed back as one string and checked by the test itself: the status,
        // then the problems in their order, then the documents in the order of the set.
        std::string out = r.status == RunStatus::Completed ? "completed\n" : "status " + r.error + "\n";
        for (const auto& p : r.problems) {
            out += p.message + "\n";
        }
        for (const auto& d : documentNames(*memory)) {
            out += "doc " + d + "\n";
        }
        return out;
    });
    if (got == "skipped") {
        GTEST_SKIP() << "no unprivileged user to run as";
    }
    // private.doc gets a problem but no record, since its content was needed. The text files are
    // catalogued as usual, and secret.txt is not mentioned because its folder could not be listed.
    EXPECT_EQ(got, "completed\n"
                   "Cannot read folder " +
                       path("locked") +
                       ": Permission denied\n"
                       "Cannot read file " +
                       path("open/private.doc") +
                       ": Permission denied\n"
                       "doc D\\open\\visible.txt\n"
                       "doc D\\z.txt\n");
}

} // namespace
