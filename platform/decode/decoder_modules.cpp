/*
 * Stands in for decoders that live in loadable modules: each call fetches the module's
 * FormatDecoder and forwards to it, or refuses with the loader's failure text. The module is a
 * template argument, so each instantiation is a plain function that fits a FormatDecoder pointer.
 */
#include "platform/decode/decoder_modules.h"

#include "platform/decode/decode_support.h"
#include "platform/module_loader.h"

namespace quirelle {
namespace {

// Call after Get() has returned null, as the failure text is read from the same loader.
Reason Missing(const LoadedModule<FormatDecoder>& loaded) {
    Reason reason{ReasonId::DecoderMissing};
    reason.detail = loaded.failure();
    return reason;
}

template <const ModuleName& module>
LoadedModule<FormatDecoder>& Loaded() {
    // One static for each module, shared by its probe and decode functions; C++ makes its first
    // construction thread-safe.
    static LoadedModule<FormatDecoder> loaded(module);
    return loaded;
}

template <const ModuleName& module>
HeaderInfo Probe(QIODevice& device) {
    LoadedModule<FormatDecoder>& loaded = Loaded<module>();
    const FormatDecoder* decoder = loaded.Get();
    return decoder ? decoder->probe(device) : decode::HeaderRefused(Missing(loaded));
}

template <const ModuleName& module>
DecodeResult Decode(QIODevice& device, int frame, std::uint64_t pixelLimit) {
    LoadedModule<FormatDecoder>& loaded = Loaded<module>();
    const FormatDecoder* decoder = loaded.Get();
    return decoder ? decoder->decode(device, frame, pixelLimit) : decode::Refused(Missing(loaded));
}

template <const ModuleName& module>
DecodeResult DecodeJpegPlanes(QIODevice& device, std::uint64_t pixelLimit) {
    LoadedModule<FormatDecoder>& loaded = Loaded<module>();
    const FormatDecoder* decoder = loaded.Get();
    if (!decoder)
        return decode::Refused(Missing(loaded));
    // The outer decoder's pointer is set whatever the module offers, so a module without this
    // function is handled here by decoding frame 0 whole.
    return decoder->decodeJpegPlanes ? decoder->decodeJpegPlanes(device, pixelLimit)
                                     : decoder->decode(device, 0, pixelLimit);
}

}  // namespace

// The fields are filled by position: the nullptr holds the place of `decodeSmall`.
const FormatDecoder kHeifModuleDecoder{&Probe<kHeifModule>, &Decode<kHeifModule>, nullptr,
                                       &DecodeJpegPlanes<kHeifModule>};
const FormatDecoder kJxlModuleDecoder{&Probe<kJxlModule>, &Decode<kJxlModule>};

}  // namespace quirelle
