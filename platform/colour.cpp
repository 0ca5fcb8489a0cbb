#include "platform/colour.h"

#include <QColorSpace>
#include <QImage>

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

}  // namespace quirelle
