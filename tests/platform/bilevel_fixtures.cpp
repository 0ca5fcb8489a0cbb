/*
 * Makes black and white bitmaps for tests and carries them into and out of TIFF in memory, with
 * libtiff as the independent coder. A Bitmap packs its pixels into bytes, the leftmost in the high
 * bit and 1 for black. For writing, libtiff reaches a MemoryFile through the callbacks, and its
 * bytes are complete only once the TIFF handle is closed, hence the inner scopes. To decode a bare
 * Group 4 stream, it is first wrapped in a TIFF as a single strip and then read back. Failures of
 * libtiff come back as an empty buffer or false.
 */
#include "tests/platform/bilevel_fixtures.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <random>

namespace quirelle::testing {
namespace {

// A file in memory for libtiff to write and read.
struct MemoryFile {
    Bytes bytes;
    // The position may lie past the end after a seek. A read there gives nothing, and a write
    // fills the gap with zeros.
    std::size_t at = 0;
};

tsize_t ReadProc(thandle_t handle, tdata_t data, tsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    // The inner minimum keeps the unsigned subtraction from wrapping: with 10 bytes and a position
    // of 12 it gives 10 - 10 = 0. Near the end the read is cut short and the smaller count
    // returned.
    const std::size_t count =
        std::min<std::size_t>(static_cast<std::size_t>(size),
                              file->bytes.size() - std::min(file->at, file->bytes.size()));
    if (count > 0)
        std::memcpy(data, file->bytes.data() + file->at, count);
    file->at += count;
    return static_cast<tsize_t>(count);
}

tsize_t WriteProc(thandle_t handle, tdata_t data, tsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    const std::size_t count = static_cast<std::size_t>(size);
    // The buffer grows only when the write passes its end. libtiff goes back to fill in offsets,
    // and such a write must leave the bytes after it in place.
    if (file->bytes.size() < file->at + count)
        file->bytes.resize(file->at + count);
    std::memcpy(file->bytes.data() + file->at, data, count);
    file->at += count;
    return size;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(handle);
    // toff_t is unsigned, so the offset is made signed for steps backwards from the current
    // position or the end. A target before the start is refused and leaves the position as it was.
    std::int64_t target = static_cast<std::int64_t>(offset);
    if (whence == SEEK_CUR)
        target += static_cast<std::int64_t>(file->at);
    else if (whence == SEEK_END)
        target += static_cast<std::int64_t>(file->bytes.size());
    if (target < 0)
        return static_cast<toff_t>(-1);
    file->at = static_cast<std::size_t>(target);
    return static_cast<toff_t>(target);
}

// There is nothing to release: the MemoryFile belongs to the caller and must outlive the TIFF
// handle.
int CloseProc(thandle_t) {
    return 0;
}

toff_t SizeProc(thandle_t handle) {
    return static_cast<MemoryFile*>(handle)->bytes.size();
}

// Zero tells libtiff that the file cannot be mapped, so it reads through ReadProc instead.
int MapProc(thandle_t, tdata_t*, toff_t*) {
    return 0;
}

void UnmapProc(thandle_t, tdata_t, toff_t) {}

// Counts libtiff's errors instead of printing them.
int CountError(TIFF*, void* counter, const char*, const char*, va_list) {
    // The nonzero return tells libtiff that the error is dealt with, so its global handler does
    // not print it as well.
    ++*static_cast<int*>(counter);
    return 1;
}

// Closing also writes out pending data and the directory, so an output is not finished until its
// TiffPtr is gone.
struct TiffClose {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffClose>;

// The handle keeps the addresses of the file and the error counter, so both must live longer than
// the returned pointer. The options themselves can be freed as soon as the file is open.
TiffPtr OpenMemory(MemoryFile& file, const char* mode, int* errors) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, CountError, errors);
    // Warnings have a separate counter so that they do not count as errors. It is static because
    // the handle still refers to it after this function returns.
    static int warnings = 0;
    TIFFOpenOptionsSetWarningHandlerExtR(options, CountError, &warnings);
    TiffPtr tiff(TIFFClientOpenExt("memory", mode, &file, ReadProc, WriteProc, SeekProc, CloseProc,
                                   SizeProc, MapProc, UnmapProc, options));
    TIFFOpenOptionsFree(options);
    return tiff;
}

void SetPageFields(TIFF* tiff, const Bitmap& bitmap, const TiffRecipe& recipe) {
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, bitmap.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, bitmap.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, recipe.compression);
    // This only declares which bit value is black. WriteRows has to be called with the matching
    // flip, or the picture is stored as its negative.
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                 recipe.minIsBlack ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_FILLORDER, recipe.fillOrder);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, recipe.orientation);
    // The Group 3 and Group 4 option tags belong to their codecs, and libtiff knows them only
    // after the compression has been set above.
    if (recipe.compression == COMPRESSION_CCITTFAX3)
        TIFFSetField(tiff, TIFFTAG_GROUP3OPTIONS, recipe.group3TwoD ? GROUP3OPT_2DENCODING : 0);
    if (recipe.compression == COMPRESSION_CCITTFAX4 && recipe.t6Options != 0)
        TIFFSetField(tiff, TIFFTAG_GROUP4OPTIONS, recipe.t6Options);
    // Zero rows per strip stands for the whole page in one strip.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP,
                 recipe.rowsPerStrip == 0 ? bitmap.height : recipe.rowsPerStrip);
    if (recipe.dpi > 0) {
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, recipe.dpi);
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, recipe.dpi);
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
}

