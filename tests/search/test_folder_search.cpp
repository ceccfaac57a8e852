// The folder search run over a catalogue: the extended-metadata filter of a shown form, and the
// documents listed for a found folder.

#include "catalogue/catalogue.h"
#include "search/catalogue_fixture.h"
#include "search/folder_search.h"
#include "search/xmp_filter.h"
#include "util/error.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace kiv;
using namespace kiv::search;

namespace {

// The root element declares the wyn prefix and the fields inside carry none, which is why the form
// lines name them as "wyn:metadata/Client".
std::string packet(const std::string& body)
{
    return "<wyn:metadata xmlns:wyn=\"http://ns.wynkiv.org/metadata/1.0/\">" + body + "</wyn:metadata>";
}

TEST(FormValues, JoinedByCommasBetweenValues)
{
    // The value is what follows the first equals sign, so "c=x=y" gives "x=y". "b=" leaves an
    // empty place between two commas, while the entry without an equals sign adds nothing, not
    // even a comma. Empty values at the start leave no comma either, as the next check shows.
    EXPECT_EQ(joinFormValues({"a=1", "b=", "no equals sign", "c=x=y", "d=2"}), "1,,x=y,2");
    EXPECT_EQ(joinFormValues({"a=", "b=3"}), "3");
    EXPECT_EQ(joinFormValues({"a=", "b="}), "");
    EXPECT_EQ(joinFormValues({}), "");
}

TEST(XmpFilter, EachLineSelectsANodeWhoseTextHoldsEveryWord)
{
    const std::string p = packet("<Client>Acme Widgets Ltd</Client><Done>yes</Done>"
                                 "<Address><Street>High Street 5</Street></Address><Empty/>");
    struct Case
    {
        // Each line is a path to a node, an equals sign and the words to look for in that node's
        // text.
        metadata::FormData lines;
        bool listed;
    } cases[] = {
        {{"wyn:metadata/Client=acme"}, true},                          // letter case ignored
        {{"wyn:metadata/Client=widg LTD"}, true},                      // words occur anywhere in the text
        {{"wyn:metadata/Client=Acme Gadgets"}, false},                 // every word must occur
        {{" wyn:metadata/Address/Street =high, 5"}, true},             // name trimmed; delimiters split words
        {{"wyn:metadata/Done=True"}, false},                           // a checked box searches True
        {{"wyn:metadata/Missing=x"}, false},                           // no node: the line fails
        {{"wyn:metadata/Missing="}, true},                             // an empty value is ignored
        {{"wyn:metadata/Empty=,,,"}, true},                            // a value without words passes its node
        {{"wyn:metadata/Client=acme", "wyn:metadata/Done=no"}, false}, // every line must pass
        {{"just a line without equals"}, true},
    };
    for (const auto& c : cases) {
        // The constructor takes the form lines and check takes one packet, so a single filter can
        // serve many packets.
        XmpFilter f(c.lines);
        auto o = f.check(p);
        EXPECT_EQ(o.listed, c.listed) << c.lines.front();
        // A packet that merely fails the filter is an ordinary answer. The problem text is kept
        // for packets that could not be judged.
        EXPECT_TRUE(o.problem.empty()) << o.problem;
    }
}

TEST(XmpFilter, EmptyAndBrokenPackets)
{
    // The only line has an empty value, which would let a readable packet pass. The blank packet
    // is therefore refused for being blank, and without a problem being reported.
    XmpFilter f({"wyn:metadata/Client="});
    auto o = f.check(" \r\n\t ");
    EXPECT_FALSE(o.listed);
    EXPECT_TRUE(o.problem.empty());

    // Client is never closed, so the packet is not well-formed XML. The parser's complaint comes
    // back in the outcome instead of as an exception, which lets a scan continue with the next
    // folder.
    o = f.check("<wyn:metadata xmlns:wyn=\"x\"><Client>Acme</wyn:metadata>");
    EXPECT_FALSE(o.listed);
    EXPECT_NE(o.problem.find("Error in XML document"), std::string::npos) << o.problem;

    // A prefix the packet does not declare cannot be answered: reported, not listed.
    XmpFilter other({"abc:metadata/Client=Acme"});
    o = other.check(packet("<Client>Acme</Client>"));
    EXPECT_FALSE(o.listed);
    EXPECT_FALSE(o.problem.empty());
}

TEST(XmpFilter, AFieldThatIsNoXPathIsAnError)
{
    // The three lines have an unfinished predicate, unbalanced brackets and no name at all. The
    // constructor throws, before there is a packet to check.
    for (const char* line : {"wyn:metadata/[=x", "wyn:metadata/Client)(=x", "=x"}) {
        EXPECT_THROW(XmpFilter({line}), Error) << line;
    }
}

class FolderFilterSearch : public ::testing::Test
{
  protected:
    // Each folder stands for one case: Alpha and Delta answer Done with yes, Delta also has the
    // word True in another field, Gamma says True in Done, Zeta has another client, Empty has no
    // packet and Broken has one that does not parse.
    void SetUp() override
    {
        cat = catalogue::Catalogue::openInMemory();
        add("D1\\Alpha", packet("<Client>Acme</Client><Done>yes</Done>"));
        add("D1\\Broken", "<wyn:metadata><Client>Acme</wyn:metadata>");
        add("D1\\Delta", packet("<Client>Acme</Client><Done>yes</Done><Note>True story</Note>"));
        add("D1\\Empty", "");
        add("D1\\Gamma", packet("<Client>Acme and Sons</Client><Done>True</Done>"));
        add("D1\\Zeta", packet("<Client>Other</Client>"));
    }
    // Type and owner are the same for every folder, so searching for owner anna selects all six
    // and leaves the choice to the form filter.
    void add(const std::string& path, const std::string& xmp)
    {
        auto f = fixture::folderAt(path);
        f.xmpData = xmp;
        f.folderType = "Project";
        f.owner = "anna";
        cat->insertFolder(f);
    }
    std::string names(const FolderSearchResult& r)
    {
        std::string s;
        for (const auto& f : r.rows) {
            s += (s.empty() ? "" : " ") + f.folder;
        }
        return s;
    }
    std::unique_ptr<catalogue::Catalogue> cat;
};

TEST_F(FolderFilterSearch, CheckedBoxSearchesTrueAndTheFilterDropsYes)
{
    FolderCriteria c;
    c.formShown = true;
    // The form works twice. Its values, joined by commas, become a text search over the whole
    // packet, and the filter then checks each line against its own field in the rows that search
    // returns.
    c.formLines = {"wyn:metadata/Client=Acme", "wyn:metadata/Done=True"};
    FolderSearch s = folderMetadataSearch(c);
    EXPECT_EQ(s.statement, "Select * from Folders where TEXTSEARCH(\"Acme,True\" in \"Xmp Data\")");
    auto r = runFolderSearch(*cat, s);
    // Alpha lacks the word True; Delta holds it, but not in its Done field, which says yes.
    EXPECT_EQ(names(r), "Gamma");
    // Without the Done line Alpha and Delta come back. Broken also holds the word Acme, but its
    // packet cannot be parsed, so it stays out.
    c.formLines = {"wyn:metadata/Client=Acme"};
    EXPECT_EQ(names(runFolderSearch(*cat, folderMetadataSearch(c))), "Alpha Delta Gamma");
}

TEST_F(FolderFilterSearch, AShownFormWithoutValuesStillFilters)
{
    FolderCriteria c;
    // The empty form values add nothing to the statement, so a criterion is needed here; without
    // one the search would be refused.
    c.owner = "anna";
    c.formShown = true;
    c.formLines = {"wyn:metadata/Client=", "wyn:metadata/Done="};
    FolderSearch s = folderMetadataSearch(c);
    EXPECT_EQ(s.statement, "Select * from Folders where \"Owner\"=\"anna\"");
    auto r = runFolderSearch(*cat, s);
    // Empty packets are not listed; the broken one is reported and the scan goes on past it.
    EXPECT_EQ(names(r), "Alpha Delta Gamma Zeta");
    // Empty is left out silently, so Broken accounts for the single problem.
    ASSERT_EQ(r.problems.size(), 1u);
    // rfind with position 0 tests for a prefix: the message must begin with the folder's path,
    // written with a slash, followed by the parser's error.
    EXPECT_EQ(r.problems[0].rfind("D1/Broken: Error in XML document", 0), 0u) << r.problems[0];

    // Once the form is hidden its lines are ignored and no packet is read, so Broken and Empty are
    // listed like the others.
    c.formShown = false;
    EXPECT_EQ(names(runFolderSearch(*cat, folderMetadataSearch(c))), "Alpha Broken Delta Empty Gamma Zeta");
}

TEST_F(FolderFilterSearch, LimitCountsListedRows)
{
    FolderCriteria c;
    c.owner = "anna";
    c.formShown = true;
    c.formLines = {"wyn:metadata/Client=Acme"};
    SearchOptions o;
    o.limit = 1;
    auto r = runFolderSearch(*cat, folderMetadataSearch(c), o);
    EXPECT_EQ(names(r), "Alpha");
    // A limit of 0 means no limit.
    o.limit = 0;
    EXPECT_EQ(names(runFolderSearch(*cat, folderMetadataSearch(c), o)), "Alpha Delta Gamma");
}

TEST_F(FolderFilterSearch, StreamHandsOverBatchesUntilStopped)
{
    FolderCriteria c;
    c.owner = "anna";
    struct Case
    {
        bool form;
        // Counts the rows examined between two checks, including those the filter drops. In the
        // last case the text search returns Alpha, Broken, Delta and Gamma: the first check comes
        // after Broken with Alpha alone to hand over, the second after Gamma with Delta and Gamma.
        int64_t checkEvery;
        int stopAtCheck; // 0: never
        std::string batches;
        bool stopped;
    } cases[] = {
        {false, 2, 0, "Alpha Broken|Delta Empty|Gamma Zeta", false},
        {false, 2, 2, "Alpha Broken|Delta Empty", true},
        {false, 4, 1, "Alpha Broken Delta Empty", true},
        {false, 100, 1, "Alpha Broken Delta Empty Gamma Zeta", false}, // ended before the first check
        {true, 1, 0, "Alpha|Delta|Gamma", false},                      // rows left out make no batch
        {true, 2, 2, "Alpha|Delta Gamma", true},                       // Broken is examined, not listed
    };
    for (const auto& k : cases) {
        c.formShown = k.form;
        c.formLines = {"wyn:metadata/Client=Acme"};
        std::string batches;
        int checks = 0;
        FolderRowFeed feed;
        feed.checkEvery = k.checkEvery;
        feed.batch = [&](std::vector<catalogue::FolderRecord>&& rows) {
            // The assertion returns from this lambda alone, which is possible because the lambda
            // returns nothing. The search itself carries on and the test is marked as failed.
            ASSERT_FALSE(rows.empty());
            batches += batches.empty() ? "" : "|";
            for (size_t i = 0; i < rows.size(); ++i) {
                batches += (i ? " " : "") + rows[i].folder;
            }
        };
        // Counts the checks as it answers. The first check compares 1, so a stopAtCheck of 0 never
        // matches and the search runs to its end.
        feed.stopRequested = [&] { return ++checks == k.stopAtCheck; };
        FolderStreamOutcome o = streamFolderSearch(*cat, folderMetadataSearch(c), feed);
        EXPECT_EQ(batches, k.batches) << k.checkEvery << " " << k.stopAtCheck;
        EXPECT_EQ(o.stopped, k.stopped) << batches;
        // Every name but the first follows a blank or a bar, so the separators plus one give the
        // number of rows: "Alpha|Delta Gamma" has two separators and three rows. This relies on
        // folder names without blanks and on at least one listed row.
        EXPECT_EQ(o.listed, static_cast<int64_t>(std::count(batches.begin(), batches.end(), ' ') +
                                                 std::count(batches.begin(), batches.end(), '|') + 1));
    }
}

TEST_F(FolderFilterSearch, InvalidFieldPathFailsBeforeTheScan)
{
    FolderCriteria c;
    c.owner = "anna";
    c.formShown = true;
    // The open bracket makes the path invalid. Unlike a broken packet, which is one folder's
    // problem and is noted in the result, an invalid path concerns the whole search and raises an
    // error.
    c.formLines = {"wyn:metadata/Client[=Acme"};
    EXPECT_THROW(runFolderSearch(*cat, folderMetadataSearch(c)), Error);
}

TEST(FolderFullText, MatchesAnyOfTheFiveColumnsWithAllWordsInOne)
{
    auto cat = catalogue::Catalogue::openInMemory();
    auto add = [&](const std::string& path, const std::string& title, const std::string& keywords) {
        auto f = fixture::folderAt(path);
        f.folderTitle = title;
        f.keywords = keywords;
        cat->insertFolder(f);
    };
    // The first folder has "annual" in its title and a match for "report*" in its parent folders,
    // and the third splits the words between title and keywords. Neither has both words in one
    // column, so Misc remains.
    add("D1\\Reports\\2005", "Annual", "");
    add("D1\\Misc", "Annual report", "");
    add("D1\\Other", "Annual", "report");
    add("D1\\Budget", "", "");
    std::string names;
    for (const auto& f : runFolderSearch(*cat, folderFullTextSearch("annual report*")).rows) {
        names += (names.empty() ? "" : " ") + f.folder;
    }
    EXPECT_EQ(names, "Misc");
    names.clear();
    // Without the star the word must match as it stands. It is found in the parent folders of
    // 2005, which shows that this column is searched as well.
    for (const auto& f : runFolderSearch(*cat, folderFullTextSearch("reports")).rows) {
        names += (names.empty() ? "" : " ") + f.parentFolders + "|" + f.folder;
    }
    EXPECT_EQ(names, "Reports|2005");
}

class FoundFolder : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        cat = catalogue::Catalogue::openInMemory();
        // Reports2 shares its first letters with Reports but is not below it, and D2 is a second
        // drive map. Both are there to be left out when the documents below Reports are listed.
        for (const auto& [path, name] :
             std::vector<std::pair<std::string, std::string>>{{"D1", "root.txt"},
                                                              {"D1\\Reports", "r.txt"},
                                                              {"D1\\Reports\\2005", "a.txt"},
                                                              {"D1\\Reports\\2005\\Q1", "q.txt"},
                                                              {"D1\\Reports2", "sibling.txt"},
                                                              {"D2", "other-drive.txt"}}) {
            cat->insertDocument(fixture::documentAt(path, name));
        }
    }
    // Each row becomes its caption, a bar and the file name, so a document lying in the found
    // folder itself starts with the bare bar.
    std::string listing(const catalogue::FolderKey& key, bool sub)
    {
        std::string s;
        for (const auto& row : foundFolderDocuments(*cat, key, sub)) {
            s += (s.empty() ? "" : " ") + row.caption + "|" + row.record.fileName;
        }
        return s;
    }
    std::unique_ptr<catalogue::Catalogue> cat;
};

