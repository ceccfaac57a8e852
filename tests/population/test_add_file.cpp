/*
 * Checks how one file becomes, or updates, a record in the documents table, with a file tree and
 * catalogue supplied by the fixture. A test usually puts a file in the tree, calls add() with a
 * size and date of its own choosing, and compares the reported RecordChange with the stored
 * record. Repeated calls for one file build on the record left by the call before, so their order
 * matters. Thumbnails and unreadable files are covered through the same call, and writeRecord is
 * also tested directly.
 */
#include "population/add_file.h"
#include "population/summary_info.h"
#include "tree_fixture.h"
#include "util/error.h"

namespace fs = std::filesystem;
using namespace kiv;
using namespace kiv::population;
using kivtest::docKey;

namespace {

class AddFileTest : public kivtest::TreeTest
{
  protected:
    // Size and date come from the caller and are not taken from the disk, so a test can pretend
    // that a file has grown or become newer without touching it. Thumbnails are off unless asked
    // for.
    AddFileResult add(const std::string& relPath, int64_t size, const DateTime& date, bool thumbnails = false)
    {
        AddFileSettings s;
        s.thumbnails.useThumbNails = thumbnails;
        return addFileToDocTbl(*cat, "D", root(), relPath, size, date, s);
    }

    // Gives a plain file its summary through user extended attributes, which not every file system
    // offers. The fields are title, author, subject, keywords and comment, in that order; the
    // comment ends up as the record's description.
    void setSummary(const std::string& path, const SummaryFields& f)
    {
        if (!supportsUserXattrs(path)) {
            GTEST_SKIP() << "no user extended attributes here";
        }
        ASSERT_TRUE(writeSummaryInfo(path, f));
    }
};

const DateTime kDay1 = DateTime{2024, 3, 1, 10, 0, 0, 0};
const DateTime kDay2 = DateTime{2024, 3, 2, 10, 0, 0, 0};

TEST_F(AddFileTest, NewFileTakesItsSummaryAndKeyParts)
{
    std::string p = file("A/B/report.txt", "hello");
    setSummary(p, {"Title", "Ann", "Subj", "k1 k2", "Comment"});
    // The relative path uses backslashes although the file was made with slashes. It is split from
    // the end: "report.txt" is the file name, "B" the Folder and "A" the Parent folders.
    AddFileResult r = add("A\\B\\report.txt", 5, kDay1);
    EXPECT_EQ(r.change, RecordChange::Added);
    auto rec = cat->findDocument(docKey("A", "B", "report.txt"));
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->title, "Title");
    EXPECT_EQ(rec->author, "Ann");
    EXPECT_EQ(rec->subject, "Subj");
    EXPECT_EQ(rec->keywords, "k1 k2");
    EXPECT_EQ(rec->description, "Comment");
    EXPECT_EQ(rec->fileSize, 5);
    EXPECT_EQ(rec->filedate, kDay1);
    EXPECT_EQ(rec->noOfPages, 0);

    // Directly under the root: empty Parent folders and Folder; one level down: Folder only.
    file("top.txt");
    file("C/mid.txt");
    add("top.txt", 1, kDay1);
    add("C\\mid.txt", 1, kDay1);
    EXPECT_TRUE(cat->findDocument(docKey("", "", "top.txt")));
    EXPECT_TRUE(cat->findDocument(docKey("", "C", "mid.txt")));
}

TEST_F(AddFileTest, WriteRecordLendsTheKeyAndGivesItBack)
{
    // The key is used again after the write (thumbnails, the written-document callback), also
    // after a write that failed on a duplicate key.
    const catalogue::DocumentKey original =
        docKey("Long parent folder name", "Folder of the file", "a long file name.txt");
    // The order matters: the first Insert creates the record, the second fails on the duplicate
    // key, and Refresh and UpdateSize then need the record to exist.
    for (RecordPlan plan : {RecordPlan::Insert, RecordPlan::Insert, RecordPlan::Refresh, RecordPlan::UpdateSize}) {
        // Each pass starts from a new copy, so a key damaged by one plan cannot hide or cause a
        // failure in the next.
        catalogue::DocumentKey key = original;
        try {
            writeRecord(*cat, key, plan, 7, kDay2, {});
        } catch (const Error&) {
            EXPECT_TRUE(cat->findDocument(original)); // the second insert: the record is there already
        }
        EXPECT_EQ(key, original);
    }
    auto rec = cat->findDocument(original);
    ASSERT_TRUE(rec);
    // The stored record must hold the whole key too, not parts left empty by the lending.
    EXPECT_EQ(rec->key(), original);
    EXPECT_EQ(rec->fileSize, 7);
}