bool WriteRows(TIFF* tiff, const Bitmap& bitmap, bool flip) {
    Bytes row(bitmap.rowBytes());
    for (std::uint32_t y = 0; y < bitmap.height; ++y) {
        // The row is copied because the bitmap is const and the bits may be inverted. With black
        // stored as 0, each byte is flipped, including the padding bits at the row end.
        std::copy_n(bitmap.Row(y), row.size(), row.begin());
        if (flip) {
            for (auto& byte : row)
                byte = static_cast<unsigned char>(~byte);
        }
        if (TIFFWriteScanline(tiff, row.data(), y, 0) < 0)
            return false;
    }
    return true;
}

}  // namespace

// All pixels start white. A width of 13 needs (13 + 7) / 8 = 2 bytes a row; the width is widened
// first, so neither the sum nor the product wraps at 32 bits.
Bitmap::Bitmap(std::uint32_t w, std::uint32_t h)
    : width(w), height(h), bits((std::size_t{w} + 7) / 8 * h, 0) {}

bool Bitmap::At(std::uint32_t x, std::uint32_t y) const {
    // Pixel 10 is in byte 1, shifted down by 7 - 2 = 5. Coordinates are not checked, so they must
    // lie inside the bitmap.
    return (Row(y)[x / 8] >> (7 - x % 8)) & 1;
}

void Bitmap::Set(std::uint32_t x, std::uint32_t y, bool black) {
    unsigned char& byte = bits[y * rowBytes() + x / 8];
    // For pixel 10 the mask is 0x80 >> 2 = 0x20; the other seven pixels of the byte keep their
    // values.
    const auto mask = static_cast<unsigned char>(0x80 >> (x % 8));
    byte = static_cast<unsigned char>(black ? byte | mask : byte & ~mask);
}

bool Bitmap::operator==(const Bitmap& other) const {
    return FirstDifference(*this, other).empty();
}

