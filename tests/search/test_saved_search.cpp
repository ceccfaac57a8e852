// Saved searches: the stored text reads back exactly and refuses what it cannot run, the search
// built from it is the one the criteria describe, and saving and running through the catalogue.

#include "catalogue/catalogue.h"
#include "catalogue_fixture.h"
#include "search/saved_search.h"
#include "util/error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kiv::search;
using testing::HasSubstr;

namespace {

// Turns the outcome of a call into text, so that success and failure can both be compared with
// EXPECT_EQ or a matcher. Just kiv::Error is caught: an exception of another type leaves the
// function and fails the test.
std::string errorOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const kiv::Error& e) {
        return e.what();
    }
    return "(no error)";
}

// The mode is not set here, so the helper relies on a new SavedSearch starting in full-text mode.
// The fixed text checked further down, with mode=full-text, would show a change of that default.
SavedSearch fullText(SavedSearchKind kind, const std::string& text)
{
    SavedSearch s;
    s.kind = kind;
    s.text = text;
    return s;
}

// The kind stays at its default, folders. The values are chosen to strain the stored text, which
// has one KEY=VALUE per line: an equals sign, a line break, a tab and backslashes inside values
// all have to survive without ending a line or a key early.
SavedSearch folderMetadata()
{
    SavedSearch s;
    s.mode = SavedSearchMode::Metadata;
    auto& c = s.folders;
    c.driveMap = "D";
    c.parentFolders = "Reports\\2005";
    c.folderType = "Project";
    c.folder = "q1";
    c.owner = "anna";
    c.folderTitle = "Yearly = annual";
    c.description = "two\r\nlines";
    c.keywords = "a\\b\tc";
    c.date = ">='2005-01-01',<='2005-01-31'";
    c.formShown = true;
    // Order, the empty line and the second client line all matter, so the lines have to be kept as
    // a list and not gathered by their key. One of them also contains a line break of its own.
    c.formLines = {"client=ACME, Inc.", "", "note=back\\slash\nnext", "client=Other"};
    return s;
}

SavedSearch documentMetadata()
{
    SavedSearch s;
    s.kind = SavedSearchKind::Documents;
    s.mode = SavedSearchMode::Metadata;
    auto& c = s.documents;
    c.fileName = "report";
    c.title = "\"quoted\"";
    c.documentType = "Invoice";
    c.subject = "s";
    c.category = "c";
    c.author = "au";
    c.description = "d";
    c.keywords = "k";
    c.fileDate = "<='2005-01-31'";
    c.fileSize = ">4294967296";
    // The lines are given without setting formShown, so hiding the form must not lose what was
    // entered in it.
    c.formLines = {"value=unshown lines are kept too"};
    return s;
}

// --- The stored text ---------------------------------------------------------------------

TEST(SavedSearchText, EverySearchReadsBackTheSame)
{
    // The full-text cases cover an empty text, a line break, a backslash and a carriage return at
    // the very end, where trimming would lose it.
    const std::vector<SavedSearch> searches = {
        fullText(SavedSearchKind::Folders, "yearly reports"),
        fullText(SavedSearchKind::Documents, "line\nbreak \\ and\r"),
        fullText(SavedSearchKind::Documents, ""),
        folderMetadata(),
        documentMetadata(),
    };
    for (const auto& s : searches) {
        const std::string text = savedSearchText(s);
        SavedSearch back;
        // Parsing runs inside errorOf so that a refusal is reported with its message and the
        // stored text. ASSERT stops there, because back would still be an empty search and the
        // comparisons after it would mean nothing.
        ASSERT_EQ(errorOf([&] { back = parseSavedSearch(text); }), "(no error)") << text;
        EXPECT_TRUE(back == s) << text;
        // Writing the parsed search again has to give the same bytes, so a search has one stored
        // form and saving it repeatedly does not change it.
        EXPECT_EQ(savedSearchText(back), text);
    }
}

// The stored form is what other workstations and later versions read: it must not drift.
TEST(SavedSearchText, TheStoredFormIsFixed)
{
    // The C++ literals add an escape level of their own: four backslashes here are two in the
    // stored text and one in the value. A value keeps its further equals signs unescaped, as in
    // line=client=ACME, Inc., so a reader has to split at the first one. A form line is written
    // even when it is empty.
    EXPECT_EQ(savedSearchText(folderMetadata()), "WynKiv saved search 1\n"
                                                 "kind=folders\n"
                                                 "mode=metadata\n"
                                                 "drive=D\n"
                                                 "parent=Reports\\\\2005\n"
                                                 "type=Project\n"
                                                 "folder=q1\n"
                                                 "owner=anna\n"
                                                 "title=Yearly = annual\n"
                                                 "description=two\\r\\nlines\n"
                                                 "keywords=a\\\\b\\tc\n"
                                                 "date=>='2005-01-01',<='2005-01-31'\n"
                                                 "form=shown\n"
                                                 "line=client=ACME, Inc.\n"
                                                 "line=\n"
                                                 "line=note=back\\\\slash\\nnext\n"
                                                 "line=client=Other\n");
    EXPECT_EQ(savedSearchText(fullText(SavedSearchKind::Documents, "tax 2005")),
              "WynKiv saved search 1\nkind=documents\nmode=full-text\ntext=tax 2005\n");
}

