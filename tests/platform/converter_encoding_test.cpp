// What the converter makes of a picture's pixels: colours into sRGB, JPEG
// chroma by picture, lossless streams that decode back exactly.
#include <gtest/gtest.h>
#include <QColorSpace>
#include <QImage>

#include <algorithm>
#include <cerrno>

#include "platform/qt_image_converter.h"
#include "tests/platform/image_stream.h"
#include "tests/platform/picture_fixtures.h"
#include "tests/support/pdf_tools.h"

namespace quirelle {
namespace {

using testing::Bytes;
using testing::Encoded;
using testing::Pattern;
using testing::PngRecipe;
using testing::Solid;

ConversionOptions With(Compression compression) {
    ConversionOptions options;
    options.compression = compression;
    return options;
}

ConversionOptions Lossless() {
    return With(Compression::Lossless);
}

// A grey PNG whose samples are linear light (gAMA 1.0), as scanners and
// renderers write them.
Bytes LinearGreyPng(unsigned char value) {
    // PNG states gamma times 100000, so 100000 is 1.0. One byte for each of the 8 x 8 grey pixels
    // makes the 64 samples.
    PngRecipe recipe;
    recipe.width = recipe.height = 8;
    recipe.colourType = 0;
    Bytes gamma;
    testing::PutBig32(gamma, 100000);
    recipe.chunks = {{"gAMA", gamma}};
    recipe.samples.assign(64, value);
    return MakePng(recipe);
}

// The iCCP chunk that carries `profile`.
Bytes IccpChunk(const QByteArray& profile) {
    // The chunk starts with a profile name, the zero byte that ends it and compression method 0
    // (zlib); the packed profile follows.
    Bytes chunk = {'i', 'c', 'c', 0, 0};
    const Bytes packed = testing::Compressed(Bytes(profile.begin(), profile.end()));
    chunk.insert(chunk.end(), packed.begin(), packed.end());
    return chunk;
}

// Fixture that runs one picture through the converter and decodes the result. `result` and
// `stream` hold the last conversion only, and target is the same path each time, so a test that
// compares two conversions must keep what it needs of the first before it starts the second.
class EncodingTest : public ::testing::Test {
protected:
    // Converts the picture and reads the staged stream back as a PDF reader
    // would; a null image when that failed (the test has failed then too).
    QImage Convert(const std::string& name, const Bytes& bytes,
                   const ConversionOptions& options = With(Compression::Jpeg)) {
        const auto source = dir / name;
        testing::WriteFileBytes(source, bytes);
        result = converter.Convert(source, target, options);
        EXPECT_TRUE(result.ok) << result.reason;
        if (!result.ok)
            return {};
        // The source is passed beside the target because a picture that goes in as it is has its
        // data in the source file, not in a staged one.
        stream = testing::ConvertedStream(result, source, target);
        std::string error;
        QImage decoded = testing::DecodeImageStream(stream, result.image, &error);
        EXPECT_FALSE(decoded.isNull()) << error;
        return decoded;
    }