std::string FirstDifference(const Bitmap& a, const Bitmap& b) {
    if (a.width != b.width || a.height != b.height)
        return "size " + std::to_string(a.width) + " x " + std::to_string(a.height) + " against " +
               std::to_string(b.width) + " x " + std::to_string(b.height);
    const std::size_t full = a.width / 8;
    // The mask covers the pixels of a partial last byte: for a width of 13, 0xFF00 >> 5 cut to a
    // byte is 0xF8, the top five bits. Differences in the padding are ignored, so a decoder may
    // leave anything there.
    const auto lastMask = static_cast<unsigned char>(0xFF00 >> (a.width % 8));
    for (std::uint32_t y = 0; y < a.height; ++y) {
        if (std::memcmp(a.Row(y), b.Row(y), full) == 0 &&
            (a.width % 8 == 0 || ((a.Row(y)[full] ^ b.Row(y)[full]) & lastMask) == 0))
            continue;
        for (std::uint32_t x = 0; x < a.width; ++x) {
            if (a.At(x, y) != b.At(x, y))
                return std::to_string(x) + ", " + std::to_string(y);
        }
    }
    return "";
}

Bitmap TextLike(std::uint32_t width, std::uint32_t height, unsigned seed) {
    Bitmap bitmap(width, height);
    // The generator is seeded for each bitmap, so a test sees the same picture on each run.
    std::mt19937 random(seed);
    // Lines of "glyphs": boxes with holes and serifs, at random pitch.
    const std::uint32_t lineHeight = std::max<std::uint32_t>(4, height / 12 + 3);
    // A line is two rows taller than its glyphs, which leaves white between lines: a height of 400
    // gives lines of 36 and glyphs of 34. Bitmaps of four rows or fewer stay white.
    for (std::uint32_t top = 1; top + 3 < height; top += lineHeight) {
        const std::uint32_t glyph = std::min(lineHeight - 2, height - top);
        for (std::uint32_t left = random() % 5; left < width;) {
            const std::uint32_t w = 1 + random() % std::max<std::uint32_t>(1, glyph);
            const std::uint32_t stroke = 1 + random() % 3;
            for (std::uint32_t y = top; y < top + glyph && y < height; ++y) {
                for (std::uint32_t x = left; x < left + w && x < width; ++x) {
                    // Left, right and top strokes are drawn, the bottom is left open, and about
                    // one inner pixel in 29 is a speck. The random number is drawn only for inner
                    // pixels, so a change to the strokes changes all that follows.
                    const bool edge = x < left + stroke || x + stroke >= left + w ||
                                      y < top + stroke || (random() % 29 == 0);
                    if (edge)
                        bitmap.Set(x, y, true);
                }
            }
            // The gap is 0 to 6 pixels, and about one time in eleven 40 more, like the space
            // between words. The box is at least one pixel wide, so the loop always moves on.
            left += w + random() % 7 + (random() % 11 == 0 ? 40 : 0);
        }
    }
    return bitmap;
}

Bytes TiffOf(const Bitmap& bitmap, const TiffRecipe& recipe) {
    MemoryFile file;
    int errors = 0;
    {
        TiffPtr tiff = OpenMemory(file, recipe.bigEndian ? "wb" : "wl", &errors);
        if (!tiff)
            return {};
        SetPageFields(tiff.get(), bitmap, recipe);
        if (!WriteRows(tiff.get(), bitmap, recipe.minIsBlack))
            return {};
    }
    // The counter is read after the handle has closed, because errors can still occur while the
    // directory is written.
    return errors == 0 ? file.bytes : Bytes{};
}

