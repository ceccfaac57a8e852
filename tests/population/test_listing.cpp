/*
 * Tests listFiles on real directory trees, with a new temporary root for each test. The expected
 * lists rest on one order: a folder is named, its whole sub tree follows, and later the folder is
 * named again among the sorted entries of its parent. names() shortens a Listing to relative names
 * so that this order can be compared directly. What cannot be read goes to problems instead of
 * stopping the walk, and a sink can take the listing in pieces and end it early.
 */
#include "population/listing.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kiv::population;

namespace {

class ListingTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/kivlist-XXXXXX";
        // mkdtemp replaces the X's in place, so tmpl has to be a writable array and not a pointer
        // to a literal.
        m_root = ::mkdtemp(tmpl);
    }
    void TearDown() override
    {
        std::error_code ec;
        // remove_all cannot empty a folder it may not read, such as the one a test locks. The
        // owner's rights are put back on a folder before increment() steps into it, so the folders
        // below are reached too. The error_code overloads keep a file system failure from throwing
        // out of the clean-up.
        for (auto it = fs::recursive_directory_iterator(m_root, fs::directory_options::skip_permission_denied, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            // Looks at the link itself and not at its target, so the permissions of /usr, which
            // one test links to, are left alone.
            if (it->symlink_status(ec).type() == fs::file_type::directory) {
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
            }
        }
        fs::remove_all(m_root, ec);
    }
    std::string file(const std::string& rel, const std::string& content = "x")
    {
        fs::path p = m_root / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }
    std::string dir(const std::string& rel)
    {
        fs::create_directories(m_root / rel);
        return (m_root / rel).string();
    }
    // "rel" of each entry, a trailing "/" marking folders.
    std::vector<std::string> names(const Listing& l) const
    {
        std::vector<std::string> out;
        for (const auto& e : l.entries) {
            out.push_back(e.path.substr(m_root.string().size() + 1) + (e.isFolder ? "/" : ""));
        }
        return out;
    }
    fs::path m_root;
};

TEST_F(ListingTest, SubTreeComesBeforeOwnEntriesAndFoldersAppearTwice)
{
    file("b.txt");
    file("a/x.txt");
    file("a/sub/y.txt");
    dir("c");
    // The trailing slash must not end up doubled in the paths: names() cuts the root and one
    // slash, so "//" would leave "/a/".
    Listing l = listFiles(m_root.string() + "/");
    EXPECT_EQ(names(l), (std::vector<std::string>{"a/", "a/sub/", "a/sub/y.txt", "a/sub/", "a/x.txt", "c/", "a/",
                                                  "b.txt", "c/"}));
    EXPECT_TRUE(l.problems.empty());
}

TEST_F(ListingTest, WithoutRecursionOnlyTheFolderItself)
{
    file("b.txt");
    file("a/x.txt");
    Listing l = listFiles(m_root.string(), {.mask = "*.*", .recurse = false});
    EXPECT_EQ(names(l), (std::vector<std::string>{"a/", "b.txt"}));
}

TEST_F(ListingTest, EntriesCarrySizeWholeSecondDateAndKind)
{
    std::string f = file("report.pdf", std::string(12345, 'p'));
    std::string d = dir("folder");
    // One nanosecond short of the next second, so rounding would give 1700000001; the fraction has
    // to be dropped.
    timespec times[2] = {{1700000000, 999999999}, {1700000000, 999999999}};
    ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
    Listing l = listFiles(m_root.string(), {.recurse = false});
    ASSERT_EQ(l.entries.size(), 2u);
    const FileFacts& folder = l.entries[0];
    const FileFacts& pdf = l.entries[1];
    EXPECT_EQ(folder.path, d);
    EXPECT_TRUE(folder.isFolder);
    EXPECT_EQ(folder.size, 0);
    EXPECT_EQ(pdf.path, f);
    EXPECT_FALSE(pdf.isFolder);
    EXPECT_EQ(pdf.size, 12345);
    EXPECT_EQ(pdf.date, kiv::DateTime::fromTimeT(1700000000));
}