TEST_F(AddFileTest, NewerOrEqualRule)
{
    std::string p = file("doc.txt", "12345");
    setSummary(p, {"First title", "First author", "", "", ""});
    add("doc.txt", 5, kDay1);
    // Only the summary changes here. The dates passed to add() decide whether it is read again, so
    // the new title must stay out of the record until the call with kDay2.
    setSummary(p, {"Second title", "", "New subject", "", ""});

    // Same date and size: untouched although the file's summary changed.
    EXPECT_EQ(add("doc.txt", 5, kDay1).change, RecordChange::Unchanged);
    EXPECT_EQ(cat->findDocument(docKey("", "", "doc.txt"))->title, "First title");

    // Same date, other size: only the size.
    EXPECT_EQ(add("doc.txt", 9, kDay1).change, RecordChange::SizeUpdated);
    auto rec = cat->findDocument(docKey("", "", "doc.txt"));
    EXPECT_EQ(rec->fileSize, 9);
    EXPECT_EQ(rec->title, "First title");
    // A size update leaves the stored date alone, so the file still counts as current for kDay1.
    EXPECT_EQ(rec->filedate, kDay1);

    // A stored date later than the file's also counts as current.
    EXPECT_EQ(add("doc.txt", 9, DateTime{2024, 2, 1, 0, 0, 0, 0}).change, RecordChange::Unchanged);

    // Newer file: date, size and the non-empty texts; an emptied author does not clear it.
    EXPECT_EQ(add("doc.txt", 12, kDay2).change, RecordChange::Refreshed);
    rec = cat->findDocument(docKey("", "", "doc.txt"));
    EXPECT_EQ(rec->title, "Second title");
    // The second summary has an empty author, so the refresh keeps "First author" while title and
    // subject are replaced.
    EXPECT_EQ(rec->author, "First author");
    EXPECT_EQ(rec->subject, "New subject");
    EXPECT_EQ(rec->fileSize, 12);
    EXPECT_EQ(rec->filedate, kDay2);
}

TEST_F(AddFileTest, PageCountOnlyWhenAdded)
{
    fixture("summary_ansi.doc", "minutes.doc");
    int64_t size = static_cast<int64_t>(fs::file_size(path("minutes.doc")));
    add("minutes.doc", size, kDay1);
    auto rec = cat->findDocument(docKey("", "", "minutes.doc"));
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->noOfPages, 7);
    EXPECT_EQ(rec->title, "Réunion budget");

    // 3 differs from the 7 pages found in the document, so a refresh that counted again would be
    // noticed. The annotation stands for text that does not come from the file.
    rec->noOfPages = 3;
    rec->annotation = "kept";
    cat->updateDocument(*rec);
    EXPECT_EQ(add("minutes.doc", size, kDay2).change, RecordChange::Refreshed);
    rec = cat->findDocument(docKey("", "", "minutes.doc"));
    EXPECT_EQ(rec->noOfPages, 3);
    EXPECT_EQ(rec->annotation, "kept");
}

TEST_F(AddFileTest, ExistingRecordIsFoundIgnoringCase)
{
    file("Report.TXT");
    add("Report.TXT", 1, kDay1);
    EXPECT_EQ(add("report.txt", 1, kDay1).change, RecordChange::Unchanged);
    // One record in total proves that the second spelling did not add another beside the first.
    EXPECT_EQ(cat->recordCount(catalogue::Table::Documents), 1);
}

