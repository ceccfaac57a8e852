/*
 * Exercises the copy, size, attribute, date and trash functions against real files on disk. Each
 * test works in its own fresh directory under /tmp with XDG_DATA_HOME pointing into it, so
 * whatever is trashed lands inside that directory and disappears with it. SetUp must change the
 * variable before a test moves anything, and TearDown puts the old value back because the
 * environment is shared by the whole process. A few tests depend on what the file system or device
 * offers and skip themselves when it is absent.
 */
#include "util/error.h"
#include "util/files.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kiv::files;

namespace {

class FilesTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name into this buffer, so it must be a writable array and not
        // a string literal.
        char tmpl[] = "/tmp/kivfiles-XXXXXX";
        m_dir = ::mkdtemp(tmpl);
        // Copied into a string before setenv, which may invalidate the pointer from getenv. An
        // empty string stands for both unset and set to nothing, and TearDown unsets the variable
        // in both cases.
        m_oldData = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
        ::setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
    }
    void TearDown() override
    {
        if (m_oldData.empty()) {
            ::unsetenv("XDG_DATA_HOME");
        } else {
            ::setenv("XDG_DATA_HOME", m_oldData.c_str(), 1);
        }
        // Gives the owner access to the top directory again, without which remove_all could not
        // list or empty it; folders below are not changed.
        fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(m_dir);
    }
    std::string write(const std::string& rel, const std::string& content)
    {
        fs::path p = m_dir / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }
    static std::string read(const fs::path& p)
    {
        std::ifstream f(p, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    fs::path m_dir;
    std::string m_oldData;
};

TEST_F(FilesTest, CopyToDirectoryWithOrWithoutTrailingSlashGivesSameTarget)
{
    std::string big(200000, 'x'); // several chunks
    big[123456] = 'y';
    auto src = write("src/report.pdf", big);
    fs::create_directories(m_dir / "dest");
    auto t1 = copyFileTo(src, (m_dir / "dest").string());
    auto t2 = copyFileTo(src, (m_dir / "dest").string() + "/");
    EXPECT_EQ(fs::path(t1).lexically_normal(), (m_dir / "dest/report.pdf").lexically_normal());
    EXPECT_EQ(fs::path(t2).lexically_normal(), fs::path(t1).lexically_normal());
    EXPECT_EQ(read(t1), big);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "dest"), fs::directory_iterator()), 1);
}

TEST_F(FilesTest, CopyToNamedFileOverwrites)
{
    auto src = write("a.txt", "new");
    auto dst = write("b.txt", "old contents");
    EXPECT_EQ(copyFileTo(src, dst), dst);
    EXPECT_EQ(read(dst), "new");
}

TEST_F(FilesTest, CopyFailuresCarryMessagesAndLeaveNothingBehind)
{
    auto src = write("a.txt", "data");
    try {
        copyFileTo((m_dir / "missing.txt").string(), (m_dir / "x.txt").string());
        FAIL();
    } catch (const kiv::Error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + (m_dir / "missing.txt").string());
    }
    fs::path target = m_dir / "nodir" / "x.txt";
    try {
        copyFileTo(src, target.string());
        FAIL();
    } catch (const kiv::Error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + target.string());
    }
    // Copying onto itself, also through another name, never truncates the source.
    fs::create_hard_link(src, m_dir / "alias.txt");
    // The hard link has another path but the same inode, so comparing names would not catch it.
    // Copying to m_dir resolves to m_dir/a.txt, the source again.
    EXPECT_THROW(copyFileTo(src, src), kiv::Error);
    EXPECT_THROW(copyFileTo(src, (m_dir / "alias.txt").string()), kiv::Error);
    EXPECT_THROW(copyFileTo(src, m_dir.string()), kiv::Error);
    EXPECT_EQ(read(src), "data");
    // A directory is not a file to copy.
    fs::create_directories(m_dir / "adir");
    EXPECT_THROW(copyFileTo((m_dir / "adir").string(), (m_dir / "y").string()), kiv::Error);
    EXPECT_FALSE(fs::exists(m_dir / "y"));
}

TEST_F(FilesTest, CopyFailsOnFullDeviceWithoutPartialTarget)
{
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    // /dev/full is not a regular file, so the copy is refused before anything is written.
    auto src = write("a.txt", "data");
    EXPECT_THROW(copyFileTo(src, "/dev/full"), kiv::Error);
}

