/*
 * Checks reading, displaying and writing a file's title, author, subject, keywords and comments.
 * Compound documents keep them in a summary stream, other files in extended attributes, and
 * isCompoundDocument tells the two kinds apart by content. readSummaryProperties returns a list of
 * properties, readSummaryInfo returns named fields with the page count, and summaryToShow gives no
 * value where a summary can't be held. The write tests read their results back through the same
 * functions, and also compare streams, raw bytes or attributes to show what must stay untouched.
 * Fixtures are read in place, but copied to a temporary folder before a test writes to them.
 */
#include "population/summary_info.h"
#include "util/error.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kiv::population;

namespace {

// KIV_FIXTURES has to be defined by the build as a string holding the fixture folder.
const std::string kDir = std::string(KIV_FIXTURES) + "/population/";

// Uses just the text value, so a numeric property appears with nothing after the equals sign, as
// in "Number of Pages=".
std::vector<std::string> lines(const PropertyList& list)
{
    std::vector<std::string> out;
    for (const auto& p : list) {
        out.push_back(p.name + "=" + p.value);
    }
    return out;
}

std::string readFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Each test gets a folder of its own, which lets the write tests count its entries to find
// leftover temporary files.
class SummaryTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/kivsummary-XXXXXX";
        m_dir = ::mkdtemp(tmpl);
    }
    // Runs after a failed ASSERT too, since that just leaves the test body, so the folder is
    // removed either way.
    void TearDown() override { fs::remove_all(m_dir); }
    // The optional second name lets a test store the fixture under an unusual file name. copy_file
    // throws if the target already exists.
    std::string copy(const std::string& fixture, const std::string& as = {})
    {
        fs::path target = m_dir / (as.empty() ? fixture : as);
        fs::copy_file(kDir + fixture, target);
        return target.string();
    }
    std::string plainFile(const std::string& name)
    {
        std::string p = (m_dir / name).string();
        std::ofstream(p) << "plain text";
        return p;
    }
    // Support depends on the file system that holds the temporary folder, so it is asked at run
    // time and the attribute tests skip themselves without it.
    bool xattrsHere() const { return supportsUserXattrs(m_dir.string()); }
    fs::path m_dir;
};

TEST(PropertyIdName, TableAndHexFallback)
{
    EXPECT_EQ(propertyIdName(2), "Title");
    EXPECT_EQ(propertyIdName(6), "Comments");
    EXPECT_EQ(propertyIdName(12), "Create Time/Date");
    EXPECT_EQ(propertyIdName(19), "Security");
    EXPECT_EQ(propertyIdName(1), "$00000001");
    // Ids without a name are written as $ and eight upper-case hex digits: decimal 20 is hex 14,
    // hence $00000014.
    EXPECT_EQ(propertyIdName(20), "$00000014");
    EXPECT_EQ(propertyIdName(0xDEADBEEF), "$DEADBEEF");
}

TEST(GetListValue, NameIgnoresCaseAndEmptyGivesDefault)
{
    PropertyList list = {{2, "Title", "T", {}}, {4, "Author", "", {}}};
    EXPECT_EQ(getListValue(list, "title", "d"), "T");
    // Author is in the list with an empty value and still yields the default, just like Keywords,
    // which isn't there at all.
    EXPECT_EQ(getListValue(list, "Author", "d"), "d");
    EXPECT_EQ(getListValue(list, "Keywords", "d"), "d");
    EXPECT_EQ(getListValue(list, "Keywords"), "");
}

TEST_F(SummaryTest, SingleByteStringsAreReadInTheFilesOrder)
{
    EXPECT_TRUE(isCompoundDocument(kDir + "summary_ansi.doc"));
    EXPECT_EQ(
        lines(readSummaryProperties(kDir + "summary_ansi.doc")),
        (std::vector<std::string>{
            "Title=Réunion budget", "Subject=Finance", "Author=Chloé Lefèvre", "Keywords=budget; meeting",
            "Comments=Minutes = draft", "Template=Normal.dot", "Last Saved By=Anna", "Revision Number=3",
            "Total Editing Time=", "Create Time/Date=", "Last Saved Time/Date=", "Number of Pages=", "Number of Words=",
            "Thumbnail=", "Creating Application=Writer 1.0", "Security=", "$00000020=odd one"}));
    SummaryInfo info = readSummaryInfo(kDir + "summary_ansi.doc");
    EXPECT_EQ(info.title, "Réunion budget");
    EXPECT_EQ(info.author, "Chloé Lefèvre");
    EXPECT_EQ(info.comments, "Minutes = draft");
    // The list above shows "Number of Pages=" without a figure, because the number is held apart
    // from the text; it is available here.
    EXPECT_EQ(info.pageCount, 7);
}

