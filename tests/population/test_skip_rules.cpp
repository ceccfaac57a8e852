/*
 * Checks which entries below a scan root are catalogued and which reason is given for leaving one
 * out. The free functions for relative paths, temp markers and extensions are tested on plain
 * strings, while the EntryFilter tests pass entries one at a time to check, which returns a
 * reason, a key path and, for some skips, a message. The filter remembers earlier entries, so a
 * result can depend on call order, and each test that needs a filter builds a fresh one. One test
 * takes its entries from a real directory listing instead of made-up facts.
 */
#include "population/listing.h"
#include "population/skip_rules.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace kiv::population;

namespace {

// An empty result covers both the root itself and a path outside it, so a caller can't tell the
// two apart. A trailing slash on the root makes no difference.
TEST(SkipRules, PathBelowRoot)
{
    struct Case
    {
        const char* path;
        const char* root;
        const char* rel;
    } cases[] = {
        {"/data/a/b.txt", "/data", "a/b.txt"},
        {"/data/a/b.txt", "/data/", "a/b.txt"},
        {"/data/a", "/data", "a"},
        {"/data", "/data", ""},       // the root itself
        {"/database/x", "/data", ""}, // not below: a longer name only shares the prefix
        {"/DATA/a", "/data", ""},     // paths are case-sensitive
        {"/a/b", "/", "a/b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pathBelowRoot(c.path, c.root), c.rel) << c.path << " under " << c.root;
    }
}

TEST(SkipRules, TempMarkerCountsOnlyBelowTheRoot)
{
    EXPECT_TRUE(hasTempMarker("~$report.docx"));
    EXPECT_TRUE(hasTempMarker("old~/a.txt"));
    EXPECT_TRUE(hasTempMarker("a/b$c/d.txt"));
    EXPECT_FALSE(hasTempMarker("a/b/c.txt"));
    // A root like /home/u/~archive does not make its files temporary.
    EntryFilter filter("/home/u/~archive", {});
    EXPECT_EQ(filter.check({"/home/u/~archive/a.txt", 1, {}, false}).reason, SkipReason::None);
    EXPECT_EQ(filter.check({"/home/u/~archive/b~.txt", 1, {}, false}).reason, SkipReason::TempMarker);
}

TEST(SkipRules, ExcludedExtensionsIgnoreCase)
{
    const std::vector<std::string> excluded = {".bak", ".tmp"};
    // Just the part after the last dot of the last path component counts, so dir.tmp/a.txt and
    // a.tmp.txt stay. A name that is nothing but .tmp is excluded as well.
    struct Case
    {
        const char* name;
        bool excluded;
    } cases[] = {
        {"a.tmp", true},   {"a.TMP", true}, {"dir.tmp/a.txt", false}, {"a.tmp.txt", false}, {"a.bak", true},
        {"README", false}, {"a.", false},   {".tmp", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isExcludedExtension(c.name, excluded), c.excluded) << c.name;
    }
    EXPECT_EQ(fileExtension("x/archive.tar.gz"), ".gz");
    EXPECT_EQ(fileExtension("x.y/README"), "");
}

// The last member tells the filter that the entry is a folder, which matters for extensions and
// for case pairs.
FileFacts folder(const std::string& p)
{
    return {p, 0, {}, true};
}
FileFacts doc(const std::string& p)
{
    return {p, 10, {}, false};
}

TEST(EntryFilterTest, CatalogueNotationUsesBackslashes)
{
    EntryFilter filter("/r", {});
    auto d = filter.check(doc("/r/A/B/report.pdf"));
    EXPECT_EQ(d.reason, SkipReason::None);
    EXPECT_EQ(d.keyPath, "A\\B\\report.pdf");
    EXPECT_EQ(filter.check(folder("/r")).reason, SkipReason::NotBelowRoot);
}

TEST(EntryFilterTest, SecondOfACasePairIsReportedOnceWithItsSubTree)
{
    EntryFilter filter("/r", {});
    // In listing order: Docs and its sub-tree, docs and its sub-tree, then both again among the
    // root's own entries.
    EXPECT_EQ(filter.check(folder("/r/Docs")).reason, SkipReason::None);
    EXPECT_EQ(filter.check(doc("/r/Docs/a.txt")).reason, SkipReason::None);
    // The first spelling seen is kept and the later one skipped, so the outcome depends on the
    // order of the calls.
    auto second = filter.check(folder("/r/docs"));
    EXPECT_EQ(second.reason, SkipReason::CasePair);
    EXPECT_TRUE(isReportedSkip(second.reason));
    EXPECT_EQ(second.message, "Not catalogued: the name differs only in letter case from Docs: /r/docs");
    EXPECT_EQ(filter.check(doc("/r/docs/b.txt")).reason, SkipReason::InsideSkipped);
    // A repeat with the same spelling is no pair with itself. The repeat of docs comes back as
    // InsideSkipped, so CasePair is given once.
    EXPECT_EQ(filter.check(folder("/r/Docs")).reason, SkipReason::None);
    EXPECT_EQ(filter.check(folder("/r/docs")).reason, SkipReason::InsideSkipped);
    // Files: same rule; a file may share a folder's name.
    EXPECT_EQ(filter.check(doc("/r/Read.ME")).reason, SkipReason::None);
    EXPECT_EQ(filter.check(doc("/r/read.me")).reason, SkipReason::CasePair);
    EXPECT_EQ(filter.check(doc("/r/DOCS")).reason, SkipReason::None);
    // The same name in another folder is no pair.
    EXPECT_EQ(filter.check(doc("/r/Docs/read.me")).reason, SkipReason::None);
}

// Over a real listing: pairs are found among siblings at any depth, also when a sibling's
// sub-tree lies between them, and equal names in different folders are no pair.
TEST(EntryFilterTest, CasePairsInARealListing)
{
    namespace fs = std::filesystem;
    // mkdtemp writes the final name into its argument, so this must be a writable array and not a
    // string literal.
    char tmpl[] = "/tmp/kivpair-XXXXXX";
    fs::path root = ::mkdtemp(tmpl);
    for (const char* f : {"P/Docs/deep/x.txt", "P/Docs/a.txt", "P/docs/b.txt", "P/M/n.txt", "P/Report.pdf",
                          "P/report.PDF", "Q/docs/c.txt", "Q/Report.pdf", "top.txt", "TOP.txt"}) {
        fs::create_directories((root / f).parent_path());
        std::ofstream(root / f) << "x";
    }
    EntryFilter filter(root.string(), {});
    std::vector<std::string> pairs;
    std::vector<std::string> inside;
    for (const FileFacts& e : listFiles(root.string()).entries) {
        auto d = filter.check(e);
        // The extra 1 drops the slash after the root.
        std::string rel = e.path.substr(root.string().size() + 1);
        if (d.reason == SkipReason::CasePair) {
            pairs.push_back(rel);
        } else if (d.reason == SkipReason::InsideSkipped) {
            inside.push_back(rel);
        }
    }
    fs::remove_all(root);
    // Byte order puts upper case first: the lower-case names are the second of each pair.
    EXPECT_EQ(pairs, (std::vector<std::string>{"P/docs", "P/report.PDF", "top.txt"}));
    // P/docs is in both lists: it is a CasePair when first met, then InsideSkipped when it is
    // listed again after its content.
    EXPECT_EQ(inside, (std::vector<std::string>{"P/docs/b.txt", "P/docs"}));
}

TEST(EntryFilterTest, BackslashNamesAreReportedAndTheirContentSkipped)
{
    EntryFilter filter("/r", {".tmp"});
    auto d = filter.check(folder("/r/a\\b"));
    // Key paths use the backslash as separator, so a file named a\b would share its key with b in
    // folder a.
    EXPECT_EQ(d.reason, SkipReason::Backslash);
    EXPECT_EQ(d.message, "Not catalogued: the name holds a backslash: /r/a\\b");
    // The path still holds the backslash, but the skipped parent decides, so the reason isn't
    // Backslash a second time.
    EXPECT_EQ(filter.check(doc("/r/a\\b/x.txt")).reason, SkipReason::InsideSkipped);
    EXPECT_EQ(filter.check(doc("/r/c\\d.txt")).reason, SkipReason::Backslash);
}

TEST(EntryFilterTest, OtherOddNamesAreKept)
{
    EntryFilter filter("/r", {".tmp"});
    for (const char* name :
         {"/r/with space.txt", "/r/a=b.txt", "/r/q\"uote'.txt", "/r/new\nline.txt", "/r/bad\xff.txt"}) {
        auto d = filter.check(doc(name));
        EXPECT_EQ(d.reason, SkipReason::None) << name;
        // Dropping the three characters of "/r/" leaves the expected key: these names, even the
        // one with the byte 0xff, pass through unaltered.
        EXPECT_EQ(d.keyPath, std::string(name).substr(3));
    }
    EXPECT_EQ(filter.check(doc("/r/x.TMP")).reason, SkipReason::ExcludedExtension);
    EXPECT_FALSE(isReportedSkip(SkipReason::ExcludedExtension));
    EXPECT_EQ(filter.check(folder("/r/folder.tmp")).reason, SkipReason::None); // folders have no extension rule
    EXPECT_EQ(filter.check(folder("/r/~old")).reason, SkipReason::TempMarker);
    // Unlike content below a backslash folder, this file gets TempMarker itself, since a marker
    // anywhere in the relative path counts.
    EXPECT_EQ(filter.check(doc("/r/~old/a.txt")).reason, SkipReason::TempMarker);
}

} // namespace
