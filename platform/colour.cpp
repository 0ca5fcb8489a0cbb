#include "platform/colour.h"

#include <QColorSpace>
#include <QImage>

#include <algorithm>
#include <array>
#include <cstring>

namespace quirelle {
namespace {

// A channel over white in premultiplied form is c + (255 - alpha), which
// cannot pass 255.
QRgb PremultipliedOverWhite(QRgb p) {
    const int cover = 255 - qAlpha(p);
    return qRgb(qRed(p) + cover, qGreen(p) + cover, qBlue(p) + cover);
}

bool AllOpaque(const QImage& image) {
    // QImage's accessors are calls into Qt: asked once, not per pixel.
    const int width = image.width();
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // One AND over the row instead of a test per pixel: the compiler
        // turns it into wide vector operations.
        QRgb all = 0xFFFFFFFFu;
        for (int x = 0; x < width; ++x)
            all &= line[x];
        if (qAlpha(all) != 255)
            return false;
    }
    return true;
}

// Formats whose pixels read as QRgb words: ARGB32 everywhere, and RGBA8888
// on little-endian machines, where its R, G, B, A bytes are the same word
// with red and blue swapped, which the steps below treat alike.
bool IsThirtyTwoBitWithAlpha(QImage::Format format) {
    if (format == QImage::Format_ARGB32 || format == QImage::Format_ARGB32_Premultiplied)
        return true;
    return Q_BYTE_ORDER == Q_LITTLE_ENDIAN &&
           (format == QImage::Format_RGBA8888 || format == QImage::Format_RGBA8888_Premultiplied);
}

// The opaque format of the same layout.
QImage::Format Opaque(QImage::Format format) {
    return format == QImage::Format_RGBA8888 || format == QImage::Format_RGBA8888_Premultiplied
               ? QImage::Format_RGBX8888
               : QImage::Format_RGB32;
}

bool IsPremultiplied(QImage::Format format) {
    return format == QImage::Format_ARGB32_Premultiplied ||
           format == QImage::Format_RGBA8888_Premultiplied;
}

}  // namespace

bool ConvertToSrgb(QImage& image) {
    const QColorSpace space = image.colorSpace();
    if (!space.isValid() || space == QColorSpace::SRgb)
        return true;
    image.convertToColorSpace(QColorSpace::SRgb);
    return !image.isNull();
}

bool LayOverWhite(QImage& image) {
    if (!image.hasAlphaChannel())
        return true;
    if (image.format() == QImage::Format_Indexed8) {
        // Only the palette needs laying over white: the pixels stay indices.
        QList<QRgb> table = image.colorTable();
        for (QRgb& entry : table)
            entry = PremultipliedOverWhite(qPremultiply(entry));
        image.setColorTable(table);
        return true;
    }
    // Most pictures with an alpha channel are opaque all over (screenshots,
    // exports that always write one): checking costs far less than the pass.
    if (!IsThirtyTwoBitWithAlpha(image.format())) {
        image = image.convertToFormat(QImage::Format_ARGB32);
        if (image.isNull())
            return false;
    }
    // Laid over white in place: no second copy of a large picture.
    const QImage::Format opaque = Opaque(image.format());
    if (AllOpaque(image)) {
        image.reinterpretAsFormat(opaque);
        return true;
    }
    const bool premultiplied = IsPremultiplied(image.format());
    const int width = image.width();
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (line == nullptr)
            return false;  // the detach of a shared image found no memory
        for (int x = 0; x < width; ++x) {
            const QRgb p = premultiplied ? line[x] : qPremultiply(line[x]);
            line[x] = PremultipliedOverWhite(p);
        }
    }
    image.reinterpretAsFormat(opaque);
    return true;
}

bool LaysOverWhiteInPlace(int format) {
    const auto f = static_cast<QImage::Format>(format);
    return f == QImage::Format_Indexed8 || IsThirtyTwoBitWithAlpha(f) ||
           QImage::toPixelFormat(f).alphaUsage() != QPixelFormat::UsesAlpha;
}

QImage GreyImage(const QImage& image) {
    const bool mono =
        image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB;
    const QList<QRgb> table = image.colorTable();
    const bool greys = table.size() == 2 && std::all_of(table.begin(), table.end(), [](QRgb c) {
        return qAlpha(c) == 255 && qRed(c) == qGreen(c) && qGreen(c) == qBlue(c);
    });
    if (!mono || !greys)
        return image.convertToFormat(QImage::Format_Grayscale8);
    QImage grey(image.size(), QImage::Format_Grayscale8);
    if (grey.isNull())
        return grey;
    // The eight grey pixels of each byte of bits, leftmost first.
    const bool lsb = image.format() == QImage::Format_MonoLSB;
    const unsigned char level[2] = {static_cast<unsigned char>(qRed(table[0])),
                                    static_cast<unsigned char>(qRed(table[1]))};
    std::array<std::array<unsigned char, 8>, 256> pixels;
    for (int byte = 0; byte < 256; ++byte)
        for (int x = 0; x < 8; ++x)
            pixels[byte][x] = level[(byte >> (lsb ? x : 7 - x)) & 1];
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const uchar* bits = image.constScanLine(y);
        uchar* out = grey.scanLine(y);
        for (int x = 0; x < width; x += 8)
            std::memcpy(out + x, pixels[bits[x / 8]].data(), std::min(8, width - x));
    }
    grey.setColorSpace(image.colorSpace());
    grey.setDotsPerMeterX(image.dotsPerMeterX());
    grey.setDotsPerMeterY(image.dotsPerMeterY());
    return grey;
}

}  // namespace quirelle
