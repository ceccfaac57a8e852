/*
 * Runs folder import, file import, list update and clean-up against a real temporary directory
 * tree and a catalogue, then compares the files on disk, the records and the returned result. The
 * fixture keeps the import sources in a folder of their own under tmp(), while targets are named
 * by drive map D and looked up on disk through path(). Questions from the code under test go to
 * callbacks that answer from a script and note the text in a shared list, so a test can check the
 * wording, the order and the absence of questions. Later tests cover cancelling, letter case and
 * the date kept in folder records.
 */
#include "catalogue/catalogue.h"
#include "population/archive.h"
#include "tree_fixture.h"
#include "util/error.h"

#include <set>

namespace fs = std::filesystem;
using namespace kiv;
using namespace kiv::population;
using kivtest::docKey;

namespace {

// The scripts and the list of asked questions belong to one test, because GoogleTest builds a new
// fixture object for each test.
class ArchiveTest : public kivtest::TreeTest
{
  protected:
    void SetUp() override
    {
        // This override replaces the base class set-up, so it has to be called by hand.
        TreeTest::SetUp();
        src = (tmp() / "src").string();
        fs::create_directories(src);
        // Given in lower case on purpose of the folder import test, where skip.TMP must be left
        // out as well: extensions are compared without regard to letter case.
        settings.excludedExtensions = {".tmp"};
        settings.locale = Locale::iso();
    }

    // Writes a file below src, making its parent folders first, and returns the full path in the
    // form importFiles takes. The stream is a temporary, so the content is flushed and the file
    // closed before the path is returned.
    std::string srcFile(const std::string& rel, const std::string& content = "data")
    {
        fs::path p = fs::path(src) / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }

