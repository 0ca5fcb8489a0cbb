// Turning any picture into an image stream the PDF writer embeds as it is:
// a baseline JPEG, zlib data with PNG predictors, or Group 4 data of a
// picture of two colours.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pdf/pdf_document_writer.h"
#include "platform/file_at.h"
#include "platform/prompts.h"

namespace quirelle {

// The most pixels a picture converted with the default settings may have:
// enough for a 10000 x 10000 scan. A picture above it is refused before its
// pixels are allocated.
inline constexpr std::uint64_t kDefaultPixelLimit = 100'000'000;

// How converted pictures are stored.
enum class Compression {
    // By what the picture holds: two colours as 1-bit Group 4, a palette's
    // worth of colours (or under 64 pixels a side) without loss,
    // photographs as JPEG.
    Auto,
    // Every picture as JPEG; a side too long for JPEG without loss.
    Jpeg,
    // Nothing lost: two colours as 1-bit Group 4, the rest with Flate.
    Lossless,
};

// The colours of converted pictures.
enum class ColourMode {
    Keep,           // as the picture has them
    Grey,           // every page grey
    BlackAndWhite,  // every page 1-bit, by an adaptive threshold (for text)
};

struct ConversionOptions {
    int quality = 75;  // JPEG quality, 1..100
    Compression compression = Compression::Auto;
    ColourMode colour = ColourMode::Keep;
    int frame = 0;  // which page of a multi-page TIFF / frame of an animation
};

enum class ConversionFailure {
    None,
    Picture,      // the picture itself: not readable, damaged, too large, ...
    NoMemory,     // memory ran out while decoding or encoding: try again alone
    Environment,  // writing the staged file failed (disk full, read-only, ...): `error` is errno
};

struct ConversionResult {
    bool ok = false;
    Reason reason;  // why, when !ok
    ConversionFailure failure = ConversionFailure::None;
    int error = 0;  // errno for Environment

    // When ok: how the staged file's bytes are declared (length = its size),
    // and what the page layout needs to know. The picture is already upright.
    PdfImage image;
    double dpiX = 0;
    double dpiY = 0;
    int frameCount = 1;  // frames or pages the source holds

    // When ok and not empty: nothing was written at the target, the stream
    // is these byte ranges of the source one after another (a PNG's image
    // data taken as it is), to be copied from the source when its page is
    // written. `sourceSize` and `sourceModified` (st_mtim, nanoseconds) are
    // the file's as the ranges were read, so that a file changed since is
    // noticed instead of copied.
    struct ByteRange {
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
    };
    std::vector<ByteRange> sourceRanges;
    std::uint64_t sourceSize = 0;
    std::int64_t sourceModified = 0;
};

// What a picture's header tells before it is decoded.
struct PictureProbe {
    bool ok = false;
    Reason reason;            // when !ok, as for ConversionResult
    std::uint32_t width = 0;  // 0 when the format only knows while decoding
    std::uint32_t height = 0;
    int frameCount = 1;
    bool oneBit = false;   // the header says one bit a pixel
    bool palette = false;  // the header says palette indices
    // Peak bytes a conversion of one frame is expected to hold: into a JPEG,
    // and losslessly.
    std::uint64_t memoryNeeded = 0;
    std::uint64_t losslessMemoryNeeded = 0;
    // Into a JPEG in the picture's own colours, where the decoder hands
    // the encoder its YCbCr planes for that and it takes less than
    // memoryNeeded; 0 otherwise.
    std::uint64_t planesMemoryNeeded = 0;
};

class ImageConverter {
public:
    virtual ~ImageConverter() = default;

    // Decodes frame `options.frame` of `source` (format found by content),
    // turns it upright (EXIF, HEIF irot/imir, ...), into sRGB from its own
    // colour space, lays transparent pixels over white, and writes the
    // image stream to `target` as options.compression chooses: a baseline
    // JFIF JPEG at options.quality, zlib data, or Group 4 data. A picture above the pixel limit is refused. On failure no file
    // is left at `target`; the file goes through a temporary name in its
    // folder. Safe to call from several threads at once.
    virtual ConversionResult Convert(const std::filesystem::path& source, const FileAt& target,
                                     const ConversionOptions& options) = 0;

    // Reads only the header.
    virtual PictureProbe Probe(const std::filesystem::path& source) = 0;

    // The open dialog's filters: "All Images" with every readable format's
    // patterns first, then one entry per format.
    virtual std::vector<FileFilter> ReadableFormats() = 0;
};

}  // namespace quirelle
