// A converter whose Probe first makes sure a JPEG's headers can be read.
//
// Qt 6.4's JPEG reader leaves the pixel format it reports uninitialised
// when the headers fail to parse (a file cut off before its picture data),
// and the Qt probe behind ImageConverter then indexes a table with it: a
// crash now and then. The dialog probes every picture of its list in the
// background, so such a file must be refused before the probe sees it.
#pragma once

#include "platform/image_converter.h"

namespace quirelle {

class CheckedProbeConverter : public ImageConverter {
public:
    // `converter` is not owned and must outlive this object.
    explicit CheckedProbeConverter(ImageConverter& converter) : m_converter(converter) {}

    ConversionResult Convert(const std::filesystem::path& source,
                             const std::filesystem::path& target,
                             const ConversionOptions& options) override {
        return m_converter.Convert(source, target, options);
    }
    // A file that starts as a JPEG but whose headers Qt cannot read is
    // refused as damaged; everything else is the converter's Probe.
    PictureProbe Probe(const std::filesystem::path& source) override;
    std::vector<FileFilter> ReadableFormats() override { return m_converter.ReadableFormats(); }

private:
    ImageConverter& m_converter;
};

}  // namespace quirelle