TEST_F(SummaryTest, WideStringsAreReadToo)
{
    EXPECT_EQ(lines(readSummaryProperties(kDir + "summary_wide.doc")),
              (std::vector<std::string>{"Title=Übersicht 2024", "Author=李伟", "Comments=Line one\r\nLine two",
                                        "Number of Pages="}));
    EXPECT_EQ(readSummaryInfo(kDir + "summary_wide.doc").pageCount, 12);
}

TEST_F(SummaryTest, CompoundFileWithoutSummaryHasNothingToShow)
{
    auto shown = summaryToShow(kDir + "no_summary.ole");
    // A value holding an empty list means the file could carry a summary but has none. No value at
    // all, as for a missing file, means there is nowhere to look.
    ASSERT_TRUE(shown.has_value());
    EXPECT_TRUE(shown->empty());
    EXPECT_EQ(summaryMessage(*shown), "No summary information available");
}

TEST_F(SummaryTest, DamagedCompoundDocumentRaises)
{
    EXPECT_THROW(
        {
            try {
                readSummaryProperties(kDir + "damaged.doc");
            } catch (const kiv::Error& e) {
                // rfind with position 0 can match at the very start alone, so a result of 0 means
                // the message begins with this text. What follows the colon is left open.
                EXPECT_EQ(
                    std::string(e.what()).rfind("Cannot read summary information of " + kDir + "damaged.doc: ", 0), 0u);
                // Passes the error on to EXPECT_THROW, which would otherwise see the block end
                // normally and fail.
                throw;
            }
        },
        kiv::Error);
}

// The compound-document test needs the signature and room for the 512-byte header: a shorter
// file that happens to begin with the signature is an ordinary file with attributes.
TEST_F(SummaryTest, CompoundDocumentNeedsAWholeHeader)
{
    const std::string signature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    struct Case
    {
        size_t size;
        bool compound;
    };
    // 511 and 512 sit on either side of the limit; 8 is the bare signature with no filler.
    for (const Case& c : {Case{8, false}, Case{511, false}, Case{512, true}, Case{4096, true}}) {
        std::string p = (m_dir / ("sig" + std::to_string(c.size))).string();
        // The filler length is an unsigned subtraction, so a case smaller than the 8-byte
        // signature would wrap to a huge number.
        std::ofstream(p, std::ios::binary) << signature + std::string(c.size - signature.size(), 'x');
        EXPECT_EQ(isCompoundDocument(p), c.compound) << c.size;
        if (c.compound) {
            // Signature and size are enough for isCompoundDocument, but the filler isn't a valid
            // structure, so reading must fail with an error instead of falling back to attributes.
            EXPECT_THROW(readSummaryProperties(p), kiv::Error) << c.size;
        } else if (xattrsHere()) {
            ASSERT_EQ(::setxattr(p.c_str(), "user.dublincore.title", "Short", 5, 0), 0);
            EXPECT_EQ(readSummaryInfo(p).title, "Short") << c.size;
        }
    }
    EXPECT_FALSE(isCompoundDocument((m_dir / "missing.doc").string()));
}

TEST_F(SummaryTest, MessageJoinsLinesWithCrLf)
{
    // Each line ends with CR LF, the last one included, and the page count 3 isn't shown.
    EXPECT_EQ(summaryMessage({{2, "Title", "T", {}}, {14, "Number of Pages", "", 3}}),
              "Title=T\r\nNumber of Pages=\r\n");
    EXPECT_FALSE(summaryToShow((m_dir / "missing.doc").string()).has_value());
}