    // A file that cannot be opened reads as an empty string, so comparing with non-empty content
    // also proves that the file exists.
    static std::string read(const std::string& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Questions answered from a script; every question asked is kept.
    ArchiveQuestions scripted(std::vector<bool> yesNo, std::vector<Answer> overwrite = {})
    {
        // The callbacks hold their scripts through shared pointers: the scripts outlive this call,
        // and a copy of a callback goes on where the other one stopped instead of starting the
        // script again.
        auto confirms = std::make_shared<std::vector<bool>>(std::move(yesNo));
        auto answers = std::make_shared<std::vector<Answer>>(std::move(overwrite));
        ArchiveQuestions q;
        q.confirm = [this, confirms](const std::string& text) {
            asked.push_back(text);
            // A question beyond the end of the script marks the test as failed but does not stop
            // it; the refusal returned here lets the code under test finish.
            if (confirms->empty()) {
                ADD_FAILURE() << "unexpected question " << text;
                return false;
            }
            // The value is copied into a plain bool before the erase, because front() of a
            // vector<bool> yields a proxy for a bit that the erase shifts.
            bool a = confirms->front();
            confirms->erase(confirms->begin());
            return a;
        };
        q.overwrite = [this, answers](const std::string& text) {
            asked.push_back(text);
            // As with confirm, a missing answer is a failure and counts as No, so the existing
            // file is left alone.
            if (answers->empty()) {
                ADD_FAILURE() << "unexpected question " << text;
                return Answer::No;
            }
            Answer a = answers->front();
            answers->erase(answers->begin());
            return a;
        };
        return q;
    }

    // Names a folder on drive map D by the folders above it and its own name: ("Arch", "inner") is
    // Arch/inner, and ("", "") is the root itself.
    ArchiveFolder folder(const std::string& parent, const std::string& name) const
    {
        return {{"D", parent, name}, false};
    }

    // The scratch folders readable and writable by the unprivileged user of runAsNobody.
    void makeReachableForNobody()
    {
        for (auto it = fs::recursive_directory_iterator(tmp()); it != fs::recursive_directory_iterator(); ++it) {
            // Files keep their own modes, so one that a test has locked stays locked.
            if (it->is_directory()) {
                fs::permissions(it->path(), fs::perms::all);
            }
        }
        // The iterator does not yield the directory it starts from, so tmp() needs a step of its
        // own.
        fs::permissions(tmp(), fs::perms::all);
    }

    std::string src;
    ArchiveSettings settings;
    std::vector<std::string> asked;
};

TEST_F(ArchiveTest, ImportFolderCopiesCandidatesAndAsksBeforeOverwriting)
{
    srcFile("a.pdf", "new a");
    srcFile("sub/b.pdf", "new b");
    srcFile("sub/c.pdf", "new c");
    srcFile("skip.TMP");
    srcFile("~x/d.pdf");
    file("Arch/A.PDF", "old a"); // exists under another letter case
    file("Arch/sub/b.pdf", "old b");
    file("Arch/sub/c.pdf", "old c");
    // 1700000000 is 14 November 2023, 22:13 UTC, which is where the date in the overwrite question
    // checked below comes from.
    TreeTest::setTime(path("Arch/sub/b.pdf"), 1700000000);

    // A folder's sub-tree comes before its own files: b.pdf is asked first (No), then c.pdf
    // (All), and a.pdf is then replaced without a question.
    ImportResult r = importFolder(*cat, folder("", "Arch"), src, settings, scripted({true}, {Answer::No, Answer::All}));
    EXPECT_TRUE(r.error.empty()) << r.error;
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0], "Import files from " + src + " to " + path("Arch") + "?");
    // Just the start of the text is compared, because the date of the new file depends on the day
    // the test runs.
    EXPECT_EQ(asked[1].rfind("Overwrite existing file dated 2023-11-14 with file dated ", 0), 0u) << asked[1];
    EXPECT_EQ(read(path("Arch/sub/b.pdf")), "old b");
    EXPECT_EQ(read(path("Arch/sub/c.pdf")), "new c");
    EXPECT_EQ(read(path("Arch/A.PDF")), "new a"); // replaced under its own name
    EXPECT_FALSE(fs::exists(path("Arch/a.pdf")));
    EXPECT_FALSE(fs::exists(path("Arch/skip.TMP")));
    EXPECT_FALSE(fs::exists(path("Arch/~x")));
    // Declined files are listed by their source path, not by the target that was kept.
    EXPECT_EQ(r.declined, std::vector<std::string>{src + "/sub/b.pdf"});
    // One is skip.TMP, left out by its extension; the other comes from ~x/d.pdf, whose folder name
    // starts with a tilde.
    EXPECT_EQ(r.notCandidates, 2);
    EXPECT_EQ(cat->recordCount(catalogue::Table::Documents), 0); // the caller re-populates
}

TEST_F(ArchiveTest, ImportFolderAnsweredNoDoesNothing)
{
    srcFile("a.pdf");
    // The single scripted answer refuses the opening question, and started tells this outcome from
    // an import that ran but found nothing to copy.
    ImportResult r = importFolder(*cat, folder("", "Arch"), src, settings, scripted({false}));
    EXPECT_FALSE(r.started);
    EXPECT_FALSE(fs::exists(path("Arch/a.pdf")));
}

TEST_F(ArchiveTest, ImportFolderIntoItselfIsRefused)
{
    dir("Arch/inner");
    // The source may neither contain the target folder nor be the same folder. Both cases throw
    // before a question is asked, rather than reporting through the error field of the result.
    EXPECT_THROW(importFolder(*cat, folder("Arch", "inner"), path("Arch"), settings, scripted({})), Error);
    EXPECT_THROW(importFolder(*cat, folder("", "Arch"), path("Arch"), settings, scripted({})), Error);
    EXPECT_TRUE(asked.empty());
}