// Only the part of the kind and mode is stored: criteria left over in the other part are not.
TEST(SavedSearchText, OnlyThePartOfTheKindAndModeIsStored)
{
    // Both leftovers belong to parts that a folder metadata search does not use. The expected
    // value is built afresh, so the comparison fails if either of them reaches the stored text.
    SavedSearch s = folderMetadata();
    s.text = "ignored";
    s.documents.title = "ignored too";
    SavedSearch expected = folderMetadata();
    EXPECT_TRUE(parseSavedSearch(savedSearchText(s)) == expected);
}

// Ignoring an unknown field would run a wider search than the one that was saved, so parsing stops
// with an error that names the field or the line at fault.
TEST(SavedSearchText, RefusesWhatItCannotRunInsteadOfDroppingIt)
{
    const std::string head = "WynKiv saved search 1\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"WynKiv saved search 2\nkind=folders\nmode=full-text\ntext=x\nscope=all\n",
         "made by a newer version of WynKiv (format 2; this version reads format 1)"},
        {head + "kind=folders\nmode=full-text\ntext=x\nscope=all\n", "the field scope=all"},
        {head + "kind=documents\nmode=metadata\nowner=anna\n", "the field owner=anna"},
        {head + "kind=folders\nmode=full-text\nline=a=b\n", "the field line=a=b"},
        {head + "kind=folders\nmode=metadata\nform=hidden\n", "the field form=hidden"},
        {head + "kind=folders\nmode=metadata\ndrive=D\ndrive=E\n", "gives the field drive twice"},
        {head + "kind=folders\nkind=documents\nmode=metadata\n", "gives the field kind twice"},
        {head + "mode=metadata\ndrive=D\n", "has no field kind"},
        {head + "kind=folders\ndrive=D\n", "has no field mode"},
        {head + "kind=thumbnails\nmode=metadata\n", "unknown kind: thumbnails"},
        {head + "kind=folders\nmode=fuzzy\n", "unknown mode: fuzzy"},
        {head + "kind=folders\nmode=metadata\ndrive=a\\xb\n", "line 4 of the saved search"},
        {head + "kind=folders\nmode=metadata\ndrive=a\\\n", "line 4 of the saved search"},
        {head + "kind=folders\n\nmode=metadata\n", "line 3 of the saved search: it is not KEY=VALUE"},
        {"WynKiv saved search x\nkind=folders\n", "not a saved search"},
        {"WynKiv saved search 0\nkind=folders\n", "not a saved search"},
        {"", "not a saved search"},
        {"kind=folders\nmode=metadata\n", "not a saved search"},
    };
    for (const auto& [text, message] : cases) {
        // The expected texts are fragments, so the wording around them may change without touching
        // the table.
        EXPECT_THAT(errorOf([&] { parseSavedSearch(text); }), HasSubstr(message)) << text;
    }
}

// --- Building the search -----------------------------------------------------------------

TEST(SavedSearchBuild, GivesTheSearchOfItsCriteria)
{
    const SavedSearch folders = folderMetadata();
    const FolderSearch built = savedFolderSearch(folders);
    // Built directly from the same criteria as a reference. Comparing the two statements ties the
    // saved search to the ordinary builder without repeating the SQL here.
    const FolderSearch direct = folderMetadataSearch(folders.folders);
    EXPECT_EQ(built.statement, direct.statement);
    EXPECT_TRUE(built.filtered);
    // The form lines also travel beside the statement, unchanged and in order, including the empty
    // one.
    EXPECT_EQ(built.filterLines, folders.folders.formLines);

    const SavedSearch documents = documentMetadata();
    EXPECT_EQ(savedDocumentSearch(documents).statement, documentMetadataSearch(documents.documents).statement);
    EXPECT_EQ(savedDocumentSearch(fullText(SavedSearchKind::Documents, "tax")).statement,
              documentFullTextSearch("tax").statement);
    EXPECT_EQ(savedFolderSearch(fullText(SavedSearchKind::Folders, "tax")).statement,
              folderFullTextSearch("tax").statement);
}

