/*
 * Runs the file commands (view, delete, paste, send, mail, rename, summary write and document
 * list) on a real directory tree and a catalogue, and checks that files and records still agree
 * afterwards. The helper doc() makes a file together with its record; tests that need one without
 * the other insert a bare record or write a bare file. A FileList carries the selection from
 * fill() to pasteFileList, which keeps the entries when it throws or is cancelled. Questions are
 * answered through callbacks, and WorkHooks report progress and ask whether to stop.
 */
#include "population/document_list.h"
#include "population/file_operations.h"
#include "population/summary_commands.h"
#include "population/summary_info.h"
#include "tree_fixture.h"
#include "util/error.h"
#include "util/strings.h"

#include <set>

namespace fs = std::filesystem;
using namespace kiv;
using namespace kiv::population;
using kivtest::docKey;

namespace {

class FileOpsTest : public kivtest::TreeTest
{
  protected:
    // A document file with its record.
    catalogue::DocumentRecord doc(const std::string& parent, const std::string& folder, const std::string& name,
                                  const std::string& content = "content")
    {
        // Catalogue keys separate parent folders with backslashes and paths use slashes: parent
        // Reports\2024 with folder Q1 gives Reports/2024/Q1. When both are empty the relative path
        // is empty too, and the next line then adds no slash, so the file lands in the root
        // itself.
        std::string rel = parent.empty() ? folder : str::replaceChar(parent, '\\', '/') + "/" + folder;
        file((rel.empty() ? "" : rel + "/") + name, content);
        catalogue::DocumentRecord r;
        r.driveMap = "D";
        r.parentFolders = parent;
        r.folder = folder;
        r.fileName = name;
        // The title and annotation contain the original name, so after a copy, move or rename a
        // test can tell which record the values came from.
        r.title = "Title of " + name;
        r.annotation = "Annotation of " + name;
        r.status = "Checked";
        r.checkedBy = "ANN";
        r.noOfPages = 4;
        r.fileSize = static_cast<int64_t>(content.size());
        // A fixed date that is not the real time of the file just written, so a copied record
        // shows whether the date was carried over or read again from disk.
        r.filedate = DateTime{2024, 1, 2, 3, 4, 5, 0};
        cat->insertDocument(r);
        return r;
    }

    // Answers yes to everything and notes each question. The returned function holds a reference
    // to the vector, which therefore has to outlive it.
    static files::ConfirmFn yes(std::vector<std::string>& asked)
    {
        return [&asked](const std::string& q) {
            asked.push_back(q);
            return true;
        };
    }