TEST_F(ArchiveTest, NoDriveMapFails)
{
    ArchiveFolder none{{"", "", ""}, false};
    // The unary plus turns each lambda into a plain function pointer. All three then have the same
    // type, which the braced list of the loop needs to deduce its element type.
    for (auto fn : {+[](catalogue::Catalogue&c, const ArchiveFolder&f, ArchiveSettings&s, ArchiveQuestions&q) {
                        importFolder(c, f, "/tmp", s, q);
                    },
                    +[](catalogue::Catalogue&c, const ArchiveFolder&f, ArchiveSettings&s, ArchiveQuestions&q) {
                        importFiles(c, f, {"/etc/hostname"}, s, q);
                    },
                    +[](catalogue::Catalogue&c, const ArchiveFolder&f, ArchiveSettings&s, ArchiveQuestions&) {
                        updateList(c, f, s, {});
                    }}) {
        // The scripts are empty, so a question asked before the folder path is checked would fail
        // the test too.
        ArchiveQuestions q = scripted({});
        try {
            fn(*cat, none, settings, q);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), "Folder path must be defined");
        }
    }
}

TEST_F(ArchiveTest, DeleteAfterImportDeletesOnlyWhatWasCopied)
{
    srcFile("keep/declined.pdf", "new");
    srcFile("gone/copied.pdf");
    srcFile("gone/deeper/copied2.pdf");
    srcFile("excluded.tmp");
    file("Arch/keep/declined.pdf", "old");
    settings.deleteAfterImport = true;
    // The two confirmations answer the opening question and the one about deleting the sources;
    // the single No is for declined.pdf, which already exists in the archive.
    ImportResult r = importFolder(*cat, folder("", "Arch"), src, settings, scripted({true, true}, {Answer::No}));
    EXPECT_EQ(asked.back(), "Delete source files?");
    // These are copied.pdf and copied2.pdf. The declined file and the one with the excluded
    // extension were not copied, so their sources must stay.
    EXPECT_EQ(r.deleted.size(), 2u);
    EXPECT_TRUE(fs::exists(src + "/keep/declined.pdf"));
    EXPECT_TRUE(fs::exists(src + "/excluded.tmp"));
    // Its sub-folder deeper is emptied and removed with it, while keep still holds the declined
    // file and therefore stays.
    EXPECT_FALSE(fs::exists(src + "/gone")); // left empty, removed
    EXPECT_TRUE(fs::exists(path("Arch/gone/deeper/copied2.pdf")));
    // The deleted files are in the Trash.
    EXPECT_TRUE(fs::exists(tmp() / "xdg/Trash/files/copied.pdf"));
}

TEST_F(ArchiveTest, ImportFilesAddsRecordsWithTheSourceDateAndSize)
{
    std::string a = srcFile("a.pdf", "12345");
    std::string b = srcFile("b.pdf", "xy");
    std::string t = srcFile("t.tmp");
    TreeTest::setTime(a, 1600000000);
    file("Arch/B.pdf", "old");
    // The script holds no confirmation, because importFiles starts without the opening question
    // that importFolder asks. The No belongs to b.pdf, which meets the existing B.pdf under
    // another letter case.
    ImportResult r =
        importFiles(*cat, folder("", "Arch"), {a, b, t, src + "/missing.pdf"}, settings, scripted({}, {Answer::No}));
    EXPECT_TRUE(r.error.empty());
    EXPECT_EQ(r.copied, std::vector<std::string>{path("Arch/a.pdf")});
    EXPECT_EQ(r.declined, std::vector<std::string>{b});
    // These are t.tmp, left out by its extension, and missing.pdf, which does not exist.
    EXPECT_EQ(r.notCandidates, 2);
    auto rec = cat->findDocument(docKey("", "Arch", "a.pdf"));
    ASSERT_TRUE(rec);
    // The five bytes are the content "12345". The date below is the one set on the source file,
    // not the time at which the copy was written.
    EXPECT_EQ(rec->fileSize, 5);
    EXPECT_EQ(rec->filedate, DateTime::fromTimeT(1600000000));
    // A declined file gets no record, even though an older B.pdf lies in the target folder.
    EXPECT_FALSE(cat->findDocument(docKey("", "Arch", "b.pdf")));
}

