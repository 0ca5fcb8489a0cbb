/*
 * Builds JPEG byte strings in memory and pairs each with the result expected of the probe. One
 * well-formed header of 108 bytes is the base for most bad rows, which cut it short or overwrite
 * single bytes at fixed offsets. Those offsets hold only while MakeHeaderOnlyJpeg keeps its
 * segment sizes, so a change there must be carried into the table. The same table can be written
 * to disk, one file per row, with a few whole pictures added.
 */
#include "tests/pdf/jpeg_samples.h"

namespace quirelle::testing {
namespace {

// High and Low split a 16-bit field into JPEG's big-endian order: 0x0304 becomes 0x03, 0x04.
unsigned char High(unsigned value) {
    return static_cast<unsigned char>(value >> 8);
}
unsigned char Low(unsigned value) {
    return static_cast<unsigned char>(value & 0xFF);
}

Bytes Concat(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The size must not exceed bytes.size(): resize would then pad with zeros instead of cutting.
Bytes Truncated(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// at() throws when an offset lies outside the header, so a wrong one cannot pass unnoticed.
Bytes Patched(Bytes bytes, std::size_t at, unsigned char value) {
    bytes.at(at) = value;
    return bytes;
}

// An APP14 segment (as Adobe writes it: version 100, transform 0) placed
// right after APP0; `maker` is the start of its data.
Bytes WithApp14Segment(const Bytes& jpeg, const char (&maker)[6] = "Adobe") {
    // The length 0x000E counts its own 2 bytes, 5 letters and 7 more. With the marker the segment
    // adds 16 bytes; the terminator of `maker` is not written.
    const Bytes app14 = {0xFF,
                         0xEE,
                         0x00,
                         0x0E,
                         static_cast<unsigned char>(maker[0]),
                         static_cast<unsigned char>(maker[1]),
                         static_cast<unsigned char>(maker[2]),
                         static_cast<unsigned char>(maker[3]),
                         static_cast<unsigned char>(maker[4]),
                         0x00,
                         0x64,
                         0x00,
                         0x00,
                         0x00,
                         0x00,
                         0x00};
    // SOI (2), the APP0 marker (2) and APP0 (16) end at byte 20, so inserting there splits no
    // segment.
    Bytes out(jpeg.begin(), jpeg.begin() + 20);
    out = Concat(out, app14);
    out.insert(out.end(), jpeg.begin() + 20, jpeg.end());
    return out;
}

}  // namespace

Bytes MakeHeaderOnlyJpeg(std::uint16_t height, std::uint16_t width, unsigned char components) {
    Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',
                  0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
    jpeg.insert(jpeg.end(), {0xFF, 0xDB, 0x00, 0x43, 0x00});
    jpeg.insert(jpeg.end(), 64, 0x10);
    // The length 0x11 is 8 + 3 x 3: three component entries are written whatever `components`
    // says.
    const Bytes sof0 = {0xFF,        0xC0,       0x00,       0x11, 0x08, High(height), Low(height),
                        High(width), Low(width), components, 0x01, 0x22, 0x00,         0x02,
                        0x11,        0x01,       0x03,       0x11, 0x01};
    return Concat(jpeg, sof0);
}

std::vector<JpegSample> JpegSamples() {
    const Bytes header = MakeHeaderOnlyJpeg(480, 640, 3);
    const Bytes rgb = MakeJfifJpeg(64, 48);
    // APP0 length field at 4-5: 0xFFFF sends the walk past any small file.
    Bytes app0PastEnd = Patched(Patched(header, 4, 0xFF), 5, 0xFF);

    // Rows that stop after the bytes keep found == false. Patched offsets in the header: 1 ends
    // SOI, 5 is the low length byte of APP0, 8 and 10 are the 'I' and the zero of "JFIF", 20 is
    // the 0xFF of the table's marker. Cutting at 89 + 9 drops the component count.
    return {
        {"header_640x480", header, true, 640, 480, 3, false},
        {"jfif_rgb", rgb, true, 64, 48, 3, false},
        {"jfif_gray", MakeJfifJpeg(33, 17, FixtureColor::Gray), true, 33, 17, 1, false},
        {"jfif_cmyk", MakeJfifJpeg(40, 30, FixtureColor::Cmyk), true, 40, 30, 4, true},
        {"rgb_with_adobe_app14", WithApp14Segment(header), true, 640, 480, 3, true},
        {"height_width_order", MakeHeaderOnlyJpeg(0x0102, 0x0304, 1), true, 0x0304, 0x0102, 1,
         false},
        {"largest_size", MakeHeaderOnlyJpeg(0xFFFF, 0xFFFF, 4), true, 0xFFFF, 0xFFFF, 4, false},
        {"exif_first", MakeExifJpeg(32, 24)},
        {"progressive", MakeProgressiveJpeg(32, 24)},
        {"app0_length_past_end", app0PastEnd},
        {"app0_length_zero", Patched(header, 5, 0x00)},
        {"marker_not_ff", Patched(header, 20, 0xFE)},
        {"no_soi", Patched(header, 1, 0xD9)},
        {"jfif_misspelt", Patched(header, 8, 'X')},
        {"jfif_without_zero", Patched(header, 10, '!')},
        {"truncated_frame_header", Truncated(header, header.size() - 10)},
        {"truncated_before_components", Truncated(header, 89 + 9)},
        {"truncated_marker_code", Truncated(header, 89 + 1)},
        {"truncated_length_field", Truncated(header, 20 + 3)},
        {"only_signature", Truncated(header, 11)},
        {"ten_bytes", Truncated(header, 10)},
        {"empty", {}},
        {"zero_width", MakeHeaderOnlyJpeg(480, 0, 3)},
        {"zero_height", MakeHeaderOnlyJpeg(0, 640, 3)},
        {"two_components", MakeHeaderOnlyJpeg(480, 640, 2)},
        {"zero_components", MakeHeaderOnlyJpeg(480, 640, 0)},
        {"app14_of_another_maker", WithApp14Segment(header, "Adobf"), true, 640, 480, 3, false},
    };
}

void WriteJpegSamples(const std::filesystem::path& folder) {
    // Missing parents are created too, and an existing folder is no error.
    std::filesystem::create_directories(folder);
    for (const JpegSample& sample : JpegSamples())
        WriteFileBytes(folder / (sample.name + ".jpg"), sample.bytes);
    // What the broad frame reader looks for beyond the probe's headers.
    WriteFileBytes(folder / "frame_adobe_cmyk.jpg", MakeAdobeCmykJpeg(16, 8));
    WriteFileBytes(folder / "frame_exif_turned.jpg", MakeOrientedQuadrantJpeg(6));
    WriteFileBytes(folder / "frame_icc_three_chunks.jpg",
                   WithIccProfile(MakeJfifJpeg(16, 8), MakeIccProfile("RGB ", 400), 3));
}

}  // namespace quirelle::testing
