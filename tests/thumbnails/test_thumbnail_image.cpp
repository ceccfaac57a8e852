// Decoding stored thumbnails for display: every stored format decodes to RGBA pixels, and bytes
// that are not an allowed picture are refused with one message.

#include "thumbnails/thumbnail_image.h"
#include "util/error.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

using namespace kiv::thumbnails;

namespace {

const std::string kDir = std::string(KIV_FIXTURES) + "/population/";

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Rgba
{
    int r, g, b, a;
};

// Rows are packed without padding, so pixel (x, y) starts at byte (y * width + x) * 4; in a
// picture 100 wide, (50, 40) starts at byte 16200. The unsigned cast keeps a stored 255 from
// reading as -1 where char is signed. Neither coordinate is checked, so callers must stay inside
// the decoded size.
Rgba pixel(const DecodedImage& image, int x, int y)
{
    const auto* p = reinterpret_cast<const unsigned char*>(image.rgba.data()) + (size_t(y) * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(DecodeThumbnail, EveryStoredFormatDecodesToItsSizeInRgba)
{
    struct Case
    {
        const char* file;
        int limit;
    } cases[] = {
        {"img_100x80.tif", 150}, {"img_600x400.jpg", 150}, {"img_400x600.png", 150}, {"img_151x1000.gif", 150}};
    for (const auto& c : cases) {
        auto thumb = makeThumbnail(kDir + c.file, c.limit);
        // Stops the test here, because the lines below dereference the optional.
        ASSERT_TRUE(thumb.has_value()) << c.file;
        DecodedImage image = decodeThumbnail(thumb->bytes, c.file);
        EXPECT_EQ(image.width, thumb->size.width) << c.file;
        EXPECT_EQ(image.height, thumb->size.height) << c.file;
        EXPECT_EQ(image.rgba.size(), size_t(image.width) * image.height * 4) << c.file;
        EXPECT_EQ(pixel(image, 0, 0).a, 255) << c.file;
    }
}

TEST(DecodeThumbnail, StoredTiffKeepsItsColours)
{
    // The fixture is a plain orange picture (255, 165, 0); its thumbnail is an uncompressed TIFF.
    auto thumb = makeThumbnail(kDir + "img_100x80.tif", 150);
    ASSERT_TRUE(thumb.has_value());
    // The explicit length keeps the closing NUL of the four-byte signature; built from the literal
    // alone, the string would end after three bytes and never compare equal.
    ASSERT_EQ(thumb->bytes.compare(0, 4, std::string("II*\0", 4)), 0);
    DecodedImage image = decodeThumbnail(thumb->bytes, "img_100x80.tif");
    // First pixel, last pixel and one near the middle: (99, 79) starts at byte 31996 of 32000, so
    // a wrong row length or a short buffer shows up here.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{99, 79}, std::pair{50, 40}}) {
        Rgba p = pixel(image, x, y);
        EXPECT_NEAR(p.r, 255, 2);
        EXPECT_NEAR(p.g, 165, 2);
        EXPECT_NEAR(p.b, 0, 2);
        EXPECT_EQ(p.a, 255);
    }
    // A compressed TIFF (as another program may have stored it) decodes too.
    DecodedImage lzw = decodeThumbnail(readAll(kDir + "img_100x80.tif"), "img_100x80.tif");
    EXPECT_EQ(lzw.width, 100);
    EXPECT_EQ(lzw.height, 80);
}

TEST(DecodeThumbnail, BytesThatAreNotAnAllowedPictureAreRefused)
{
    // A third of the file still begins like a JPEG, so looking at the first bytes alone would not
    // refuse the cut case.
    std::string jpeg = readAll(kDir + "img_600x400.jpg");
    struct Case
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty.jpg", ""},
        {"text.jpg", "this is no picture at all"},
        {"cut.jpg", jpeg.substr(0, jpeg.size() / 3)},
        {"plain.bmp", readAll(kDir + "plain.bmp")}, // a format whose loader is blocked
    };
    for (const auto& c : cases) {
        try {
            decodeThumbnail(c.bytes, c.name);
            // Reached only when nothing was thrown; unlike FAIL, it lets the remaining cases run.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const kiv::Error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("The thumbnail of ") + c.name + " cannot be shown");
        }
    }
}

TEST(DecodeThumbnail, PixelCapRefusesLargePictures)
{
    std::string jpeg = readAll(kDir + "img_600x400.jpg");
    // The cap counts pixels and is inclusive: 240000 pixels fail against 239999 and pass against
    // 240000.
    EXPECT_THROW(decodeThumbnail(jpeg, "a.jpg", 600 * 400 - 1), kiv::Error);
    EXPECT_EQ(decodeThumbnail(jpeg, "a.jpg", 600 * 400).width, 600);
}

} // namespace
