// The decoders whose codec libraries are large (libheif with its HEVC and
// AV1 decoders, libjxl with highway): each lives in a module of its own in
// lib/quirelle/decoders/ (module_loader.h), loaded when the first such
// picture is met, so that a run without one never loads those libraries
// nor pays for their start-up.
//
// A module exports one C function, named by kHeifModule and kJxlModule,
// that gives its FormatDecoder. When a module cannot be loaded, every
// picture of its formats is refused with a reason that names the module,
// and the program goes on with the others.
#pragma once

#include "platform/decode/format_decoders.h"
#include "platform/module_loader.h"

namespace quirelle {

// The rows of the table of formats point at these: each loads its module
// once, on first use, from any thread, and then calls the module's own.
extern const FormatDecoder kHeifModuleDecoder;  // HEIC, HEIF and AVIF
extern const FormatDecoder kJxlModuleDecoder;   // JPEG XL

// What each module is called and the function it exports, which returns
// its const FormatDecoder*.
inline constexpr ModuleName kHeifModule{"decoders", "quirelle-heif.so", "quirelle_heif_decoder"};
inline constexpr ModuleName kJxlModule{"decoders", "quirelle-jxl.so", "quirelle_jxl_decoder"};

}  // namespace quirelle
