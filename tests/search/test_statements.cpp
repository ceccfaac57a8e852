// The statements of both searches as a person reads them, and that typed text with quotes or
// SQL in it is only ever searched for.

#include "catalogue/catalogue.h"
#include "search/catalogue_fixture.h"
#include "search/document_search.h"
#include "search/folder_search.h"
#include "util/error.h"

#include <gtest/gtest.h>

using namespace kiv;
using namespace kiv::search;

namespace {

TEST(FolderStatement, MemoCriterionCompressesBlanksAndLineBreaks)
{
    FolderCriteria c;
    // Blanks at both ends are dropped, and the line break with the blanks around it shrinks to a
    // single space.
    c.description = "   annual\r\n      report  ";
    EXPECT_EQ(folderMetadataSearch(c).statement,
              "Select * from Folders where TEXTSEARCH(\"annual report\" in \"Description\")");
}

TEST(FolderStatement, CriteriaInTheirOrderJoinedByAnd)
{
    FolderCriteria c;
    // The owner is set first but comes second in the statement: the order is fixed by the search,
    // not by the way the criteria are filled in.
    c.owner = "anna";
    c.driveMap = "D1";
    EXPECT_EQ(folderMetadataSearch(c).statement,
              "Select * from Folders where \"DriveMap\"=\"D1\" and \"Owner\"=\"anna\"");

    FolderCriteria all;
    all.driveMap = "D1";
    all.parentFolders = "Projects\\2005";
    all.folderType = "Project";
    all.folder = "reports";
    all.owner = "anna";
    all.folderTitle = "annual";
    all.description = "budget";
    all.keywords = " finance\n audit ";
    // A comma separates the two bounds, and each becomes a condition of its own on date, joined by
    // "and" like the other criteria.
    all.date = ">='2005-01-01',<='2005-01-31'";
    all.formShown = true;
    // The values of the form are joined into one text search at the end of the statement. The
    // field paths do not appear there.
    all.formLines = {"wyn:metadata/Client=Acme", "wyn:metadata/Done=True"};
    EXPECT_EQ(folderMetadataSearch(all).statement,
              "Select * from Folders where \"DriveMap\"=\"D1\" and \"Parent folders\"=\"Projects\\2005\" and "
              "\"Folder type\"=\"Project\" and TEXTSEARCH(\"reports\" in \"Folder\") and \"Owner\"=\"anna\" and "
              "TEXTSEARCH(\"annual\" in \"Folder Title\") and TEXTSEARCH(\"budget\" in \"Description\") and "
              "TEXTSEARCH(\"finance audit\" in \"Keywords\") and date >='2005-01-01' and date <='2005-01-31' and "
              "TEXTSEARCH(\"Acme,True\" in \"Xmp Data\")");
}

TEST(FolderStatement, FullText)
{
    // The columns are joined by "or" and each gets the complete text, so the words have to meet
    // within one column. The star stays part of the searched text.
    EXPECT_EQ(folderFullTextSearch("annual report*").statement,
              "Select * from Folders where TEXTSEARCH(\"annual report*\" in \"Folder Title\") or "
              "TEXTSEARCH(\"annual report*\" in \"Description\") or TEXTSEARCH(\"annual report*\" in \"Keywords\") or "
              "TEXTSEARCH(\"annual report*\" in \"Parent folders\") or TEXTSEARCH(\"annual report*\" in \"Folder\")");
}

TEST(FolderStatement, NothingFilledIsRefused)
{
    FolderCriteria c;
    // EXPECT_THROW checks the type alone. The inner catch compares the message and throws again,
    // so that the outer check still sees the error; if nothing is thrown, the outer check fails.
    EXPECT_THROW(
        {
            try {
                folderMetadataSearch(c);
            } catch (const Error& e) {
                EXPECT_STREQ(e.what(), "No search condition specified");
                throw;
            }
        },
        Error);
    // A shown form whose values are all empty adds no criterion of its own.
    c.formShown = true;
    // Joined, these values give an empty text, so a shown form alone does not count as a
    // condition.
    c.formLines = {"wyn:metadata/Client=", "wyn:metadata/Notes="};
    EXPECT_THROW(folderMetadataSearch(c), Error);
    EXPECT_THROW(folderFullTextSearch(""), Error);
}

TEST(DocumentStatement, CriteriaInTheirOrder)
{
    DocumentCriteria c;
    c.fileName = "budget";
    c.title = "annual";
    c.documentType = "Invoice";
    c.subject = "tax";
    c.category = "finance";
    c.author = "anna";
    // The tab, the empty line and the trailing blank are squeezed like those of a folder's
    // description, leaving "first quarter".
    c.description = "\tfirst\r\n\r\n  quarter ";
    c.keywords = "audit";
    c.fileDate = ">='2005-01-01',<='2005-01-31'";
    // The size brings its own comparison and is appended to the column name without quotes, unlike
    // the text criteria.
    c.fileSize = "<=102400";
    c.formShown = true;
    // What stands before the equals sign plays no part in the statement; "Acme" alone reaches the
    // text search.
    c.formLines = {"value=Acme"};
    EXPECT_EQ(documentMetadataSearch(c).statement,
              "Select * from Documents where TEXTSEARCH(\"budget\" in \"File name\") and "
              "TEXTSEARCH(\"annual\" in \"Title\") and \"Document type\"=\"Invoice\" and "
              "TEXTSEARCH(\"tax\" in \"Subject\") and TEXTSEARCH(\"finance\" in \"Category\") and "
              "TEXTSEARCH(\"anna\" in \"Author\") and TEXTSEARCH(\"first quarter\" in \"Description\") and "
              "TEXTSEARCH(\"audit\" in \"Keywords\") and Filedate >='2005-01-01' and Filedate <='2005-01-31' and "
              "\"File size\"<=102400 and TEXTSEARCH(\"Acme\" in \"Xmp Data\")");
}

TEST(DocumentStatement, SizeAndDateAlone)
{
    // A single condition must follow "where" directly, with no "and" left over from the criteria
    // that are empty.
    DocumentCriteria c;
    c.fileSize = ">5000";
    EXPECT_EQ(documentMetadataSearch(c).statement, "Select * from Documents where \"File size\">5000");
    c.fileSize.clear();
    c.fileDate = ">='2005-01-01',<='2005-01-31'";
    EXPECT_EQ(documentMetadataSearch(c).statement,
              "Select * from Documents where Filedate >='2005-01-01' and Filedate <='2005-01-31'");
}

TEST(DocumentStatement, FullText)
{
    // The text is compared letter by letter, including Title without quotes in the condition and
    // the two spellings of the file name column.
    EXPECT_EQ(documentFullTextSearch("tax").statement,
              "Select Distinct \"DriveMap\", \"Parent folders\", \"Folder\", \"File Name\", \"Title\", \"Filedate\", "
              "\"File size\", \"Subject\", \"Category\" from Documents where TEXTSEARCH(\"tax\" in Title) or "
              "TEXTSEARCH(\"tax\" in \"File name\") or TEXTSEARCH(\"tax\" in \"Subject\") or "
              "TEXTSEARCH(\"tax\" in \"Description\") or TEXTSEARCH(\"tax\" in \"Keywords\") or "
              "TEXTSEARCH(\"tax\" in \"XMP data\")");
}

TEST(DocumentStatement, BadCriteriaAreRefusedBeforeAnythingRuns)
{
    DocumentCriteria c;
    // Sizes and dates enter the statement unquoted, so the whole value has to have the expected
    // form. A valid beginning such as "<=1" does not save the rest.
    c.fileSize = "<=1 or 1=1";
    EXPECT_THROW(documentMetadataSearch(c), Error);
    // Emptied so that the next error can come from the date alone.
    c.fileSize.clear();
    c.fileDate = ">='2005-01-01' or 1=1";
    EXPECT_THROW(documentMetadataSearch(c), Error);
}

TEST(StatementText, DoubleQuotesInValuesAreDoubled)
{
    DocumentCriteria c;
    c.documentType = "Rep\"ort";
    c.title = "say \"hi\"";
    // Each inner quote is written twice and the closing one follows, which gives three in a row
    // after hi. The same rule holds for compared values, as in "Rep""ort".
    EXPECT_EQ(documentMetadataSearch(c).statement,
              "Select * from Documents where TEXTSEARCH(\"say \"\"hi\"\"\" in \"Title\") and "
              "\"Document type\"=\"Rep\"\"ort\"");
}

// Values that would end the quoted text or change the statement are only searched for.
class TypedText : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        cat = catalogue::Catalogue::openInMemory();
        // One plain type, one with a double quote and one with apostrophes around an SQL
        // condition, so each kind of quote has a row that must be found by its exact value.
        const std::pair<const char*, const char*> docs[] = {
            {"a.txt", "Report"}, {"b.txt", "Rep\"ort"}, {"c.txt", "Invoice' OR '1'='1"}};
        for (const auto& [name, type] : docs) {
            auto d = fixture::documentAt("D1\\Work", name);
            d.documentType = type;
            d.title = std::string("Title of ") + name;
            cat->insertDocument(d);
        }
        // Has a title with both kinds of quotes and no document type, so the type searches pass it
        // by and the word search finds it.
        auto quoted = fixture::documentAt("D1\\Work", "d.txt");
        quoted.title = "O'Brien's \"quoted\" report";
        cat->insertDocument(quoted);
        auto f = fixture::folderAt("D1\\Work");
        f.owner = "anna";
        cat->insertFolder(f);
    }

    // Returns the names of the documents whose type equals the value, or an empty text when there
    // are none.
    std::string typeSearch(const std::string& value)
    {
        DocumentCriteria c;
        c.documentType = value;
        std::string names;
        for (const auto& r : runDocumentSearch(*cat, documentMetadataSearch(c))) {
            names += (names.empty() ? "" : " ") + r.fileName;
        }
        return names;
    }

    std::unique_ptr<catalogue::Catalogue> cat;
};

