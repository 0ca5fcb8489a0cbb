/*
 * Runs JpegReadDimensions over a table of good and bad headers, over growing byte counts and over
 * invalid arguments. The helper passes the count apart from the bytes, so a test can announce
 * fewer bytes than it holds, or a negative number. A header that is found must return 1 and fill
 * the outputs; a rejected one must return 0 and leave them as the caller set them.
 */
#include "pdf/jpeg_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "tests/pdf/jpeg_samples.h"

namespace quirelle {
namespace {

using testing::Bytes;

int Probe(const Bytes& bytes, std::int32_t count, std::uint16_t& width, std::uint16_t& height,
          JpegFrameInfo* info = nullptr) {
    return JpegReadDimensions(bytes.data(), count, width, height, info);
}

TEST(JpegReadDimensions, GoodAndBadHeaders) {
    for (const testing::JpegSample& sample : testing::JpegSamples()) {
        SCOPED_TRACE(sample.name);
        // 7, 9 and -1 match no size or component count in the table, so a write on the failing
        // path shows up below.
        std::uint16_t width = 7;
        std::uint16_t height = 9;
        JpegFrameInfo info;
        info.components = -1;
        const int found = Probe(sample.bytes, static_cast<std::int32_t>(sample.bytes.size()), width,
                                height, &info);
        if (sample.found) {
            EXPECT_EQ(found, 1);
            EXPECT_EQ(width, sample.width);
            EXPECT_EQ(height, sample.height);
            EXPECT_EQ(info.components, sample.components);
            EXPECT_EQ(info.adobeApp14, sample.adobeApp14);
        } else {
            EXPECT_EQ(found, 0);
            EXPECT_EQ(width, 7) << "outputs must stay untouched";
            EXPECT_EQ(height, 9);
            EXPECT_EQ(info.components, -1);
        }
    }
}

// The count, not the buffer, bounds the walk: below the last frame-header
// byte (the component count) nothing is found.
TEST(JpegReadDimensions, CountCutsTheWalk) {
    const Bytes jpeg = testing::MakeJfifJpeg(64, 48);
    const Bytes sof0 = {0xFF, 0xC0};
    const auto at = std::search(jpeg.begin(), jpeg.end(), sof0.begin(), sof0.end());
    ASSERT_NE(at, jpeg.end());
    // SOF0 holds marker 2, length 2, precision 1, height 2, width 2 and component count 1, which
    // is 10 bytes. A marker at byte 89 would need a count of 99.
    const auto lastFieldEnd = static_cast<std::int32_t>(at - jpeg.begin()) + 10;
    for (std::int32_t count = 0; count <= static_cast<std::int32_t>(jpeg.size()); ++count) {
        std::uint16_t width = 0;
        std::uint16_t height = 0;
        EXPECT_EQ(Probe(jpeg, count, width, height), count >= lastFieldEnd ? 1 : 0)
            << "count " << count;
    }
}

TEST(JpegReadDimensions, NegativeCountOrNoDataGiveZero) {
    const Bytes jpeg = testing::MakeHeaderOnlyJpeg(480, 640, 3);
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    EXPECT_EQ(Probe(jpeg, -1, width, height), 0);
    EXPECT_EQ(Probe(jpeg, INT32_MIN, width, height), 0);
    EXPECT_EQ(JpegReadDimensions(nullptr, 100, width, height), 0);
    // The same bytes succeed with their true count, so the zeros above come from the arguments.
    EXPECT_EQ(Probe(jpeg, static_cast<std::int32_t>(jpeg.size()), width, height), 1);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
}

}  // namespace
}  // namespace quirelle