// A write that fails names its cause: here the file size limit (as a full disk would give "No
// space left on device"), in a child process so the limit stays there.
TEST_F(FilesTest, FailedWriteOfCopyNamesItsCause)
{
    auto src = write("big.bin", std::string(300000, 'x'));
    const std::string target = (m_dir / "copy.bin").string();
    int fds[2];
    // The child has its own copy of memory, so the error text has to come back through a pipe.
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past 100000 bytes fails with EFBIG instead of killing the
        // child; a copy of the 300000-byte source has to hit that limit.
        struct rlimit limit
        {
            100000, 100000
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string message = "(no error)";
        try {
            copyFileTo(src, target);
        } catch (const kiv::Error& e) {
            message = e.what();
        }
        // After the message is handed over, _exit leaves at once, so the child neither runs on
        // into the other tests nor flushes output buffers inherited from the parent.
        ssize_t n = ::write(fds[1], message.data(), message.size());
        ::_exit(n < 0 ? 1 : 0);
    }
    ::close(fds[1]);
    std::string got;
    char buf[512];
    // The parent's write end is already closed, so read returns 0 once the child exits; left open,
    // this loop would wait forever.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) {
        got.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(got, "Cannot write file " + target + ": " + std::strerror(EFBIG));
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(FilesTest, CopyKeepsUserExtendedAttributes)
{
    auto src = write("a.txt", "data");
    if (::setxattr(src.c_str(), "user.dublincore.title", "Title", 5, 0) != 0) {
        GTEST_SKIP() << "no user extended attributes here";
    }
    auto dst = copyFileTo(src, (m_dir / "b.txt").string());
    // The stored value is five bytes without a NUL; the zero fill supplies the one EXPECT_STREQ
    // needs.
    char buf[32] = {};
    ASSERT_EQ(::getxattr(dst.c_str(), "user.dublincore.title", buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "Title");
}

TEST_F(FilesTest, FileSizeOf)
{
    EXPECT_EQ(fileSizeOf((m_dir / "none").string()), -1);
    EXPECT_EQ(fileSizeOf(write("empty", "")), 0);
    EXPECT_EQ(fileSizeOf(write("five", "12345")), 5);
    EXPECT_EQ(fileSizeOf(m_dir.string()), -1);
}

TEST_F(FilesTest, FileSizeIsSixtyFourBit)
{
    auto p = write("sparse", "");
    // Where sparse files are supported, growing one this way takes up no data blocks. 5368709120
    // does not fit in 32 bits, where it would come out as 1073741824.
    if (::truncate(p.c_str(), 5LL * 1024 * 1024 * 1024) != 0) {
        GTEST_SKIP() << "cannot make a sparse file";
    }
    EXPECT_EQ(fileSizeOf(p), 5LL * 1024 * 1024 * 1024);
}

TEST_F(FilesTest, HasFileAttr)
{
    auto hidden = write(".hidden", "x");
    auto plain = write("plain", "x");
    EXPECT_TRUE(hasFileAttr(hidden, Hidden));
    EXPECT_FALSE(hasFileAttr(plain, Hidden));
    EXPECT_TRUE(hasFileAttr(m_dir.string() + "/", Directory));
    EXPECT_FALSE(hasFileAttr(plain, Directory));
    // An empty mask asks only whether the path exists.
    EXPECT_FALSE(hasFileAttr((m_dir / "missing").string(), 0));
    EXPECT_TRUE(hasFileAttr(plain, 0));
}

TEST_F(FilesTest, FolderDateIsWholeSecondsAndZeroWhenMissing)
{
    auto p = write("f.txt", "x");
    // Almost a full second past the whole one: rounding up would give 1000000001.
    struct timespec times[2] = {{1000000000, 999999999}, {1000000000, 999999999}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
    EXPECT_EQ(folderDate(p), kiv::DateTime::fromTimeT(1000000000));
    EXPECT_EQ(folderDate(p + "/"), folderDate(p));
    EXPECT_TRUE(folderDate((m_dir / "none").string()).isZero());
    EXPECT_TRUE(folderDate("").isZero());
}

TEST_F(FilesTest, DeleteFolderTreeEmptyPathDoesNothing)
{
    bool asked = false;
    EXPECT_FALSE(deleteFolderTree("", [&](const std::string&) { return asked = true; }));
    EXPECT_FALSE(asked);
}

TEST_F(FilesTest, DeleteFolderTreeDeclinedKeepsFolder)
{
    write("tree/sub/a.txt", "a");
    // True reports that the question was declined; a completed move and an empty path both return
    // false, so false does not mean failure.
    EXPECT_TRUE(deleteFolderTree((m_dir / "tree").string(), [](const std::string&) { return false; }));
    EXPECT_TRUE(fs::exists(m_dir / "tree/sub/a.txt"));
}

TEST_F(FilesTest, DeleteFolderTreeMovesToTrashWithInfo)
{
    write("tree/sub/a.txt", "a");
    std::vector<std::string> questions;
    // The trailing slash has to go before the name is taken, or the last path part would be empty
    // instead of tree.
    EXPECT_FALSE(deleteFolderTree((m_dir / "tree").string() + "/", [&](const std::string& q) {
        questions.push_back(q);
        return true;
    }));
    EXPECT_FALSE(fs::exists(m_dir / "tree"));
    ASSERT_EQ(questions.size(), 1u);
    fs::path trash = m_dir / "data" / "Trash";
    EXPECT_EQ(read(trash / "files/tree/sub/a.txt"), "a");
    std::string info = read(trash / "info/tree.trashinfo");
    EXPECT_NE(info.find("[Trash Info]\nPath=" + (m_dir / "tree").string() + "\nDeletionDate="), std::string::npos)
        << info;
}

TEST_F(FilesTest, TrashKeepsBothOfTwoSameNames)
{
    write("one/doc.txt", "1");
    write("two/doc.txt", "2");
    // Both sources share one name, so the second gets .2 after the full name, not before the
    // extension, and the first stays untouched.
    EXPECT_TRUE(moveToTrash((m_dir / "one/doc.txt").string()));
    EXPECT_TRUE(moveToTrash((m_dir / "two/doc.txt").string()));
    fs::path files = m_dir / "data/Trash/files";
    EXPECT_EQ(read(files / "doc.txt"), "1");
    EXPECT_EQ(read(files / "doc.txt.2"), "2");
    EXPECT_THROW(moveToTrash((m_dir / "gone").string()), kiv::Error);
}

TEST_F(FilesTest, DeleteFolderTreeOfMissingFolderFails)
{
    EXPECT_THROW(deleteFolderTree((m_dir / "nothing").string()), kiv::Error);
}

} // namespace
