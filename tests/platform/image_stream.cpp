/*
 * Rebuilds RGB888 pixels from an image stream and the PdfImage that declares it. DecodeImageStream
 * checks the byte count first, then lets the declared filter choose the path: zlib data is
 * inflated, freed of its row predictors and unpacked bit by bit, Group 4 data goes through
 * libtiff, and the rest through TurboJPEG. Each path compares what it finds with the declaration
 * and gives up with a null image and a text. ConvertedStream supplies the bytes to decode, and
 * LargestDifference compares two pictures.
 */
#include "tests/platform/image_stream.h"

#include <turbojpeg.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>

#include "tests/platform/bilevel_fixtures.h"
#include "tests/support/jpeg_fixtures.h"

namespace quirelle::testing {
namespace {

// The null image is the sign of failure; the text is extra, so a caller that does not want it may
// pass a null `error`.
QImage Fail(std::string* error, const std::string& text) {
    if (error)
        *error = text;
    return {};
}

// Succeeds only when zlib reaches the stream's end mark and no input is left, so both a cut stream
// and bytes after the end are refused. Output is appended chunk by chunk, and on failure `out`
// keeps what was unpacked so far.
bool Inflate(const std::vector<unsigned char>& bytes, std::vector<unsigned char>& out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = static_cast<uInt>(bytes.size());
    unsigned char chunk[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
        if (rc == Z_BUF_ERROR && z.avail_in == 0)
            break;
    }
    const bool ended = rc == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return ended;
}

// Undoes the PNG predictors in place: `data` holds rows of a filter byte
// and `rowBytes` bytes; the result is the bare rows. False on a bad filter.
bool Unpredict(std::vector<unsigned char>& data, std::size_t rows, std::size_t rowBytes,
               std::size_t bpp, std::vector<unsigned char>& out) {
    out.assign(rows * rowBytes, 0);
    std::vector<unsigned char> zeros(rowBytes, 0);
    for (std::size_t y = 0; y < rows; ++y) {
        const unsigned char* in = &data[y * (rowBytes + 1)];
        unsigned char* row = &out[y * rowBytes];
        // The predictors take the row above the first one as all zeros. Later rows read the
        // already restored row in `out`, not the filtered input, so rows must be undone from top
        // to bottom.
        const unsigned char* prior = y ? &out[(y - 1) * rowBytes] : zeros.data();
        const int type = in[0];
        for (std::size_t i = 0; i < rowBytes; ++i) {
            const int x = in[i + 1];
            // The left neighbour is the byte one whole pixel back, not one byte back; in the first
            // pixel of a row it counts as 0.
            const int a = i >= bpp ? row[i - bpp] : 0;
            const int b = prior[i];
            const int c = i >= bpp ? prior[i - bpp] : 0;
            int value = 0;
            switch (type) {
                case 0:
                    value = x;
                    break;
                case 1:
                    value = x + a;
                    break;
                case 2:
                    value = x + b;
                    break;
                case 3:
                    value = x + ((a + b) >> 1);
                    break;
                case 4:
                    value = x + PaethPredictor(a, b, c);
                    break;
                default:
                    return false;
            }
            // The filters work modulo 256, and the cast does the wrapping: a stored 200 after a
            // left neighbour of 100 gives 300, kept as 44.
            row[i] = static_cast<unsigned char>(value);
        }
    }
    return true;
}

QImage DecodeFlate(const std::vector<unsigned char>& bytes, const PdfImage& image,
                   std::string* error) {
    std::vector<unsigned char> data;
    if (!Inflate(bytes, data))
        return Fail(error, "the zlib data is damaged or has bytes after its end");
    const int bits = image.bitsPerComponent;
    const int colours = image.components;
    // Rows are padded to whole bytes: 13 pixels of one 1-bit component take (13 + 7) / 8 = 2
    // bytes.
    const std::size_t rowBytes = (static_cast<std::size_t>(image.width) * colours * bits + 7) / 8;
    std::vector<unsigned char> samples;
    if (image.predictor == 15) {
        // Predicted rows carry one filter byte more. The exact match also keeps the row indexing
        // below within the data.
        if (data.size() != image.height * (rowBytes + 1))
            return Fail(error, "the rows do not fill the declared size");
        // Pixels smaller than a byte use a distance of 1: 1-bit grey gives 1 / 8 = 0, raised to 1,
        // while 8-bit RGB gives 3.
        const std::size_t bpp =
            std::max<std::size_t>(1, static_cast<std::size_t>(colours * bits / 8));
        if (!Unpredict(data, image.height, rowBytes, bpp, samples))
            return Fail(error, "a row has an unknown filter type");
    } else {
        if (data.size() != image.height * rowBytes)
            return Fail(error, "the samples do not fill the declared size");
        samples = std::move(data);
    }
    const std::size_t entries = image.palette.size() / 3;
    QImage result(static_cast<int>(image.width), static_cast<int>(image.height),
                  QImage::Format_RGB888);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const unsigned char* row = &samples[y * rowBytes];
        uchar* out = result.scanLine(static_cast<int>(y));
        for (std::uint32_t x = 0; x < image.width; ++x) {
            int value[3] = {0, 0, 0};
            for (int c = 0; c < colours; ++c) {
                const std::size_t bit = (static_cast<std::size_t>(x) * colours + c) * bits;
                // Samples are packed from the high bit down, and the shift needs each one to lie
                // within a single byte, as 1, 2, 4 and 8 bits do. For 2-bit grey at x = 5, bit is
                // 10: byte 1, shifted by 8 - 2 - 2 = 4, masked with 3.
                const int raw = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
                value[c] = raw;
            }
            if (!image.palette.empty()) {
                // With a palette the sample is an index and stays unscaled; it must be below the
                // number of RGB triples.
                if (static_cast<std::size_t>(value[0]) >= entries)
                    return Fail(error, "an index lies past the palette");
                std::copy_n(&image.palette[static_cast<std::size_t>(value[0]) * 3], 3, out + x * 3);
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                const int v = value[colours == 1 ? 0 : c];
                // Stretches the sample's range to 0..255, so that the largest value gives full
                // white: a 4-bit 7 becomes 7 * 255 / 15 = 119.
                out[x * 3 + c] = static_cast<uchar>(v * 255 / ((1 << bits) - 1));
            }
        }
    }
    return result;
}

QImage DecodeDct(const std::vector<unsigned char>& bytes, const PdfImage& image,
                 std::string* error) {
    tjhandle handle = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(handle, bytes.data(), bytes.size(), &width, &height, &subsampling,
                            &colourspace) != 0) {
        tjDestroy(handle);
        return Fail(error, "not a JPEG");
    }
    // The header is compared before the picture is allocated and decoded. Grey must be declared as
    // one component, and one component must be grey.
    if (static_cast<std::uint32_t>(width) != image.width ||
        static_cast<std::uint32_t>(height) != image.height ||
        (colourspace == TJCS_GRAY) != (image.components == 1)) {
        tjDestroy(handle);
        return Fail(error, "the JPEG is not what its declaration says");
    }
    QImage result(width, height, QImage::Format_RGB888);
    // The pitch comes from QImage because its scan lines are padded to 4 bytes: a row 5 pixels
    // wide has 15 bytes of colour but takes 16.
    const int rc = tjDecompress2(handle, bytes.data(), bytes.size(), result.bits(), width,
                                 static_cast<int>(result.bytesPerLine()), height, TJPF_RGB, 0);
    tjDestroy(handle);
    if (rc != 0)
        return Fail(error, "the JPEG does not decode");
    return result;
}

}  // namespace

