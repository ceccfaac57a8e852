// The document metadata editor's core: opening a record with the PDF and summary defaults, and
// saving the edited fields (and whether the PDF is written).

#include "catalogue/catalogue.h"
#include "pdf_builder.h"
#include "population/document_editor.h"
#include "util/error.h"

#include <gtest/gtest.h>

using namespace kiv;
using namespace kiv::population;
using pdf_builder::makePdf;
using pdf_builder::PdfSpec;

namespace {

// Each test starts with an empty in-memory catalogue. Its records use an empty folder, so a PDF
// made in the temporary directory under the same name is the one the editor finds when it is given
// root().
class DocumentEditorCore : public pdf_builder::TempDirTest
{
  protected:
    std::unique_ptr<catalogue::Catalogue> cat = catalogue::Catalogue::openInMemory();
    std::string root() const { return m_dir.string(); }

    // Inserts a record only, with no file on disk, so a test that needs the PDF has to make it
    // itself. The title and annotation are filled so that a later check can tell a kept value from
    // a replaced one. The page count is zero unless given.
    catalogue::DocumentRecord addDocument(const std::string& fileName, int64_t pages = 0)
    {
        catalogue::DocumentRecord d;
        d.driveMap = "Docs";
        d.folder = "";
        d.fileName = fileName;
        d.title = "Stored title";
        d.annotation = "kept note";
        d.noOfPages = pages;
        d.dateChecked = DateTime::date(2020, 2, 3);
        cat->insertDocument(d);
        return d;
    }
};

TEST_F(DocumentEditorCore, OpeningAMissingRecordFailsWithItsMessage)
{
    try {
        // The catalogue is empty, so the key lookup fails before there is a PDF to look at.
        openDocumentEditor(*cat, {"Docs", "", "", "none.pdf"}, root(), true);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "DriveMap, ParentFolders, Folder and FileName not found in document table");
    }
}

TEST_F(DocumentEditorCore, PdfStageGivesAuthorAndPageCountOnlyWithTheViewerOption)
{
    // The stored count of 10 differs from the 12 pages of the PDF made below, so each check shows
    // which source the number came from.
    const auto doc = addDocument("a.pdf", 10);
    PdfSpec spec;
    spec.pages = 12;
    spec.xmp = pdf_builder::kCreatorsPacket;
    makePdf(file("a.pdf"), spec);

    // The page count of the PDF replaces a stored count even when that is not zero: 10 becomes 12.
    // The title follows the other rule and is only filled when empty.
    EditorOpening on = openDocumentEditor(*cat, doc.key(), root(), true);
    EXPECT_TRUE(on.pdfRead);
    EXPECT_EQ(on.metadata.fields.author, "Ann");
    EXPECT_EQ(on.metadata.fields.noOfPages, 12);
    // Opening alone marks the editor modified, because the author and page count no longer match
    // the stored record.
    EXPECT_TRUE(on.modified);
    EXPECT_EQ(on.metadata.fields.title, "Stored title"); // not empty: kept
    EXPECT_FALSE(on.pdfPacket.empty());
    EXPECT_EQ(on.metadata.fields.xmpData, on.pdfPacket); // an empty working packet takes the PDF's

    // The count is 10 again here, so the first opening changed only its own copy of the fields and
    // wrote nothing to the catalogue.
    EditorOpening off = openDocumentEditor(*cat, doc.key(), root(), false);
    EXPECT_FALSE(off.pdfRead);
    EXPECT_EQ(off.metadata.fields.author, "");
    EXPECT_EQ(off.metadata.fields.noOfPages, 10);
    EXPECT_FALSE(off.modified);
}

TEST_F(DocumentEditorCore, MissingPdfIsANoticeNotAFailure)
{
    const auto doc = addDocument("gone.PDF");
    // The name alone decides isPdf, in either letter case, while pdfRead tells whether the file
    // could be read. The fields then equal those of the record.
    EditorOpening on = openDocumentEditor(*cat, doc.key(), root(), true);
    EXPECT_EQ(on.notices, std::vector<std::string>{"File not available"});
    EXPECT_TRUE(on.isPdf);
    EXPECT_FALSE(on.pdfRead);
    EXPECT_EQ(on.metadata, editorMetadata(doc));
}

