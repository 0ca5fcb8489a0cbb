// The module that carries the HEIF decoder and libheif (see decoder_modules.h).
#include "platform/decode/format_decoders.h"
#include "platform/decode/heif_decoder.h"

// Hands out, under an unmangled C name, one table of functions that leads to ProbeHeif and
// DecodeHeif.
extern "C" __attribute__((visibility("default"))) const quirelle::FormatDecoder*
quirelle_heif_decoder() {
    // Static, so the returned pointer outlives the call.
    static const quirelle::FormatDecoder decoder{
        &quirelle::decode::ProbeHeif,
        [](QIODevice& device, int, std::uint64_t pixelLimit) {
            return quirelle::decode::DecodeHeif(device, pixelLimit);
        },
        nullptr,
        [](QIODevice& device, std::uint64_t pixelLimit) {
            // Success does not promise planes: for HEVC or a picture with alpha, DecodeHeif falls
            // back to an RGB image.
            return quirelle::decode::DecodeHeif(device, pixelLimit,
                                                quirelle::DecodeInto::JpegPlanes);
        }};
    return &decoder;
}
