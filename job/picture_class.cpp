#include "job/picture_class.h"

#include "job/jpeg_source.h"
#include "platform/output_file.h"

namespace quirelle {

PictureClass ClassifyPicture(const std::filesystem::path& picture, bool lossless,
                             ImageConverter& converter) {
    PictureClass found;
    {
        SourceFile file;
        if (!file.Open(picture)) {
            found.reason = UnreadableFile(file.error());
            return found;
        }
        const JpegSource jpeg = ReadJpegSource(file);
        if (jpeg.kind == JpegSourceKind::Embeddable) {
            found.handling = PictureHandling::KeptAsIs;
            found.width = jpeg.frame.width;
            found.height = jpeg.frame.height;
            found.orientation = jpeg.frame.orientation;
            found.dpiX = jpeg.frame.dpiX;
            found.dpiY = jpeg.frame.dpiY;
            return found;
        }
        if (jpeg.kind == JpegSourceKind::Damaged) {
            found.reason = jpeg.reason;
            return found;
        }
    }
    const PictureProbe probe = converter.Probe(picture);
    if (!probe.ok) {
        found.reason = probe.reason;
        return found;
    }
    found.handling = lossless ? PictureHandling::Lossless : PictureHandling::Converted;
    found.width = probe.width;
    found.height = probe.height;
    return found;
}

}  // namespace quirelle