int PaethPredictor(int a, int b, int c) {
    // Picks the neighbour closest to a + b - c, with ties going to a, then b. For a = 50, b = 60,
    // c = 50 the estimate is 60, the distances are 10, 0 and 10, and b is returned.
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// Group 4 data through libtiff's decoder: coded black runs are index 0 of
// a two-colour palette (or black), white runs index 1 (or white).
QImage DecodeGroup4(const std::vector<unsigned char>& bytes, const PdfImage& image,
                    std::string* error) {
    Bitmap bits;
    if (!DecodeG4WithLibtiff(bytes, image.width, image.height, bits))
        return Fail(error, "libtiff cannot decode the Group 4 data");
    QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
    if (image.palette.size() == 6) {
        black = qRgb(image.palette[0], image.palette[1], image.palette[2]);
        white = qRgb(image.palette[3], image.palette[4], image.palette[5]);
    } else if (!image.palette.empty()) {
        return Fail(error, "a Group 4 image with a palette of other than two colours");
    }
    // The flag makes a black run decode to sample 1 instead of 0, so black runs take the second
    // colour and white runs the first, with or without a palette.
    if (image.blackIs1)
        std::swap(black, white);
    QImage decoded(static_cast<int>(image.width), static_cast<int>(image.height),
                   QImage::Format_RGB888);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        uchar* line = decoded.scanLine(static_cast<int>(y));
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const QRgb colour = bits.At(x, y) ? black : white;
            line[3 * x] = static_cast<uchar>(qRed(colour));
            line[3 * x + 1] = static_cast<uchar>(qGreen(colour));
            line[3 * x + 2] = static_cast<uchar>(qBlue(colour));
        }
    }
    return decoded;
}

