// TextRecogniser on libtesseract, in this process: the decoded picture is
// handed to the engine as grey pixels at its own resolution. Each thread
// that recognises gets an engine of its own (a recognition engine for the
// languages and one for orientation), kept for the next picture.
//
// Tesseract's own parallel loops (OpenMP, in Debian's build) are turned
// off: pages are recognised side by side instead, one engine per thread,
// which keeps every core busy without oversubscribing them.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/recognise/text_recogniser.h"

namespace quirelle {

class TesseractRecogniser : public TextRecogniser {
public:
    // `languages` as ParseLanguages gives them; the data is looked for in
    // `tessdata`. A picture above `pixelLimit` pixels is refused.
    TesseractRecogniser(std::vector<std::string> languages, std::filesystem::path tessdata,
                        std::uint64_t pixelLimit);
    ~TesseractRecogniser() override;

    Message Problem() const override;
    Recognition Recognise(const std::filesystem::path& source,
                          const RecognitionRequest& request) override;
    std::uint64_t MemoryNeeded(std::uint64_t pixels) const override;

private:
    struct Engine;
    // An idle engine, or a new one; null when none starts.
    std::unique_ptr<Engine> Take(bool orientation);
    void GiveBack(std::unique_ptr<Engine> engine);

    const std::vector<std::string> m_languages;
    const std::filesystem::path m_tessdata;
    const std::uint64_t m_pixelLimit;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Engine>> m_idle;
};

}  // namespace quirelle
