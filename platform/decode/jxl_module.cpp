// The module that carries the JPEG XL decoder and libjxl (see decoder_modules.h).
#include "platform/decode/format_decoders.h"
#include "platform/decode/jxl_decoder.h"

extern "C" __attribute__((visibility("default"))) const quirelle::FormatDecoder*
quirelle_jxl_decoder() {
    static const quirelle::FormatDecoder decoder{
        &quirelle::decode::ProbeJxl, [](QIODevice& device, int, std::uint64_t pixelLimit) {
            return quirelle::decode::DecodeJxl(device, pixelLimit);
        }};
    return &decoder;
}
