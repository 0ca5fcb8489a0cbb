/*
 * Turns a picture already found to hold at most two colours into a Group 4 stream and describes it
 * for the PDF. WriteG4File settles which colour is the paper, then has a RowReader reduce each row
 * to bits (1 for whatever is not paper) and passes them to a G4Coder, whose output moves to a
 * StagedFile in pieces. Rows go from top to bottom, and the file is committed only once the coder
 * is finished and its last bytes are appended.
 */
#include "platform/encode/bilevel_writer.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/encode/g4_coder.h"
#include "platform/encode/staged_file.h"

namespace quirelle {
namespace {

constexpr QRgb kWhite = 0xFFFFFFFFu;
// The coded stream goes to the file in pieces of about this size.
constexpr std::size_t kFlushBytes = 256 * 1024;

// Brightness times 1000: the weights add up to 1000 and the sum is not divided, so it serves only
// to compare two colours. White gives 255000, well inside an int.
int Luma(QRgb c) {
    return 299 * qRed(c) + 587 * qGreen(c) + 114 * qBlue(c);
}

// Swaps the halves, then the pairs, then neighbouring bits, which turns the bit order round: 0x01
// becomes 0x10, then 0x40 and at last 0x80.
unsigned char Reversed(unsigned char byte) {
    byte = static_cast<unsigned char>((byte & 0xF0) >> 4 | (byte & 0x0F) << 4);
    byte = static_cast<unsigned char>((byte & 0xCC) >> 2 | (byte & 0x33) << 2);
    return static_cast<unsigned char>((byte & 0xAA) >> 1 | (byte & 0x55) << 1);
}

// Fills `bits` with row y of `image`: 1 where a pixel is not `paper`.
class RowReader {
public:
    RowReader(const QImage& image, QRgb paper) : m_image(image), m_paper(paper | 0xFF000000u) {
        const QList<QRgb> table = image.colorTable();
        // All 256 entries are filled, so that an index past the table, taken as opaque black,
        // needs no check at each pixel.
        for (int index = 0; index < 256; ++index) {
            const QRgb colour = (index < table.size() ? table[index] : 0xFF000000u) | 0xFF000000u;
            m_inkIndex[index] = colour != m_paper;
        }
        switch (image.format()) {
            case QImage::Format_Mono:
            case QImage::Format_MonoLSB:
            case QImage::Format_Indexed8:
            case QImage::Format_Grayscale8:
            case QImage::Format_RGB32:
            case QImage::Format_ARGB32:
            case QImage::Format_ARGB32_Premultiplied:
                break;
            default:
                m_convert = true;
        }
    }

    // False when memory ran out for a converted band.
    bool Read(int y, unsigned char* bits) {
        const int width = m_image.width();
        const std::size_t bytes = (static_cast<std::size_t>(width) + 7) / 8;
        const QImage* source = &m_image;
        int row = y;
        if (m_convert) {
            // m_band starts null with height 0, so the first call converts. Read from the top,
            // rows 0 to 63 share one copy and row 64 makes the next. Rows asked for out of order
            // would still be right, only slower.
            if (y < m_bandTop || y >= m_bandTop + m_band.height()) {
                m_bandTop = y;
                m_band = m_image.copy(0, y, width, std::min(kBand, m_image.height() - y))
                             .convertToFormat(QImage::Format_RGB32);
                if (m_band.isNull())
                    return false;
            }
            source = &m_band;
            row = y - m_bandTop;
        }
        const uchar* line = source->constScanLine(row);
        switch (source->format()) {
            case QImage::Format_Mono:
            case QImage::Format_MonoLSB: {
                const bool lsb = source->format() == QImage::Format_MonoLSB;
                // With white at index 0, black at 1 and white paper the bits pass unchanged; with
                // the table the other way round they are inverted.
                const bool ink0 = m_inkIndex[0], ink1 = m_inkIndex[1];
                for (std::size_t k = 0; k < bytes; ++k) {
                    const unsigned char stored = lsb ? Reversed(line[k]) : line[k];
                    // Bits of index 1 are ink when entry 1 is, those of index 0 when entry 0 is.
                    bits[k] = static_cast<unsigned char>((ink1 ? stored : 0) |
                                                         (ink0 ? ~stored & 0xFF : 0));
                }
                return true;
            }
            case QImage::Format_Indexed8:
                Pack(width, bits, [&](int x) { return m_inkIndex[line[x]]; });
                return true;
            case QImage::Format_Grayscale8:
                PackGrey(line, width, static_cast<unsigned char>(qRed(m_paper)), bits);
                return true;
            default: {
                const auto* pixels = reinterpret_cast<const QRgb*>(line);
                Pack(width, bits, [&](int x) { return (pixels[x] | 0xFF000000u) != m_paper; });
                return true;
            }
        }
    }

private:
    static constexpr int kBand = 64;