    testing::TempDir dir;
    testing::TempDir outDir;
    // The name stays 001.jpg for lossless conversions too; the coding is told by
    // result.image.filter, not by the extension.
    std::filesystem::path target = outDir / "001.jpg";
    QtImageConverter converter;
    ConversionResult result;
    Bytes stream;
};

TEST_F(EncodingTest, TurnsEveryColourSpaceIntoSrgb) {
    QImage adobe = Solid(16, 16, QColor(200, 30, 30));
    const QColorSpace adobeSpace(QColorSpace::AdobeRgb);
    adobe.setColorSpace(adobeSpace);
    const QByteArray adobeProfile = adobeSpace.iccProfile();
    // Linear 120/255 is sRGB 0.715; Adobe RGB's (200, 30, 30) lies at
    // sRGB (233, 24, 24): worked out from the spaces' primaries and curves.
    // A lossless PNG with a profile goes in as it is, its profile with it.
    struct Case {
        const char* name;
        Bytes bytes;
        bool lossless;
        QColor expected;
        Bytes profile;
    } cases[] = {
        {"linear-grey.png", LinearGreyPng(120), false, QColor(182, 182, 182), {}},
        {"linear-grey.png", LinearGreyPng(120), true, QColor(182, 182, 182), {}},
        {"adobe.png", Encoded(adobe, "PNG"), false, QColor(233, 24, 24), {}},
        {"adobe-lossless.png", Encoded(adobe, "PNG"), true, QColor(200, 30, 30),
         Bytes(adobeProfile.begin(), adobeProfile.end())},
        {"adobe-trns.png",
         [&] {
             // The same picture decoded (a tRNS chunk keeps it from going
             // in as it is): its samples are converted instead.
             PngRecipe recipe;
             // The tRNS chunk names the colour (1, 2, 3), which none of the 16 pixels has, so
             // nothing turns transparent and the expected colour is the converted one alone.
             recipe.width = recipe.height = 4;
             recipe.chunks = {{"iCCP", IccpChunk(adobeProfile)}, {"tRNS", {0, 1, 0, 2, 0, 3}}};
             for (int i = 0; i < 16; ++i)
                 recipe.samples.insert(recipe.samples.end(), {200, 30, 30});
             return MakePng(recipe);
         }(),
         true,
         QColor(233, 24, 24),
         {}},
        // Without a stated space the samples are sRGB already.
        {"plain.png",
         Encoded(Solid(16, 16, QColor(200, 30, 30)), "PNG"),
         false,
         QColor(200, 30, 30),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.lossless ? " lossless" : " JPEG"));
        const QImage page =
            Convert(c.name, c.bytes, c.lossless ? Lossless() : With(Compression::Jpeg));
        ASSERT_FALSE(page.isNull());
        // The sizes differ between cases, so the expected picture takes the page's. Lossless pages
        // get 2 levels for rounding in the colour conversion, JPEG pages 6 for quantisation as
        // well.
        EXPECT_LE(testing::LargestDifference(page, Solid(page.width(), page.height(), c.expected)),
                  c.lossless ? 2 : 6);
        // A profile may go along only with samples still in its space. Beside samples already
        // converted to sRGB it would make a reader convert them again.
        EXPECT_EQ(result.image.iccProfile, c.profile);
    }
}

TEST_F(EncodingTest, KeepsFullColourResolutionForSmallAndPalettePictures) {
    // Four colours in four pixels: at 4:2:0 they blend into one (a channel
    // 255 off); at 4:4:4 only quantisation is left (57 at quality 75).
    QImage tiny(2, 2, QImage::Format_RGB32);
    tiny.setPixel(0, 0, qRgb(255, 0, 0));
    tiny.setPixel(1, 0, qRgb(0, 255, 0));
    tiny.setPixel(0, 1, qRgb(0, 0, 255));
    tiny.setPixel(1, 1, qRgb(255, 255, 0));
    // Stripes two pixels wide: columns 0 and 1 are index 0 (red), 2 and 3 index 1 (blue). At 200 x
    // 200 the picture is not small, so full chroma here must come from its palette.
    const QImage stripes = [] {
        QImage image(200, 200, QImage::Format_Indexed8);
        image.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255)});
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                image.setPixel(x, y, (x / 2) % 2);
        return image;
    }();
    // Qt writes no GIF: ImageMagick makes them from the PNGs.
    auto gif = [&](const QImage& picture) {
        const auto png = dir / "for-gif.png";
        const auto gif = dir / "made.gif";
        testing::WriteFileBytes(png, Encoded(picture, "PNG"));
        // Needs ImageMagick's `convert` on the path; without it the GIF cases fail here with the
        // command's output.
        const testing::CommandOutput made = testing::RunCommand(
            "convert " + testing::ShellQuote(png) + " " + testing::ShellQuote(gif));
        // EXPECT, not ASSERT, because the lambda returns a value and a fatal assertion can only
        // leave a void function.
        EXPECT_EQ(made.status, 0) << made.output;
        return testing::ReadFileBytes(gif);
    };
    // `sampling` is the luma factor: 1 for full chroma, 2 for chroma at half resolution. A
    // tolerance of 64 lies between the 57 of quantisation and the 255 of blended colours; 255 is
    // the largest possible difference, so those cases test the sampling alone.
    struct Case {
        const char* name;
        Bytes bytes;
        QImage picture;
        int sampling;
        int tolerance;
    } cases[] = {
        {"tiny.png", Encoded(tiny, "PNG"), tiny, 1, 64},
        {"tiny-palette.png", Encoded(tiny.convertToFormat(QImage::Format_Indexed8), "PNG"), tiny, 1,
         64},
        {"tiny.gif", gif(tiny), tiny, 1, 64},
        {"strip.png", Encoded(Pattern(300, 63), "PNG"), Pattern(300, 63), 1, 255},
        {"stripes-palette.png", Encoded(stripes, "PNG"), stripes, 1, 255},
        // A GIF of one frame reaches the encoder with its palette, one
        // whose frames are composed as RGB: either says it came from one.
        {"stripes.gif", gif(stripes), stripes, 1, 255},
        {"photo.png", Encoded(Pattern(300, 200), "PNG"), Pattern(300, 200), 2, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage page = Convert(c.name, c.bytes);
        ASSERT_FALSE(page.isNull());
        EXPECT_EQ(result.image.filter, PdfImageFilter::Dct);
        EXPECT_EQ(testing::JpegLumaSampling(stream), c.sampling);
        EXPECT_LE(testing::LargestDifference(page, c.picture), c.tolerance);
    }
}

