/*
 * Checks the rules for thumbnails first as plain functions (target size, format by file name,
 * whether a stored thumbnail is out of date) and then makeThumbnail on real image files. That call
 * has three results, which the tests keep apart: a thumbnail, an empty optional for files it does
 * not handle or find, and an Error for images it cannot decode or that exceed the pixel cap. The
 * helper outcome turns these into one text, so the tests with cut files and with several threads
 * can compare results directly. Tests that write files work in a temporary directory of their own.
 */
#include "thumbnails/thumbnail.h"
#include "util/error.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace kiv::thumbnails;

namespace {

// Ends with a slash because file names are appended to it as plain text. The KIV_FIXTURES macro
// has to be defined by the build.
const std::string kDir = std::string(KIV_FIXTURES) + "/population/";

TEST(ThumbnailSize, IntegerRule)
{
    struct Case
    {
        int w, h, limit;
        Size expected;
    } cases[] = {
        {100, 80, 150, {100, 80}},   {600, 400, 150, {150, 100}}, {400, 600, 150, {100, 150}},
        {151, 1000, 150, {22, 150}}, {600, 300, 200, {200, 100}}, {150, 150, 150, {150, 150}},
        {151, 151, 150, {150, 150}}, {1000, 3, 150, {150, 1}},    {3000, 1, 150, {150, 1}}, // never 0 high
        {7, 7, 250, {7, 7}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(thumbnailSize(c.w, c.h, c.limit), c.expected) << c.w << "x" << c.h << " limit " << c.limit;
    }
}

// The whole extension has to match, so "tiff" and "jpeg" are refused although "tif" and "jpg" are
// accepted, and so are shortened ones. A dot in a directory name does not count as the start of an
// extension.
TEST(ThumbnailFormat, ExactExtensionIgnoringCase)
{
    struct Case
    {
        const char* name;
        ThumbFormat format;
    } cases[] = {
        {"a.gif", ThumbFormat::Gif},   {"a.jpg", ThumbFormat::Jpeg},  {"Photo.JPG", ThumbFormat::Jpeg},
        {"a.png", ThumbFormat::Png},   {"a.tif", ThumbFormat::Tiff},  {"a.TIF", ThumbFormat::Tiff},
        {"a.tiff", ThumbFormat::None}, {"a.jpeg", ThumbFormat::None}, {"a.g", ThumbFormat::None},
        {"a.jp", ThumbFormat::None},   {"a.", ThumbFormat::None},     {"dir.jpg/readme", ThumbFormat::None},
        {"a.bmp", ThumbFormat::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatForFile(c.name), c.format) << c.name;
        EXPECT_EQ(isThumbnailFile(c.name), c.format != ThumbFormat::None) << c.name;
    }
}

TEST(ThumbnailNeeded, OnlyALaterStoredThumbnailIsCurrent)
{
    kiv::DateTime file{2024, 5, 1, 10, 0, 0, 0};
    // No stored date means there is no thumbnail yet, so one is needed whatever the file's date.
    EXPECT_TRUE(thumbnailNeeded(std::nullopt, file));
    EXPECT_TRUE(thumbnailNeeded(file, file)); // equal dates regenerate
    EXPECT_TRUE(thumbnailNeeded(kiv::DateTime{2024, 5, 1, 9, 59, 59, 0}, file));
    EXPECT_FALSE(thumbnailNeeded(kiv::DateTime{2024, 5, 1, 10, 0, 1, 0}, file));
}

bool startsWith(const std::string& bytes, std::string_view magic)
{
    // When bytes is shorter than the magic, compare works on what there is and reports a
    // difference, so short or empty output simply fails the check.
    return bytes.compare(0, magic.size(), magic) == 0;
}

TEST(MakeThumbnail, SizeAndFormatFollowTheSource)
{
    struct Case
    {
        const char* file;
        int limit;
        Size size;
        // The first bytes of the result, which show that the thumbnail has the format of its
        // source. The TIFF mark contains a zero byte, so its length is given explicitly; built
        // from the bare literal, the view would end before it.
        std::string_view magic;
    } cases[] = {
        {"img_600x400.jpg", 150, {150, 100}, "\xFF\xD8\xFF"},
        {"img_600x300.jpg", 200, {200, 100}, "\xFF\xD8\xFF"},
        {"img_400x600.png", 150, {100, 150}, "\x89PNG"},
        {"img_151x1000.gif", 150, {22, 150}, "GIF8"},
        {"img_100x80.tif", 150, {100, 80}, std::string_view("II*\0", 4)},
    };
    for (const auto& c : cases) {
        auto t = makeThumbnail(kDir + c.file, c.limit);
        // Stops the test here, since the lines below dereference the optional.
        ASSERT_TRUE(t.has_value()) << c.file;
        EXPECT_EQ(t->size, c.size) << c.file;
        EXPECT_TRUE(startsWith(t->bytes, c.magic)) << c.file;
        EXPECT_EQ(t->byteSize(), static_cast<int64_t>(t->bytes.size()));
        EXPECT_FALSE(t->date.isZero());
    }
}

TEST(MakeThumbnail, TiffIsUncompressedAndJpegSmall)
{
    auto tif = makeThumbnail(kDir + "img_100x80.tif", 150);
    ASSERT_TRUE(tif.has_value());
    // 100 x 80 pixels of three bytes make 24000 bytes, and the file's header comes on top, so the
    // size can be no smaller.
    EXPECT_GE(tif->byteSize(), 100 * 80 * 3); // every pixel stored as it is
    auto jpg = makeThumbnail(kDir + "img_600x300.jpg", 200);
    ASSERT_TRUE(jpg.has_value());
    // The raw pixels would take 60000 bytes; the JPEG has to stay below a quarter of that, 15000.
    EXPECT_LT(jpg->byteSize(), 200 * 100 * 3 / 4);
}

class MakeThumbnailFiles : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the template must be a writable array and
        // not a string literal. The path copies the name before the array goes out of scope.
        char tmpl[] = "/tmp/kivthumb-XXXXXX";
        m_dir = ::mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
};

TEST_F(MakeThumbnailFiles, UpperCaseExtensionAndOddNames)
{
    // The second name holds a blank, quotes, an equals sign, a backslash, a line break and a byte
    // that is not valid UTF-8. All of it has to be taken as part of the file name.
    for (const char* name : {"Photo.JPG", "with space \"q\" = \\ \n \xff.jpg"}) {
        fs::path p = m_dir / name;
        fs::copy_file(kDir + "img_600x400.jpg", p);
        auto t = makeThumbnail(p.string(), 150);
        ASSERT_TRUE(t.has_value()) << name;
        EXPECT_EQ(t->size, (Size{150, 100}));
    }
}

TEST(MakeThumbnail, NothingForMissingFilesAndOtherFormats)
{
    // A missing file has an accepted extension and still gives an empty result, not an error. The
    // second file is ruled out by its extension.
    EXPECT_FALSE(makeThumbnail(kDir + "does_not_exist.jpg", 150).has_value());
    EXPECT_FALSE(makeThumbnail(kDir + "plain.bmp", 150).has_value());
}

TEST(MakeThumbnail, UndecodableImagesRaiseTheProblemMessage)
{
    // All three names have an accepted extension, so decoding is attempted and it is the content
    // that fails.
    for (const char* file : {"truncated.jpg", "not_an_image.jpg", "bmp_named.png"}) {
        std::string path = kDir + file;
        try {
            makeThumbnail(path, 150);
            // Reached when nothing was thrown. It records a failure without throwing, so the
            // remaining files are still tried.
            ADD_FAILURE() << file << ": no error";
        } catch (const kiv::Error& e) {
            EXPECT_EQ(std::string(e.what()), "Problem generating thumbnail for file: " + path);
        }
    }
}

// What makeThumbnail made of path: the error's message, or "thumbnail W x H".
std::string outcome(const std::string& path, int limit)
{
    try {
        auto t = makeThumbnail(path, limit);
        if (!t.has_value()) {
            return "no thumbnail";
        }
        return "thumbnail " + std::to_string(t->size.width) + " x " + std::to_string(t->size.height);
    } catch (const kiv::Error& e) {
        return e.what();
    }
}

// A JPEG cut short anywhere fails at every size limit: the limit decides how far the image is
// shrunk while it is decoded (by 1, 2 or 4 for this 600 × 400 image), and the cut must be
// noticed whichever way it is decoded.
TEST_F(MakeThumbnailFiles, JpegCutAnywhereFailsAtEverySizeLimit)
{
    std::ifstream in(kDir + "img_600x400.jpg", std::ios::binary);
    std::string whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (double kept : {0.4, 0.5, 0.6, 0.75, 0.9, 0.98}) {
        fs::path cut = m_dir / ("cut" + std::to_string(int(kept * 100)) + ".jpg");
        // The stream is a temporary that is destroyed at the end of this statement, which flushes
        // and closes the file before makeThumbnail reads it.
        std::ofstream(cut, std::ios::binary) << whole.substr(0, size_t(double(whole.size()) * kept));
        // For the 600 pixel side these limits mean reductions by 12, 6, 4 and 2.4, so the
        // different decoding paths are reached.
        for (int limit : {50, 100, 150, 250}) {
            EXPECT_EQ(outcome(cut.string(), limit), "Problem generating thumbnail for file: " + cut.string())
                << kept << " of the file kept, limit " << limit;
        }
    }
}

// The population makes thumbnails on several threads at once: a damaged image fails and a healthy
// one made at the same moment does not, every time, and the process survives it (the library's
// compiled SIMD code once corrupted the heap when pipelines on two threads came and went at once).
TEST(MakeThumbnail, DamagedAndHealthyImagesAtOnceOnSeveralThreads)
{
    const std::string healthy = kDir + "img_600x400.jpg";
    const std::string damaged = kDir + "truncated.jpg";
    constexpr int kThreads = 6;
    constexpr int kRounds = 20;
    // Sized before the threads start, so the outer vector does not move while they run. Each
    // thread appends to its own element, and no lock is needed.
    std::vector<std::vector<std::string>> outcomes(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            for (int round = 0; round < kRounds; ++round) {
                // Neighbouring threads start with opposite images and each alternates from round
                // to round, so about half the work at a time is on the damaged file.
                bool good = (i + round) % 2 == 0;
                outcomes[i].push_back(outcome(good ? healthy : damaged, 150));
            }
        });
    }
    // The outcomes are read after every thread has ended; checking them earlier would race with
    // the appending.
    for (auto& t : threads) {
        t.join();
    }
    for (int i = 0; i < kThreads; ++i) {
        for (int round = 0; round < kRounds; ++round) {
            bool good = (i + round) % 2 == 0;
            EXPECT_EQ(outcomes[i][round],
                      good ? "thumbnail 150 x 100" : "Problem generating thumbnail for file: " + damaged)
                << "thread " << i << " round " << round;
        }
    }
}

TEST(MakeThumbnail, PixelCapRefusesBeforeDecoding)
{
    std::string path = kDir + "img_600x400.jpg";
    // The cap is inclusive: the image has 240000 pixels, so 239999 refuses it and 240000 lets it
    // through.
    EXPECT_THROW(makeThumbnail(path, 150, 600 * 400 - 1), kiv::Error);
    EXPECT_TRUE(makeThumbnail(path, 150, 600 * 400).has_value());
}

} // namespace
