#include "population/archive.h"
#include "tree_fixture.h"
#include "util/error.h"

#include <set>

namespace fs = std::filesystem;
using namespace kiv;
using namespace kiv::population;
using kivtest::docKey;

namespace {

class ArchiveTest : public kivtest::TreeTest
{
  protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        src = (tmp() / "src").string();
        fs::create_directories(src);
        settings.excludedExtensions = {".tmp"};
        settings.locale = Locale::iso();
    }

    std::string srcFile(const std::string& rel, const std::string& content = "data")
    {
        fs::path p = fs::path(src) / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }

    static std::string read(const std::string& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Questions answered from a script; every question asked is kept.
    ArchiveQuestions scripted(std::vector<bool> yesNo, std::vector<Answer> overwrite = {})
    {
        auto confirms = std::make_shared<std::vector<bool>>(std::move(yesNo));
        auto answers = std::make_shared<std::vector<Answer>>(std::move(overwrite));
        ArchiveQuestions q;
        q.confirm = [this, confirms](const std::string& text) {
            asked.push_back(text);
            if (confirms->empty()) {
                ADD_FAILURE() << "unexpected question " << text;
                return false;
            }
            bool a = confirms->front();
            confirms->erase(confirms->begin());
            return a;
        };
        q.overwrite = [this, answers](const std::string& text) {
            asked.push_back(text);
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

    ArchiveFolder folder(const std::string& parent, const std::string& name) const
    {
        return {{"D", parent, name}, false};
    }

    // The scratch folders readable and writable by the unprivileged user of runAsNobody.
    void makeReachableForNobody()
    {
        for (auto it = fs::recursive_directory_iterator(tmp()); it != fs::recursive_directory_iterator(); ++it) {
            if (it->is_directory()) {
                fs::permissions(it->path(), fs::perms::all);
            }
        }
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
    TreeTest::setTime(path("Arch/sub/b.pdf"), 1700000000);

    // A folder's sub-tree comes before its own files: b.pdf is asked first (No), then c.pdf
    // (All), and a.pdf is then replaced without a question.
    ImportResult r = importFolder(*cat, folder("", "Arch"), src, settings, scripted({true}, {Answer::No, Answer::All}));
    EXPECT_TRUE(r.error.empty()) << r.error;
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0], "Import files from " + src + " to " + path("Arch") + "?");
    EXPECT_EQ(asked[1].rfind("Overwrite existing file dated 2023-11-14 with file dated ", 0), 0u) << asked[1];
    EXPECT_EQ(read(path("Arch/sub/b.pdf")), "old b");
    EXPECT_EQ(read(path("Arch/sub/c.pdf")), "new c");
    EXPECT_EQ(read(path("Arch/A.PDF")), "new a"); // replaced under its own name
    EXPECT_FALSE(fs::exists(path("Arch/a.pdf")));
    EXPECT_FALSE(fs::exists(path("Arch/skip.TMP")));
    EXPECT_FALSE(fs::exists(path("Arch/~x")));
    EXPECT_EQ(r.declined, std::vector<std::string>{src + "/sub/b.pdf"});
    EXPECT_EQ(r.notCandidates, 2);
    EXPECT_EQ(cat->recordCount(catalogue::Table::Documents), 0); // the caller re-populates
}

TEST_F(ArchiveTest, ImportFolderAnsweredNoDoesNothing)
{
    srcFile("a.pdf");
    ImportResult r = importFolder(*cat, folder("", "Arch"), src, settings, scripted({false}));
    EXPECT_FALSE(r.started);
    EXPECT_FALSE(fs::exists(path("Arch/a.pdf")));
}

TEST_F(ArchiveTest, ImportFolderIntoItselfIsRefused)
{
    dir("Arch/inner");
    EXPECT_THROW(importFolder(*cat, folder("Arch", "inner"), path("Arch"), settings, scripted({})), Error);
    EXPECT_THROW(importFolder(*cat, folder("", "Arch"), path("Arch"), settings, scripted({})), Error);
    EXPECT_TRUE(asked.empty());
}

TEST_F(ArchiveTest, NoDriveMapFails)
{
    ArchiveFolder none{{"", "", ""}, false};
    for (auto fn : {+[](catalogue::Catalogue&c, const ArchiveFolder&f, ArchiveSettings&s, ArchiveQuestions&q) {
                        importFolder(c, f, "/tmp", s, q);
                    },
                    +[](catalogue::Catalogue&c, const ArchiveFolder&f, ArchiveSettings&s, ArchiveQuestions&q) {
                        importFiles(c, f, {"/etc/hostname"}, s, q);
                    },
                    +[](catalogue::Catalogue&c, const ArchiveFolder&f, ArchiveSettings&s, ArchiveQuestions&) {
                        updateList(c, f, s, {});
                    }}) {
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
    ImportResult r = importFolder(*cat, folder("", "Arch"), src, settings, scripted({true, true}, {Answer::No}));
    EXPECT_EQ(asked.back(), "Delete source files?");
    EXPECT_EQ(r.deleted.size(), 2u);
    EXPECT_TRUE(fs::exists(src + "/keep/declined.pdf"));
    EXPECT_TRUE(fs::exists(src + "/excluded.tmp"));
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
    ImportResult r =
        importFiles(*cat, folder("", "Arch"), {a, b, t, src + "/missing.pdf"}, settings, scripted({}, {Answer::No}));
    EXPECT_TRUE(r.error.empty());
    EXPECT_EQ(r.copied, std::vector<std::string>{path("Arch/a.pdf")});
    EXPECT_EQ(r.declined, std::vector<std::string>{b});
    EXPECT_EQ(r.notCandidates, 2);
    auto rec = cat->findDocument(docKey("", "Arch", "a.pdf"));
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->fileSize, 5);
    EXPECT_EQ(rec->filedate, DateTime::fromTimeT(1600000000));
    EXPECT_FALSE(cat->findDocument(docKey("", "Arch", "b.pdf")));
}

TEST_F(ArchiveTest, ImportFilesStops)
{
    // Onto itself: refused, not truncated.
    std::string own = file("Arch/own.pdf", "precious");
    ImportResult self = importFiles(*cat, folder("", "Arch"), {own}, settings, scripted({}));
    EXPECT_EQ(self.error, "Cannot copy a file onto itself: " + own);
    EXPECT_EQ(read(own), "precious");

    // A source that cannot be opened stops the import with a message; no deletion follows.
    std::string first = srcFile("1.pdf");
    std::string locked = srcFile("2.pdf");
    std::string last = srcFile("3.pdf");
    fs::permissions(locked, fs::perms::none);
    makeReachableForNobody();
    std::string got = kivtest::runAsNobody([&] {
        auto memory = catalogue::Catalogue::openInMemory();
        memory->insertDriveMap({"D", root(), {}});
        ArchiveSettings s = settings;
        s.deleteAfterImport = true;
        ImportResult r = importFiles(*memory, folder("", "Arch"), {first, locked, last}, s, scripted({}));
        return r.error + "|" + std::to_string(r.copied.size()) + "|" +
               std::to_string(memory->recordCount(catalogue::Table::Documents));
    });
    if (got != "skipped") {
        EXPECT_EQ(got, "Cannot open file " + locked + "|1|1");
        EXPECT_TRUE(fs::exists(first)); // no deletion after a stop
    }

    // A target directory that cannot be made.
    file("Blocked", "a file where the folder should be");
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
    cat->insertDocument(kivtest::bareDoc("OFF", "", "F", "x.txt"));
    cat->insertDocument(kivtest::bareDoc("GHOST", "", "F", "y.txt"));
    file("here.txt");
    cat->insertDocument(kivtest::bareDoc("D", "", "", "here.txt"));
    cat->insertDocument(kivtest::bareDoc("D", "", "", "gone.txt"));

    bool asked = false;
    UpdateResult u =
        updateList(*cat, {{"OFF", "", "F"}, false}, settings, [&](const std::string&) { return asked = true; });
    EXPECT_FALSE(u.rootReachable);
    EXPECT_FALSE(asked);
    EXPECT_FALSE(u.note.empty());

    CleanUpResult c = cleanUp(*cat, false, [](const std::string& q) {
        EXPECT_EQ(q, "Remove records for non-existent files?");
        return true;
    });
    EXPECT_EQ(c.removed, 1);
    EXPECT_EQ(c.removedFiles, std::vector<std::string>{path("gone.txt")});
    EXPECT_EQ(c.skippedDriveMaps.size(), 2u);
    EXPECT_TRUE(cat->findDocument({"OFF", "", "F", "x.txt"}));
    EXPECT_TRUE(cat->findDocument({"GHOST", "", "F", "y.txt"}));
    EXPECT_TRUE(cat->findDocument(docKey("", "", "here.txt")));

    EXPECT_FALSE(cleanUp(*cat, false, [](const std::string&) { return false; }).started);
}

} // namespace
