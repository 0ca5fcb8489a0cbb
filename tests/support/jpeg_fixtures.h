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

// A JPEG as cameras write it: SOI, an Exif APP1 segment carrying the given
// orientation tag (1..8), then the rest of a baseline JPEG without APP0.
Bytes MakeExifJpeg(int width, int height, int orientation = 1);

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