TEST_F(ListingTest, LargeSizesDoNotWrap)
{
    std::string f = file("big.bin");
    // This is above 2^32: cut to 32 bits, the size would read 705,032,704.
    ASSERT_EQ(::truncate(f.c_str(), 5'000'000'000LL), 0); // sparse
    Listing l = listFiles(m_root.string());
    ASSERT_EQ(l.entries.size(), 1u);
    EXPECT_EQ(l.entries[0].size, 5'000'000'000LL);
}

TEST_F(ListingTest, HiddenNamesAndLostFoundOnlyWhenAsked)
{
    file("visible.txt");
    file(".hidden.txt");
    file(".git/config");
    file("lost+found/x");
    Listing without = listFiles(m_root.string());
    EXPECT_EQ(names(without), (std::vector<std::string>{"visible.txt"}));
    Listing with = listFiles(m_root.string(), {.includeHidden = true});
    EXPECT_EQ(names(with), (std::vector<std::string>{".git/", ".git/config", "lost+found/", "lost+found/x", ".git/",
                                                     ".hidden.txt", "lost+found/", "visible.txt"}));
}

TEST_F(ListingTest, MaskIgnoresCaseAndStarDotStarTakesNamesWithoutPeriod)
{
    file("a.JPG");
    file("b.jpg");
    file("c.jpeg");
    file("README");
    file("sub/d.jpg");
    // The mask does not stop the walk, so sub/ is entered and named before d.jpg. As an entry of
    // the root it has to match like a file, so it does not return at the end of this list, while
    // "*.*" below does let it through.
    EXPECT_EQ(names(listFiles(m_root.string(), {.mask = "*.jpg"})),
              (std::vector<std::string>{"sub/", "sub/d.jpg", "a.JPG", "b.jpg"}));
    EXPECT_EQ(names(listFiles(m_root.string(), {.mask = "*.*", .recurse = false})),
              (std::vector<std::string>{"README", "a.JPG", "b.jpg", "c.jpeg", "sub/"}));
}

TEST_F(ListingTest, OddNamesAreListedByteForByte)
{
    // The bytes 0xFF and 0xFE never occur in valid UTF-8, so a text conversion on the way would
    // change or lose that name. The space after them also ends the hex escape.
    const std::vector<std::string> odd = {"with space.txt", "quote\"s'.txt",        "a=b.txt",     "back\\slash.txt",
                                          "new\nline.txt",  "bad\xff\xfe utf8.txt", "accent é.txt"};
    for (const auto& n : odd) {
        file(n);
    }
    Listing l = listFiles(m_root.string());
    std::vector<std::string> expected = odd;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(l), expected);
}

TEST_F(ListingTest, SymlinksToFilesAreListedLinksToFoldersAreNotFollowed)
{
    file("real/doc.txt", "12345");
    fs::create_symlink(m_root / "real/doc.txt", m_root / "link.txt");
    fs::create_directory_symlink(m_root, m_root / "real/loop"); // a link back to the root
    fs::create_directory_symlink("/usr", m_root / "outside");
    Listing l = listFiles(m_root.string());
    EXPECT_EQ(names(l), (std::vector<std::string>{"real/", "real/doc.txt", "link.txt", "real/"}));
    // link.txt carries the 5 bytes of its target, not the length of the link itself.
    ASSERT_EQ(l.entries[2].size, 5);
    EXPECT_TRUE(l.problems.empty());
}

TEST_F(ListingTest, SymlinkLoopAndDanglingLinkAreReportedAndSkipped)
{
    file("ok.txt");
    // a and b point at each other, so resolving either one fails; with dangling that makes three
    // problems, in name order.
    fs::create_symlink(m_root / "b", m_root / "a");
    fs::create_symlink(m_root / "a", m_root / "b");
    fs::create_symlink(m_root / "missing", m_root / "dangling");
    Listing l = listFiles(m_root.string());
    EXPECT_EQ(names(l), (std::vector<std::string>{"ok.txt"}));
    ASSERT_EQ(l.problems.size(), 3u);
    EXPECT_EQ(l.problems[0].path, (m_root / "a").string());
    EXPECT_NE(l.problems[0].message.find("Too many levels of symbolic links"), std::string::npos);
    EXPECT_EQ(l.problems[2].path, (m_root / "dangling").string());
}

TEST_F(ListingTest, PipesAndSocketsAreLeftOut)
{
    file("a.txt");
    ASSERT_EQ(::mkfifo((m_root / "pipe.pdf").c_str(), 0600), 0);
    EXPECT_EQ(names(listFiles(m_root.string())), (std::vector<std::string>{"a.txt"}));
}

TEST_F(ListingTest, MissingStartFolderIsAProblemNotAnError)
{
    Listing l = listFiles((m_root / "nothere").string());
    EXPECT_TRUE(l.entries.empty());
    ASSERT_EQ(l.problems.size(), 1u);
    EXPECT_EQ(l.problems[0].message,
              "Cannot read folder " + (m_root / "nothere").string() + ": No such file or directory");
}

// Permissions do not stop root, so the listing runs as an unprivileged user in a child process.
TEST_F(ListingTest, UnreadableFolderIsReportedAndTheWalkGoesOn)
{
    file("a/locked/secret.txt");
    file("a/open/visible.txt");
    file("z.txt");
    fs::permissions(m_root / "a/locked", fs::perms::none);
    // mkdtemp makes the root with mode 0700, so without this the other user could not enter it and
    // would list nothing.
    fs::permissions(m_root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);

    uid_t uid = ::geteuid();
    if (uid == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody) {
            GTEST_SKIP() << "no unprivileged user to run as";
        }
        uid = nobody->pw_uid;
    }
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // The group has to change first, because after setuid the process no longer has the right
        // to change it.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(uid) != 0)) {
            ::_exit(2);
        }
        Listing l = listFiles(m_root.string());
        std::string out;
        for (const auto& e : l.entries) {
            out += e.path.substr(m_root.string().size() + 1) + "\n";
        }
        for (const auto& p : l.problems) {
            out += "! " + p.message + "\n";
        }
        // The child leaves through _exit right after this, so it neither goes on with other tests
        // nor runs TearDown on the tree that the parent still needs.
        [[maybe_unused]] auto n = ::write(fds[1], out.data(), out.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string got;
    char buf[4096];
    // The loop ends at end of file, which can come only because the parent has closed its own
    // write end. Reading before waitpid also keeps the child from blocking on a full pipe while
    // the parent waits for it.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) {
        got.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The locked folder is still named twice, like a readable one; only its content is absent, and
    // the problem line accounts for that.
    EXPECT_EQ(got, "a\na/locked\na/open\na/open/visible.txt\na/locked\na/open\na\nz.txt\n! Cannot read folder " +
                       (m_root / "a/locked").string() + ": Permission denied\n");
}

// The listing in pieces gives the same lines in the same order, with and without reading
// folders ahead, and a sink that says stop ends the walk.
TEST_F(ListingTest, PiecesGiveTheSameListingAndTheSinkCanStopTheWalk)
{
    // 720 files, plus 24 folders named twice, give 768 entries, enough to need more than one
    // piece.
    for (int d = 0; d < 12; ++d) {
        for (int f = 0; f < 60; ++f) {
            file("d" + std::to_string(d) + "/s/f" + std::to_string(f) + ".txt");
        }
    }
    Listing whole = listFiles(m_root.string());
    ASSERT_GT(whole.entries.size(), 700u);
    for (bool readAhead : {true, false}) {
        Listing pieced;
        size_t pieces = 0;
        EXPECT_TRUE(listFiles(m_root.string(), {.readAhead = readAhead},
                              [&](std::vector<FileFacts>&& entries, std::vector<ListingProblem>&&) {
                                  ++pieces;
                                  pieced.entries.insert(pieced.entries.end(), entries.begin(), entries.end());
                                  return true;
                              }));
        EXPECT_GT(pieces, 1u);
        EXPECT_EQ(names(pieced), names(whole)) << "readAhead " << readAhead;
    }
    size_t got = 0;
    // Returning false has to end the walk and come back as the result of listFiles. The count
    // stays below the full 768 only if the rest is not delivered.
    EXPECT_FALSE(listFiles(m_root.string(), {}, [&](std::vector<FileFacts>&& entries, std::vector<ListingProblem>&&) {
        got += entries.size();
        return false;
    }));
    EXPECT_GT(got, 0u);
    EXPECT_LT(got, whole.entries.size());
}

} // namespace
