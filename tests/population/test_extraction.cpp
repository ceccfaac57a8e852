/*
 * Reads titles, authors and other metadata from compound documents, PDF files and extended
 * attributes, and checks how unreadable or changed files are reported. extractDocumentMetadata is
 * tested directly and may throw on a damaged file; extractForRecord is tested as the form that
 * returns an outcome instead. Shared fixture files are read in place, and tests that need to alter
 * files or create special ones work in a temporary folder that they remove at the end.
 */
#include "population/extraction.h"
#include "population/summary_info.h"
#include "util/error.h"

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

const std::string kDir = std::string(KIV_FIXTURES) + "/population/";

TEST(ExtractDocumentMetadata, CompoundDocumentGivesSummaryAndPages)
{
    DocumentMetadata m = extractDocumentMetadata(kDir + "summary_ansi.doc", true);
    EXPECT_EQ(m.title, "Réunion budget");
    EXPECT_EQ(m.author, "Chloé Lefèvre");
    EXPECT_EQ(m.subject, "Finance");
    EXPECT_EQ(m.comments, "Minutes = draft");
    EXPECT_EQ(m.keywords, "budget; meeting");
    EXPECT_EQ(m.pageCount, 7);
    EXPECT_EQ(m.publisher, "");
    EXPECT_EQ(m.xmp.status, XmpStatus::NoPacket); // not a PDF: not read
}

TEST(ExtractDocumentMetadata, PdfXmpOnlyWhenAskedAndOnlyNonEmptyValuesReplace)
{
    // mkdtemp writes the final name over the X characters, so the template has to be a writable
    // array and not a string literal.
    char tmpl[] = "/tmp/kivextract-XXXXXX";
    fs::path dir = ::mkdtemp(tmpl);
    // The extension is in upper case on purpose: the XMP packet must be found all the same.
    fs::path pdf = dir / "Report.PDF";
    fs::copy_file(kDir + "xmp_structured_creator.pdf", pdf); // XMP holds creators only
    // Without attribute support only this block is passed over; the checks on basic.pdf below need
    // no attributes and still run.
    if (supportsUserXattrs(dir.string())) {
        writeSummaryInfo(pdf.string(), {"Attr title", "Attr author", "Attr subject", "Attr keys", "Attr comments"});
        DocumentMetadata without = extractDocumentMetadata(pdf.string(), false);
        EXPECT_EQ(without.author, "Attr author");
        EXPECT_EQ(without.xmp.status, XmpStatus::NoPacket);

        DocumentMetadata with = extractDocumentMetadata(pdf.string(), true);
        EXPECT_EQ(with.xmp.status, XmpStatus::Read);
        // Each creator is put in quotes and the list is joined with semicolons, so the equals sign
        // inside the first name stays part of that name.
        EXPECT_EQ(with.author, "\"Jane=editor\";\"Bob\"");
        EXPECT_EQ(with.title, "Attr title"); // empty XMP title leaves it
        EXPECT_EQ(with.comments, "Attr comments");
        EXPECT_EQ(with.pageCount, 0);
    }
    fs::copy_file(kDir + "xmp_basic.pdf", dir / "basic.pdf");
    DocumentMetadata basic = extractDocumentMetadata((dir / "basic.pdf").string(), true);
    EXPECT_EQ(basic.title, "Annual report, Rapport annuel");
    EXPECT_EQ(basic.subject, "\"finance\";\"2024\"");
    EXPECT_EQ(basic.keywords, "budget, annual");
    EXPECT_EQ(basic.publisher, "\"Acme Ltd\"");
    fs::remove_all(dir);
}

TEST(ExtractDocumentMetadata, BadFiles)
{
    DocumentMetadata truncated = extractDocumentMetadata(kDir + "truncated.pdf", true);
    // The three kinds of bad input end differently: a truncated PDF is reported through the XMP
    // status, a compound file without summary information gives empty fields, and a damaged one
    // throws.
    EXPECT_EQ(truncated.xmp.status, XmpStatus::Unreadable);
    EXPECT_TRUE(truncated.title.empty());
    EXPECT_TRUE(extractDocumentMetadata(kDir + "no_summary.ole", true).title.empty());
    EXPECT_THROW(extractDocumentMetadata(kDir + "damaged.doc", true), kiv::Error);
    EXPECT_TRUE(extractDocumentMetadata(kDir + "vanished.txt", true).title.empty()); // a file gone meanwhile
}

