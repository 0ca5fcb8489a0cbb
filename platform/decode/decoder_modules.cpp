#include "platform/decode/decoder_modules.h"

#include <dlfcn.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <system_error>

#include "platform/decode/decode_support.h"

namespace quirelle {
namespace {

using Entry = const FormatDecoder* (*)();

// One module, loaded at most once for the life of the process; it is never
// unloaded, as the pictures it decoded may still hold its buffers.
struct LoadedModule {
    std::once_flag once;
    const FormatDecoder* decoder = nullptr;
    std::string failure;  // why it could not be loaded, for the user
};

const FormatDecoder* Load(const DecoderModule& module, LoadedModule& loaded) {
    std::call_once(loaded.once, [&] {
        const std::filesystem::path file = DecoderModuleFolder() / module.file;
        void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* error = ::dlerror();
            loaded.failure = error ? error : file.string();
            return;
        }
        const auto entry = reinterpret_cast<Entry>(::dlsym(handle, module.symbol));
        loaded.decoder = entry ? entry() : nullptr;
        if (!loaded.decoder)
            loaded.failure = file.string() + ": " + module.symbol + " is missing";
    });
    return loaded.decoder;
}

Reason Missing(const LoadedModule& loaded) {
    Reason reason{ReasonId::DecoderMissing};
    reason.detail = loaded.failure;
    return reason;
}

template <const DecoderModule& module>
LoadedModule& Loaded() {
    static LoadedModule loaded;
    return loaded;
}

template <const DecoderModule& module>
HeaderInfo Probe(QIODevice& device) {
    LoadedModule& loaded = Loaded<module>();
    const FormatDecoder* decoder = Load(module, loaded);
    return decoder ? decoder->probe(device) : decode::HeaderRefused(Missing(loaded));
}

template <const DecoderModule& module>
DecodeResult Decode(QIODevice& device, int frame, std::uint64_t pixelLimit) {
    LoadedModule& loaded = Loaded<module>();
    const FormatDecoder* decoder = Load(module, loaded);
    return decoder ? decoder->decode(device, frame, pixelLimit) : decode::Refused(Missing(loaded));
}

}  // namespace

const FormatDecoder kHeifModuleDecoder{&Probe<kHeifModule>, &Decode<kHeifModule>};
const FormatDecoder kJxlModuleDecoder{&Probe<kJxlModule>, &Decode<kJxlModule>};

std::filesystem::path DecoderModuleFolder() {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return "/usr/lib/quirelle/decoders";
    return program.parent_path().parent_path() / "lib" / "quirelle" / "decoders";
}

}  // namespace quirelle
