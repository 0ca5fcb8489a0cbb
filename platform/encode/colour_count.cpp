#include "platform/encode/colour_count.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace quirelle {
namespace {

constexpr QRgb kBlack = 0xFF000000u;
constexpr QRgb kWhite = 0xFFFFFFFFu;

// A set of at most 256 colours by open addressing; the table is twice the
// largest count so that probes stay short.
class ColourSet {
public:
    explicit ColourSet(int limit) : m_limit(limit) { m_slots.fill(kEmpty); }

    // False once the limit is passed.
    bool Add(QRgb colour) {
        colour |= 0xFF000000u;
        std::uint32_t slot = Hash(colour);
        while (m_slots[slot] != kEmpty) {
            if (m_slots[slot] == colour)
                return true;
            slot = (slot + 1) & kMask;
        }
        if (static_cast<int>(m_colours.size()) >= m_limit) {
            m_over = true;
            return false;
        }
        m_slots[slot] = colour;
        m_colours.push_back(colour);
        return true;
    }

    bool over() const { return m_over; }
    std::vector<QRgb>& colours() { return m_colours; }

private:
    // Every colour stored is opaque, so a transparent value marks a free slot.
    static constexpr QRgb kEmpty = 0;
    static constexpr std::uint32_t kMask = 511;
    static std::uint32_t Hash(QRgb colour) { return (colour * 2654435761u) >> 23; }

    int m_limit;
    bool m_over = false;
    std::array<QRgb, 512> m_slots;
    std::vector<QRgb> m_colours;
};

// Which byte values the pixels of an image of one byte a pixel use. Eight
// pixels of the value last met (the paper of a scan, say) are passed over
// with one comparison.
std::array<bool, 256> UsedValues(const QImage& image) {
    std::array<bool, 256> used{};
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        std::uint64_t run = 0x0101010101010101ull * line[0];
        used[line[0]] = true;
        int x = 0;
        for (; x + 8 <= width; x += 8) {
            std::uint64_t word;
            std::memcpy(&word, line + x, 8);
            if (word == run)
                continue;
            for (int k = 0; k < 8; ++k)
                used[line[x + k]] = true;
            run = 0x0101010101010101ull * line[x + 7];
        }
        for (; x < width; ++x)
            used[line[x]] = true;
    }
    return used;
}

// The colours of a palette picture are the entries its pixels use.
void CountIndexed(const QImage& image, ColourSet& set) {
    const std::array<bool, 256> used = UsedValues(image);
    const QList<QRgb> table = image.colorTable();
    for (int index = 0; index < 256; ++index) {
        // Qt shows an index past the table as black.
        if (used[index] && !set.Add(index < table.size() ? table[index] : kBlack))
            return;
    }
}

void CountMono(const QImage& image, ColourSet& set) {
    const QList<QRgb> table = image.colorTable();
    bool used[2] = {false, false};
    const int width = image.width();
    const int whole = width / 8;
    const int rest = width % 8;
    // The pixels of the last byte, which may hold padding past them.
    const bool lsb = image.format() == QImage::Format_MonoLSB;
    const unsigned tailMask = lsb ? (1u << rest) - 1 : (0xFF00u >> rest) & 0xFF;
    for (int y = 0; y < image.height() && !(used[0] && used[1]); ++y) {
        const uchar* line = image.constScanLine(y);
        // A byte holds index 1 where its bits are not all 0, index 0 where
        // they are not all 1.
        unsigned any = 0, all = 0xFF;
        for (int k = 0; k < whole; ++k) {
            any |= line[k];
            all &= line[k];
        }
        if (rest != 0) {
            any |= line[whole] & tailMask;
            all &= line[whole] | ~tailMask;
        }
        used[1] = used[1] || any != 0;
        used[0] = used[0] || (all & 0xFF) != 0xFF;
    }
    for (int index = 0; index < 2; ++index) {
        if (used[index])
            set.Add(index < table.size() ? table[index] : kBlack);
    }
}

void CountGrey(const QImage& image, ColourSet& set) {
    const std::array<bool, 256> used = UsedValues(image);
    for (int level = 0; level < 256; ++level) {
        if (used[level] && !set.Add(qRgb(level, level, level)))
            return;
    }
}

void CountRgb32(const QImage& image, ColourSet& set) {
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // Pictures of few colours come in runs: only a change is looked up.
        QRgb last = ~(line[0] | 0xFF000000u);
        for (int x = 0; x < width; ++x) {
            const QRgb colour = line[x] | 0xFF000000u;
            if (colour == last)
                continue;
            last = colour;
            if (!set.Add(colour))
                return;
        }
    }
}

}  // namespace

bool HasMoreColoursThan(const JpegPlanes& planes, int limit) {
    ColourSet set(std::clamp(limit, 2, 256));
    for (int y = 0; y < planes.height; ++y) {
        const std::uint8_t* luma = planes.data[0] + y * planes.stride[0];
        const std::ptrdiff_t chromaRow = (y >> planes.chromaShiftY);
        const std::uint8_t* blue = planes.data[1] + chromaRow * planes.stride[1];
        const std::uint8_t* red = planes.data[2] + chromaRow * planes.stride[2];
        // As for RGB, pictures of few colours come in runs.
        QRgb last = 0;
        for (int x = 0; x < planes.width; ++x) {
            const int c = x >> planes.chromaShiftX;
            const QRgb colour = 0xFF000000u | QRgb{luma[x]} << 16 | QRgb{blue[c]} << 8 | red[c];
            if (colour == last)
                continue;
            last = colour;
            if (!set.Add(colour))
                return true;
        }
    }
    return false;
}

ColourCount CountColours(const QImage& image, int limit) {
    ColourCount count;
    if (image.isNull())
        return count;
    ColourSet set(std::clamp(limit, 2, 256));
    switch (image.format()) {
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB:
            CountMono(image, set);
            break;
        case QImage::Format_Indexed8:
            CountIndexed(image, set);
            break;
        case QImage::Format_Grayscale8:
            CountGrey(image, set);
            break;
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
            CountRgb32(image, set);
            break;
        default: {
            // Other layouts (16-bit grey, RGB888, 64-bit) are counted in a
            // copy a few rows at a time.
            const bool grey = image.format() == QImage::Format_Grayscale16;
            const QImage::Format format = grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32;
            constexpr int kBand = 64;
            for (int y = 0; y < image.height() && !set.over(); y += kBand) {
                const QImage band =
                    image.copy(0, y, image.width(), std::min(kBand, image.height() - y))
                        .convertToFormat(format);
                if (band.isNull())
                    return count;  // no memory for the copy: counted as many
                if (grey)
                    CountGrey(band, set);
                else
                    CountRgb32(band, set);
            }
            break;
        }
    }
    if (set.over())
        return count;
    count.colours = std::move(set.colours());
    count.grey = std::all_of(count.colours.begin(), count.colours.end(),
                             [](QRgb c) { return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c); });
    const bool blackAndWhite = std::all_of(count.colours.begin(), count.colours.end(),
                                           [](QRgb c) { return c == kBlack || c == kWhite; });
    if (blackAndWhite)
        count.kind = ColourKind::BlackAndWhite;
    else if (count.colours.size() <= 2)
        count.kind = ColourKind::TwoColours;
    else
        count.kind = ColourKind::Few;
    return count;
}

}  // namespace quirelle