TEST_F(TypedText, QuotesAndSqlAreCompared)
{
    EXPECT_EQ(typeSearch("Report"), "a.txt");
    EXPECT_EQ(typeSearch("Rep\"ort"), "b.txt");
    // If the quote ended the value, the condition "1"="1" would hold for every row and list all
    // four documents. An empty result shows that the whole text was compared.
    EXPECT_EQ(typeSearch("Report\" or \"1\"=\"1"), "");
    // Similar text, but this time it is exactly the type stored for c.txt, so it finds that one
    // row.
    EXPECT_EQ(typeSearch("Invoice' OR '1'='1"), "c.txt");
    EXPECT_EQ(typeSearch("x'); DELETE FROM Documents; --"), "");
    // The count is taken after the search for the DELETE text: the three documents from the list
    // and d.txt are still there.
    EXPECT_EQ(cat->recordCount(catalogue::Table::Documents), 4);
}

TEST_F(TypedText, WordSearchesTakeQuotesAsText)
{
    // The double quotes and apostrophes of the words are not word characters; the words remain.
    for (const char* text : {"\"quoted\"", "O'Brien's", "\" or \"\"=\"", "report\") or TEXTSEARCH(\"x"}) {
        EXPECT_NO_THROW(runDocumentSearch(*cat, documentFullTextSearch(text))) << text;
    }
    // Both parts occur in the title of d.txt, quotes aside, and in no other document.
    auto found = runDocumentSearch(*cat, documentFullTextSearch("\"quoted\" O'Brien's"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].fileName, "d.txt");

    FolderCriteria f;
    // Were the quote to end the value, the folder would be listed. The second search, for plain
    // anna, proves that the folder is there to be found, so the empty result is due to the value.
    f.owner = "anna\" or \"1\"=\"1";
    EXPECT_TRUE(runFolderSearch(*cat, folderMetadataSearch(f)).rows.empty());
    f.owner = "anna";
    EXPECT_EQ(runFolderSearch(*cat, folderMetadataSearch(f)).rows.size(), 1u);
}

} // namespace
