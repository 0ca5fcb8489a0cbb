/*
 * Ties each format name to the functions that probe and decode it. The constants adapt readers of
 * differing signatures to FormatDecoder, with captureless lambdas where arguments must be added or
 * dropped, and a table maps names to them. DecoderOf searches that table, while FallbackDecoder
 * gives the plain Qt reader without a lookup.
 */
#include "platform/decode/format_decoders.h"

#include <QIODevice>

#include <string_view>

#include "platform/decode/bmp_decoder.h"
#include "platform/decode/decode_support.h"
#include "platform/decode/decoder_modules.h"
#include "platform/decode/gif_decoder.h"
#include "platform/decode/jpeg2000_decoder.h"
#include "platform/decode/png_decoder.h"
#include "platform/decode/qt_decoder.h"
#include "platform/decode/tiff_decoder.h"

namespace quirelle {
namespace {

// The decoders, each in its file under platform/decode/, shaped alike.
constexpr FormatDecoder kQt{[](QIODevice& device) { return decode::ProbeWithQt(device); },
                            [](QIODevice& device, int frame, std::uint64_t pixelLimit) {
                                // No format name is passed here, unlike for TGA below.
                                return decode::DecodeWithQt(device, frame, pixelLimit);
                            }};
// Qt's icon reader takes most TGA headers for a cursor's, so a TGA is read
// as nothing else.
constexpr FormatDecoder kTga{[](QIODevice& device) { return decode::ProbeWithQt(device, "tga"); },
                             [](QIODevice& device, int frame, std::uint64_t pixelLimit) {
                                 // The probe and the decode must both name the format, or the two
                                 // could take the same file for different things.
                                 return decode::DecodeWithQt(device, frame, pixelLimit, "tga");
                             }};
constexpr FormatDecoder kPng{&decode::ProbePng,
                             [](QIODevice& device, int, std::uint64_t pixelLimit) {
                                 // The frame number is dropped, so any frame asked for gives the
                                 // same picture; JPEG 2000 does likewise.
                                 return decode::DecodePng(device, pixelLimit);
                             }};
// These two take a frame number themselves, so their functions fit the pointers without a lambda.
constexpr FormatDecoder kTiff{&decode::ProbeTiff, &decode::DecodeTiff};
constexpr FormatDecoder kGif{&decode::ProbeGif, &decode::DecodeGif};
constexpr FormatDecoder kJpeg2000{&decode::ProbeJpeg2000,
                                  [](QIODevice& device, int, std::uint64_t pixelLimit) {
                                      return decode::DecodeJpeg2000(device, pixelLimit);
                                  },
                                  &decode::DecodeJpeg2000Reduced};
// BMPs whose pixels are laid out by bit masks have a reader of their own;
// Qt's reads the rest.
constexpr FormatDecoder kBmp{[](QIODevice& device) {
                                 // Head leaves the device past the bytes it read, so the reader
                                 // chosen here cannot count on finding it at the start.
                                 return decode::IsBitFieldBmp(decode::Head(device, kSniffBytes))
                                            ? decode::ProbeBitFieldBmp(device)
                                            : decode::ProbeWithQt(device);
                             },
                             [](QIODevice& device, int frame, std::uint64_t pixelLimit) {
                                 // Nothing is kept from the probe, so the headers are judged
                                 // again, by the same test and the same number of bytes, to reach
                                 // the same reader. The bit-mask reader takes no frame number;
                                 // Qt's does.
                                 return decode::IsBitFieldBmp(decode::Head(device, kSniffBytes))
                                            ? decode::DecodeBitFieldBmp(device, pixelLimit)
                                            : decode::DecodeWithQt(device, frame, pixelLimit);
                             }};

struct NamedDecoder {
    std::string_view format;  // the name of its row in the table of formats
    // Not owned: it points at a constant that lasts as long as the program.
    const FormatDecoder* decoder;
};

// The names must equal those in the table of formats to the letter, case and spaces included:
// "JPEG XL" finds its row, "JPEG-XL" would find none. Several rows may share one decoder.
constexpr NamedDecoder kDecoders[] = {
    {"JPEG", &kQt},
    {"PNG", &kPng},
    {"GIF", &kGif},
    {"TIFF", &kTiff},
    {"BMP", &kBmp},
    {"WebP", &kQt},
    {"AVIF", &kHeifModuleDecoder},
    {"HEIC", &kHeifModuleDecoder},
    {"JPEG XL", &kJxlModuleDecoder},
    {"JPEG 2000", &kJpeg2000},
    {"ICO", &kQt},
    {"CUR", &kQt},
    {"ICNS", &kQt},
    {"MNG", &kQt},
    {"Netpbm", &kQt},
    {"XPM", &kQt},
    {"TGA", &kTga},
    {"WBMP", &kQt},
    {"XBM", &kQt},
};

}  // namespace

const FormatDecoder* DecoderOf(const PictureFormat& format) {
    for (const NamedDecoder& row : kDecoders)
        if (row.format == format.name)
            return row.decoder;
    // Reached when no name matches; callers must test for null before using the result.
    return nullptr;
}

const FormatDecoder& FallbackDecoder() {
    // The same object as the rows served by Qt, so its `decodeSmall` and `decodeJpegPlanes` are
    // null and must be tested before a call.
    return kQt;
}

}  // namespace quirelle
