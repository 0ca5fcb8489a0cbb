/*
 * Makes small JPEG pictures and ICC profiles for tests, and handles the files and folders they are
 * kept in. The pictures start as computed pixels and go through TurboJPEG, or through libjpeg
 * itself for arithmetic coding. Exif, JFIF and ICC segments are then spliced into the finished
 * bytes near the start, which leaves the coded data alone but needs input that begins with the
 * two-byte SOI marker. TurboJPEG failures are thrown as runtime_error after the library's memory
 * is released.
 */
#include "tests/support/jpeg_fixtures.h"

#include <turbojpeg.h>

#include <cstdio>
// jpeglib.h needs FILE declared first.
#include <jpeglib.h>

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

namespace quirelle::testing {
namespace {

// `pixels` must hold width * height pixels in `pixelFormat` with no padding between rows, which is
// what the pitch of 0 tells the encoder.
Bytes CompressPixels(const std::vector<unsigned char>& pixels, int width, int height,
                     int pixelFormat, int subsampling, int quality, int flags) {
    tjhandle handle = tjInitCompress();
    if (!handle)
        throw std::runtime_error("tjInitCompress failed");
    // A null buffer makes TurboJPEG allocate one of the right size, which has to go back through
    // tjFree.
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    int rc = tjCompress2(handle, pixels.data(), width, 0, height, pixelFormat, &out, &outSize,
                         subsampling, quality, flags);
    Bytes result;
    if (rc == 0)
        result.assign(out, out + outSize);
    tjFree(out);
    tjDestroy(handle);
    // Thrown after the buffer and handle are released, so a failure leaks neither.
    if (rc != 0)
        throw std::runtime_error("tjCompress2 failed");
    return result;
}

// Colour ramps across and down, each channel shifted.
std::vector<unsigned char> Gradient(int width, int height, int channels) {
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * channels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                // The ramp across reaches 255 at the last column, and the guards avoid a division
                // by zero for a width of 1. The sum wraps at 256: with width 40, the last pixel of
                // the top row is 255 in channel 0 and 255 + 60 - 256 = 59 in channel 1.
                pixels[(static_cast<size_t>(y) * width + x) * channels + c] =
                    static_cast<unsigned char>((x * 255 / (width > 1 ? width - 1 : 1) + c * 60 +
                                                y * 97 / (height > 0 ? height : 1)) &
                                               0xFF);
            }
        }
    }
    return pixels;
}

// Sets up libjpeg by hand to reach its arithmetic coding switch. Errors go to the standard
// handler, which prints a message and ends the process, so there are no return codes to check.
Bytes CompressArithmetic(const std::vector<unsigned char>& pixels, int width, int height) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // With a null `out` the library allocates the buffer with malloc and enlarges it as needed.
    // Both variables hold their final values after jpeg_finish_compress.
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Depends on the input colour space set above and resets the coding parameters, so arith_code
    // has to be set after it.
    jpeg_set_defaults(&cinfo);
    cinfo.arith_code = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline, which is what ends the loop. The const_cast is
    // there because the row type is not const, though the encoder just reads the rows.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(pixels.data()) +
                       static_cast<std::size_t>(cinfo.next_scanline) * width * 3;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes result(out, out + outSize);
    // Destroying the compressor does not release the memory destination's buffer; it belongs to
    // the caller.
    std::free(out);
    return result;
}

// `channels` has to agree with `pixelFormat`, because Gradient sizes the buffer from the one and
// the encoder reads it by the other.
Bytes Compress(int width, int height, FixtureColor color, int quality, int flags) {
    int pixelFormat = TJPF_RGB;
    int subsampling = TJSAMP_420;
    int channels = 3;
    if (color == FixtureColor::Gray) {
        pixelFormat = TJPF_GRAY;
        subsampling = TJSAMP_GRAY;
        channels = 1;
    } else if (color == FixtureColor::Cmyk) {
        pixelFormat = TJPF_CMYK;
        subsampling = TJSAMP_444;
        channels = 4;
    }
    const std::vector<unsigned char> pixels = Gradient(width, height, channels);
    return CompressPixels(pixels, width, height, pixelFormat, subsampling, quality, flags);
}

// Length of the segment whose marker starts at `pos` (marker bytes excluded).
size_t SegmentLength(const Bytes& jpeg, size_t pos) {
    // The stored length counts its own two bytes, so the segment ends at pos + 2 + length.
    return (static_cast<size_t>(jpeg[pos + 2]) << 8) | jpeg[pos + 3];
}

// A whole APP0 segment of 18 bytes; its length 0x10 leaves out the marker. It declares version
// 1.1, a 1:1 pixel aspect and no thumbnail.
Bytes JfifApp0() {
    return {0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',  0x00,
            0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
}

}  // namespace

