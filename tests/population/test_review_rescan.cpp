/*
 * Checks how a reviewed document's status moves to Rescan when a population run changes its
 * record. One test calls markChangedForRescan directly over a table of statuses and plans; the
 * other scans a folder twice and lets the run's document-written callback do the marking. Statuses
 * are set between the two scans, because the first scan inserts the records that the second
 * compares with the changed files. Results are read back from the catalogue, not from the run.
 */
#include "population/population_run.h"
#include "population/review_rescan.h"
#include "tree_fixture.h"

#include <map>

using namespace kiv;
using namespace kiv::population;
using kivtest::bareDoc;
using kivtest::docKey;

namespace {

class ReviewRescanTest : public kivtest::TreeTest
{
  protected:
    // A missing record gives "(none)", so it can't pass for an unreviewed document, whose status
    // is empty.
    std::string statusOf(const std::string& name) const
    {
        auto rec = cat->findDocument(docKey("", "", name));
        return rec ? rec->status : "(none)";
    }

    // ASSERT_TRUE returns from this helper alone: if the record is missing, the calling test
    // carries on with the status unset.
    void setStatus(const std::string& name, const std::string& status)
    {
        auto rec = cat->findDocument(docKey("", "", name));
        ASSERT_TRUE(rec);
        rec->status = status;
        rec->checkedBy = "ann";
        rec->dateChecked = DateTime::date(2026, 1, 2);
        cat->updateDocument(*rec);
    }

    // Populates drive map D; every record the run writes is passed to markChangedForRescan.
    // Returns the plans the run reported, by file name.
    std::map<std::string, RecordPlan> populateMarking()
    {
        PopulationInputs in;
        in.driveMap = "D";
        in.folderPath = root();
        PopulationRun run(*cat, in);
        std::map<std::string, RecordPlan> written;
        run.setDocumentWritten([&](const catalogue::DocumentKey& key, RecordPlan plan) {
            // Keyed by bare file name, so equal names in two folders would overwrite each other;
            // the tests here keep their files in the root.
            written[key.fileName] = plan;
            markChangedForRescan(*cat, key, plan);
        });
        auto r = run.run();
        // EXPECT, because ASSERT can't be used in a function that returns a value.
        EXPECT_TRUE(r && r->status == RunStatus::Completed);
        return written;
    }
};

TEST_F(ReviewRescanTest, OnlyAChangedCheckedDocumentIsMarked)
{
    struct Case
    {
        const char* status;
        RecordPlan plan;
        bool marked;
        const char* after;
    };
    // Refresh and UpdateSize count as changes, Insert and Unchanged don't. The lower-case row
    // shows that the status is matched without regard to case.
    const Case cases[] = {
        {"Checked", RecordPlan::Refresh, true, "Rescan"},    {"Checked", RecordPlan::UpdateSize, true, "Rescan"},
        {"checked", RecordPlan::Refresh, true, "Rescan"},    {"Checked", RecordPlan::Unchanged, false, "Checked"},
        {"Checked", RecordPlan::Insert, false, "Checked"},   {"", RecordPlan::Refresh, false, ""},
        {"Rescan", RecordPlan::UpdateSize, false, "Rescan"},
    };
    for (const auto& c : cases) {
        cat->insertDocument(bareDoc("D", "", "", "a.pdf"));
        setStatus("a.pdf", c.status);
        EXPECT_EQ(markChangedForRescan(*cat, docKey("", "", "a.pdf"), c.plan), c.marked) << c.status;
        auto rec = cat->findDocument(docKey("", "", "a.pdf"));
        EXPECT_EQ(rec->status, c.after) << c.status;
        // Who reviewed it and when stay.
        EXPECT_EQ(rec->checkedBy, "ann");
        EXPECT_EQ(rec->dateChecked, DateTime::date(2026, 1, 2));
        // The next row inserts the same key again, so the record has to go first.
        cat->deleteDocument(docKey("", "", "a.pdf"));
    }
    EXPECT_FALSE(markChangedForRescan(*cat, docKey("", "", "none.pdf"), RecordPlan::Refresh));
}

TEST_F(ReviewRescanTest, APopulationRunReportsItsWritesAndMarksChangedCheckedDocuments)
{
    // A pinned date lets resized.txt be rewritten later and still carry its old time.
    const std::time_t old = 1700000000;
    for (const char* name : {"newer.txt", "resized.txt", "same.txt", "unreviewed.txt"}) {
        setTime(file(name, "first"), old);
    }
    std::map<std::string, RecordPlan> first = populateMarking();
    EXPECT_EQ(first.size(), 4u);
    EXPECT_EQ(first["same.txt"], RecordPlan::Insert);
    for (const char* name : {"newer.txt", "resized.txt", "same.txt"}) {
        setStatus(name, "Checked");
    }

    setTime(file("newer.txt", "first"), old + 3600);            // a later date
    setTime(file("resized.txt", "first, longer"), old);         // the same date, another size
    // Date and size both differ here, and the expected plan is Refresh: a later date outranks a
    // new size.
    setTime(file("unreviewed.txt", "first, longer"), old + 60); // changed, never reviewed
    file("added.txt");
    std::map<std::string, RecordPlan> second = populateMarking();

    const std::map<std::string, RecordPlan> expected{{"newer.txt", RecordPlan::Refresh},
                                                     {"resized.txt", RecordPlan::UpdateSize},
                                                     {"unreviewed.txt", RecordPlan::Refresh},
                                                     {"added.txt", RecordPlan::Insert}};
    EXPECT_EQ(second, expected); // nothing for the current record
    EXPECT_EQ(statusOf("newer.txt"), "Rescan");
    EXPECT_EQ(statusOf("resized.txt"), "Rescan");
    EXPECT_EQ(statusOf("same.txt"), "Checked");
    EXPECT_EQ(statusOf("unreviewed.txt"), "");
    EXPECT_EQ(statusOf("added.txt"), "");
}

} // namespace