    // Starts empty for each test, since the fixture object is built anew, but collects the
    // questions of all calls within one test.
    std::vector<std::string> asked;
};

TEST_F(FileOpsTest, ViewOfAMissingFileFails)
{
    cat->insertDocument(kivtest::bareDoc("D", "", "F", "gone.pdf"));
    try {
        viewDocument(*cat, docKey("", "F", "gone.pdf"), false);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        // The message gives the full path on disk, not the catalogue key.
        EXPECT_EQ(std::string(e.what()), "File " + path("F/gone.pdf") + " not available");
    }
}

TEST_F(FileOpsTest, DeleteRemovesFileThenRecord)
{
    doc("", "F", "a.pdf");
    doc("", "F", "b.pdf");
    cat->insertDocument(kivtest::bareDoc("D", "", "F", "already-gone.pdf"));
    std::vector<catalogue::DocumentKey> keys{docKey("", "F", "a.pdf"), docKey("", "F", "b.pdf"),
                                             docKey("", "F", "already-gone.pdf")};
    // A refused question means that nothing is begun: started is false and the file is still
    // there.
    DeleteResult no = deleteDocuments(*cat, keys, false, [](const std::string&) { return false; });
    EXPECT_FALSE(no.started);
    EXPECT_TRUE(fs::exists(path("F/a.pdf")));

    DeleteResult r = deleteDocuments(*cat, keys, false, yes(asked));
    // The question counts the selected keys, so it says 3 although only two of the files exist.
    EXPECT_EQ(asked, std::vector<std::string>{"Delete selected 3 files from the harddisk?"});
    // The missing file is no error. It lowers the number of files deleted, but its record is
    // removed with the others, giving 2 files and 3 records.
    EXPECT_EQ(r.filesDeleted, 2);
    EXPECT_EQ(r.recordsDeleted, 3);
    EXPECT_FALSE(fs::exists(path("F/a.pdf")));
    // The file is moved to the trash directory below the test's own tmp() and not erased.
    EXPECT_TRUE(fs::exists(tmp() / "xdg/Trash/files/a.pdf"));
    EXPECT_EQ(cat->recordCount(catalogue::Table::Documents), 0);
}

TEST_F(FileOpsTest, CopyPasteCarriesEveryFieldButTheAnnotation)
{
    doc("", "From", "a.pdf", "aaa");
    dir("To");
    FileList list;
    // An entry is the drive map, the folders and the file name joined by backslashes. The empty
    // parent leaves no gap, so the result is D\From\a.pdf.
    list.fill(FileList::Mode::Copy, {docKey("", "From", "a.pdf")});
    EXPECT_EQ(list.entries, std::vector<std::string>{"D\\From\\a.pdf"});
    EXPECT_EQ(list.pasteHint(), "Copy and paste file list");
    PasteResult r = pasteFileList(*cat, list, {"D", "", "To"}, false, yes(asked));
    EXPECT_EQ(asked, std::vector<std::string>{"Copy and paste 1 selected files to this folder?"});
    EXPECT_EQ(r.pasted, std::vector<std::string>{path("To/a.pdf")});
    // A paste that ran to its end empties the list, so the same files are not offered again.
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(fs::exists(path("From/a.pdf")));
    auto copy = cat->findDocument(docKey("", "To", "a.pdf"));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->title, "Title of a.pdf");
    EXPECT_EQ(copy->status, "Checked");
    EXPECT_EQ(copy->checkedBy, "ANN");
    EXPECT_EQ(copy->noOfPages, 4);
    // The extra parentheses are needed: the preprocessor would take the commas between the braces
    // as separators of macro arguments.
    EXPECT_EQ(copy->filedate, (DateTime{2024, 1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(copy->annotation, "");
    EXPECT_EQ(cat->findDocument(docKey("", "From", "a.pdf"))->annotation, "Annotation of a.pdf");
}

TEST_F(FileOpsTest, CutPasteMovesFileAndRecord)
{
    doc("P", "From", "a.pdf");
    doc("P", "From", "b.pdf");
    // Differs from b.pdf only in letter case, which is enough to count as an existing file. The
    // message further down still uses the name being pasted.
    file("To/B.PDF", "already there");
    // A record of the target folder whose file is gone is replaced by the pasted one.
    cat->insertDocument(kivtest::bareDoc("D", "", "To", "a.pdf"));
    FileList list;
    list.fill(FileList::Mode::Cut, {docKey("P", "From", "a.pdf"), docKey("P", "From", "b.pdf")});
    EXPECT_EQ(list.pasteHint(), "Cut and paste file list");
    PasteResult r = pasteFileList(*cat, list, {"D", "", "To"}, false, yes(asked));
    EXPECT_EQ(asked, std::vector<std::string>{"Cut and paste 2 selected files to this folder?"});
    // An existing target becomes a message and does not stop the paste, so a.pdf is moved although
    // b.pdf stays behind.
    EXPECT_EQ(r.messages, std::vector<std::string>{"File " + path("To/b.pdf") + " exists"});
    EXPECT_FALSE(fs::exists(path("P/From/a.pdf")));
    EXPECT_TRUE(fs::exists(path("To/a.pdf")));
    auto moved = cat->findDocument(docKey("", "To", "a.pdf"));
    ASSERT_TRUE(moved);
    // A cut keeps the annotation, which a copy drops. It also shows that this is the moved record
    // and not the bare one that stood in its place.
    EXPECT_EQ(moved->annotation, "Annotation of a.pdf");
    EXPECT_FALSE(cat->findDocument(docKey("P", "From", "a.pdf")));
    EXPECT_TRUE(cat->findDocument(docKey("P", "From", "b.pdf"))); // left where it was
}

// The program's own delete and paste leave a folder record that was up to date with its directory
// up to date, so showing the folder again does not offer an update; one that was out of date stays so.
TEST_F(FileOpsTest, DeleteAndPasteKeepUpToDateFolderRecordsUpToDate)
{
    const std::time_t past = 1600000000; // 2020-09-13
    // Inserts a folder record with the given date and then sets the time of the directory itself
    // to past. It has to run after the doc() calls, because creating a file in a directory changes
    // the directory's time.
    auto folderRecord = [&](const std::string& name, std::time_t recordDate) {
        catalogue::FolderRecord f;
        f.driveMap = "D";
        f.folder = name;
        f.date = DateTime::fromTimeT(recordDate);
        cat->insertFolder(f);
        setTime(dir(name), past);
    };
    auto date = [&](const std::string& name) { return cat->findFolder({"D", "", name})->date; };
    doc("", "From", "a.pdf");
    doc("", "From", "b.pdf");
    doc("", "Other", "c.pdf");
    folderRecord("From", past);       // up to date
    folderRecord("To", past);         // up to date
    folderRecord("Stale", past - 60); // out of date: its directory changed after the record
    folderRecord("Other", past);

    FileList list;
    list.fill(FileList::Mode::Cut, {docKey("", "From", "a.pdf")});
    pasteFileList(*cat, list, {"D", "", "To"}, false, yes(asked));
    // Takes the file that the cut has just moved to To, so the order of these calls matters. From
    // is changed twice, by the cut and by the delete below.
    list.fill(FileList::Mode::Copy, {docKey("", "To", "a.pdf")});
    pasteFileList(*cat, list, {"D", "", "Stale"}, false, yes(asked));
    deleteDocuments(*cat, {docKey("", "From", "b.pdf")}, false, yes(asked));
    for (const char* name : {"From", "To"}) {
        // The directory time has moved on from past, so the record date must have moved as well.
        EXPECT_GT(date(name), DateTime::fromTimeT(past)) << name;
        // Up to date means that the directory is not newer than its record; equal times are fine.
        EXPECT_FALSE(files::folderDate(path(name)) > date(name)) << name;
    }
    // The paste changed this directory too, but its record was already a minute behind. Moving the
    // date forward would hide the earlier change.
    EXPECT_EQ(date("Stale"), DateTime::fromTimeT(past - 60));
    EXPECT_EQ(date("Other"), DateTime::fromTimeT(past)); // not touched
}

TEST_F(FileOpsTest, CutPasteIntoTheSameFolderMovesNothing)
{
    doc("", "F", "a.pdf");
    FileList list;
    list.fill(FileList::Mode::Cut, {docKey("", "F", "a.pdf")});
    PasteResult r = pasteFileList(*cat, list, {"D", "", "F"}, false, yes(asked));
    // The source file itself is found at the target path, so the entry is reported as existing and
    // both file and record stay.
    EXPECT_EQ(r.messages, std::vector<std::string>{"File " + path("F/a.pdf") + " exists"});
    EXPECT_TRUE(r.pasted.empty());
    EXPECT_TRUE(cat->findDocument(docKey("", "F", "a.pdf")));
}

TEST_F(FileOpsTest, PasteNeverLeavesItsTargetFolder)
{
    dir("To");
    file("secret.txt", "outside");
    FileList list;
    // The entries are set by hand because they have to hold dot names and parent steps that no
    // ordinary selected document would give.
    list.mode = FileList::Mode::Copy;
    list.entries = {"D\\From\\..", "D\\From\\.", "D\\..\\..\\secret.txt"};
    PasteResult r = pasteFileList(*cat, list, {"D", "", "To"}, false, yes(asked));
    // Each bad entry is listed as a problem and the paste goes on to the next one, so all three
    // are counted and none throws.
    EXPECT_EQ(r.problems.size(), 3u);
    EXPECT_TRUE(r.pasted.empty());
    for (const auto& entry : fs::directory_iterator(path("To"))) {
        EXPECT_EQ(entry.path().parent_path(), fs::path(path("To")));
    }
}

TEST_F(FileOpsTest, FailedPasteKeepsTheList)
{
    cat->insertDocument(kivtest::bareDoc("D", "", "From", "missing.pdf"));
    dir("To");
    FileList list;
    // Only the record exists. A missing source throws, unlike an existing target, which is just
    // reported.
    list.fill(FileList::Mode::Copy, {docKey("", "From", "missing.pdf")});
    try {
        pasteFileList(*cat, list, {"D", "", "To"}, false, yes(asked));
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Error copying and pasting file " + path("From/missing.pdf"));
    }
    // The failed entry is still in the list, so the user can paste again once the file is back.
    EXPECT_EQ(list.entries.size(), 1u);
}

TEST_F(FileOpsTest, PastedEntriesKeepTheirRecordsWhenALaterOneFails)
{
    doc("", "From", "a.pdf");
    cat->insertDocument(kivtest::bareDoc("D", "", "From", "missing.pdf"));
    doc("", "From", "c.pdf");
    dir("To");
    FileList list;
    // The failing entry stands in the middle, so the test sees both what happened before it and
    // that nothing happened after it.
    list.fill(FileList::Mode::Copy,
              {docKey("", "From", "a.pdf"), docKey("", "From", "missing.pdf"), docKey("", "From", "c.pdf")});
    EXPECT_THROW(pasteFileList(*cat, list, {"D", "", "To"}, false, yes(asked)), Error);
    EXPECT_TRUE(fs::exists(path("To/a.pdf")));
    // The record of the first file is stored although the call as a whole threw. Otherwise To
    // would hold a file that the catalogue does not know.
    EXPECT_TRUE(cat->findDocument(docKey("", "To", "a.pdf")));
    EXPECT_FALSE(fs::exists(path("To/c.pdf"))); // the paste stopped at the failing entry
    // The exception must not leave a transaction open, or later writes to the catalogue would
    // become part of it.
    EXPECT_FALSE(cat->inTransaction());
}

TEST_F(FileOpsTest, CancelledPasteAndDeleteKeepWhatWasDone)
{
    doc("", "From", "a.pdf");
    doc("", "From", "b.pdf");
    dir("To");
    int steps = 0;
    WorkHooks afterOne;
    afterOne.progress = [&](int64_t, int64_t) { ++steps; };
    // True as soon as one progress step has been counted, which lets exactly one entry through
    // before the work stops.
    afterOne.cancelled = [&] { return steps == 1; };
    FileList list;
    list.fill(FileList::Mode::Cut, {docKey("", "From", "a.pdf"), docKey("", "From", "b.pdf")});
    PasteResult pasted = pasteFileList(*cat, list, {"D", "", "To"}, false, yes(asked), afterOne);
    EXPECT_TRUE(pasted.cancelled);
    EXPECT_EQ(pasted.pasted, std::vector<std::string>{path("To/a.pdf")});
    EXPECT_TRUE(cat->findDocument(docKey("", "To", "a.pdf")));
    EXPECT_TRUE(cat->findDocument(docKey("", "From", "b.pdf")));
    // Both entries remain, including the one for a.pdf that has already been moved.
    EXPECT_EQ(list.entries.size(), 2u); // kept for another paste

    // Without the reset the counter would still be 1, and the first time the delete asked it would
    // be told to stop.
    steps = 0;
    DeleteResult deleted =
        deleteDocuments(*cat, {docKey("", "To", "a.pdf"), docKey("", "From", "b.pdf")}, false, yes(asked), afterOne);
    EXPECT_TRUE(deleted.cancelled);
    // Only a.pdf was handled. The file and the record of b.pdf are both untouched, so the two stay
    // in step.
    EXPECT_EQ(deleted.recordsDeleted, 1);
    EXPECT_FALSE(cat->findDocument(docKey("", "To", "a.pdf")));
    EXPECT_TRUE(fs::exists(path("From/b.pdf")));
    EXPECT_TRUE(cat->findDocument(docKey("", "From", "b.pdf")));
}

TEST_F(FileOpsTest, SendToFolderAsksBeforeReplacing)
{
    doc("", "F", "a.pdf", "new a");
    doc("", "F", "b.pdf", "new b");
    fs::path out = tmp() / "out";
    fs::create_directories(out);
    // The temporary stream is closed at the end of this statement, so the old content is on disk
    // before the files are sent.
    std::ofstream(out / "a.pdf") << "old a";
    FileList list;
    std::vector<std::string> questions;
    SendResult r = sendToFolder(
        *cat, list, {docKey("", "F", "a.pdf"), docKey("", "F", "b.pdf")}, out.string(), false,
        [&](const std::string& q) {
            questions.push_back(q);
            // Declines this one file only: a.pdf goes to the declined list and b.pdf is still
            // copied.
            return Answer::No;
        },
        Locale::iso());
    // One question for two files, as b.pdf had nothing to replace.
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(r.declined, std::vector<std::string>{(out / "a.pdf").string()});
    EXPECT_EQ(r.copied, std::vector<std::string>{(out / "b.pdf").string()});
    // Sending also fills the list with the selected documents in Copy mode, the declined one
    // included.
    EXPECT_EQ(list.mode, FileList::Mode::Copy);
    EXPECT_EQ(list.entries.size(), 2u);
    // The target lies outside the drive map, so the copies get no records and the two original
    // ones are all there is.
    EXPECT_EQ(cat->recordCount(catalogue::Table::Documents), 2);
}

// A fake xdg-email and xdg-mime record their arguments.
class MailTest : public FileOpsTest
{
  protected:
    void SetUp() override
    {
        FileOpsTest::SetUp();
        bin = tmp() / "bin";
        fs::create_directories(bin);
        // The value is copied into a string, since the pointer from getenv need not stay valid
        // after setenv. An unset PATH would give a null pointer, hence the test. The old value
        // stays behind bin, so the fakes are found first while the shell's usual tools can still
        // be reached.
        m_oldPath = ::getenv("PATH") ? ::getenv("PATH") : "";
        ::setenv("PATH", (bin.string() + ":" + m_oldPath).c_str(), 1);
    }
    void TearDown() override
    {
        ::setenv("PATH", m_oldPath.c_str(), 1);
        FileOpsTest::TearDown();
    }
    // Writes an executable shell script into bin. A second call with the same name replaces the
    // first, which lets a test change the exit status halfway.
    void script(const std::string& name, const std::string& body)
    {
        std::ofstream(bin / name) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(bin / name, fs::perms::owner_all);
    }
    // One element for each line the fake program wrote. If no script has written the file, the
    // result is empty.
    std::vector<std::string> recordedArgs()
    {
        std::ifstream in(tmp() / "args");
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) {
            out.push_back(line);
        }
        return out;
    }
    fs::path bin;

  private:
    std::string m_oldPath;
};

TEST_F(MailTest, ViewWaitsForTheOpenersExitStatus)
{
    doc("", "F", "a.pdf");
    // printf repeats its format for each argument, so the file gets one argument per line. The
    // single > replaces what an earlier run wrote.
    script("xdg-open", "printf '%s\\n' \"$@\" > " + (tmp() / "args").string() + "; exit 0");
    EXPECT_NO_THROW(viewDocument(*cat, docKey("", "F", "a.pdf"), false));
    // Reading the file straight after the call works only because viewDocument waits until the
    // opener has ended.
    EXPECT_EQ(recordedArgs(), std::vector<std::string>{path("F/a.pdf")});

    // xdg-open ends with status 3 when no program takes the file: nothing was opened.
    script("xdg-open", "exit 3");
    try {
        viewDocument(*cat, docKey("", "F", "a.pdf"), false);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        // Exit status 3 must come back as an error that names the file.
        EXPECT_EQ(std::string(e.what()), "Cannot start the program that opens " + path("F/a.pdf"));
    }
}

TEST_F(MailTest, AttachmentsGoAsAnArgumentVectorWithSafeCopies)
{
    // Appends one line per argument, so a path with spaces shows up as a single line only if it
    // was passed as a single argument.
    script("xdg-email", "for a in \"$@\"; do printf '%s\\n' \"$a\" >> " + (tmp() / "args").string() + "; done");
    // The answer of xdg-mime decides the note: this program brings no warning about attachments,
    // while the webmail entry in the next test does.
    script("xdg-mime", "echo thunderbird.desktop");
    doc("", "F", "plain.pdf");
    doc("", "F", "it's, a=b.pdf", "odd");
    fs::path copies = tmp() / "copies";
    fs::create_directories(copies);
    FileList list;
    MailResult r = sendByEmail(*cat, list, {docKey("", "F", "plain.pdf"), docKey("", "F", "it's, a=b.pdf")}, false,
                               copies.string());
    // The quote, the comma and the equals sign each become an underscore and the space stays:
    // it's, a=b.pdf turns into it_s_ a_b.pdf. The document plain.pdf needs no copy and is attached
    // from where it lies.
    std::string copy = (copies / "2" / "it_s_ a_b.pdf").string();
    EXPECT_EQ(recordedArgs(), (std::vector<std::string>{"--subject", "Files attached for your action", "--attach",
                                                        path("F/plain.pdf"), "--attach", copy}));
    EXPECT_TRUE(fs::exists(copy));
    // The user is told where the renamed copy is, as its name differs from the document's.
    EXPECT_NE(r.note.find(copy), std::string::npos);
    EXPECT_EQ(r.note.find("may not take attachments"), std::string::npos);
    EXPECT_EQ(list.entries.size(), 2u);
}

TEST_F(MailTest, FailuresAndMailProgramsWithoutAttachments)
{
    script("xdg-mime", "echo some-webmail.desktop");
    script("xdg-email", "exit 0");
    doc("", "F", "a.pdf");
    FileList list;
    // The mail counts as sent because xdg-email ended with 0. The doubt about attachments is only
    // a note, which names the file so that the user can attach it by hand.
    MailResult ok = sendByEmail(*cat, list, {docKey("", "F", "a.pdf")}, false, tmp().string());
    EXPECT_NE(ok.note.find("may not take attachments"), std::string::npos);
    EXPECT_NE(ok.note.find(path("F/a.pdf")), std::string::npos);

    script("xdg-email", "exit 4");
    try {
        sendByEmail(*cat, list, {docKey("", "F", "a.pdf")}, false, tmp().string());
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        // The number in the message is the exit status of xdg-email.
        EXPECT_STREQ(e.what(), "Error sending mail (4).");
    }
}

TEST_F(FileOpsTest, RenameMovesFileAndRecord)
{
    doc("", "F", "old.pdf");
    file("F/Taken.pdf");
    // A new name may not contain a path step. The refusal leaves old.pdf in place for the calls
    // below.
    EXPECT_THROW(renameDocument(*cat, docKey("", "F", "old.pdf"), "../x.pdf", false), Error);
    try {
        // Taken.pdf has no record and another letter case, yet it blocks the rename: the check
        // looks at the files on disk and ignores case.
        renameDocument(*cat, docKey("", "F", "old.pdf"), "taken.PDF", false);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "File exists");
    }
    renameDocument(*cat, docKey("", "F", "old.pdf"), "new.pdf", false);
    EXPECT_TRUE(fs::exists(path("F/new.pdf")));
    EXPECT_FALSE(fs::exists(path("F/old.pdf")));
    // The title still has the old name in it, so the record was moved and not made afresh.
    EXPECT_EQ(cat->findDocument(docKey("", "F", "new.pdf"))->title, "Title of old.pdf");
    // Only the letter case changes: allowed.
    renameDocument(*cat, docKey("", "F", "new.pdf"), "NEW.pdf", false);
    EXPECT_TRUE(fs::exists(path("F/NEW.pdf")));
    // The lookup uses the lower-case name and finds the record stored as NEW.pdf, so keys match
    // without regard to case while the stored spelling is kept.
    EXPECT_EQ(cat->findDocument(docKey("", "F", "new.pdf"))->fileName, "NEW.pdf");
}

TEST_F(FileOpsTest, SummaryWriteKeepsOtherPropertiesAndRecordsTheFileDate)
{
    fixture("summary_ansi.doc", "F/minutes.doc");
    catalogue::DocumentRecord r;
    r.driveMap = "D";
    r.folder = "F";
    r.fileName = "minutes.doc";
    r.title = "New title";
    r.author = "Zoé";
    // An empty field is written too: it must clear the keywords that the fixture document brings
    // along, not leave them standing.
    r.keywords = "";
    r.description = "Notes";
    cat->insertDocument(r);
    EXPECT_EQ(writeSummaryInformation(*cat, docKey("", "F", "minutes.doc"), false), SummaryWrite::Written);
    std::string text = summaryInformationText(path("F/minutes.doc")).value_or("");
    EXPECT_NE(text.find("Title=New title\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Author=Zoé\r\n"), std::string::npos);
    EXPECT_NE(text.find("Keywords=\r\n"), std::string::npos);
    // The record's description is what the file holds as Comments.
    EXPECT_NE(text.find("Comments=Notes\r\n"), std::string::npos);
    EXPECT_NE(text.find("Number of Pages="), std::string::npos); // kept
    // Writing changes the file's own time. The record takes over the new date, otherwise the
    // program's own write would look like a change made elsewhere.
    EXPECT_EQ(cat->findDocument(docKey("", "F", "minutes.doc"))->filedate, files::folderDate(path("F/minutes.doc")));

    // Missing files and documents without a record are skipped by the list write.
    cat->insertDocument(kivtest::bareDoc("D", "", "F", "gone.doc"));
    file("F/norecord.txt");
    SummaryListResult list = writeListSummaryInformation(
        *cat, {docKey("", "F", "minutes.doc"), docKey("", "F", "gone.doc"), docKey("", "F", "norecord.txt")}, false);
    EXPECT_EQ(list.written, 1);
    EXPECT_EQ(list.skipped, 2);
    // A missing file gives no value at all, which differs from an empty text.
    EXPECT_EQ(summaryInformationText(path("F/nothing-here.doc")), std::nullopt);

    // A cancel ends the list before the next document; those done stay done.
    std::vector<std::pair<int64_t, int64_t>> steps;
    WorkHooks hooks;
    hooks.progress = [&](int64_t done, int64_t count) { steps.emplace_back(done, count); };
    // Progress is reported with the number already done, so the steps are 0 of 3 and 1 of 3. With
    // two steps noted the next question is answered with yes, and the third document is never
    // begun.
    hooks.cancelled = [&] { return steps.size() == 2; };
    SummaryListResult cancelled = writeListSummaryInformation(
        *cat, {docKey("", "F", "minutes.doc"), docKey("", "F", "gone.doc"), docKey("", "F", "minutes.doc")}, false,
        hooks);
    EXPECT_TRUE(cancelled.cancelled);
    // The first document is written and the second, whose file is gone, is skipped. Skipped ones
    // count as handled.
    EXPECT_EQ(cancelled.written + cancelled.skipped, 2);
    EXPECT_EQ(steps, (std::vector<std::pair<int64_t, int64_t>>{{0, 3}, {1, 3}}));
}

TEST_F(FileOpsTest, DocumentListRowsWithSubFolderCaptions)
{
    doc("", "Reports", "own.pdf");
    doc("Reports", "2024", "a.pdf");
    doc("Reports\\2024", "Q1", "b.pdf");
    // Begins with the same letters as Reports but is a folder beside it. Comparing plain text
    // prefixes would wrongly list it among the sub-folders.
    doc("", "Reports2", "sibling.pdf");
    doc("", "", "root.pdf");
    auto rows = documentListRows(*cat, {"D", "", "Reports"}, true);
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& r : rows) {
        got.emplace_back(r.caption, r.record.fileName);
    }
    // Captions are relative to the folder shown: its own rows have none, and a file in
    // Reports\2024\Q1 gets 2024\Q1.
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                       {"", "own.pdf"}, {"2024", "a.pdf"}, {"2024\\Q1", "b.pdf"}}));
    // The way back from a row to its key: the last part of the caption is the folder, and the rest
    // is added to the parents.
    EXPECT_EQ(rowDocumentKey({"D", "", "Reports"}, "2024\\Q1", "b.pdf"), docKey("Reports\\2024", "Q1", "b.pdf"));
    EXPECT_EQ(documentListRows(*cat, {"D", "", "Reports"}, false).size(), 1u);

    auto atRoot = documentListRows(*cat, {"D", "", ""}, true);
    // From the root all five documents are listed, Reports2 included. The root's own file comes
    // first, and the captions are then whole folder paths.
    ASSERT_EQ(atRoot.size(), 5u);
    EXPECT_EQ(atRoot[0].caption, "");
    EXPECT_EQ(atRoot[0].record.fileName, "root.pdf");
    EXPECT_EQ(atRoot[1].caption, "Reports");
}

