// Small real pictures made on the spot for tests, written with libjpeg-turbo.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quirelle::testing {

using Bytes = std::vector<unsigned char>;

enum class FixtureColor { Rgb, Gray, Cmyk };

// A baseline JFIF JPEG (SOI, APP0 JFIF, tables, SOF0, ...). Each pixel is
// a gradient so that the picture is not flat.
Bytes MakeJfifJpeg(int width, int height, FixtureColor color = FixtureColor::Rgb, int quality = 75);

// The same picture as a progressive JFIF JPEG (its frame header is SOF2).
Bytes MakeProgressiveJpeg(int width, int height);

// A colour JPEG with arithmetic coding (SOF9), which a PDF cannot hold:
// it is converted.
Bytes MakeArithmeticJpeg(int width, int height);

// A JPEG as cameras write it: SOI, an Exif APP1 segment carrying the given
// orientation tag (1..8), then the rest of a baseline JPEG without APP0.
Bytes MakeExifJpeg(int width, int height, int orientation = 1);

// A baseline CMYK JPEG as the encoder writes it: SOI, then Adobe APP14
// (transform 0) and no JFIF segment.
Bytes MakeAdobeCmykJpeg(int width, int height);

// A baseline JFIF JPEG whose four quadrants are red (top left), green (top
// right), blue (bottom left) and white (bottom right), to see how it is
// turned on a page.
Bytes MakeQuadrantJpeg(int width, int height);

// One marker segment: 0xFF, the marker, the 16-bit length, the payload.
Bytes JpegSegment(unsigned char marker, const Bytes& payload);

// MakeQuadrantJpeg(64, 32) as a camera would store it under the EXIF
// `orientation` (1..8): turned or mirrored losslessly by libjpeg-turbo the
// opposite way, so that a viewer obeying the tag shows the quadrants as
// MakeQuadrantJpeg draws them.
// The tag is stored as the TIFF type `type`: 3 SHORT, as the standard
// says, or 4 LONG or 9 SLONG, as some writers do.
Bytes MakeOrientedQuadrantJpeg(int orientation, int type = 3);

// The JPEG with an Exif APP1 segment carrying `orientation` (stored as
// `type`, see above) right after SOI.
Bytes WithExifOrientation(Bytes jpeg, int orientation, int type = 3);

// The JPEG with `profile` in `chunks` APP2 "ICC_PROFILE" segments right
// after its first segment, numbered in order.
Bytes WithIccProfile(Bytes jpeg, const Bytes& profile, int chunks);

// The smallest well-formed ICC profile header (no tags) for the colour
// space "RGB ", "GRAY" or "CMYK", padded to `size` bytes (at least 128).
Bytes MakeIccProfile(const char* colorSpace, std::size_t size = 132);

Bytes ReadFileBytes(const std::filesystem::path& file);
void WriteFileBytes(const std::filesystem::path& file, const Bytes& bytes);

// A fresh empty folder under the system's temporary folder, removed with
// everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

}  // namespace quirelle::testing