Bytes MultiPageG4Tiff(const Bitmap* pages, int count) {
    MemoryFile file;
    int errors = 0;
    {
        TiffPtr tiff = OpenMemory(file, "w", &errors);
        if (!tiff)
            return {};
        for (int page = 0; page < count; ++page) {
            // TIFFWriteDirectory below ends a page and begins an empty one, so all fields are set
            // again for each page. Pages are numbered from 0.
            SetPageFields(tiff.get(), pages[page], {});
            TIFFSetField(tiff.get(), TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
            TIFFSetField(tiff.get(), TIFFTAG_PAGENUMBER, page, count);
            if (!WriteRows(tiff.get(), pages[page], false) || !TIFFWriteDirectory(tiff.get()))
                return {};
        }
    }
    return errors == 0 ? file.bytes : Bytes{};
}

bool PatchTiffTag(Bytes& tiff, std::uint16_t tag, std::uint32_t value) {
    const auto u16 = [&](std::size_t at) { return std::uint32_t{tiff[at]} | tiff[at + 1] << 8; };
    const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    // Only little-endian files, which begin with 'I', are handled, as the two readers above take
    // the low byte first. The offset of the first directory is at byte 4, and only that directory
    // is searched.
    if (tiff.size() < 8 || tiff[0] != 'I')
        return false;
    const std::size_t directory = u32(4);
    if (directory + 2 > tiff.size())
        return false;
    for (std::uint32_t k = 0, count = u16(directory); k < count; ++k) {
        // Entries are 12 bytes after a count of 2: tag, type, number of values and then the value
        // at byte 8. The second entry is thus at directory + 14.
        const std::size_t entry = directory + 2 + 12 * k;
        if (entry + 12 > tiff.size() || u16(entry) != tag)
            continue;
        // Type 3 is a 16-bit value held in the first two bytes of the field, so only the low half
        // of `value` is stored. Other types have all four bytes replaced.
        if (u16(entry + 2) == 3) {
            tiff[entry + 8] = static_cast<unsigned char>(value);
            tiff[entry + 9] = static_cast<unsigned char>(value >> 8);
        } else {
            for (int b = 0; b < 4; ++b)
                tiff[entry + 8 + b] = static_cast<unsigned char>(value >> (8 * b));
        }
        return true;
    }
    return false;
}

bool DecodeG4WithLibtiff(const Bytes& stream, std::uint32_t width, std::uint32_t height,
                         Bitmap& decoded) {
    MemoryFile file;
    int errors = 0;
    {
        TiffPtr tiff = OpenMemory(file, "w", &errors);
        if (!tiff)
            return false;
        // The blank bitmap lends only its size; no pixel of it is written.
        SetPageFields(tiff.get(), Bitmap(width, height), {});
        // The raw call stores the stream without encoding it. The cast is needed because libtiff
        // takes a pointer to non-const data.
        if (TIFFWriteRawStrip(tiff.get(), 0, const_cast<unsigned char*>(stream.data()),
                              static_cast<tmsize_t>(stream.size())) < 0)
            return false;
    }
    file.at = 0;
    TiffPtr tiff = OpenMemory(file, "r", &errors);
    if (!tiff || errors != 0)
        return false;
    // The output is replaced before decoding, so after a failure it may hold a blank or partly
    // decoded picture.
    decoded = Bitmap(width, height);
    const tmsize_t size = static_cast<tmsize_t>(decoded.bits.size());
    if (TIFFReadEncodedStrip(tiff.get(), 0, decoded.bits.data(), size) != size)
        return false;
    // A full strip is not enough: an error counted during decoding fails the stream as well.
    return errors == 0;
}

Bytes LibtiffG4(const Bitmap& bitmap) {
    MemoryFile file;
    int errors = 0;
    {
        TiffPtr tiff = OpenMemory(file, "w", &errors);
        if (!tiff)
            return {};
        SetPageFields(tiff.get(), bitmap, {});
        if (!WriteRows(tiff.get(), bitmap, false))
            return {};
    }
    // The file is opened again for reading so that the strip can be fetched as coded, without the
    // TIFF around it.
    file.at = 0;
    TiffPtr tiff = OpenMemory(file, "r", &errors);
    if (!tiff)
        return {};
    const tmsize_t size = TIFFRawStripSize(tiff.get(), 0);
    // libtiff may report a negative size on failure; it is raised to 0 before the cast, which
    // would otherwise ask for an enormous buffer.
    Bytes strip(static_cast<std::size_t>(std::max<tmsize_t>(size, 0)));
    if (size <= 0 || TIFFReadRawStrip(tiff.get(), 0, strip.data(), size) != size)
        return {};
    return strip;
}

}  // namespace quirelle::testing