TEST_F(SummaryTest, WriteReplacesOnlyTheFiveAndKeepsEveryStream)
{
    std::string doc = copy("summary_ansi.doc");
    ::chmod(doc.c_str(), 0640);
    auto before = readCompoundEntries(doc);
    // The fields go in as title, author, subject, keywords, comments. The empty subject clears
    // "Finance" but its entry stays in the list, and the order read back is still the file's own.
    ASSERT_TRUE(writeSummaryInfo(doc, {"Nouveau titre", "Zoë", "", "a, b", "Ligne 1\r\nLigne 2"}));

    EXPECT_EQ(lines(readSummaryProperties(doc)),
              (std::vector<std::string>{"Title=Nouveau titre", "Subject=", "Author=Zoë", "Keywords=a, b",
                                        "Comments=Ligne 1\r\nLigne 2", "Template=Normal.dot", "Last Saved By=Anna",
                                        "Revision Number=3", "Total Editing Time=", "Create Time/Date=",
                                        "Last Saved Time/Date=", "Number of Pages=", "Number of Words=", "Thumbnail=",
                                        "Creating Application=Writer 1.0", "Security=", "$00000020=odd one"}));
    // The page count isn't among the values passed in, so the 7 must come through from the old
    // stream.
    EXPECT_EQ(readSummaryInfo(doc).pageCount, 7);

    auto after = readCompoundEntries(doc);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].path, before[i].path);
        EXPECT_EQ(after[i].isStorage, before[i].isStorage) << before[i].path;
        EXPECT_EQ(after[i].classId, before[i].classId) << before[i].path;
        // The summary stream is the one entry whose data may differ. Its name starts with the byte
        // 5, and an octal escape takes at most three digits, so the S is not swallowed.
        if (before[i].path != "\005SummaryInformation") {
            EXPECT_EQ(after[i].data, before[i].data) << before[i].path;
        }
    }
    struct stat st;
    ASSERT_EQ(::stat(doc.c_str(), &st), 0);
    // The mode was set to 0640 before the write, so a write that puts a new file in place has to
    // carry the mode over.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

TEST_F(SummaryTest, WriteAddsASummaryToACompoundFileWithoutOne)
{
    std::string doc = copy("no_summary.ole");
    auto before = readCompoundEntries(doc);
    writeSummaryProperties(doc, summaryLinesFor({"T", "A", "S", "K", "C"}));
    // The lines were passed with Author before Subject but come back by ascending property id,
    // such as Title 2, Author 4 and Comments 6.
    EXPECT_EQ(lines(readSummaryProperties(doc)),
              (std::vector<std::string>{"Title=T", "Subject=S", "Author=A", "Keywords=K", "Comments=C"}));
    auto after = readCompoundEntries(doc);
    ASSERT_EQ(after.size(), before.size() + 1);
    // Comparing at equal indexes also demands that the new stream is listed after these two
    // entries.
    EXPECT_EQ(after[1].data, before[1].data);
    EXPECT_EQ(after[2].data, before[2].data);
}

TEST_F(SummaryTest, FailedWriteLeavesTheFileUnchanged)
{
    std::string doc = copy("damaged.doc");
    // Raw bytes are compared because a damaged document can't be read back through the summary
    // functions.
    std::string bytes = readFile(doc);
    EXPECT_THROW(writeSummaryInfo(doc, {"T", "", "", "", ""}), kiv::Error);
    EXPECT_EQ(readFile(doc), bytes);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

TEST_F(SummaryTest, WriteLinesComeInTheCatalogueOrder)
{
    // Author comes before Subject here, whereas the lists read back from files have Subject first.
    EXPECT_EQ(lines(summaryLinesFor({"t", "a", "s", "k", "d"})),
              (std::vector<std::string>{"Title=t", "Author=a", "Subject=s", "Keywords=k", "Comments=d"}));
}

TEST_F(SummaryTest, OtherFilesUseFreedesktopAttributes)
{
    if (!xattrsHere()) {
        GTEST_SKIP() << "no user extended attributes on " << m_dir;
    }
    std::string txt = plainFile("notes.txt");
    ASSERT_TRUE(summaryToShow(txt).has_value());
    EXPECT_EQ(summaryMessage(*summaryToShow(txt)), "No summary information available");

    // Access and modification time are both moved to a fixed past moment, so a write that touched
    // the file's time would show at the end.
    timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, txt.c_str(), times, 0), 0);
    ASSERT_TRUE(writeSummaryInfo(txt, {"Title é", "Ann", "Subj", "", "Desc"}));

    char buf[64];
    ssize_t n = ::getxattr(txt.c_str(), "user.dublincore.creator", buf, sizeof buf);
    // getxattr returns a length and adds no terminating zero, or returns -1 on failure; the guard
    // turns a failure into an empty string.
    EXPECT_EQ(std::string(buf, n > 0 ? n : 0), "Ann");
    n = ::getxattr(txt.c_str(), "user.xdg.comment", buf, sizeof buf);
    EXPECT_EQ(std::string(buf, n > 0 ? n : 0), "Desc");
    // After a write the empty keywords still get a line, whereas the untouched file had no lines
    // at all.
    EXPECT_EQ(lines(readSummaryProperties(txt)),
              (std::vector<std::string>{"Title=Title é", "Subject=Subj", "Author=Ann", "Keywords=", "Comments=Desc"}));
    SummaryInfo info = readSummaryInfo(txt);
    EXPECT_EQ(info.title, "Title é");
    EXPECT_EQ(info.pageCount, 0);
    // Attributes leave the modification time alone.
    struct stat st;
    ASSERT_EQ(::stat(txt.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1600000000);
}

