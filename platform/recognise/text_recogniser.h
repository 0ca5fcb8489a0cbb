// Finding the words on a picture (OCR), behind an interface of its own so
// that the job can ask for them without knowing the engine, and tests can
// script one. No Qt here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "pdf/pdf_text_layer.h"
#include "platform/message.h"

namespace quirelle {

struct RecognitionRequest {
    int frame = 0;         // the page of a TIFF, the frame of an animation
    int quarterTurns = 0;  // clockwise, on top of the picture's own orientation (EXIF)
    // Find how the text lies (sideways, upside down) and turn the picture
    // so that it reads upright before recognising it.
    bool turnUpright = true;
};

// The memory of the engine a helping thread holds, counted beside the
// pictures' own: `take` is asked before the helper takes an engine and
// says no while that much is not free; `give` follows once the helper
// has handed the engine back. Empty ones leave the engine uncounted.
struct HelperMemory {
    std::function<bool()> take;
    std::function<void()> give;
};

struct Recognition {
    bool ok = false;
    Reason reason;          // why, when !ok: the picture cannot be decoded, or NotRecognised
    bool noMemory = false;  // memory ran out; the picture may do alone
    // Clockwise quarter turns (0..3) that orientation detection added to
    // the request's, so that the page shows the text upright.
    int uprightTurns = 0;
    // The words, in the pixels of the picture turned by both; no line when
    // the picture holds no text.
    PdfTextLayer text;
};

class TextRecogniser {
public:
    virtual ~TextRecogniser() = default;

    // An empty message when the recogniser can run; otherwise why not (a
    // language whose data is not installed, with its Debian package).
    virtual Message Problem() const = 0;

    // Decodes frame `request.frame` of `source` at its own resolution, turns
    // it as asked and recognises it. Safe to call from several threads at
    // once: each call uses an engine no other call uses meanwhile.
    virtual Recognition Recognise(const std::filesystem::path& source,
                                  const RecognitionRequest& request) = 0;

    // Lends the calling thread to the recognitions other threads run
    // meanwhile, until `stillNeeded` says no further picture can come; a
    // recogniser that cannot share a picture's work returns at once. It
    // holds an engine only while `memory` lets it. Returns how many parts
    // of pictures it recognised.
    virtual std::size_t Help(const std::function<bool()>& stillNeeded,
                             const HelperMemory& memory) {
        (void)stillNeeded;
        (void)memory;
        return 0;
    }

    // Peak bytes one recognition of a picture of `pixels` pixels holds,
    // its decoded picture included.
    virtual std::uint64_t MemoryNeeded(std::uint64_t pixels) const = 0;
};

}  // namespace quirelle