TEST_F(ArchiveTest, ImportFilesStops)
{
    // Onto itself: refused, not truncated.
    std::string own = file("Arch/own.pdf", "precious");
    // The source already lies in the target folder, so source and target are one file. Opening it
    // for writing would empty it before it was read, which is why its content is checked
    // afterwards.
    ImportResult self = importFiles(*cat, folder("", "Arch"), {own}, settings, scripted({}));
    EXPECT_EQ(self.error, "Cannot copy a file onto itself: " + own);
    EXPECT_EQ(read(own), "precious");

    // A source that cannot be opened stops the import with a message; no deletion follows.
    std::string first = srcFile("1.pdf");
    std::string locked = srcFile("2.pdf");
    std::string last = srcFile("3.pdf");
    // Root may open a file whatever its mode, so the refusal can be seen only by an unprivileged
    // user.
    fs::permissions(locked, fs::perms::none);
    makeReachableForNobody();
    std::string got = kivtest::runAsNobody([&] {
        // This import works on a catalogue of its own, with the same drive map D, so the record
        // count in the result starts from zero.
        auto memory = catalogue::Catalogue::openInMemory();
        memory->insertDriveMap({"D", root(), {}});
        ArchiveSettings s = settings;
        s.deleteAfterImport = true;
        ImportResult r = importFiles(*memory, folder("", "Arch"), {first, locked, last}, s, scripted({}));
        return r.error + "|" + std::to_string(r.copied.size()) + "|" +
               std::to_string(memory->recordCount(catalogue::Table::Documents));
    });
    if (got != "skipped") {
        // 1.pdf was copied and recorded before 2.pdf stopped the import, and 3.pdf adds to neither
        // count, hence 1 and 1.
        EXPECT_EQ(got, "Cannot open file " + locked + "|1|1");
        EXPECT_TRUE(fs::exists(first)); // no deletion after a stop
    }

    // A target directory that cannot be made.
    file("Blocked", "a file where the folder should be");
    // Blocked is a regular file, so no folder can be made below it. The failure comes back in the
    // result and is not thrown.
    ImportResult blocked = importFiles(*cat, folder("Blocked", "Sub"), {first}, settings, scripted({}));
    EXPECT_EQ(blocked.error, "Cannot create target directory " + path("Blocked/Sub"));
}

TEST_F(ArchiveTest, UpdateAddsFilesAndAsksAboutMissingOnes)
{
    file("F/a.txt");
    file("F/sub/b.txt");
    file("top.txt");
    cat->insertDocument(kivtest::bareDoc("D", "", "F", "gone1.txt"));
    cat->insertDocument(kivtest::bareDoc("D", "", "F", "gone2.txt"));
    std::vector<std::string> questions;
    UpdateResult r = updateList(*cat, folder("", "F"), settings, [&](const std::string& q) {
        questions.push_back(q);
        // The question is added to the list before the size is tested, so the size is 1 while the
        // first question is answered and 2 for the second.
        return questions.size() == 1; // Yes to the first, No to the second
    });
    EXPECT_EQ(r.added, 2); // F\a.txt and F\sub\b.txt: a folder below the root descends
    EXPECT_TRUE(cat->findDocument(docKey("F", "sub", "b.txt")));
    EXPECT_EQ(questions,
              (std::vector<std::string>{"File " + path("F/gone1.txt") + " does not exists.  Delete record?",
                                        "File " + path("F/gone2.txt") + " does not exists.  Delete record?"}));
    EXPECT_EQ(r.deleted, 1);
    EXPECT_FALSE(cat->findDocument(docKey("", "F", "gone1.txt")));
    EXPECT_TRUE(cat->findDocument(docKey("", "F", "gone2.txt")));

    // The root folder does not descend.
    UpdateResult atRoot = updateList(*cat, folder("", ""), settings, {});
    EXPECT_EQ(atRoot.added, 1);
    EXPECT_TRUE(cat->findDocument(docKey("", "", "top.txt")));
}