TEST_F(EncodingTest, QualityTradesSizeForFidelity) {
    const Bytes png = Encoded(Pattern(256, 256), "PNG");
    ConversionOptions low = With(Compression::Jpeg);
    low.quality = 10;
    ConversionOptions high = With(Compression::Jpeg);
    high.quality = 95;
    const QImage lowPage = Convert("a.png", png, low);
    // Taken now, because the next Convert replaces `stream`.
    const std::size_t lowSize = stream.size();
    const QImage highPage = Convert("a.png", png, high);
    ASSERT_FALSE(lowPage.isNull());
    ASSERT_FALSE(highPage.isNull());
    // The stream at quality 95 must be more than twice the size of the one at quality 10, so a
    // quality setting that is ignored cannot pass.
    EXPECT_LT(lowSize * 2, stream.size());
    EXPECT_LT(testing::LargestDifference(highPage, Pattern(256, 256)),
              testing::LargestDifference(lowPage, Pattern(256, 256)));
}

TEST_F(EncodingTest, LosslessStreamsGiveBackEverySample) {
    QImage alpha = Pattern(40, 30, QImage::Format_ARGB32);
    // Row 5 is fully transparent black. Dropping the alpha would leave it black; laid over white
    // paper it must come out white, as overWhite has it.
    for (int x = 0; x < 40; ++x)
        alpha.setPixelColor(x, 5, QColor(0, 0, 0, 0));
    QImage overWhite = alpha.convertToFormat(QImage::Format_RGB32);
    for (int x = 0; x < 40; ++x)
        overWhite.setPixel(x, 5, qRgb(255, 255, 255));
    const QImage grey = Pattern(33, 17, QImage::Format_Grayscale8);
    // 16 bits a channel going in; the page is expected to match Qt's own reduction to 8 bits.
    QImage deep = Pattern(20, 20, QImage::Format_RGBX64);
    // A damaged file's indices may pass its colour table: those show black.
    QImage shortTable(8, 4, QImage::Format_Indexed8);
    shortTable.setColorTable({qRgb(250, 10, 10), qRgb(10, 250, 10)});
    // Every pixel is index 1 (green) but for two: (3, 1) is index 0, within the table, and (5, 2)
    // is index 7, past its two entries.
    shortTable.fill(1);
    shortTable.scanLine(1)[3] = 0;
    shortTable.scanLine(2)[5] = 7;
    QImage shownShort = shortTable.convertToFormat(QImage::Format_RGB32);
    // Set by hand so that the expectation does not rest on what Qt's conversion makes of an index
    // outside the table.
    shownShort.setPixel(5, 2, qRgb(0, 0, 0));
    struct Case {
        const char* name;
        Bytes bytes;
        QImage expected;
        int components;
        bool indexed;
    } cases[] = {
        {"rgb.bmp", Encoded(Pattern(41, 23), "BMP"), Pattern(41, 23), 3, false},
        {"grey.tif", Encoded(grey, "TIFF"), grey, 1, false},
        {"alpha.png", Encoded(alpha, "PNG"), overWhite, 3, false},
        {"sixteen.tif", Encoded(deep, "TIFF"), deep.convertToFormat(QImage::Format_RGB32), 3,
         false},
        {"palette.bmp", Encoded(Pattern(16, 16).convertToFormat(QImage::Format_Indexed8), "BMP"),
         Pattern(16, 16).convertToFormat(QImage::Format_Indexed8), 1, true},
        {"short-palette.bmp", Encoded(shortTable, "BMP"), shownShort, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage page = Convert(c.name, c.bytes, Lossless());
        ASSERT_FALSE(page.isNull());
        EXPECT_EQ(result.image.filter, PdfImageFilter::Flate);
        // In a PDF, predictor 15 means PNG filtering, where each row starts with a byte naming its
        // own filter.
        EXPECT_EQ(result.image.predictor, 15);
        EXPECT_EQ(result.image.bitsPerComponent, 8);
        EXPECT_EQ(result.image.components, c.components);
        EXPECT_EQ(result.image.palette.empty(), !c.indexed);
        // No tolerance: a lossless page must match in every channel of every pixel.
        EXPECT_EQ(testing::LargestDifference(page, c.expected), 0);
    }
}

TEST_F(EncodingTest, PicturesTooWideForAJpegGoInLosslessly) {
    // libjpeg refuses sides over 65500, although JPEG's 16-bit size fields reach 65535. The
    // options ask for JPEG throughout, so 65500 gives Dct and the two wider lines must fall back
    // to Flate.
    for (int width : {65500, 65501, 65535}) {
        SCOPED_TRACE(width);
        const QImage line = Pattern(width, 2);
        const QImage page = Convert("line.png", Encoded(line, "PNG"));
        ASSERT_FALSE(page.isNull());
        EXPECT_EQ(result.image.filter, width > 65500 ? PdfImageFilter::Flate : PdfImageFilter::Dct);
        // Only the lossless fallback can be held to an exact match.
        if (width > 65500) {
            EXPECT_EQ(testing::LargestDifference(page, line), 0);
        }
    }
}

// The colour types are PNG's own numbers: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGBA.
PngRecipe Png(std::uint32_t width, std::uint32_t height, int colourType, int bitDepth) {
    return testing::PatternPng(width, height, colourType, bitDepth);
}

// Appends the chunks in the order given, which matters: PNG wants iCCP before PLTE, and the case
// with both lists them so.
PngRecipe With(PngRecipe recipe, std::vector<std::pair<std::string, Bytes>> chunks) {
    recipe.chunks.insert(recipe.chunks.end(), chunks.begin(), chunks.end());
    return recipe;
}

Bytes Big32(std::uint32_t value) {
    Bytes bytes;
    testing::PutBig32(bytes, value);
    return bytes;
}

// A PNG's compressed rows can serve as a PDF Flate stream unchanged, provided a reader that sees
// only those samples shows the right picture. Each case names one property and whether the copy is
// still allowed with it; the ones refused must be decoded and coded anew.
TEST_F(EncodingTest, LosslessPngsGoInWithTheirDataUnchangedWhenAReaderShowsItAsIs) {
    Bytes palette;
    // Sixteen entries cover all the indices 4 bits can hold, from (0, 40, 255) to (240, 40, 15),
    // so no pixel points past the palette.
    for (int i = 0; i < 16; ++i)
        palette.insert(palette.end(), {static_cast<unsigned char>(i * 16), 40,
                                       static_cast<unsigned char>(255 - i * 16)});
    PngRecipe split = Png(50, 40, 2, 8);
    // Split over chunks, the data must still arrive as one joined stream.
    split.idatChunks = 3;
    // Rows of more than a quarter megabyte: checked a window at a time.
    PngRecipe large = Png(700, 200, 2, 8);
    // Each row is 700 x 3 bytes and a filter byte, so 200 rows make 420,200 bytes.
    PngRecipe largeSplit = large;
    largeSplit.idatChunks = 9;
    QImage adobe = Solid(4, 4, Qt::red);
    adobe.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    const QByteArray profile = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
    Bytes chroma;  // Adobe RGB's primaries
    // White point, red, green and blue as x and y times 100000. Only green, at (0.21, 0.71),
    // differs from sRGB's (0.30, 0.60), so one differing primary is enough to refuse the copy.
    for (std::uint32_t v : {31270u, 32900u, 64000u, 33000u, 21000u, 71000u, 15000u, 6000u})
        testing::PutBig32(chroma, v);
    // A big-endian TIFF header whose directory, at offset 8, has no entries: the chunk's presence
    // alone rules out the copy, even when it states no orientation.
    const Bytes exif = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0};
    struct Case {
        const char* name;
        PngRecipe recipe;
        bool passes;
    } cases[] = {
        {"rgb in three IDATs", split, true},
        {"larger than the window, in one IDAT", large, true},
        {"larger than the window, in nine IDATs", largeSplit, true},
        {"grey 2 bits", Png(37, 9, 0, 2), true},
        {"grey 4 bits", Png(37, 9, 0, 4), true},
        {"grey 8 bits", Png(37, 9, 0, 8), true},
        {"palette 4 bits", With(Png(33, 7, 3, 4), {{"PLTE", palette}}), true},
        {"sRGB chunk over a gamma", With(Png(9, 9, 2, 8), {{"gAMA", Big32(100000)}, {"sRGB", {0}}}),
         true},
        {"gamma 1/2.2", With(Png(9, 9, 2, 8), {{"gAMA", Big32(45455)}}), true},
        {"gamma 1.0", With(Png(9, 9, 0, 8), {{"gAMA", Big32(100000)}}), false},
        {"other primaries", With(Png(9, 9, 2, 8), {{"cHRM", chroma}}), false},
        {"16 bits", Png(9, 9, 2, 16), false},
        {"grey and alpha", Png(9, 9, 4, 8), false},
        {"RGBA", Png(9, 9, 6, 8), false},
        {"colour key", With(Png(9, 9, 2, 8), {{"tRNS", {0, 1, 0, 2, 0, 3}}}), false},
        {"palette with a profile",
         With(Png(9, 9, 3, 4), {{"iCCP", IccpChunk(profile)}, {"PLTE", palette}}), false},
        {"EXIF", With(Png(9, 9, 2, 8), {{"eXIf", exif}}), false},
        {"interlaced",
         [] {
             // One pixel reads the same interlaced; a filter the encoder
             // would not pick tells a copy from a decoded picture, which
             // (of one colour) is Group 4 data.
             PngRecipe one = Png(1, 1, 2, 8);
             one.interlace = 1;
             one.firstFilter = 2;
             return one;
         }(),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes idat;
        const Bytes png = MakePng(c.recipe, &idat);
        const QImage page = Convert("picture.png", png, Lossless());
        ASSERT_FALSE(page.isNull());
        // Tested in both directions: a refused picture whose stream equals the file's data fails
        // just as an allowed one that was coded anew does.
        EXPECT_EQ(stream == idat, c.passes);
        // The single pixel of the interlaced case is staged as Group 4, so the Flate checks below
        // do not apply to it.
        if (c.recipe.width * c.recipe.height == 1) {
            EXPECT_EQ(result.image.filter, PdfImageFilter::CcittG4);
            continue;
        }
        EXPECT_EQ(result.image.filter, PdfImageFilter::Flate);
        EXPECT_EQ(result.image.predictor, 15);
        if (c.passes) {
            // A copy keeps the file's own depth, such as 2 bits for grey; what is decoded comes
            // out at 8, the 16-bit picture included.
            EXPECT_EQ(result.image.bitsPerComponent, c.recipe.bitDepth);
            EXPECT_EQ(result.image.palette.empty(), c.recipe.colourType != 3);
            // The PNG's own decoder is the mark for what it shows.
            const QImage shown = QImage::fromData(png.data(), static_cast<int>(png.size()));
            EXPECT_EQ(testing::LargestDifference(page, shown), 0);
        } else {
            EXPECT_EQ(result.image.bitsPerComponent, 8);
        }
    }
}

TEST_F(EncodingTest, DamagedPngsAreNeverCopied) {
    Bytes idat;
    const Bytes good = MakePng(Png(20, 20, 2, 8), &idat);
    // Where the compressed data starts in the file, so that the cases below can damage chosen
    // bytes of it in place.
    const auto idatAt = static_cast<std::size_t>(
        std::search(good.begin(), good.end(), idat.begin(), idat.end()) - good.begin());
    // The signature and IHDR of `header`, then one IDAT holding `data`
    // with its checksum right.
    const auto withData = [&](const Bytes& data, const Bytes& header) {
        // 33 bytes are the 8 of the signature and the 25 of the IHDR chunk: length, type, 13 bytes
        // of data and checksum.
        Bytes png(header.begin(), header.begin() + 33);
        testing::PutPngChunk(png, "IDAT", data);
        testing::PutPngChunk(png, "IEND", {});
        return png;
    };
    {
        // Those chunks around the picture's own stream go in as they are.
        const auto source = dir / "sound.png";
        testing::WriteFileBytes(source, withData(idat, good));
        result = converter.Convert(source, target, Lossless());
        ASSERT_TRUE(result.ok);
        // The control for the cases below: a file built by withData is copied when its data is
        // sound, so a refusal there comes from the damage and not from the way the file was put
        // together.
        ASSERT_EQ(testing::ConvertedStream(result, source, target), idat);
    }
    Bytes badCrc = good;
    // The chunk's four checksum bytes follow its data directly; this changes the second of them
    // and leaves the data whole.
    badCrc[idatAt + idat.size() + 1] ^= 0xFF;
    Bytes flipped = idat;
    flipped[idat.size() / 2] ^= 0x55;
    Bytes badData = good;
    badData[idatAt + idat.size() / 2] ^= 0x55;
    Bytes badChecksum = idat;
    // A zlib stream ends with the Adler-32 of the unpacked data, so the rows still unpack
    // correctly and only that final check can notice.
    badChecksum.back() ^= 0x01;
    Bytes trailing = idat;
    trailing.insert(trailing.end(), {0, 0, 0});
    Bytes rowShort;
    // Sound data for 19 rows under a header that says 20: it unpacks to 19 x 61 = 1159 bytes where
    // 1220 are due.
    MakePng(Png(20, 19, 2, 8), &rowShort);
    // A large picture whose rows are stored unfiltered, but for one far
    // past the first window, whose filter type does not exist.
    const PngRecipe large = Png(700, 200, 2, 8);
    const Bytes largeHeader = MakePng(large);
    Bytes rows;
    const std::size_t rowBytes = 700 * 3;
    for (std::size_t y = 0; y < 200; ++y) {
        // PNG defines filter types 0 to 4. Row 190 starts 190 x 2101 = 399,190 bytes into the
        // unpacked data, so a check that stops after the first quarter megabyte would miss the 5.
        rows.push_back(y == 190 ? 5 : 0);
        rows.insert(rows.end(), large.samples.begin() + y * rowBytes,
                    large.samples.begin() + (y + 1) * rowBytes);
    }
    const Bytes unknownFilter = testing::Compressed(rows);
    // `data` is what the stream would equal if the damaged file were copied.
    struct Case {
        const char* what;
        Bytes png;
        Bytes data;  // the IDAT data in it
    } cases[] = {
        {"a chunk's checksum wrong", badCrc, idat},
        {"data damaged, its chunk's checksum wrong", badData, flipped},
        {"data damaged, its chunk's checksum right", withData(flipped, good), flipped},
        {"the stream's checksum wrong", withData(badChecksum, good), badChecksum},
        {"bytes after the stream", withData(trailing, good), trailing},
        {"a row short", withData(rowShort, good), rowShort},
        {"a late row's filter type unknown", withData(unknownFilter, largeHeader), unknownFilter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto source = dir / "damaged.png";
        testing::WriteFileBytes(source, c.png);
        result = converter.Convert(source, target, Lossless());
        // Either outcome is accepted, since a decoder may still make a picture of some of these.
        // If it does, the stream must be a new one; if not, the blame must fall on the picture and
        // not on the environment.
        if (result.ok)
            EXPECT_NE(testing::ConvertedStream(result, source, target), c.data);
        else
            EXPECT_EQ(result.failure, ConversionFailure::Picture);
    }
}

TEST_F(EncodingTest, AStagedFileThatCannotBeWrittenIsTheEnvironmentsFault) {
    // With alpha, so that it is decoded and staged losslessly too, not
    // taken from the file as it is.
    const auto source = dir / "a.png";
    testing::WriteFileBytes(source, MakePng(Png(20, 20, 6, 8)));
    // A plain file used as a folder below: opening a path beneath it fails with ENOTDIR whatever
    // the user's rights, whereas a read-only folder would not stop root.
    testing::WriteFileBytes(outDir / "file", {'x'});
    // Both codings are tried, so that JPEG and lossless staging report the same failure and the
    // same errno.
    for (bool lossless : {false, true}) {
        SCOPED_TRACE(lossless);
        result = converter.Convert(source, outDir / "file" / "001.jpg",
                                   lossless ? Lossless() : With(Compression::Jpeg));
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.failure, ConversionFailure::Environment);
        EXPECT_EQ(result.error, ENOTDIR);
    }
}

}  // namespace
}  // namespace quirelle
