// Pictures that Qt's readers refuse or show wrong, each in a small fixture.
#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/decode_test_support.h"

namespace quirelle {
namespace {

// One pixel to check, with the colour expected once the picture is laid over white: a fully
// transparent pixel is listed as white, whatever colour it stores.
struct Spot {
    int x, y;
    QColor onWhite;
};

TEST(DecodeGaps, PicturesQtGetsWrongComeOutRight) {
    // Blue at about half alpha over white: red and green come to half of 255, about 127, while
    // blue stays 255.
    const QColor halfBlue(127, 127, 255);
    // Samples that differ only in their low bytes look equal at 8 bits, so a key compared there
    // can hide a pixel it does not match. The middle pixel must keep this colour.
    const QColor key(0x12, 0x56, 0x9A);
    const std::vector<Spot> rgbw = {
        {0, 0, Qt::red}, {1, 0, Qt::green}, {0, 1, Qt::blue}, {1, 1, Qt::white}};
    const struct Case {
        const char* file;
        const char* fault;  // what Qt does with it
        // Counted from 0, so "page 2" of the TIFF asks for frame 1.
        int frame;
        QSize size;
        // The whole file's count, whichever frame is decoded: 3 in each case of tiled-pages.tif.
        // The icon files count as 1, their images being versions of one picture to choose from.
        int frameCount;
        std::vector<Spot> spots;
    } cases[] = {
        {"bitfields16.bmp", "refused: 5-6-5 bit fields in a 56-byte header", 0, {2, 2}, 1, rgbw},
        {"alpha32.bmp",
         "refused: an alpha mask in a 56-byte header",
         0,
         {2, 2},
         1,
         {{0, 0, Qt::white}, {1, 0, Qt::green}, {0, 1, halfBlue}, {1, 1, Qt::white}}},
        {"alphabitfields32.bmp",
         "refused: BI_ALPHABITFIELDS",
         0,
         {2, 2},
         1,
         {{0, 0, Qt::white}, {1, 0, Qt::green}, {0, 1, halfBlue}}},
        {"alpha1555.bmp",
         "opaque pixels half transparent, white as 248",
         0,
         {2, 2},
         1,
         {{0, 0, Qt::white}, {1, 0, Qt::green}, {0, 1, Qt::blue}, {1, 1, Qt::white}}},
        {"zeroalpha32.bmp",
         "refused; an alpha mask every pixel leaves at 0 is opaque",
         0,
         {2, 2},
         1,
         rgbw},
        {"rgbalpha32.bmp",
         "a BI_RGB picture's fourth bytes, which hold alpha, ignored",
         0,
         {2, 2},
         1,
         {{0, 0, Qt::white}, {1, 0, Qt::green}, {0, 1, halfBlue}, {1, 1, Qt::white}}},
        {"rgbzero32.bmp", "(right: fourth bytes all 0 are no alpha)", 0, {2, 2}, 1, rgbw},
        {"colourkey16.png",
         "16-bit colour key compared at 8 bits",
         0,
         {3, 1},
         1,
         {{0, 0, Qt::white}, {1, 0, key}, {2, 0, Qt::white}}},
        {"largest-last.ico",
         "the first image (48 x 48) instead of the largest",
         0,
         {256, 256},
         1,
         {{128, 128, Qt::red}}},
        {"deepest-last.ico",
         "the 4-bit image instead of the 32-bit one",
         0,
         {16, 16},
         1,
         {{8, 8, Qt::red}}},
        {"tiled-pages.tif",
         "refused: tiles larger than the page",
         0,
         {6, 4},
         3,
         {{0, 0, Qt::red}, {5, 3, Qt::red}}},
        {"tiled-pages.tif", "page 2", 1, {6, 4}, 3, {{3, 2, Qt::green}}},
        {"tiled-pages.tif", "page 3", 2, {6, 4}, 3, {{3, 2, Qt::blue}}},
        {"planar.tif",
         "separate colour planes read as one",
         0,
         {6, 4},
         1,
         {{0, 0, Qt::red}, {5, 0, Qt::red}, {0, 3, Qt::blue}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " (" + c.fault + ")");
        const QByteArray bytes =
            testing::ReadFixture(std::filesystem::path(QUIRELLE_DECODE_DATA) / c.file);
        const HeaderInfo header = testing::ProbeBytes(bytes);
        // ASSERT leaves the whole test, so a refused header or a failed decode also ends the later
        // cases; the EXPECT checks let them go on.
        ASSERT_TRUE(header.ok) << header.reason;
        EXPECT_EQ(header.frameCount, c.frameCount);
        const DecodeResult result = testing::DecodeBytes(bytes, c.frame);
        ASSERT_TRUE(result.ok) << result.reason;
        EXPECT_EQ(result.picture.image.size(), c.size);
        EXPECT_EQ(result.picture.frameCount, c.frameCount);
        for (const Spot& spot : c.spots) {
            // The tolerance of 4 takes in the rounding of half transparent pixels but not white
            // read as 248, which is off by 7.
            EXPECT_TRUE(testing::Near(testing::OnWhite(result.picture.image, spot.x, spot.y),
                                      spot.onWhite, 4))
                << "at " << spot.x << ", " << spot.y;
        }
    }
}

}  // namespace
}  // namespace quirelle
