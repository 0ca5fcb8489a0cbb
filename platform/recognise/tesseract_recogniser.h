// TextRecogniser on libtesseract, in this process: the decoded picture is
// handed to the engine as grey pixels at its own resolution. The engine is
// the OCR module's (page_reader.h), loaded by the first recogniser that is
// asked whether it can run or to recognise; its languages are checked
// without it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/recognise/page_reader.h"
#include "platform/recognise/text_recogniser.h"

namespace quirelle {

class TesseractRecogniser : public TextRecogniser {
public:
    // `languages` as ParseLanguages gives them; the data is looked for in
    // `tessdata`. A picture above `pixelLimit` pixels is refused.
    TesseractRecogniser(std::vector<std::string> languages, std::filesystem::path tessdata,
                        std::uint64_t pixelLimit);
    ~TesseractRecogniser() override;

    // A language that is not installed (OcrLanguageMissing), or the OCR
    // module that cannot be loaded (OcrModuleMissing).
    Message Problem() const override;
    Recognition Recognise(const std::filesystem::path& source,
                          const RecognitionRequest& request) override;
    std::size_t Help(const std::function<bool()>& stillNeeded,
                     const HelperMemory& memory) override;
    std::uint64_t MemoryNeeded(std::uint64_t pixels) const override;

private:
    // The module's reader, opened once; null when the module is missing.
    PageReader* Reader() const;

    const std::vector<std::string> m_languages;
    const std::filesystem::path m_tessdata;
    const std::uint64_t m_pixelLimit;
    mutable std::once_flag m_opened;
    mutable std::unique_ptr<PageReader> m_reader;
};

}  // namespace quirelle