TEST_F(ArchiveTest, UnreachableRootsDeleteNothing)
{
    cat->insertDriveMap({"OFF", (tmp() / "unmounted").string(), {}});
    fs::create_directories(tmp() / "unmounted"); // an empty mount point
    // OFF has a drive map whose root exists but is empty; GHOST has no drive map at all. In both
    // cases a missing file says nothing about whether the document was deleted.
    cat->insertDocument(kivtest::bareDoc("OFF", "", "F", "x.txt"));
    cat->insertDocument(kivtest::bareDoc("GHOST", "", "F", "y.txt"));
    file("here.txt");
    cat->insertDocument(kivtest::bareDoc("D", "", "", "here.txt"));
    cat->insertDocument(kivtest::bareDoc("D", "", "", "gone.txt"));

    // This flag hides the fixture's list of the same name. The callback below sets it and answers
    // Yes in one expression, so a question would be noticed even if nothing was deleted after it.
    bool asked = false;
    for (const auto& [driveMap, message] :
         {std::pair<std::string, std::string>{"OFF", "The root " + (tmp() / "unmounted").string() +
                                                         " of drive map OFF cannot be reached: no file was listed "
                                                         "and no record was checked"},
          {"GHOST", "Drive map GHOST cannot be resolved: no file was listed and no record was checked"}}) {
        try {
            updateList(*cat, {{driveMap, "", "F"}, false}, settings, [&](const std::string&) { return asked = true; });
            ADD_FAILURE() << "no error for " << driveMap;
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
    EXPECT_FALSE(asked);

    CleanUpResult c = cleanUp(*cat, false, [](const std::string& q) {
        EXPECT_EQ(q, "Remove records for non-existent files?");
        return true;
    });
    // Only gone.txt goes: its root can be reached and holds here.txt. The records of OFF and GHOST
    // are passed over together with their drive maps and stay in the catalogue.
    EXPECT_EQ(c.removed, 1);
    EXPECT_EQ(c.removedFiles, std::vector<std::string>{path("gone.txt")});
    EXPECT_EQ(c.skippedDriveMaps.size(), 2u);
    EXPECT_TRUE(cat->findDocument({"OFF", "", "F", "x.txt"}));
    EXPECT_TRUE(cat->findDocument({"GHOST", "", "F", "y.txt"}));
    EXPECT_TRUE(cat->findDocument(docKey("", "", "here.txt")));

    // A refused clean-up reports that it did not start.
    EXPECT_FALSE(cleanUp(*cat, false, [](const std::string&) { return false; }).started);
}

TEST_F(ArchiveTest, QuestionsAreAskedWithoutAnOpenTransaction)
{
    // Each question checks that the catalogue is not locked while it waits for its answer.
    auto unlocked = [this](const std::string& q) {
        asked.push_back(q);
        EXPECT_FALSE(cat->inTransaction()) << q;
    };
    // The callbacks are written out here instead of scripted because they have to look at the
    // catalogue at the moment a question is asked.
    ArchiveQuestions q;
    q.confirm = [&](const std::string& text) {
        unlocked(text);
        return true;
    };
    q.overwrite = [&](const std::string& text) {
        unlocked(text);
        return Answer::Yes;
    };
    std::string a = srcFile("a.pdf", "new");
    file("Arch/a.pdf", "old");
    ImportResult imported = importFiles(*cat, folder("", "Arch"), {a}, settings, q);
    EXPECT_EQ(imported.recordsAdded, 1);
    EXPECT_EQ(read(path("Arch/a.pdf")), "new");

    cat->insertDocument(kivtest::bareDoc("D", "", "Arch", "gone.pdf"));
    UpdateResult updated = updateList(*cat, folder("", "Arch"), settings, q.confirm);
    EXPECT_EQ(updated.deleted, 1);

    // The update has already deleted the record of gone.pdf, so the clean-up needs another record
    // without a file to have something to remove.
    cat->insertDocument(kivtest::bareDoc("D", "", "Arch", "gone2.pdf"));
    EXPECT_EQ(cleanUp(*cat, false, q.confirm).removed, 1);
    EXPECT_EQ(asked.size(), 3u); // overwrite, delete record, clean-up, and nothing else
    EXPECT_FALSE(cat->inTransaction());
}

TEST_F(ArchiveTest, AFolderRenamedInLetterCaseKeepsItsRecords)
{
    // The records were made when the folder was called "reports"; it is "Reports" on disk now.
    file("Reports/a.pdf");
    file("Reports/X/b.pdf");
    // Both the folder and the file name differ from the disk in letter case: reports and A.pdf
    // here, Reports and a.pdf there.
    auto kept = kivtest::bareDoc("D", "", "reports", "A.pdf");
    kept.annotation = "read by the board";
    kept.status = "Checked";
    cat->insertDocument(kept);
    cat->insertDocument(kivtest::bareDoc("D", "reports", "x", "b.pdf"));
    cat->insertDocument(kivtest::bareDoc("D", "reports", "x", "gone.pdf"));

    std::vector<std::string> questions;
    UpdateResult u = updateList(*cat, folder("", "reports"), settings, [&](const std::string& text) {
        questions.push_back(text);
        return true;
    });
    // The update looks into sub-folders for files to add, yet it does not ask about gone.pdf,
    // whose record belongs to the sub-folder x. The message is evaluated only on failure, so
    // front() is not called on the empty list.
    EXPECT_TRUE(questions.empty()) << questions.front();
    EXPECT_EQ(u.deleted, 0);

    CleanUpResult c = cleanUp(*cat, false, [](const std::string&) { return true; });
    // The three are the records inserted above. A higher count would mean that the update had
    // added a.pdf or b.pdf a second time under the spelling on disk.
    EXPECT_EQ(c.checked, 3);
    // The path is built from the record's spelling, not from that of the folder on disk.
    EXPECT_EQ(c.removedFiles, std::vector<std::string>{path("reports/x/gone.pdf")});
    auto rec = cat->findDocument(docKey("", "reports", "A.pdf"));
    ASSERT_TRUE(rec);
    // The annotation and the status show that this is still the first record and not one deleted
    // and made again from the file.
    EXPECT_EQ(rec->annotation, "read by the board");
    EXPECT_EQ(rec->status, "Checked");
    EXPECT_TRUE(cat->findDocument(docKey("reports", "x", "b.pdf")));
}

TEST_F(ArchiveTest, ImportFolderUsesTheSpellingOfAnExistingSubFolder)
{
    srcFile("Sub/x.pdf");
    srcFile("Sub/Deeper/y.pdf");
    dir("Arch/sub");
    ImportResult r = importFolder(*cat, folder("", "Arch"), src, settings, scripted({true}));
    EXPECT_TRUE(r.error.empty()) << r.error;
    // Files land in the existing sub, while Deeper, which has no counterpart, keeps the source's
    // spelling. y.pdf comes first because sub-folders are handled before a folder's own files.
    EXPECT_EQ(r.copied, (std::vector<std::string>{path("Arch/sub/Deeper/y.pdf"), path("Arch/sub/x.pdf")}));
    std::set<std::string> names;
    // The folder is listed rather than probed for Sub, so that a second folder with a different
    // spelling would show up by its real name.
    for (const auto& e : fs::directory_iterator(path("Arch"))) {
        names.insert(e.path().filename().string());
    }
    EXPECT_EQ(names, std::set<std::string>{"sub"});
}

TEST_F(ArchiveTest, CancelKeepsWhatWasDone)
{
    std::vector<std::string> sources{srcFile("1.pdf"), srcFile("2.pdf"), srcFile("3.pdf")};
    std::vector<std::pair<int64_t, int64_t>> steps;
    WorkHooks hooks;
    hooks.progress = [&](int64_t done, int64_t count) { steps.emplace_back(done, count); };
    // Progress is reported as a file is started, with the number already done: (0, 3) for 1.pdf,
    // then (1, 3) for 2.pdf. With two steps noted the cancel takes effect before 3.pdf is started.
    hooks.cancelled = [&] { return steps.size() == 2; }; // after two files were started
    settings.deleteAfterImport = true;
    // The empty script also proves that the question about deleting the sources is not asked after
    // a cancel, although deleteAfterImport is set.
    ImportResult r = importFiles(*cat, folder("", "Arch"), sources, settings, scripted({}), hooks);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.copied, (std::vector<std::string>{path("Arch/1.pdf"), path("Arch/2.pdf")}));
    EXPECT_EQ(r.recordsAdded, 2); // the copied files have their records
    EXPECT_FALSE(fs::exists(path("Arch/3.pdf")));
    EXPECT_TRUE(r.deleted.empty()); // no deletion of sources after a cancel
    EXPECT_EQ(steps, (std::vector<std::pair<int64_t, int64_t>>{{0, 3}, {1, 3}}));

    // Update: a cancel before the first record writes nothing; the answered question is not acted on.
    cat->insertDocument(kivtest::bareDoc("D", "", "Arch", "gone.pdf"));
    WorkHooks stop;
    stop.cancelled = [] { return true; };
    UpdateResult u = updateList(
        *cat, folder("", "Arch"), settings, [](const std::string&) { return true; }, stop);
    EXPECT_TRUE(u.cancelled);
    EXPECT_EQ(u.added + u.refreshed + u.unchanged + u.deleted, 0);
    EXPECT_TRUE(cat->findDocument(docKey("", "Arch", "gone.pdf")));
    // The clean-up behaves alike: the question is answered Yes, but the cancel comes before a
    // record is removed.
    CleanUpResult c = cleanUp(
        *cat, false, [](const std::string&) { return true; }, stop);
    EXPECT_TRUE(c.cancelled);
    EXPECT_EQ(c.removed, 0);
    // A cancelled run must not leave its transaction open, or later work on the catalogue would
    // end up inside it.
    EXPECT_FALSE(cat->inTransaction());
}

TEST_F(ArchiveTest, MissingSourceFilesAreListed)
{
    std::string a = srcFile("a.pdf");
    ImportResult r = importFiles(*cat, folder("", "Arch"), {src + "/nowhere.pdf", a}, settings, scripted({}));
    EXPECT_EQ(r.missing, std::vector<std::string>{src + "/nowhere.pdf"});
    EXPECT_EQ(r.copied, std::vector<std::string>{path("Arch/a.pdf")});
}

} // namespace

