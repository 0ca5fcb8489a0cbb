/*
 * Compresses a picture with zlib for a PDF, putting each row through a PNG filter step first.
 * WriteFlateFile has Prepared settle the layout and convert an image whose rows cannot be read
 * directly. ReadRow then packs the samples of a row, RowFilter puts a filter type byte in front,
 * and Deflate sends what zlib gives back to a StagedFile. One zlib stream spans all the rows, so
 * they must go in order, and the stream must be ended before the file is committed.
 */
#include "platform/encode/flate_writer.h"

#include <zlib.h>
#include <QImage>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "platform/encode/staged_file.h"

namespace quirelle {
namespace {

enum class Layout { Gray, Rgb, Indexed };

constexpr std::size_t kOutputChunk = 256 * 1024;

// Ends the zlib stream on whichever path the writer returns. `started` is set only after
// deflateInit succeeds, so a stream that was never set up is not ended. The zeroed z_stream also
// selects zlib's default allocator.
struct DeflateStream {
    z_stream stream{};
    bool started = false;
    ~DeflateStream() {
        if (started)
            deflateEnd(&stream);
    }
};

// A palette that is empty or has an entry not fully opaque is refused, and Prepared then goes to
// RGB32 instead.
bool OpaquePalette(const QImage& image) {
    const QList<QRgb> table = image.colorTable();
    return !table.isEmpty() && table.size() <= 256 &&
           std::all_of(table.begin(), table.end(), [](QRgb c) { return qAlpha(c) == 255; });
}

// The image in a format whose rows this file can read as they are, and
// how its samples are laid out; a null image when memory ran out.
QImage Prepared(const QImage& image, Layout& layout) {
    switch (image.format()) {
        case QImage::Format_Grayscale8:
            layout = Layout::Gray;
            return image;
        case QImage::Format_Grayscale16:
            layout = Layout::Gray;
            return image.convertToFormat(QImage::Format_Grayscale8);
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB:
        case QImage::Format_Indexed8: {
            if (!OpaquePalette(image))
                break;
            layout = Layout::Indexed;
            if (image.format() == QImage::Format_Indexed8)
                return image;
            return image.convertToFormat(QImage::Format_Indexed8);
        }
        case QImage::Format_RGB888:
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
            layout = Layout::Rgb;
            return image;
        default:
            break;
    }
    layout = Layout::Rgb;
    return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

// Follows the switch in Prepared: 0 for formats it can return unchanged, 1 for those it can turn
// into 8-bit rows, 4 for those that become RGB32. A change to one switch has to be carried to the
// other.
int FlateCopyBytesPerPixel(int format) {
    switch (static_cast<QImage::Format>(format)) {
        case QImage::Format_Grayscale8:
        case QImage::Format_Indexed8:
        case QImage::Format_RGB888:
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
            return 0;
        case QImage::Format_Grayscale16:
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB:
            return 1;
        default:
            return 4;
    }
}

namespace {

// Row y of `image` as packed samples: grey or index bytes, or R, G, B.
void ReadRow(const QImage& image, Layout layout, int y, unsigned char* out) {
    const uchar* line = image.constScanLine(y);
    const int width = image.width();
    // RGB888 is in R, G, B order already. Only the samples are copied, as Qt pads scan lines to
    // four bytes: 5 such pixels are 15 bytes in a line of 16.
    if (layout != Layout::Rgb || image.format() == QImage::Format_RGB888) {
        std::copy_n(line, static_cast<std::size_t>(width) * (layout == Layout::Rgb ? 3 : 1), out);
        return;
    }
    const auto* pixels = reinterpret_cast<const QRgb*>(line);
    for (int x = 0; x < width; ++x) {
        *out++ = static_cast<unsigned char>(qRed(pixels[x]));
        *out++ = static_cast<unsigned char>(qGreen(pixels[x]));
        *out++ = static_cast<unsigned char>(qBlue(pixels[x]));
    }
}

// The colour table as RGB triplets, long enough for every index used: a
// damaged file may use indices past its table, which Qt shows as black.
std::vector<unsigned char> PaletteFor(const QImage& image) {
    // Costs a second pass over the pixels. With 4 entries and a largest index of 9, the table
    // grows to 10 entries, or 30 bytes.
    int largest = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        largest = std::max<int>(largest, *std::max_element(line, line + image.width()));
    }
    QList<QRgb> table = image.colorTable();
    while (table.size() <= largest)
        table.push_back(qRgb(0, 0, 0));
    std::vector<unsigned char> palette;
    for (QRgb entry : table) {
        palette.push_back(static_cast<unsigned char>(qRed(entry)));
        palette.push_back(static_cast<unsigned char>(qGreen(entry)));
        palette.push_back(static_cast<unsigned char>(qBlue(entry)));
    }
    return palette;
}

// Takes whichever of left, above and upper left lies nearest to a + b - c. Ties go to a, then b,
// and a PNG decoder breaks them the same way. For 10, 20 and 12 the guess is 18, at distances 8, 2
// and 6, so b wins.
int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// The five PNG filters of one row; row[0] of each candidate is its filter
// type. `prior` is the row above (zeros for the first).
class RowFilter {
public:
    RowFilter(std::size_t rowBytes, int bytesPerPixel)
        : m_rowBytes(rowBytes), m_bpp(static_cast<std::size_t>(bytesPerPixel)) {
        for (auto& candidate : m_candidates)
            candidate.resize(rowBytes + 1);
    }

    // The filtered row the libpng heuristic would pick: the smallest sum
    // of the filtered bytes taken as signed values.
    const std::vector<unsigned char>& Best(const unsigned char* row, const unsigned char* prior) {
        std::array<std::uint64_t, 5> sums{};
        for (std::size_t type = 0; type < 5; ++type)
            m_candidates[type][0] = static_cast<unsigned char>(type);
        for (std::size_t i = 0; i < m_rowBytes; ++i) {
            const int x = row[i];
            // The left neighbour is one whole pixel back, so that red is compared with red; the
            // first pixel takes 0.
            const int a = i >= m_bpp ? row[i - m_bpp] : 0;
            const int b = prior[i];
            const int c = i >= m_bpp ? prior[i - m_bpp] : 0;
            // The casts wrap modulo 256, which a decoder undoes when it adds: 5 - 10 is stored as
            // 251, which the sum below reads as -5 and counts as 5.
            const unsigned char values[5] = {
                static_cast<unsigned char>(x),
                static_cast<unsigned char>(x - a),
                static_cast<unsigned char>(x - b),
                static_cast<unsigned char>(x - ((a + b) >> 1)),
                static_cast<unsigned char>(x - Paeth(a, b, c)),
            };
            for (std::size_t type = 0; type < 5; ++type) {
                m_candidates[type][i + 1] = values[type];
                sums[type] +=
                    static_cast<std::uint64_t>(std::abs(static_cast<signed char>(values[type])));
            }
        }
        const auto best = std::min_element(sums.begin(), sums.end()) - sums.begin();
        // The reference holds this row only until the next call of Best or None, which reuse the
        // buffers.
        return m_candidates[static_cast<std::size_t>(best)];
    }

    // Indexed rows: differences of palette indices mean nothing.
    const std::vector<unsigned char>& None(const unsigned char* row) {
        m_candidates[0][0] = 0;
        std::copy_n(row, m_rowBytes, m_candidates[0].begin() + 1);
        return m_candidates[0];
    }

private:
    std::size_t m_rowBytes;
    std::size_t m_bpp;
    std::array<std::vector<unsigned char>, 5> m_candidates;
};

// Feeds `count` bytes (or, with `finish`, the end) to the stream and
// appends what comes out to `file`. False on a zlib or a write error.
bool Deflate(DeflateStream& deflate, const unsigned char* bytes, std::size_t count, bool finish,
             std::vector<unsigned char>& out, StagedFile& file, bool& noMemory) {
    z_stream& z = deflate.stream;
    z.next_in = const_cast<Bytef*>(bytes);
    z.avail_in = static_cast<uInt>(count);
    for (;;) {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        const int rc = ::deflate(&z, finish ? Z_FINISH : Z_NO_FLUSH);
        if (rc == Z_MEM_ERROR)
            noMemory = true;
        // Z_BUF_ERROR means only that no progress was possible, as when the call before filled
        // `out` exactly and nothing was left to come.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            return false;
        const std::size_t produced = out.size() - z.avail_out;
        if (produced > 0 && !file.Append(out.data(), produced))
            return false;
        // Without `finish`, space left in `out` shows that zlib has no more to give for now; a
        // full buffer may hide more, so the loop goes round again. With `finish`, only
        // Z_STREAM_END will do.
        if (finish ? rc == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0))
            return true;
    }
}

}  // namespace

ConversionResult WriteFlateFile(const QImage& image, const FileAt& target,
                                const FlateSettings& settings) {
    if (image.isNull())
        return PictureFailure(ReasonId::NoPixels);
    Layout layout = Layout::Rgb;
    const QImage source = Prepared(image, layout);
    if (source.isNull())
        return MemoryFailure();

    const int bytesPerPixel = layout == Layout::Rgb ? 3 : 1;
    const std::size_t rowBytes = static_cast<std::size_t>(source.width()) * bytesPerPixel;
    // The row and the one above it, in turns; the first row's "above" is
    // zeros, as the predictors expect.
    std::vector<unsigned char> rows[2] = {std::vector<unsigned char>(rowBytes),
                                          std::vector<unsigned char>(rowBytes)};
    std::vector<unsigned char> out(kOutputChunk);
    RowFilter filter(rowBytes, bytesPerPixel);

    DeflateStream deflate;
    // Keeps out zlib's 0 (no compression) and -1 (its default): both become 1.
    const int level = std::clamp(settings.level, 1, 9);
    const int init = deflateInit(&deflate.stream, level);
    if (init == Z_MEM_ERROR)
        return MemoryFailure();
    if (init != Z_OK)
        return PictureFailure(ReasonId::NotCompressed);
    deflate.started = true;

    StagedFile file(target);
    bool noMemory = false;
    bool ok = true;
    for (int y = 0; ok && y < source.height(); ++y) {
        // Both buffers hold unfiltered samples, which the filters need. Row 0 goes into rows[0]
        // with the zeros of rows[1] above it; row 1 then overwrites rows[1] and has row 0 above.
        std::vector<unsigned char>& current = rows[y % 2];
        const std::vector<unsigned char>& prior = rows[(y + 1) % 2];
        ReadRow(source, layout, y, current.data());
        const std::vector<unsigned char>& filtered =
            layout == Layout::Indexed ? filter.None(current.data())
                                      : filter.Best(current.data(), prior.data());
        ok = Deflate(deflate, filtered.data(), filtered.size(), false, out, file, noMemory);
    }
    // zlib holds data back until the end is asked for, so without this call the stream would be
    // cut short.
    ok = ok && Deflate(deflate, nullptr, 0, true, out, file, noMemory);
    if (noMemory)
        return MemoryFailure();
    if (!ok) {
        // Deflate returns false for both kinds of error; when the file reports no failure, zlib
        // was the cause.
        const ConversionResult failure = file.Failure();
        if (failure.failure != ConversionFailure::None)
            return failure;
        return PictureFailure(ReasonId::NotCompressed);
    }
    ConversionResult result = file.Commit();
    if (!result.ok)
        return result;
    result.image.width = static_cast<std::uint32_t>(source.width());
    result.image.height = static_cast<std::uint32_t>(source.height());
    result.image.filter = PdfImageFilter::Flate;
    result.image.components = layout == Layout::Rgb ? 3 : 1;
    result.image.bitsPerComponent = 8;
    // 15 announces PNG filters, each row naming its own type in its first byte. It holds for
    // Indexed rows too, whose byte is 0.
    result.image.predictor = 15;
    if (layout == Layout::Indexed)
        result.image.palette = PaletteFor(source);
    result.image.length = file.size();
    return result;
}

}  // namespace quirelle