TEST_F(AddFileTest, FilesThatCannotBeReadWriteNothing)
{
    // Gone since it was listed.
    AddFileResult gone = add("gone.txt", 3, kDay1);
    // A file that has disappeared is an ordinary outcome with its own result, so it is not listed
    // among the problems.
    EXPECT_EQ(gone.change, RecordChange::Vanished);
    EXPECT_TRUE(gone.problems.empty());

    EXPECT_EQ(cat->recordCount(catalogue::Table::Documents), 0);
}

TEST_F(AddFileTest, DamagedCompoundDocumentIsCataloguedWithoutSummaryAndReported)
{
    fixture("damaged.doc", "damaged.doc");
    AddFileResult damaged = add("damaged.doc", static_cast<int64_t>(fs::file_size(path("damaged.doc"))), kDay1);
    EXPECT_EQ(damaged.change, RecordChange::Added);
    ASSERT_EQ(damaged.problems.size(), 1u);
    // Searching with rfind from position 0 tests for a prefix. The text after the colon is the
    // reason for the failure and is left open.
    EXPECT_EQ(damaged.problems[0].rfind("Cannot read summary information of " + path("damaged.doc") + ": ", 0), 0u)
        << damaged.problems[0];
    auto rec = cat->findDocument(docKey("", "", "damaged.doc"));
    ASSERT_TRUE(rec);
    EXPECT_TRUE(rec->title.empty());
    EXPECT_EQ(rec->noOfPages, 0);
}

TEST_F(AddFileTest, ThumbnailsForExactImageExtensionsOnly)
{
    // Pairs an image with the name it is catalogued under. Capitals in the extension make no
    // difference, but the extension must match in full: "scan.tif" gets a thumbnail, while
    // "scan.tiff" and "pic.g" get none although their contents are the same kind of image as rows
    // that do.
    struct Case
    {
        const char* fixture;
        const char* name;
        bool thumbnail;
    };
    const Case cases[] = {
        {"img_600x400.jpg", "photo.JPG", true},   {"img_100x80.tif", "scan.tif", true},
        {"img_100x80.tif", "SCAN2.TIF", true},    {"img_100x80.tif", "scan.tiff", false},
        {"img_600x400.jpg", "photo.jpeg", false}, {"img_400x600.png", "pic.g", false},
        {"img_151x1000.gif", "anim.gif", true},   {"img_400x600.png", "pic.png", true},
    };
    for (const auto& c : cases) {
        fixture(c.fixture, c.name);
        AddFileResult r = add(c.name, 1, kDay1, true);
        EXPECT_EQ(r.change, RecordChange::Added) << c.name;
        auto thumb = cat->findThumbnail(docKey("", "", c.name));
        EXPECT_EQ(thumb.has_value(), c.thumbnail) << c.name;
        if (thumb) {
            EXPECT_EQ(thumb->fileName, c.name); // capitals kept
            EXPECT_EQ(thumb->size, static_cast<int64_t>(thumb->blob.size()));
            // The thumbnail carries a later date than the file's kDay1, in keeping with the next
            // call finding it current.
            EXPECT_GT(thumb->date, kDay1);
        }
    }
    // A current thumbnail is not made again; with the setting off nothing is touched.
    EXPECT_EQ(add("photo.JPG", 1, kDay1, true).thumbnail, thumbnails::StoreResult::Current);
    EXPECT_EQ(add("photo.JPG", 1, kDay1, false).thumbnail, thumbnails::StoreResult::Off);
}

TEST_F(AddFileTest, BrokenImageKeepsItsRecordAndIsReported)
{
    fixture("truncated.jpg", "broken.jpg");
    AddFileResult r = add("broken.jpg", 10, kDay1, true);
    // The record is kept although the thumbnail fails: the image problem is reported beside the
    // result and does not undo the addition.
    EXPECT_EQ(r.change, RecordChange::Added);
    EXPECT_EQ(r.thumbnail, thumbnails::StoreResult::NoThumbnail);
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(r.problems[0], "Problem generating thumbnail for file: " + path("broken.jpg"));
    EXPECT_TRUE(cat->findDocument(docKey("", "", "broken.jpg")));
    EXPECT_FALSE(cat->findThumbnail(docKey("", "", "broken.jpg")));
}

} // namespace
