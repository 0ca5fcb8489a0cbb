// quirelle-cli's ImageConverter: the converter module's (converter_module.h),
// loaded on the first picture that must be probed or converted. When the
// module cannot be loaded, every such picture is refused with a reason
// that names it, as a missing decoder module is, and the pictures that go
// into their pages as they are still get theirs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/converter_module.h"
#include "platform/image_converter.h"
#include "platform/recognise/text_recogniser.h"

namespace quirelle {

class LoadedConverter : public ImageConverter {
public:
    explicit LoadedConverter(std::uint64_t pixelLimit = kDefaultPixelLimit);
    ~LoadedConverter() override;

    // Safe from several threads at once, as the module's converter is; the
    // first call loads the module while the others wait.
    ConversionResult Convert(const std::filesystem::path& source, const FileAt& target,
                             const ConversionOptions& options) override;
    PictureProbe Probe(const std::filesystem::path& source) override;
    // From the table of formats, without the module.
    std::vector<FileFilter> ReadableFormats() override;

    std::uint64_t pixelLimit() const { return m_pixelLimit; }

    // OCR decodes every picture, so this loads the module at once. Its
    // Problem() names a language that is not installed first, then the
    // module when it cannot be loaded, before anything is staged.
    std::unique_ptr<TextRecogniser> Recogniser(const std::vector<std::string>& languages,
                                               const std::filesystem::path& tessdata);

private:
    // The module's converter; null when the module cannot be loaded.
    ImageConverter* Converter();

    const std::uint64_t m_pixelLimit;
    std::once_flag m_made;
    std::unique_ptr<ImageConverter> m_converter;
};

}  // namespace quirelle
