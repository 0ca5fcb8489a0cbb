// Good and bad JPEG headers for the frame-header probe: the probe's test
// table, and the starting corpus of the fuzz targets.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/jpeg_fixtures.h"

namespace quirelle::testing {

struct JpegSample {
    std::string name;
    Bytes bytes;
    // What the probe must find; found == false leaves the rest unused.
    bool found = false;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    int components = 0;
    bool adobeApp14 = false;
};

// A JFIF file as far as its frame header: SOI, APP0 (16 bytes), one
// quantisation table (67 bytes), then SOF0 at byte 89 with these fields.
Bytes MakeHeaderOnlyJpeg(std::uint16_t height, std::uint16_t width, unsigned char components);

std::vector<JpegSample> JpegSamples();

// Writes every sample as <name>.jpg into `folder` (created when missing),
// and a few whole pictures with Adobe, Exif and ICC segments.
void WriteJpegSamples(const std::filesystem::path& folder);

}  // namespace quirelle::testing