// The length field counts itself, so a payload may have at most 65533 bytes.
Bytes JpegSegment(unsigned char marker, const Bytes& payload) {
    const size_t length = payload.size() + 2;
    Bytes segment = {0xFF, marker, static_cast<unsigned char>(length >> 8),
                     static_cast<unsigned char>(length & 0xFF)};
    segment.insert(segment.end(), payload.begin(), payload.end());
    return segment;
}

Bytes MakeJfifJpeg(int width, int height, FixtureColor color, int quality) {
    Bytes jpeg = Compress(width, height, color, quality, 0);
    if (color == FixtureColor::Cmyk) {
        // The encoder writes an Adobe APP14 segment but no JFIF header for
        // CMYK; put a JFIF APP0 in front of it, as some editors do.
        Bytes app0 = JfifApp0();
        jpeg.insert(jpeg.begin() + 2, app0.begin(), app0.end());
    }
    return jpeg;
}

Bytes MakeProgressiveJpeg(int width, int height) {
    return Compress(width, height, FixtureColor::Rgb, 75, TJFLAG_PROGRESSIVE);
}

Bytes MakeArithmeticJpeg(int width, int height) {
    return CompressArithmetic(Gradient(width, height, 3), width, height);
}

Bytes MakeExifJpeg(int width, int height, int orientation) {
    Bytes jpeg = Compress(width, height, FixtureColor::Rgb, 75, 0);
    // Drop the APP0 JFIF segment that the encoder wrote after SOI.
    if (jpeg.size() > 4 && jpeg[2] == 0xFF && jpeg[3] == 0xE0) {
        // For the usual 16-byte JFIF length this erases bytes 2 to 19: two of marker and 16 of
        // segment.
        size_t length = SegmentLength(jpeg, 2);
        jpeg.erase(jpeg.begin() + 2, jpeg.begin() + 2 + 2 + static_cast<long>(length));
    }
    return WithExifOrientation(jpeg, orientation);
}

Bytes WithExifOrientation(Bytes jpeg, int orientation, int type) {
    // "Exif\0\0" + big-endian TIFF header + one IFD entry (Orientation),
    // whose value is left-justified in its four bytes.
    const auto value = static_cast<unsigned char>(orientation);
    // In big-endian order a SHORT fills the first two bytes and a LONG all four: orientation 6 is
    // 00 06 00 00 as type 3 and 00 00 00 06 as type 4 or 9.
    const Bytes stored = type == 3 ? Bytes{0x00, value, 0x00, 0x00} : Bytes{0, 0, 0, value};
    // TIFF offsets count from the "MM", not from the start of the payload, so the IFD at 8
    // directly follows the TIFF header.
    Bytes payload = {'E',  'x',  'i',  'f',
                     0x00, 0x00,  // Exif tag
                     'M',  'M',  0x00, 0x2A,
                     0x00, 0x00, 0x00, 0x08,  // header, IFD at 8
                     0x00, 0x01,              // one entry
                     0x01, 0x12, 0x00, static_cast<unsigned char>(type),
                     0x00, 0x00, 0x00, 0x01};
    payload.insert(payload.end(), stored.begin(), stored.end());
    payload.insert(payload.end(), {0x00, 0x00, 0x00, 0x00});  // no next IFD
    const Bytes app1 = JpegSegment(0xE1, payload);
    // Goes in right after SOI and so ahead of any segment already there.
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    return jpeg;
}

Bytes MakeAdobeCmykJpeg(int width, int height) {
    return Compress(width, height, FixtureColor::Cmyk, 75, 0);
}

Bytes MakeQuadrantJpeg(int width, int height) {
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            static const unsigned char kCorners[4][3] = {
                {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
            // Bottom adds 2 and right adds 1, giving the index into kCorners. In a 64 x 32 picture
            // the pixel at x 40, y 5 is quadrant 1, green. With odd sizes the right and bottom
            // quadrants get the extra column or row.
            const int quadrant = (y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0);
            std::copy(kCorners[quadrant], kCorners[quadrant] + 3,
                      &pixels[(static_cast<size_t>(y) * width + x) * 3]);
        }
    }
    // Chroma at full resolution and a high quality keep the colours from mixing across the
    // quadrant edges.
    return CompressPixels(pixels, width, height, TJPF_RGB, TJSAMP_444, 95, 0);
}