// The list read one row at a time stops where the receiver says: stopping on the folder's own
// rows reads none of the sub-folders'.
TEST_F(FileOpsTest, DocumentListRowsOneAtATimeStopWhenAsked)
{
    doc("", "Reports", "own1.pdf");
    doc("", "Reports", "own2.pdf");
    doc("Reports", "2024", "a.pdf");
    doc("Reports", "2024", "b.pdf");
    const std::vector<std::pair<std::string, std::string>> all{
        {"", "own1.pdf"}, {"", "own2.pdf"}, {"2024", "a.pdf"}, {"2024", "b.pdf"}};
    // Tries every stopping point, from the first row to the last, so stops inside a folder and at
    // the border between the two folders are both covered.
    for (size_t stopAfter = 1; stopAfter <= all.size(); ++stopAfter) {
        std::vector<std::pair<std::string, std::string>> got;
        forEachDocumentListRow(*cat, {"D", "", "Reports"}, true,
                               [&](const std::string& caption, const catalogue::DocumentRecord& rec) {
                                   got.emplace_back(caption, rec.fileName);
                                   // The receiver returns false on the last row it wants. With
                                   // stopAfter 2 it accepts own1.pdf, takes own2.pdf and stops
                                   // before the sub-folder.
                                   return got.size() < stopAfter;
                               });
        // Round brackets make a vector from the range between the two iterators; braces would make
        // a vector holding the iterators themselves. Equality with this prefix also shows that no
        // row arrives after the stop.
        EXPECT_EQ(got, std::vector(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(stopAfter)))
            << "stop after " << stopAfter;
    }
}

} // namespace
