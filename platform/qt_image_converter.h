// ImageConverter on Qt's image readers (every installed format, plugins
// included) and libjpeg-turbo.
//
// A QCoreApplication (or QGuiApplication) must exist while it is used: Qt
// finds its image-format plugins through the application object, and
// without one only the built-in formats (PNG, BMP, PPM, XBM, XPM) are read.
#pragma once

#include <cstdint>

#include "platform/image_converter.h"

namespace quirelle {

class QtImageConverter : public ImageConverter {
public:
    static constexpr std::uint64_t kDefaultPixelLimit = quirelle::kDefaultPixelLimit;

    // Also sets Qt's process-wide image allocation limit to match, as a
    // backstop for formats that do not tell their size before decoding:
    // make the converter before any thread starts converting.
    explicit QtImageConverter(std::uint64_t pixelLimit = kDefaultPixelLimit);

    // Holds no mutable state: one object may serve several threads at once.
    ConversionResult Convert(const std::filesystem::path& source, const FileAt& target,
                             const ConversionOptions& options) override;

    PictureProbe Probe(const std::filesystem::path& source) override;

    std::vector<FileFilter> ReadableFormats() override;

    std::uint64_t pixelLimit() const { return m_pixelLimit; }

private:
    const std::uint64_t m_pixelLimit;
};

}  // namespace quirelle
