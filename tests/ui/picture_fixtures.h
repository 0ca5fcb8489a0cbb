// Pictures the status and preview tests write beside the JPEG fixtures:
// what the converter has to decode, and a file it cannot read.
#pragma once

#include <QBuffer>
#include <QColor>
#include <QImage>

#include "tests/support/jpeg_fixtures.h"

namespace quirelle::testing {

// A PNG of one colour.
inline Bytes PngBytes(int width, int height, QColor colour = QColor(200, 40, 40)) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Bytes(data.begin(), data.end());
}

// A PNG cut off inside its header chunk.
inline Bytes DamagedPng() {
    Bytes bytes = PngBytes(20, 10);
    bytes.resize(20);
    return bytes;
}

// A PNG whose chunks are all there but whose pixel data is garbled: only
// decoding finds it unreadable.
inline Bytes PngWithGarbledData() {
    Bytes bytes = PngBytes(64, 64);
    for (std::size_t i = 8; i + 4 < bytes.size(); ++i) {
        if (bytes[i] == 'I' && bytes[i + 1] == 'D' && bytes[i + 2] == 'A' && bytes[i + 3] == 'T') {
            for (std::size_t k = i + 6; k < i + 16 && k + 4 < bytes.size(); ++k)
                bytes[k] ^= 0x5A;
            break;
        }
    }
    return bytes;
}

// A JPEG whose frame header is there but which ends where its picture data
// would start.
inline Bytes JpegWithoutScan() {
    Bytes bytes = MakeJfifJpeg(40, 30);
    for (std::size_t i = 2; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) {
            bytes.resize(i);
            break;
        }
    }
    return bytes;
}

}  // namespace quirelle::testing