    // Pack for grey rows, eight pixels at a time on little-endian machines:
    // each byte that is not `paper` gets its top bit set, and one multiply
    // gathers the eight top bits into a byte, the first pixel highest.
    static void PackGrey(const uchar* line, int width, unsigned char paper, unsigned char* bits) {
        int x = 0;
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7Full;
            const std::uint64_t paper8 = 0x0101010101010101ull * paper;
            for (; x + 8 <= width; x += 8) {
                std::uint64_t word;
                std::memcpy(&word, line + x, 8);
                const std::uint64_t differs = word ^ paper8;
                // Adding 0x7F to the low seven bits carries into the top bit unless they are all
                // 0, and never past the byte, as 0x7F + 0x7F is 0xFE. The OR with `differs`
                // catches bytes that differ in the top bit alone.
                const std::uint64_t top = (differs | ((differs & kLow) + kLow)) & ~kLow;
                // The first pixel is the lowest byte here; if it alone differs, the product is the
                // multiplier itself, whose top byte is 0x80.
                bits[x / 8] = static_cast<unsigned char>(((top >> 7) * 0x8040201008040201ull) >> 56);
            }
        }
        if (x < width)
            Pack(width - x, bits + x / 8, [&](int i) { return line[x + i] != paper; });
    }

    template <typename Ink>
    static void Pack(int width, unsigned char* bits, Ink ink) {
        int x = 0;
        std::size_t k = 0;
        for (; x + 8 <= width; x += 8, ++k) {
            unsigned byte = 0;
            for (int b = 0; b < 8; ++b)
                byte = byte << 1 | (ink(x + b) ? 1u : 0u);
            bits[k] = static_cast<unsigned char>(byte);
        }
        if (x < width) {
            unsigned byte = 0;
            // Places past the last pixel stay 0, as paper, and `ink` is not called for them: a
            // width of 10 leaves two pixels in the top bits of the second byte.
            for (int b = 0; b < 8; ++b)
                byte = byte << 1 | (x + b < width && ink(x + b) ? 1u : 0u);
            bits[k] = static_cast<unsigned char>(byte);
        }
    }

    // Held by reference, so the image must outlive the reader.
    const QImage& m_image;
    QRgb m_paper;
    std::array<bool, 256> m_inkIndex{};
    bool m_convert = false;
    QImage m_band;
    int m_bandTop = 0;
};

}  // namespace

ConversionResult WriteG4File(const QImage& image, const ColourCount& count, const FileAt& target) {
    if (image.isNull() || count.colours.empty() || count.colours.size() > 2 ||
        count.kind == ColourKind::Few || count.kind == ColourKind::Many)
        return PictureFailure(ReasonId::NotTwoColours);
    // The lighter colour is the paper, coded as white runs; the other one
    // the ink. A PDF shows the coded white runs as index 1 (or white) and
    // the black runs as index 0 (or black).
    QRgb paper = kWhite;
    QRgb ink = 0xFF000000u;
    if (count.kind == ColourKind::TwoColours) {
        paper = count.colours[0];
        // A picture of one colour has it as both paper and ink, so its pixels all count as paper
        // and the palette holds the colour twice.
        ink = count.colours.size() == 2 ? count.colours[1] : paper;
        if (Luma(ink) > Luma(paper))
            std::swap(ink, paper);
    }

    RowReader reader(image, paper);
    G4Coder coder(static_cast<std::uint32_t>(image.width()));
    StagedFile file(target);
    std::vector<unsigned char> row((static_cast<std::size_t>(image.width()) + 7) / 8);
    for (int y = 0; y < image.height(); ++y) {
        if (!reader.Read(y, row.data()))
            return MemoryFailure();
        coder.AddRow(row.data());
        if (coder.output().size() >= kFlushBytes) {
            if (!file.Append(coder.output().data(), coder.output().size()))
                return file.Failure();
            coder.output().clear();
        }
    }
    coder.Finish();
    if (!file.Append(coder.output().data(), coder.output().size()))
        return file.Failure();
    ConversionResult result = file.Commit();
    if (!result.ok)
        return result;
    result.image.width = static_cast<std::uint32_t>(image.width());
    result.image.height = static_cast<std::uint32_t>(image.height());
    result.image.filter = PdfImageFilter::CcittG4;
    result.image.components = 1;
    result.image.bitsPerComponent = 1;
    if (count.kind == ColourKind::TwoColours) {
        // The ink comes first because it is index 0: blue on yellow gives 0, 0, 255, 255, 255, 0.
        for (QRgb colour : {ink, paper}) {
            result.image.palette.push_back(static_cast<unsigned char>(qRed(colour)));
            result.image.palette.push_back(static_cast<unsigned char>(qGreen(colour)));
            result.image.palette.push_back(static_cast<unsigned char>(qBlue(colour)));
        }
    }
    result.image.length = file.size();
    return result;
}

}  // namespace quirelle
