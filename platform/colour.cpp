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

bool IsThirtyTwoBitWithAlpha(QImage::Format format) {
    return format == QImage::Format_ARGB32 || format == QImage::Format_ARGB32_Premultiplied;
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
    if (AllOpaque(image)) {
        image.reinterpretAsFormat(QImage::Format_RGB32);
        return true;
    }
    const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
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
    image.reinterpretAsFormat(QImage::Format_RGB32);
    return true;
}

}  // namespace quirelle