TEST_F(FoundFolder, SubFoldersAreThoseBelowNotSiblingsWithTheSamePrefix)
{
    // The key is made of drive map, parent folders and folder. Captions are relative to the found
    // folder, so Q1 shows as "2005\Q1" and not as "Reports\2005\Q1".
    EXPECT_EQ(listing({"D1", "", "Reports"}, false), "|r.txt");
    EXPECT_EQ(listing({"D1", "", "Reports"}, true), "|r.txt 2005|a.txt 2005\\Q1|q.txt");
}

TEST_F(FoundFolder, DriveMapRootListsEveryDocumentOfTheDriveMapOnce)
{
    // In key order: Parent folders first, then Folder.
    EXPECT_EQ(listing({"D1", "", ""}, false), "|root.txt");
    // Reports and Reports2 both have empty parent folders and so come before 2005, whose parent is
    // Reports. That is why Reports2 stands between Reports and its own subfolder.
    EXPECT_EQ(listing({"D1", "", ""}, true),
              "|root.txt Reports|r.txt Reports2|sibling.txt Reports\\2005|a.txt Reports\\2005\\Q1|q.txt");
}

TEST_F(FoundFolder, CellsShowSlashesBetweenNames)
{
    auto rows = foundFolderDocuments(*cat, {"D1", "", ""}, true);
    // Row 4 is the last of the five and the deepest, the one with two separators to replace. The
    // record keeps backslashes; the cell shows slashes.
    auto cells = folderDocumentCells(rows[4], Locale::iso());
    ASSERT_EQ(cells.size(), folderDocumentHeaders().size());
    EXPECT_EQ(cells[0], "Reports/2005/Q1");
    EXPECT_EQ(cells[1], "q.txt");
}

} // namespace