// A listed file may have changed before it is read: gone, now a folder or a FIFO (never waited
// on, with or without the PDF reader). A compound document that cannot be read is read without
// its summary information, and the outcome says why.
TEST(ExtractForRecord, EntriesChangedSinceTheListing)
{
    char tmpl[] = "/tmp/kivextract-XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    ASSERT_EQ(::mkdir((dir + "/now-a-folder.doc").c_str(), 0755), 0);
    // Opening a FIFO for reading normally blocks until a writer appears. Nothing writes to these
    // two, so a reader that waited would hang the test.
    ASSERT_EQ(::mkfifo((dir + "/now-a-fifo.doc").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((dir + "/now-a-fifo.pdf").c_str(), 0644), 0);
    fs::copy_file(kDir + "damaged.doc", dir + "/damaged.doc");
    fs::copy_file(kDir + "summary_ansi.doc", dir + "/summary.doc");
    struct Case
    {
        std::string name;
        bool xmp;
        // The size known from the listing. summary.doc is read once with its true size and once
        // with -1, and both must give the same title.
        int64_t listedSize;
        FileRead read;
    };
    const Case cases[] = {
        {"gone.doc", false, 4096, FileRead::Vanished},
        {"now-a-folder.doc", false, 4096, FileRead::Vanished},
        {"now-a-fifo.doc", false, 4096, FileRead::Vanished},
        {"now-a-fifo.pdf", true, 100, FileRead::Vanished},
        {"damaged.doc", false, 588, FileRead::Ok},
        {"summary.doc", false, static_cast<int64_t>(fs::file_size(dir + "/summary.doc")), FileRead::Ok},
        {"summary.doc", false, -1, FileRead::Ok},
    };
    for (const Case& c : cases) {
        ExtractOutcome out = extractForRecord(dir + "/" + c.name, c.xmp, c.listedSize);
        EXPECT_EQ(out.read, c.read) << c.name;
        if (c.read == FileRead::Unreadable) {
            EXPECT_NE(out.message.find(c.name), std::string::npos) << out.message;
        }
        if (c.name == "damaged.doc") {
            // Only the start is compared, since the text after the colon is the cause. The same
            // file makes extractDocumentMetadata throw; here the read still counts as Ok, with an
            // empty title and the cause in problem.
            EXPECT_EQ(out.problem.rfind("Cannot read summary information of " + dir + "/damaged.doc: ", 0), 0u)
                << out.problem;
            EXPECT_TRUE(out.metadata.title.empty());
        } else if (c.read == FileRead::Ok) {
            EXPECT_EQ(out.metadata.title, "Réunion budget");
            EXPECT_EQ(out.problem, "");
        }
    }
    fs::remove_all(dir);
}

TEST(ExtractForRecord, AttributesReadBelowAnOpenFolderAsByPath)
{
    char tmpl[] = "/tmp/kivextract-XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    const std::string plain = dir + "/plain.txt";
    std::ofstream(plain) << "x";
    std::ofstream(dir + "/bare.txt") << "x";
    ASSERT_EQ(::symlink("plain.txt", (dir + "/link.txt").c_str()), 0);
    // This first call also finds out whether the file system takes user attributes. The folder is
    // removed before the skip because GTEST_SKIP leaves the test at once. The length 5 covers
    // "Title" without its terminating null.
    if (::setxattr(plain.c_str(), "user.dublincore.title", "Title", 5, 0) != 0) {
        fs::remove_all(dir);
        GTEST_SKIP() << "no user extended attributes in /tmp";
    }
    ASSERT_EQ(::setxattr(plain.c_str(), "user.xdg.comment", "Comment", 7, 0), 0);
    struct Case
    {
        const char* name;
        FileRead read;
        const char* title;
        const char* comments;
    };
    const Case cases[] = {
        {"plain.txt", FileRead::Ok, "Title", "Comment"},
        {"link.txt", FileRead::Ok, "Title", "Comment"}, // a link is read as the file it names
        {"bare.txt", FileRead::Ok, "", ""},
        {"gone.txt", FileRead::Vanished, "", ""},
    };
    // O_PATH gives a descriptor that serves as a starting point for looking up names but cannot be
    // used to read the folder itself.
    const int folder = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.name;
        // Each file is read twice, once relative to the open folder and once by its full path with
        // -1, and the results must not differ.
        for (int dirFd : {folder, -1}) {
            ExtractOutcome out = extractForRecord(path, false, 1, dirFd);
            EXPECT_EQ(out.read, c.read) << c.name << " " << dirFd;
            EXPECT_EQ(out.metadata.title, c.title) << c.name << " " << dirFd;
            EXPECT_EQ(out.metadata.comments, c.comments) << c.name << " " << dirFd;
            // A text file yields its metadata from the attributes alone, so its content must not
            // be read.
            EXPECT_FALSE(out.contentRead) << c.name;
        }
    }
    ::close(folder);
    fs::remove_all(dir);
}

} // namespace