// The program's own import does not make a current folder record look out of date, and an update
// leaves the record current; a record that was out of date before an import stays so, and a
// cancelled update changes no date.
TEST_F(ArchiveTest, OwnChangesKeepTheFolderRecordCurrent)
{
    struct Case
    {
        const char* name;
        bool currentBefore;
        bool update; // Update instead of Import file
        bool cancel;
        bool currentAfter;
    };
    const Case cases[] = {
        {"import into a current folder", true, false, false, true},
        {"import into an out-of-date folder", false, false, false, false},
        {"update", false, true, false, true},
        {"cancelled update", false, true, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a folder of its own, Arch1 to Arch4, so files and records of one case
        // cannot affect the next.
        const std::string dir = path("Arch" + std::to_string(++n));
        fs::create_directories(dir);
        std::ofstream(dir + "/old.pdf") << "old";
        // The date is set after old.pdf is written, because creating a file in a folder changes
        // the folder's modification time.
        TreeTest::setTime(dir, 1500000000);
        catalogue::FolderRecord rec;
        rec.driveMap = "D";
        rec.folder = fs::path(dir).filename().string();
        // A record is current while the folder on disk is not newer than its date. 1500000000
        // equals the folder's time and is current; 1400000000 is earlier and so out of date.
        rec.date = DateTime::fromTimeT(c.currentBefore ? 1500000000 : 1400000000);
        cat->insertFolder(rec);
        const ArchiveFolder f = folder("", rec.folder);
        if (c.update) {
            WorkHooks hooks;
            hooks.cancelled = [&] { return c.cancel; };
            updateList(*cat, f, settings, {}, hooks);
        } else {
            importFiles(*cat, f, {srcFile("new.pdf")}, settings, scripted({}));
        }
        const DateTime dated = cat->findFolder(rec.key())->date;
        // Importing new.pdf moves the folder's time on. A record that was current must follow to
        // the new time, while one that was out of date keeps 1400000000, so changes made by others
        // are still noticed.
        EXPECT_EQ(dated, c.currentAfter ? files::folderDate(dir) : rec.date);
        EXPECT_EQ(!(files::folderDate(dir) > dated), c.currentAfter);
    }
}
