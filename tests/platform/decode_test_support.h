// Fixtures and checks shared by the decoder suites.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QTransform>

#include <gtest/gtest.h>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/decode/picture_decoder.h"

namespace quirelle::testing {

// Decodes bytes held in memory, as DecodePicture reads a file.
DecodeResult DecodeBytes(const QByteArray& bytes, int frame = 0,
                         std::uint64_t pixelLimit = 100'000'000);
HeaderInfo ProbeBytes(const QByteArray& bytes);

QByteArray ReadFixture(const std::filesystem::path& file);

// `image` saved by Qt in `format` ("PNG", "BMP", ...).
QByteArray Saved(const QImage& image, const char* format);

// Runs a command through the shell; true when it exits with 0.
bool Run(const std::string& command);

// The colour of the pixel laid over white, as it is shown on a page.
QColor OnWhite(const QImage& image, int x, int y);

::testing::AssertionResult Near(QColor actual, QColor expected, int tolerance = 12);

// A page drawn `scale` times larger, one pixel back from the middle of
// each block: there poppler's smoothing of neighbouring pixels does not
// reach.
QImage BlockMiddles(const QImage& drawn, int scale);

// 64 x 32 in four flat blocks, so that a turn or a mirror shows: reddish
// top left, greenish top right, bluish bottom left, yellowish bottom right.
QImage Quadrants();

// `picture` shows Quadrants() turned by `transform` (as QImage::transformed
// applies it), each block's centre within `tolerance`, its colours read in
// `space` (invalid for sRGB) and turned into sRGB.
::testing::AssertionResult ShowsQuadrants(const QImage& picture, const QTransform& transform,
                                          int tolerance = 12);

QByteArray AdobeRgbProfile();

// `picture` encoded as HEIC by libheif, with an orientation (irot/imir
// boxes, from EXIF's values 1..8) and, when given, an ICC profile.
QByteArray Heic(const QImage& picture, int orientation, const QByteArray& icc);

// `picture` encoded losslessly by libjxl with an orientation (1..8, as in
// EXIF) and, when given, an ICC profile.
QByteArray Jxl(const QImage& picture, int orientation, const QByteArray& icc);

// A PNG chunk: length, type, data and CRC.
QByteArray PngChunk(const char* type, const QByteArray& data);
QByteArray BigEndian32(std::uint32_t value);

}  // namespace quirelle::testing