Bytes MakeOrientedQuadrantJpeg(int orientation, int type) {
    // What undoes each orientation's turn: the stored picture is the
    // upright one put through it.
    static const int kStore[9] = {TJXOP_NONE,   TJXOP_NONE,       TJXOP_HFLIP,
                                  TJXOP_ROT180, TJXOP_VFLIP,      TJXOP_TRANSPOSE,
                                  TJXOP_ROT270, TJXOP_TRANSVERSE, TJXOP_ROT90};
    // Both sides are multiples of the 8-pixel block that 4:4:4 uses, so TJXOPT_PERFECT, which
    // refuses partial blocks, accepts each of the turns. The unequal sides make a quarter turn
    // show in the dimensions too.
    const Bytes upright = MakeQuadrantJpeg(64, 32);
    tjhandle handle = tjInitTransform();
    if (!handle)
        throw std::runtime_error("tjInitTransform failed");
    tjtransform transform = {};
    // An orientation outside 1 to 8 leaves the picture upright, though the tag written below still
    // carries the number given.
    transform.op = kStore[orientation >= 1 && orientation <= 8 ? orientation : 1];
    transform.options = TJXOPT_PERFECT;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const int rc =
        tjTransform(handle, upright.data(), upright.size(), 1, &out, &outSize, &transform, 0);
    Bytes stored;
    if (rc == 0)
        stored.assign(out, out + outSize);
    tjFree(out);
    tjDestroy(handle);
    if (rc != 0)
        throw std::runtime_error("tjTransform failed");
    return WithExifOrientation(stored, orientation, type);
}

Bytes WithIccProfile(Bytes jpeg, const Bytes& profile, int chunks) {
    // The end of the first segment after SOI, 2 + 2 + 16 = 20 behind a JFIF header. The picture
    // must have a segment with a length there.
    const size_t first = 2 + 2 + SegmentLength(jpeg, 2);
    Bytes segments;
    // Rounds up so that no bytes are left over: 1000 bytes in 3 chunks give 334, 334 and 332.
    // `chunks` must be from 1 to 255, since number and count are stored in one byte each.
    const size_t per = (profile.size() + chunks - 1) / chunks;
    for (int k = 0; k < chunks; ++k) {
        Bytes payload = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
        payload.push_back(static_cast<unsigned char>(k + 1));
        payload.push_back(static_cast<unsigned char>(chunks));
        // The clamps matter when there are more chunks than bytes: 3 bytes in 5 chunks go out one
        // at a time, and the last two segments are written with no profile data.
        const size_t begin = std::min(profile.size(), k * per);
        const size_t end = std::min(profile.size(), begin + per);
        payload.insert(payload.end(), profile.begin() + begin, profile.begin() + end);
        const Bytes segment = JpegSegment(0xE2, payload);
        segments.insert(segments.end(), segment.begin(), segment.end());
    }
    jpeg.insert(jpeg.begin() + static_cast<long>(first), segments.begin(), segments.end());
    return jpeg;
}

Bytes MakeIccProfile(const char* colorSpace, std::size_t size) {
    // Starts zeroed, so header fields not set below read as 0.
    Bytes profile(std::max<std::size_t>(size, 128), 0);
    const auto put32 = [&](size_t at, std::uint32_t value) {
        for (int k = 0; k < 4; ++k)
            profile[at + k] = static_cast<unsigned char>(value >> (24 - 8 * k));
    };
    const auto put4 = [&](size_t at, const char* text) {
        for (int k = 0; k < 4; ++k)
            profile[at + k] = static_cast<unsigned char>(text[k]);
    };
    // Taken from the buffer and not from `size`, so the field stays true when a size under 128 was
    // raised.
    put32(0, static_cast<std::uint32_t>(profile.size()));
    put32(8, 0x02100000);  // version 2.1
    put4(12, "mntr");
    put4(16, colorSpace);
    put4(20, "XYZ ");
    put4(36, "acsp");
    // A little pattern past the header, so that two sizes differ in bytes.
    for (size_t k = 128; k < profile.size(); ++k)
        profile[k] = static_cast<unsigned char>(k * 13);
    return profile;
}

Bytes ReadFileBytes(const std::filesystem::path& file) {
    // A file that cannot be opened gives an empty result and no exception, so callers see it as no
    // bytes.
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::filesystem::path& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a failed state, so this one test covers both it and
    // a failed write.
    if (!out)
        throw std::runtime_error("cannot write fixture " + file.string());
}

TempDir::TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quirelle-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable string, and the real
    // folder name is read from `pattern` afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    // The error_code overloads are used throughout because an exception leaving a destructor would
    // end the test program.
    std::error_code ec;
    // Tests may leave read-only folders behind; make them writable first.
    for (auto it = std::filesystem::recursive_directory_iterator(
             m_path, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // The iterator enters a folder when it is incremented, after this body, so the permissions
        // are in place by then. Symbolic links are left out because a permission change would
        // follow them to targets outside the folder.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    }
    // The walk yields what is inside the folder but not the folder itself, which must be writable
    // too before its entries can be removed.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

}  // namespace quirelle::testing
