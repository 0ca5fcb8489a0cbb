/*
 * Decodes small JPEG, TIFF, GIF and WebP files and checks that the picture comes out upright, with
 * the right colours, frame count and palette flag, or is refused with the right words. The helpers
 * build or damage files in memory, while the other inputs are written by ImageMagick's convert
 * into a TempDir of the test's own. Either way the bytes go to DecodeBytes, and in several tests
 * to ProbeBytes first, whose header must agree with the decoded picture. Results are asserted ok
 * before their image is looked at; refusals are compared by reason text, failure kind or both.
 */
#include "platform/decode/picture_decoder.h"
#include "platform/message_texts.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImageReader>
#include <QTransform>

#include "tests/platform/decode_test_support.h"
#include "tests/support/jpeg_fixtures.h"

namespace quirelle {
namespace {

using testing::DecodeBytes;
using testing::Near;
using testing::TempDir;

// Copies the bytes, so the array stays valid after a temporary passed in is gone, as the fixtures
// here are.
QByteArray FromBytes(const testing::Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// An IHDR that claims the given size, and nothing after it.
QByteArray PngHeaderOnly(std::uint32_t width, std::uint32_t height) {
    // The length is given because the literal holds zero bytes, which would otherwise end it
    // early.
    const QByteArray ihdr = testing::BigEndian32(width) + testing::BigEndian32(height) +
                            QByteArray("\x08\x06\x00\x00\x00", 5);
    // The IDAT is present but empty: the chunks come in a proper order, and the size in the IHDR
    // is a claim that no pixel data backs.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + testing::PngChunk("IHDR", ihdr) +
           testing::PngChunk("IDAT", {}) + testing::PngChunk("IEND", {});
}

// The JPEG with its frame header (SOF0) taken out.
QByteArray WithoutFrame(QByteArray jpeg) {
    // Takes the first FF C0 in the file and does not handle its absence, so the JPEG passed in
    // must be a baseline one with a frame header.
    const qsizetype at = jpeg.indexOf("\xFF\xC0");
    // The length is big-endian and counts its own two bytes but not the marker, hence the 2 added
    // on removal. A frame of three components has length 00 11, that is 17, and 19 bytes go. The
    // casts keep a byte above 127 from turning negative.
    const int length =
        (static_cast<unsigned char>(jpeg[at + 2]) << 8) | static_cast<unsigned char>(jpeg[at + 3]);
    return jpeg.remove(at, 2 + length);
}

// A 1 x 1 red frame on a logical screen of the given size.
QByteArray GifScreen(std::uint16_t width, std::uint16_t height) {
    QByteArray gif("GIF89a", 6);
    // GIF stores its sizes low byte first, width before height: 300 would be written as 2C 01.
    for (std::uint16_t side : {width, height})
        gif.append(static_cast<char>(side & 0xFF)).append(static_cast<char>(side >> 8));
    gif.append(
        QByteArray("\x80\x00\x00\xFF\x00\x00\x00\x00\x00"
                   "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B",
                   25));
    return gif;
}

TEST(DecodePicture, TurnsCameraPicturesUpright) {
    // Orientation 6: the camera was turned a quarter clockwise.
    const QByteArray jpeg = FromBytes(testing::MakeExifJpeg(40, 20, 6));
    // The header must already give the turned size, 20 x 40 for the 40 x 20 stored, so that it
    // agrees with the decoded picture below.
    const HeaderInfo header = testing::ProbeBytes(jpeg);
    ASSERT_TRUE(header.ok) << header.reason;
    EXPECT_EQ(header.width, 20u);
    EXPECT_EQ(header.height, 40u);
    const DecodeResult result = DecodeBytes(jpeg);
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(result.picture.image.size(), QSize(20, 40));
    EXPECT_EQ(result.picture.frameCount, 1);
    EXPECT_FALSE(result.picture.palette);
}

TEST(DecodePicture, TurnsJpegsByAnOrientationStoredAsALongOrSignedLongToo) {
    // Qt's reader turns a JPEG by a SHORT orientation only: what it makes
    // of that one is what the other two must give.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const QByteArray asShort = FromBytes(testing::MakeOrientedQuadrantJpeg(orientation, 3));
        QBuffer buffer;
        buffer.setData(asShort);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        QImageReader qt(&buffer, "jpeg");
        // Off by default in QImageReader; without it the expected picture would stay as stored,
        // and the size check below would fail for the quarter turns.
        qt.setAutoTransform(true);
        const QImage expected = qt.read().convertToFormat(QImage::Format_RGB32);
        // Stored turned back, shown upright.
        ASSERT_EQ(expected.size(), QSize(64, 32));
        // TIFF field types: 3 is SHORT, 4 is LONG, 9 is SLONG. SHORT is run as well, so the
        // decoder is held to Qt's result for that one too.
        for (int type : {3, 4, 9}) {
            SCOPED_TRACE("orientation " + std::to_string(orientation) + " type " +
                         std::to_string(type));
            const QByteArray jpeg = FromBytes(testing::MakeOrientedQuadrantJpeg(orientation, type));
            const HeaderInfo header = testing::ProbeBytes(jpeg);
            ASSERT_TRUE(header.ok) << header.reason;
            EXPECT_EQ(QSize(int(header.width), int(header.height)), expected.size());
            const DecodeResult result = DecodeBytes(jpeg);
            ASSERT_TRUE(result.ok) << result.reason;
            // Both sides are brought to RGB32 because QImage's comparison also looks at the
            // format, which is not what is tested here.
            EXPECT_EQ(result.picture.image.convertToFormat(QImage::Format_RGB32), expected);
        }
    }
}

TEST(DecodePicture, TurnsTiffPagesAsTheirOrientationTagSays) {
    TempDir dir;
    const auto png = dir / "source.png";
    ASSERT_TRUE(testing::Quadrants().save(QString::fromStdString(png.string())));
    // Each transform takes the stored picture to the shown one. In a Qt product the left factor
    // applies first, so LeftTop turns and then mirrors: (10, 4) goes to (-4, 10) and then to (4,
    // 10), which swaps the axes.
    const struct {
        const char* tag;
        QTransform shown;
    } cases[] = {
        {"BottomRight", QTransform().rotate(180)},
        {"RightTop", QTransform().rotate(90)},
        {"LeftTop", QTransform().rotate(90) * QTransform::fromScale(-1, 1)},
        {"LeftBottom", QTransform().rotate(270)},
    };
    for (const auto& c : cases) {
        const auto tiff = dir / (std::string(c.tag) + ".tif");
        // The -orient option only sets the tag and leaves the pixels where they are, so any
        // turning seen below is the decoder's work.
        ASSERT_TRUE(testing::Run("/usr/bin/convert " + png.string() + " -orient " + c.tag + " " +
                                 tiff.string()));
        const QByteArray bytes = testing::ReadFixture(tiff);
        const DecodeResult result = DecodeBytes(bytes);
        ASSERT_TRUE(result.ok) << c.tag << ": " << result.reason;
        EXPECT_TRUE(testing::ShowsQuadrants(result.picture.image, c.shown, 0)) << c.tag;
        const HeaderInfo header = testing::ProbeBytes(bytes);
        EXPECT_EQ(QSize(header.width, header.height), result.picture.image.size()) << c.tag;
    }
}

TEST(DecodePicture, ReadsATiffsUnspecifiedExtraSampleAsStraightAlpha) {
    // What writers that do not say what the fourth sample is (scientific
    // tools, ImageMagick's "unspecified") store is straight alpha; read as
    // premultiplied, the picture comes out far too light.
    TempDir dir;
    for (const char* depth : {"8", "16"}) {
        for (const char* alpha : {"unspecified", "unassociated", "associated"}) {
            SCOPED_TRACE(std::string(depth) + "-bit, " + alpha);
            const auto tiff = dir / (std::string(alpha) + depth + ".tif");
            ASSERT_TRUE(testing::Run(
                "/usr/bin/convert -size 12x8 'xc:rgba(40,160,200,0.5)' -depth " +
                std::string(depth) + " -define tiff:alpha=" + alpha + " " + tiff.string()));
            const DecodeResult result = DecodeBytes(testing::ReadFixture(tiff));
            ASSERT_TRUE(result.ok) << result.reason;
            // Half opacity over white gives 40 / 2 + 127.5 = 147.5 for red, and 207.5 and 227.5
            // for the others. All three kinds of alpha must land there, although the associated
            // file stores its colours already multiplied. Taken as premultiplied, straight values
            // would give a red of about 167.
            EXPECT_TRUE(
                Near(testing::OnWhite(result.picture.image, 5, 4), QColor(147, 207, 227), 3));
        }
    }
}

TEST(DecodePicture, GivesEachFrameOfAnAnimation) {
    TempDir dir;
    const struct {
        const char* name;
        bool palette;
    } kinds[] = {{"three.gif", true}, {"three.webp", false}};
    for (const auto& kind : kinds) {
        const auto file = dir / kind.name;
        ASSERT_TRUE(
            testing::Run("/usr/bin/convert -size 8x6 xc:red xc:lime xc:blue "
                         "-define webp:lossless=true " +
                         file.string()));
        const QByteArray bytes = testing::ReadFixture(file);
        EXPECT_EQ(testing::ProbeBytes(bytes).frameCount, 3) << kind.name;
        // Qt::green is the full 0, 255, 0, which ImageMagick calls lime; its own "green" is
        // darker.
        const QColor expected[] = {Qt::red, Qt::green, Qt::blue};
        for (int frame = 0; frame < 3; ++frame) {
            const DecodeResult result = DecodeBytes(bytes, frame);
            ASSERT_TRUE(result.ok) << kind.name << " " << frame << ": " << result.reason;
            EXPECT_EQ(result.picture.frameCount, 3);
            EXPECT_EQ(result.picture.palette, kind.palette) << kind.name;
            EXPECT_TRUE(Near(result.picture.image.pixelColor(4, 3), expected[frame]))
                << kind.name << " " << frame;
        }
        // Frames count from 0, so 3 is the first one past the end. It must be refused rather than
        // answered with the last frame or the first again.
        const DecodeResult beyond = DecodeBytes(bytes, 3);
        EXPECT_FALSE(beyond.ok) << kind.name;
        EXPECT_EQ(beyond.failure, DecodeFailure::Picture) << kind.name;
    }
}

TEST(DecodePicture, LeavesWhatNoGifFrameCoversTransparent) {
    TempDir dir;
    // Uses EXPECT_TRUE because gtest's ASSERT macros return without a value, which a lambda
    // returning bytes cannot do. A failed command is therefore reported and the test goes on.
    const auto make = [&](const char* name, const std::string& arguments) {
        const auto file = dir / name;
        EXPECT_TRUE(testing::Run("/usr/bin/convert " + arguments + " " + file.string()));
        return testing::ReadFixture(file);
    };
    // A frame in the middle of a larger canvas whose background colour is
    // red; then a full red frame given back "to the background" and a small
    // blue one; and an interlaced picture, which must come out as the
    // same picture stored plainly.
    const QByteArray part = make("part.gif", "-size 10x5 xc:red -page 20x10+5+3");
    const QByteArray disposed = make("disposed.gif",
                                     "-size 20x10 xc:red -set dispose background "
                                     "\\( -size 5x4 xc:blue -set page +2+1 -set dispose none \\)");
    const QByteArray interlaced = make("interlaced.gif", "-size 30x20 plasma: -interlace GIF");
    // Made from the interlaced file and so after it: plasma: is random, and a second run of it
    // would give another picture to compare with.
    const QByteArray plain =
        make("plain.gif", dir.path().string() + "/interlaced.gif -interlace none");
    // The spots follow from the frame's place: 10 x 5 at (5, 3) covers x 5 to 14 and y 3 to 7, so
    // (7, 5) is inside and both corners are outside. The blue 5 x 4 at (2, 1) covers (3, 2) but
    // not (15, 8), where the red frame was cleared.
    const struct {
        const char* what;
        const QByteArray& bytes;
        int frame;
        std::vector<std::pair<QPoint, QColor>> spots;
    } cases[] = {
        {"uncovered", part, 0, {{{0, 0}, Qt::white}, {{19, 9}, Qt::white}, {{7, 5}, Qt::red}}},
        {"first frame", disposed, 0, {{{0, 0}, Qt::red}, {{15, 8}, Qt::red}}},
        {"given back",
         disposed,
         1,
         {{{0, 0}, Qt::white}, {{15, 8}, Qt::white}, {{3, 2}, Qt::blue}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodeResult result = DecodeBytes(c.bytes, c.frame);
        ASSERT_TRUE(result.ok) << result.reason;
        EXPECT_EQ(result.picture.image.size(), QSize(20, 10));
        // Laid on white, an uncovered pixel shows white, whereas one filled with the red
        // background colour would show red.
        for (const auto& [at, colour] : c.spots)
            EXPECT_TRUE(Near(testing::OnWhite(result.picture.image, at.x(), at.y()), colour, 2))
                << at.x() << ", " << at.y();
    }
    // One opaque frame over the whole canvas keeps its palette.
    const DecodeResult stored = DecodeBytes(plain);
    const DecodeResult woven = DecodeBytes(interlaced);
    ASSERT_TRUE(stored.ok && woven.ok);
    EXPECT_EQ(stored.picture.image.format(), QImage::Format_Indexed8);
    EXPECT_EQ(woven.picture.image.format(), QImage::Format_Indexed8);
    // A frame that leaves part of the canvas bare does not stay in palette form.
    EXPECT_NE(DecodeBytes(part).picture.image.format(), QImage::Format_Indexed8);
    // Compared as colours, so that a different order of palette entries in the two files does not
    // matter.
    EXPECT_EQ(woven.picture.image.convertToFormat(QImage::Format_RGB32),
              stored.picture.image.convertToFormat(QImage::Format_RGB32));
}

TEST(DecodePicture, RefusesWithAReasonForTheUser) {
    const QByteArray jpeg = FromBytes(testing::MakeJfifJpeg(64, 48));
    // The limit is in pixels: 64 x 48 is 3072, just over 3000. The GIF's 65535 x 65535 is
    // 4,294,836,225, which no longer fits a signed 32-bit int. The PNG claims far more than the
    // limit too, yet must be called damaged, not too large, because its data could never fill that
    // size.
    struct Case {
        const char* what;
        QByteArray bytes;
        std::uint64_t limit;
        std::string reason;
    } cases[] = {
        {"text", "just some words, not a picture", 100'000'000,
         "is not a picture format this program can read"},
        {"empty file", {}, 100'000'000, "is not a picture format this program can read"},
        // Its size is in the frame header, which it lacks: it is damaged,
        // whatever size it might have had.
        {"JPEG cut before its size", jpeg.left(200), 100'000'000,
         "cannot be decoded: the picture is damaged or incomplete"},
        {"JPEG without a frame", WithoutFrame(jpeg), 100'000'000,
         "cannot be decoded: the picture is damaged or incomplete"},
        // A canvas needs no data: however short the file, the size is the
        // picture's.
        {"GIF with a 65535 x 65535 screen", GifScreen(65535, 65535), 100'000'000,
         "is too large: 65535 x 65535 pixels, the limit is 100 megapixels; scale it down and add "
         "it again"},
        {"over the limit", jpeg, 3000,
         "is too large: 64 x 48 pixels, the limit is 3000 pixels; scale it down and add it again"},
        {"a header no 95 bytes can hold", PngHeaderOnly(935'820, 854'554), 100'000'000,
         "cannot be decoded: the picture is damaged or incomplete"},
    };
    for (const Case& c : cases) {
        const DecodeResult result = DecodeBytes(c.bytes, 0, c.limit);
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_EQ(ReasonText(result.reason), c.reason) << c.what;
        // Too large counts as a fault of the picture as well, not as a lack of memory.
        EXPECT_EQ(result.failure, DecodeFailure::Picture) << c.what;
    }
}

}  // namespace
}  // namespace quirelle