QImage DecodeImageStream(const std::vector<unsigned char>& bytes, const PdfImage& image,
                         std::string* error) {
    // Checked before any decoder runs, since a decoder might accept a stream whose declared length
    // is wrong.
    if (bytes.size() != image.length)
        return Fail(error, "the stream's length is not the declared one");
    if (image.filter == PdfImageFilter::Flate)
        return DecodeFlate(bytes, image, error);
    if (image.filter == PdfImageFilter::CcittG4)
        return DecodeGroup4(bytes, image, error);
    return DecodeDct(bytes, image, error);
}

int JpegLumaSampling(const std::vector<unsigned char>& jpeg) {
    // Starts after the two-byte start marker and hops from segment to segment. A segment's length
    // counts its own two bytes but not the marker's, hence the step of 2 + length. The result is 0
    // when no baseline frame header (C0) is met.
    std::size_t pos = 2;
    while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF) {
        const int marker = jpeg[pos + 1];
        const std::size_t length = (static_cast<std::size_t>(jpeg[pos + 2]) << 8) | jpeg[pos + 3];
        // Marker, length, precision, height, width, component count and the first component's id
        // fill 11 bytes, so its sampling byte is at pos + 11. The high four bits are the
        // horizontal factor: 0x22 gives 2.
        if (marker == 0xC0 && pos + 11 < jpeg.size())
            return jpeg[pos + 11] >> 4;  // the first component's horizontal factor
        pos += 2 + length;
    }
    return 0;
}

int LargestDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return -1;
    const QImage left = a.convertToFormat(QImage::Format_RGB888);
    const QImage right = b.convertToFormat(QImage::Format_RGB888);
    int largest = 0;
    for (int y = 0; y < left.height(); ++y) {
        const uchar* l = left.constScanLine(y);
        const uchar* r = right.constScanLine(y);
        // Stops at the last colour byte, because the padding after it in a scan line is not part
        // of the picture.
        for (int i = 0; i < left.width() * 3; ++i)
            largest = std::max(largest, std::abs(l[i] - r[i]));
    }
    return largest;
}

std::vector<unsigned char> ConvertedStream(const ConversionResult& result,
                                           const std::filesystem::path& source,
                                           const std::filesystem::path& target) {
    // No ranges means that the stream was staged as a file of its own; otherwise the pieces are
    // joined in the order they are listed.
    if (result.sourceRanges.empty())
        return ReadFileBytes(target);
    const Bytes file = ReadFileBytes(source);
    std::vector<unsigned char> stream;
    for (const auto& range : result.sourceRanges) {
        // A range past the end of the source gives an empty stream rather than a shortened one.
        if (range.offset + range.length > file.size())
            return {};
        stream.insert(stream.end(), file.begin() + static_cast<std::ptrdiff_t>(range.offset),
                      file.begin() + static_cast<std::ptrdiff_t>(range.offset + range.length));
    }
    return stream;
}

}  // namespace quirelle::testing