TEST_F(SummaryTest, FailedAttributeWriteLeavesTheOldValues)
{
    if (!xattrsHere()) {
        GTEST_SKIP() << "no user extended attributes on " << m_dir;
    }
    std::string txt = plainFile("notes.txt");
    const std::string oldTitle = "Old title";
    // Title is the one attribute that exists beforehand, so the failed write has to put it back
    // and leave the other four absent.
    ASSERT_EQ(::setxattr(txt.c_str(), "user.dublincore.title", oldTitle.data(), oldTitle.size(), 0), 0);
    // Keywords, the fourth attribute set, is longer than any attribute value can be.
    std::string tooLong(70000, 'k');
    // 70000 bytes exceed the 65536 that Linux allows for one attribute value, so this fails after
    // earlier attributes have been set.
    EXPECT_THROW(writeSummaryInfo(txt, {"New title", "Ann", "Subj", tooLong, "Desc"}), kiv::Error);

    char buf[64];
    ssize_t n = ::getxattr(txt.c_str(), "user.dublincore.title", buf, sizeof buf);
    EXPECT_EQ(std::string(buf, n > 0 ? n : 0), oldTitle);
    for (const char* absent :
         {"user.dublincore.subject", "user.dublincore.creator", "user.xdg.tags", "user.xdg.comment"}) {
        // A negative result means the attribute doesn't exist; one left behind with an empty value
        // would give 0 and fail here.
        EXPECT_LT(::getxattr(txt.c_str(), absent, buf, sizeof buf), 0) << absent;
    }
}

TEST_F(SummaryTest, FileSystemWithoutUserAttributes)
{
    // procfs takes no user attributes.
    if (supportsUserXattrs("/proc/self/status")) {
        GTEST_SKIP() << "procfs reports user extended attributes";
    }
    EXPECT_FALSE(summaryToShow("/proc/self/status").has_value());
    // Having nowhere to store the values is reported as false, unlike a write that fails part way,
    // which throws. A missing file counts as the former.
    EXPECT_FALSE(writeSummaryInfo("/proc/self/status", {"T", "", "", "", ""}));
    EXPECT_FALSE(writeSummaryInfo((m_dir / "missing.txt").string(), {"T", "", "", "", ""}));
}

TEST_F(SummaryTest, NamesWithOddCharactersWork)
{
    // Quotes, a backslash, a newline and a byte that is not valid UTF-8 must reach the file system
    // unchanged, for the write as well as for the read.
    std::string doc = copy("summary_wide.doc", "a \"quoted\" = name\\with\nnewline \xff.doc");
    ASSERT_TRUE(writeSummaryInfo(doc, {"T", "", "", "", ""}));
    EXPECT_EQ(readSummaryInfo(doc).title, "T");
    // The fixture has an author, so this shows that an empty field clears the old value and
    // doesn't mean "keep".
    EXPECT_EQ(readSummaryInfo(doc).author, "");
}

} // namespace
