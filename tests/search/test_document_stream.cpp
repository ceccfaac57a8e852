// The document search streamed in batches (the search window fills its list this way) and the
// colour groups of rows that arrive in batches.

#include "catalogue/catalogue.h"
#include "search/catalogue_fixture.h"
#include "search/document_search.h"
#include "search/row_groups.h"

#include <gtest/gtest.h>

using namespace kiv;
using namespace kiv::search;

namespace {

// File names stand in for whole records, so an expected batch can be written as a short list and a
// mismatch prints readably.
std::vector<std::string> namesOf(const std::vector<catalogue::DocumentRecord>& rows)
{
    std::vector<std::string> names;
    for (const auto& r : rows) {
        names.push_back(r.fileName);
    }
    return names;
}

// A catalogue of n documents titled "report", spread over folders of three documents each.
class DocumentStream : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        for (int i = 0; i < 10; ++i) {
            // Integer division picks the folder: doc0 to doc2 go to F0, doc3 to doc5 to F1, doc6
            // to doc8 to F2, and doc9 alone to F3.
            auto d = fixture::documentAt("D\\Dept\\F" + std::to_string(i / 3), "doc" + std::to_string(i) + ".pdf");
            // doc4 is the one row a search for "report" misses, so nine of the ten documents match
            // and the expected lists jump from doc3 to doc5.
            d.title = i == 4 ? "other" : "annual report";
            cat->insertDocument(d);
        }
    }

    // The batches of a streamed search; the sink stops after stopAfter batches (0: never).
    std::vector<std::vector<std::string>> batches(const DocumentSearch& search, BatchSizes sizes, size_t stopAfter = 0,
                                                  StreamOutcome* outcome = nullptr)
    {
        std::vector<std::vector<std::string>> got;
        StreamOutcome o = streamDocumentSearch(
            *cat, search,
            [&](std::vector<catalogue::DocumentRecord>& batch) {
                // The names are taken inside the sink, while the batch is at hand. The batch just
                // added already counts in got.size(), so with stopAfter 2 the second batch is kept
                // and then answered with false.
                got.push_back(namesOf(batch));
                return stopAfter == 0 || got.size() < stopAfter;
            },
            {}, sizes);
        if (outcome) {
            *outcome = o;
        }
        return got;
    }

    // Initialised with the fixture object, so the catalogue is open before SetUp inserts into it,
    // and each test gets its own.
    std::unique_ptr<catalogue::Catalogue> cat = catalogue::Catalogue::openInMemory();
};

TEST_F(DocumentStream, BatchesHoldEveryRowInTheOrderOfTheWholeSearch)
{
    const DocumentSearch search = documentFullTextSearch("report");
    StreamOutcome outcome;
    const auto got = batches(search, {2, 4}, 0, &outcome);
    std::vector<size_t> sizes;
    std::vector<std::string> all;
    for (const auto& b : got) {
        sizes.push_back(b.size());
        all.insert(all.end(), b.begin(), b.end());
    }
    // A small first batch, then full ones, then what is left.
    EXPECT_EQ(sizes, (std::vector<size_t>{2, 4, 3}));
    // Joined together, the batches must equal the unstreamed result in both content and order.
    EXPECT_EQ(all, namesOf(runDocumentSearch(*cat, search)));
    EXPECT_EQ(outcome.rows, 9);
    EXPECT_FALSE(outcome.stopped);
}

TEST_F(DocumentStream, ASinkThatSaysStopEndsTheSearch)
{
    StreamOutcome outcome;
    const auto got = batches(documentFullTextSearch("report"), {2, 3}, 2, &outcome);
    ASSERT_EQ(got.size(), 2u);
    // The first batch took doc0 and doc1, so this one starts at doc2. The batch that brings the
    // stop still counts as delivered: 2 + 3 = 5 rows.
    EXPECT_EQ(got[1], (std::vector<std::string>{"doc2.pdf", "doc3.pdf", "doc5.pdf"}));
    EXPECT_EQ(outcome.rows, 5);
    EXPECT_TRUE(outcome.stopped);
}

TEST_F(DocumentStream, NoRowsNoBatch)
{
    StreamOutcome outcome;
    // Empty braces leave the batch sizes at their defaults. The sink must not be called with an
    // empty batch, or the returned list would hold one entry.
    EXPECT_TRUE(batches(documentFullTextSearch("absent"), {}, 0, &outcome).empty());
    EXPECT_EQ(outcome.rows, 0);
    EXPECT_FALSE(outcome.stopped);
}

TEST_F(DocumentStream, ALimitCountsOverAllBatches)
{
    std::vector<std::string> all;
    SearchOptions options;
    // With batches of two, a limit of five has to cut the third batch to one row: 2 + 2 + 1.
    options.limit = 5;
    streamDocumentSearch(*cat, documentFullTextSearch("report"),
                         [&](std::vector<catalogue::DocumentRecord>& batch) {
                             for (const auto& n : namesOf(batch)) {
                                 all.push_back(n);
                             }
                             return true;
                         },
                         options, {2, 2});
    EXPECT_EQ(all, (std::vector<std::string>{"doc0.pdf", "doc1.pdf", "doc2.pdf", "doc3.pdf", "doc5.pdf"}));
}

// Rows in batches are grouped exactly as the whole list at once, wherever the batches are cut.
TEST(DocumentResultGroups, BatchesContinueTheGroupsOfTheRowsBefore)
{
    std::vector<catalogue::DocumentRecord> rows = {
        fixture::documentAt("D1\\A\\B", "1"), fixture::documentAt("D1\\A\\B", "2"),
        fixture::documentAt("D1\\A\\C", "3"), fixture::documentAt("D1\\A\\C", "4"),
        fixture::documentAt("D1\\A\\C", "5"), fixture::documentAt("D1\\A\\B", "6")};
    // The fourth row loses its drive map and becomes a plain row (-1), yet the rows on either side
    // of it stay together in group 1. The last row returns to the folder of the first two but gets
    // the new number 2, since a group is a run of neighbours.
    rows[3].driveMap.clear();
    const std::vector<int> whole = documentResultColourGroups(rows);
    EXPECT_EQ(whole, (std::vector<int>{0, 0, 1, -1, 1, 2}));
    // Both cuts run from 0 to the row count and may coincide, so empty parts at the start, in the
    // middle and at the end are covered too.
    for (size_t cut1 = 0; cut1 <= rows.size(); ++cut1) {
        for (size_t cut2 = cut1; cut2 <= rows.size(); ++cut2) {
            // The object carries the last group from one call of next to the following one, so
            // each pair of cuts needs a fresh one.
            DocumentResultGroups groups;
            std::vector<int> got;
            for (auto [from, to] : {std::pair{size_t{0}, cut1}, {cut1, cut2}, {cut2, rows.size()}}) {
                const auto part =
                    groups.next({rows.begin() + static_cast<long>(from), rows.begin() + static_cast<long>(to)});
                got.insert(got.end(), part.begin(), part.end());
            }
            EXPECT_EQ(got, whole) << "cut at " << cut1 << " and " << cut2;
        }
    }
}

} // namespace