TEST(SummaryDefaults, FillOnlyEmptyFieldsAndAZeroPageCount)
{
    EditorFields f;
    f.title = "Mine";
    SummaryInfo s{"T", "Au", "Su", "Co", "Ke", 7};
    EXPECT_TRUE(applySummaryDefaults(f, s));
    EXPECT_EQ(f.title, "Mine");
    EXPECT_EQ(f.author, "Au");
    EXPECT_EQ(f.subject, "Su");
    EXPECT_EQ(f.description, "Co");
    EXPECT_EQ(f.keywords, "Ke");
    EXPECT_EQ(f.noOfPages, 7);
    // Every text field is filled by now and the count is not zero, so the second call has nothing
    // to fill and returns false: 3 stays although the summary says 7.
    f.noOfPages = 3;
    EXPECT_FALSE(applySummaryDefaults(f, s));
    EXPECT_EQ(f.noOfPages, 3);
}

TEST_F(DocumentEditorCore, SaveWritesTheEditedFieldsAndKeepsTheOthers)
{
    const auto doc = addDocument("a.txt");
    // Starting from the stored record's own metadata means that the fields not edited here are
    // saved with their old values.
    EditorMetadata m = editorMetadata(doc);
    m.fields.title = "New";
    m.fields.documentType = "Report";
    m.fields.status = "Checked";
    m.fields.xmpData = "<x/>";
    m.category = "Cat";
    saveDocumentMetadata(*cat, doc.key(), m);
    auto stored = cat->findDocument(doc.key());
    ASSERT_TRUE(stored);
    EXPECT_EQ(editorMetadata(*stored), m);
    EXPECT_EQ(stored->annotation, "kept note");

    // An unset Date checked does not clear the stored date; a set one replaces it.
    m.fields.dateChecked = DateTime();
    saveDocumentMetadata(*cat, doc.key(), m);
    EXPECT_EQ(cat->findDocument(doc.key())->dateChecked, DateTime::date(2020, 2, 3));
    m.fields.dateChecked = DateTime::date(2024, 6, 7);
    saveDocumentMetadata(*cat, doc.key(), m);
    EXPECT_EQ(cat->findDocument(doc.key())->dateChecked, DateTime::date(2024, 6, 7));
}

TEST_F(DocumentEditorCore, SavingAMissingRecordFailsWithItsMessage)
{
    try {
        saveDocumentMetadata(*cat, {"Docs", "", "", "none"}, {});
        FAIL() << "no error";
    } catch (const Error& e) {
        // This text has Parentfolders where the one for opening has ParentFolders. The comparison
        // is exact, so the two messages cannot share one constant.
        EXPECT_STREQ(e.what(), "DriveMap, Parentfolders, Folder and FileName not found in document table");
    }
}

TEST(ShouldWritePdfXmp, OnlyAChangedPacketOfAPdfWithTheFlag)
{
    struct Case
    {
        const char* name;
        bool flag;
        const char* working;
        const char* read;
        bool expected;
    };
    // The first row meets all the conditions, with an upper-case extension. Each later row breaks
    // one: the flag is off, the name is not a PDF's, the working packet is empty, or it equals the
    // packet that was read.
    for (const Case& c : {Case{"a.PDF", true, "<n/>", "<o/>", true}, Case{"a.pdf", false, "<n/>", "<o/>", false},
                          Case{"a.txt", true, "<n/>", "<o/>", false}, Case{"a.pdf", true, "", "<o/>", false},
                          Case{"a.pdf", true, "<o/>", "<o/>", false}}) {
        EXPECT_EQ(shouldWritePdfXmp(c.name, c.flag, c.working, c.read), c.expected) << c.name << c.working;
    }
}

TEST(ReviewAttributes, DateCheckedIsAnXmpDateOrNothing)
{
    EditorFields f;
    f.status = "Checked";
    EXPECT_EQ(reviewAttributes(f).dateChecked, "");
    f.dateChecked = DateTime::date(2024, 6, 7);
    // The first 11 characters are the date and the T; the time after them is left out of the
    // comparison.
    EXPECT_EQ(reviewAttributes(f).dateChecked.substr(0, 11), "2024-06-07T");
    EXPECT_EQ(reviewAttributes(f).status, "Checked");
}

} // namespace
