#include "platform/encode/g4_coder.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/platform/bilevel_fixtures.h"

namespace quirelle {
namespace {

using testing::Bitmap;
using testing::Bytes;

Bytes Coded(const Bitmap& bitmap) {
    G4Coder coder(bitmap.width);
    for (std::uint32_t y = 0; y < bitmap.height; ++y)
        coder.AddRow(bitmap.Row(y));
    coder.Finish();
    return coder.output();
}

// Ours coded, libtiff's decoded, the same pixels.
void ExpectRoundTrip(const Bitmap& bitmap) {
    const Bytes stream = Coded(bitmap);
    Bitmap decoded;
    ASSERT_TRUE(testing::DecodeG4WithLibtiff(stream, bitmap.width, bitmap.height, decoded))
        << bitmap.width << " x " << bitmap.height;
    EXPECT_EQ(testing::FirstDifference(decoded, bitmap), "")
        << bitmap.width << " x " << bitmap.height;
}

TEST(G4Coder, EveryRunLengthOfBothColours) {
    // Each run length L as a white run and a black run on a row of its own
    // below an all-white one, which makes them horizontal mode: every
    // terminating and make-up code, and runs past the longest make-up code.
    std::vector<std::uint32_t> lengths;
    for (std::uint32_t length = 0; length <= 2700; ++length)
        lengths.push_back(length);
    for (std::uint32_t length : {5183u, 5184u, 5185u, 7807u, 9000u})
        lengths.push_back(length);
    const std::uint32_t width = 2 * 9000 + 5;
    Bitmap bitmap(width, static_cast<std::uint32_t>(2 * lengths.size()));
    for (std::size_t k = 0; k < lengths.size(); ++k) {
        const auto y = static_cast<std::uint32_t>(2 * k + 1);
        for (std::uint32_t x = lengths[k]; x < 2 * lengths[k] && x < width; ++x)
            bitmap.Set(x, y, true);
        // A black run to the very end of a row on every other one.
        if (k % 2 == 0)
            for (std::uint32_t x = 2 * lengths[k] + 1; x < width; ++x)
                bitmap.Set(x, y, true);
    }
    ExpectRoundTrip(bitmap);
}

TEST(G4Coder, TextInEveryKindOfWidth) {
    // Widths at and beside the byte and word boundaries, one pixel, an A4
    // scan's and 65 000 columns.
    for (std::uint32_t width : {1u, 2u, 7u, 8u, 9u, 31u, 63u, 64u, 65u, 127u, 129u, 1000u, 2481u}) {
        SCOPED_TRACE(width);
        ExpectRoundTrip(testing::TextLike(width, 40, width));
    }
    ExpectRoundTrip(testing::TextLike(65000, 30, 3));
    Bitmap dot(1, 1);
    dot.Set(0, 0, true);
    ExpectRoundTrip(dot);
    ExpectRoundTrip(Bitmap(1, 1));
}

TEST(G4Coder, NoiseAndSolidRows) {
    // Noise gives every vertical offset and pass mode in quick succession;
    // solid rows change all at once.
    std::mt19937 random(11);
    for (int density : {2, 10, 50}) {
        SCOPED_TRACE(density);
        Bitmap bitmap(203, 61);
        for (std::uint32_t y = 0; y < bitmap.height; ++y) {
            const bool solid = y % 13 == 5;
            for (std::uint32_t x = 0; x < bitmap.width; ++x)
                bitmap.Set(x, y, solid || static_cast<int>(random() % 100) < density);
        }
        ExpectRoundTrip(bitmap);
    }
}

TEST(G4Coder, BitsPastTheWidthAreIgnored) {
    Bitmap clean = testing::TextLike(13, 9, 5);
    Bitmap padded = clean;
    for (std::uint32_t y = 0; y < padded.height; ++y)
        padded.bits[y * padded.rowBytes() + 1] |= 0x07;  // pixels 13 to 15
    EXPECT_EQ(Coded(padded), Coded(clean));
}

TEST(G4Coder, OutputMayBeTakenInPieces) {
    const Bitmap bitmap = testing::TextLike(300, 80, 9);
    G4Coder coder(bitmap.width);
    Bytes pieces;
    for (std::uint32_t y = 0; y < bitmap.height; ++y) {
        coder.AddRow(bitmap.Row(y));
        if (y % 7 == 0) {
            pieces.insert(pieces.end(), coder.output().begin(), coder.output().end());
            coder.output().clear();
        }
    }
    coder.Finish();
    pieces.insert(pieces.end(), coder.output().begin(), coder.output().end());
    EXPECT_EQ(pieces, Coded(bitmap));
}

}  // namespace
}  // namespace quirelle