TEST(SavedSearchBuild, TheOtherKindIsRefused)
{
    // The criteria themselves are valid, so it is the kind that causes the error, and the message
    // names the kind the search really has.
    EXPECT_EQ(errorOf([] { savedFolderSearch(documentMetadata()); }), "The saved search is a document search");
    EXPECT_EQ(errorOf([] { savedDocumentSearch(folderMetadata()); }), "The saved search is a folder search");
}

// --- Saving and running through the catalogue --------------------------------------------

class SavedSearchStore : public ::testing::Test
{
  protected:
    // GoogleTest creates a new fixture object for each test, so each one starts with an empty
    // catalogue and this user.
    void SetUp() override
    {
        m_user.userId = "ANNA";
        m_user.security = "User";
    }
    std::unique_ptr<kiv::catalogue::Catalogue> m_cat = kiv::catalogue::Catalogue::openInMemory();
    kiv::catalogue::UserRecord m_user;
    // A fixed time is handed to saveSearch, which keeps the tests independent of the clock.
    kiv::DateTime m_now{2026, 3, 2, 9, 30, 0, 0};
};

TEST_F(SavedSearchStore, SavedThenLoadedRunsTheSameSearch)
{
    // The second document is there to be left out. Without it, a search that lost its criterion
    // would still return the one expected row.
    for (const char* title : {"Annual report", "Other notes"}) {
        auto d = kiv::fixture::documentAt("D\\Reports", std::string(title) + ".txt");
        d.title = title;
        m_cat->insertDocument(d);
    }
    SavedSearch s;
    s.kind = SavedSearchKind::Documents;
    s.mode = SavedSearchMode::Metadata;
    s.documents.title = "annual";
    saveSearch(*m_cat, "Annual", s, false, m_user, m_now);

    // The name is saved as "Annual" and looked up as "annual" and then "ANNUAL", so names are
    // matched without regard to case.
    auto rec = m_cat->findSavedSearch("annual");
    ASSERT_TRUE(rec);
    // The kind is kept in the record as well as in the definition, which makes it possible for the
    // two to disagree. A later test covers that case.
    EXPECT_EQ(rec->kind, "documents");
    EXPECT_EQ(rec->userId, "ANNA");
    const SavedSearch back = loadSavedSearch(*m_cat, "ANNUAL");
    EXPECT_TRUE(back == s);
    const auto rows = runDocumentSearch(*m_cat, savedDocumentSearch(back));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].title, "Annual report");
}

// Saving refuses a search that could not be run later: one without criteria, one with a date that
// is not an operator and a quoted date, and a full-text search without text. The refusal comes
// before anything is written, so the catalogue stays empty.
TEST_F(SavedSearchStore, ASearchThatCannotRunIsNotSaved)
{
    SavedSearch empty;
    empty.mode = SavedSearchMode::Metadata;
    SavedSearch badDate = empty;
    badDate.folders.date = "yesterday";
    for (const auto& s : {empty, badDate, fullText(SavedSearchKind::Documents, "")}) {
        EXPECT_NE(errorOf([&] { saveSearch(*m_cat, "x", s, false, m_user, m_now); }), "(no error)");
    }
    EXPECT_TRUE(m_cat->savedSearches().empty());
}

TEST_F(SavedSearchStore, AStoredTextItCannotReadIsNamedAndKept)
{
    kiv::catalogue::SavedSearchRecord rec;
    rec.name = "Later";
    rec.kind = "folders";
    rec.definition = "WynKiv saved search 7\nkind=folders\nmode=full-text\ntext=x\n";
    // The record is put into the catalogue directly, because saveSearch writes format 1 and could
    // not produce this text.
    m_cat->putSavedSearchRecord(rec, false);
    // The search was asked for as "later", but the message gives the name as it is stored and then
    // the reason from the parser.
    EXPECT_THAT(errorOf([&] { loadSavedSearch(*m_cat, "later"); }),
                HasSubstr("Saved search Later: The saved search was made by a newer version"));
    // A failed load leaves the definition as it was, so a program that understands format 7 can
    // still read it.
    EXPECT_EQ(m_cat->findSavedSearch("Later")->definition, rec.definition);

    rec.name = "Mislabelled";
    // The definition is valid on its own. Loading fails because the kind it gives differs from the
    // kind in the record, which is what a list of searches would show.
    rec.kind = "documents";
    rec.definition = savedSearchText(fullText(SavedSearchKind::Folders, "x"));
    m_cat->putSavedSearchRecord(rec, false);
    EXPECT_THAT(errorOf([&] { loadSavedSearch(*m_cat, "Mislabelled"); }),
                HasSubstr("listed as documents but searches folders"));
    EXPECT_THAT(errorOf([&] { loadSavedSearch(*m_cat, "none"); }), HasSubstr("Saved search none not found"));
}

} // namespace
