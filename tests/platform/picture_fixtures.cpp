/*
 * Makes test pictures in memory, either by letting Qt encode a QImage or by assembling a PNG from
 * a recipe. On the PNG path PatternPng fills in the samples, and MakePng filters them row by row,
 * compresses them and wraps them in chunks through PutPngChunk. Both compute the row size from
 * BitsPerPixel in the same way, so the samples of one fit the other.
 */
#include "tests/platform/picture_fixtures.h"

#include <zlib.h>
#include <QBuffer>
#include <QByteArray>

#include <algorithm>

#include "tests/platform/image_stream.h"

namespace quirelle::testing {
namespace {

void PutBig16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v));
}

int BitsPerPixel(const PngRecipe& recipe) {
    // Indexed by PNG colour type; 1 and 5 do not exist and hold 0. RGBA at 16 bits gives 4 * 16 =
    // 64. The type must lie in 0..6, as nothing checks it here.
    const int channels[] = {1, 0, 3, 1, 2, 0, 4};
    return channels[recipe.colourType] * recipe.bitDepth;
}

}  // namespace

Bytes Encoded(const QImage& image, const char* format, int quality) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality))
        return {};
    return Bytes(data.begin(), data.end());
}

QImage Solid(int width, int height, QColor color, QImage::Format format) {
    QImage image(width, height, format);
    image.fill(color);
    return image;
}

QImage Pattern(int width, int height, QImage::Format format) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(
                x, y, qRgb((x * 37 + y * 11) & 0xFF, (x * 5 + y * 71) & 0xFF, (x * y + 90) & 0xFF));
    return image.convertToFormat(format);
}

void PutBig32(Bytes& out, std::uint32_t v) {
    PutBig16(out, v >> 16);
    PutBig16(out, v & 0xFFFF);
}

void PutPngChunk(Bytes& out, const char* type, const Bytes& data) {
    PutBig32(out, static_cast<std::uint32_t>(data.size()));
    // The checksum covers the type and the data but not the length, so these two are gathered
    // apart before they are written.
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    PutBig32(out,
             static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

Bytes Compressed(const Bytes& bytes) {
    // compress() needs the room available in size and puts the length used there, hence the resize
    // afterwards.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    Bytes out(size);
    if (compress(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size())) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

PngRecipe PatternPng(std::uint32_t width, std::uint32_t height, int colourType, int bitDepth) {
    PngRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.colourType = colourType;
    recipe.bitDepth = bitDepth;
    // Rows start on a byte boundary, so the bits are rounded up: 10 pixels of 1 bit take (10 + 7)
    // / 8 = 2 bytes.
    const std::size_t rowBytes = (width * static_cast<std::uint32_t>(BitsPerPixel(recipe)) + 7) / 8;
    recipe.samples.resize(rowBytes * height);
    for (std::size_t i = 0; i < recipe.samples.size(); ++i)
        recipe.samples[i] = static_cast<unsigned char>(i * 7 + i / rowBytes * 13);
    return recipe;
}

Bytes MakePng(const PngRecipe& recipe, Bytes* idat) {
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr;
    PutBig32(ihdr, recipe.width);
    PutBig32(ihdr, recipe.height);
    ihdr.insert(ihdr.end(), {static_cast<unsigned char>(recipe.bitDepth),
                             static_cast<unsigned char>(recipe.colourType), 0, 0,
                             static_cast<unsigned char>(recipe.interlace)});
    PutPngChunk(png, "IHDR", ihdr);
    for (const auto& [type, data] : recipe.chunks)
        PutPngChunk(png, type.c_str(), data);

    const std::size_t rowBytes = (recipe.width * BitsPerPixel(recipe) + 7) / 8;
    // Filters look back one whole pixel, but at least one byte: 16-bit RGB looks back 6 bytes,
    // 1-bit grey looks back 1.
    const std::size_t bpp = std::max(1, BitsPerPixel(recipe) / 8);
    Bytes filtered;
    for (std::size_t y = 0; y < recipe.height; ++y) {
        const int type = static_cast<int>((y + static_cast<std::size_t>(recipe.firstFilter)) % 5);
        filtered.push_back(static_cast<unsigned char>(type));
        for (std::size_t i = 0; i < rowBytes; ++i) {
            // Predictions are made from the unfiltered samples, as a reader has them once it has
            // undone the earlier bytes. The recipe must hold rowBytes * height samples, since the
            // index is not checked.
            auto at = [&](std::size_t row, std::size_t col) -> int {
                return recipe.samples[row * rowBytes + col];
            };
            const int x = at(y, i);
            const int a = i >= bpp ? at(y, i - bpp) : 0;
            const int b = y ? at(y - 1, i) : 0;
            const int c = y && i >= bpp ? at(y - 1, i - bpp) : 0;
            const int predicted[] = {0, a, b, (a + b) / 2, PaethPredictor(a, b, c)};
            // The difference wraps modulo 256, as PNG filtering asks: 3 - 5 is stored as 254.
            filtered.push_back(static_cast<unsigned char>(x - predicted[type]));
        }
    }
    const Bytes data = Compressed(filtered);
    if (idat)
        *idat = data;
    const std::size_t pieces = static_cast<std::size_t>(std::max(1, recipe.idatChunks));
    // Rounded up so that the pieces cover all the data: 10 bytes in 4 pieces gives a step of 3 and
    // chunks of 3, 3, 3 and 1. Short data can end in fewer chunks than asked for, and empty data
    // writes none.
    const std::size_t step = (data.size() + pieces - 1) / pieces;
    for (std::size_t at = 0; at < data.size(); at += step)
        PutPngChunk(
            png, "IDAT",
            Bytes(data.begin() + static_cast<std::ptrdiff_t>(at),
                  data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), at + step))));
    PutPngChunk(png, "IEND", {});
    return png;
}

}  // namespace quirelle::testing
