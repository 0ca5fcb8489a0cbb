/*
 * Finds out whether a TIFF page is one plain Group 4 strip, and if so where its bytes lie and how
 * to show them. FindGroup4Strip reads the byte order from the header, follows the chain of
 * directories, keeps a copy of the wanted one and then checks its tags one by one; a form it does
 * not expect makes the page not keepable. Reads go through one Reader, whose failed() state
 * separates a failed read from a malformed file. Group4HasEnd is a separate test on the last bytes
 * of such data.
 */
#include "pdf/tiff_strip.h"

#include <algorithm>
#include <unordered_set>

namespace quirelle {
namespace {

// Tags of a directory entry that decide the outcome or describe the strip; FindGroup4Strip passes
// over others.
constexpr std::uint16_t kImageWidth = 256;
constexpr std::uint16_t kImageLength = 257;
constexpr std::uint16_t kBitsPerSample = 258;
constexpr std::uint16_t kCompression = 259;
constexpr std::uint16_t kPhotometric = 262;
constexpr std::uint16_t kFillOrder = 266;
constexpr std::uint16_t kStripOffsets = 273;
constexpr std::uint16_t kOrientation = 274;
constexpr std::uint16_t kSamplesPerPixel = 277;
constexpr std::uint16_t kRowsPerStrip = 278;
constexpr std::uint16_t kStripByteCounts = 279;
constexpr std::uint16_t kXResolution = 282;
constexpr std::uint16_t kYResolution = 283;
constexpr std::uint16_t kResolutionUnit = 296;
constexpr std::uint16_t kT6Options = 293;
constexpr std::uint16_t kTileWidth = 322;
constexpr std::uint16_t kExtraSamples = 338;

constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;
constexpr std::uint16_t kRational = 5;

constexpr std::uint32_t kGroup4 = 4;
constexpr std::uint32_t kUncompressedMode = 2;  // T6Options bit 1

// More entries than any real directory has; such a directory is left to
// the decoder.
constexpr std::uint32_t kMostEntries = 4096;
// libtiff gives up counting directories at about this many too.
constexpr int kMostDirectories = 65535;
// Group 4 data may be followed by this many zero bytes of padding.
constexpr std::size_t kMostPadding = 64;

// Adds the file's byte order to the piecewise reading. The order must be set from the header
// before U16 or U32 is used on file data.
class Reader : public PieceReader {
public:
    using PieceReader::PieceReader;

    std::uint16_t U16(const unsigned char* at) const {
        return m_big ? static_cast<std::uint16_t>(at[0] << 8 | at[1])
                     : static_cast<std::uint16_t>(at[1] << 8 | at[0]);
    }
    std::uint32_t U32(const unsigned char* at) const {
        // The bytes are widened before the shift, since a byte of 0x80 or more moved up by 24
        // would not fit a signed int.
        return m_big ? std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 |
                           std::uint32_t{at[2]} << 8 | at[3]
                     : std::uint32_t{at[3]} << 24 | std::uint32_t{at[2]} << 16 |
                           std::uint32_t{at[1]} << 8 | at[0];
    }

    void SetBigEndian(bool big) { m_big = big; }

private:
    bool m_big = false;
};

struct Entry {
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    // Points into the directory's buffer, so that buffer must outlive the entry.
    const unsigned char* value = nullptr;  // the 4-byte value or offset field
};

// A SHORT or LONG tag of one value; false when it has another form.
bool Single(const Reader& reader, const Entry& entry, std::uint32_t& value) {
    if (entry.count != 1)
        return false;
    if (entry.type == kShort) {
        // A SHORT fills the first two bytes of the field in either byte order, so it is not read
        // as a LONG.
        value = reader.U16(entry.value);
        return true;
    }
    if (entry.type == kLong) {
        value = reader.U32(entry.value);
        return true;
    }
    return false;
}

// A RATIONAL tag of one value, which always lies outside its entry.
double Rational(Reader& reader, const Entry& entry) {
    std::vector<unsigned char> bytes;
    // The type is tested first: a tag that was absent leaves an Entry of type 0 with a null value,
    // which must not be read.
    if (entry.type != kRational || entry.count != 1 ||
        !reader.Get(reader.U32(entry.value), 8, bytes))
        return 0;
    const std::uint32_t denominator = reader.U32(bytes.data() + 4);
    return denominator == 0 ? 0 : static_cast<double>(reader.U32(bytes.data())) / denominator;
}

}  // namespace

// `page` counts from 0. `strip.pages` is set once the chain has been walked, even if the page then
// proves not keepable; the other fields are filled after the tags have passed.
TiffStripStatus FindGroup4Strip(const TiffReadAt& read, std::uint64_t fileSize, int page,
                                TiffStrip& strip, std::vector<TiffRead>* reads) {
    Reader reader(read, fileSize, reads);
    const auto failure = [&](TiffStripStatus status) {
        return reader.failed() ? TiffStripStatus::ReadFailed : status;
    };
    std::vector<unsigned char> header;
    if (!reader.Get(0, 8, header))
        return failure(TiffStripStatus::NotTiff);
    if (header[0] == 'I' && header[1] == 'I')
        reader.SetBigEndian(false);
    else if (header[0] == 'M' && header[1] == 'M')
        reader.SetBigEndian(true);
    else
        return TiffStripStatus::NotTiff;
    const std::uint16_t magic = reader.U16(header.data() + 2);
    if (magic == 43)
        return TiffStripStatus::NotKeepable;  // BigTIFF
    if (magic != 42)
        return TiffStripStatus::NotTiff;

    // The chain of directories up to the page, and on to its end when the
    // pages are to be counted.
    std::vector<unsigned char> directory;
    // A copy, because `directory` is overwritten by the next one in the chain while the entries
    // below point into this one.
    std::vector<unsigned char> wanted;
    std::unordered_set<std::uint32_t> seen;
    int pages = 0;
    for (std::uint32_t at = reader.U32(header.data() + 4); at != 0 && pages < kMostDirectories;) {
        if (!seen.insert(at).second)
            break;  // a loop
        std::vector<unsigned char> count;
        if (!reader.Get(at, 2, count))
            break;
        const std::uint32_t entries = reader.U16(count.data());
        // Twelve bytes an entry, then the four-byte offset of the next directory. A directory that
        // cannot be had ends the walk, but the pages before it still count.
        if (entries > kMostEntries ||
            !reader.Get(std::uint64_t{at} + 2, 12 * entries + 4, directory))
            break;
        if (pages == page)
            wanted = directory;
        ++pages;
        if (pages > page && page != 0)
            break;  // only the first page's look counts every directory
        at = reader.U32(directory.data() + 12 * entries);
    }
    // A failed read also ends the loop above, and must not pass for a shorter chain.
    if (reader.failed())
        return TiffStripStatus::ReadFailed;
    strip.pages = std::max(pages, 1);
    if (wanted.empty())
        return TiffStripStatus::NotKeepable;

    // Takes off the next-directory offset: 124 bytes hold 10 entries.
    const std::size_t entries = (wanted.size() - 4) / 12;
    // Absent tags keep the defaults of the TIFF standard. Those without one start at values the
    // checks below refuse, such as width 0 or photometric ~0.
    std::uint32_t width = 0, height = 0, bits = 1, compression = 1, samples = 1, fillOrder = 1;
    std::uint32_t photometric = ~0u, orientation = 1, offset = 0, length = 0, t6 = 0, unit = 2;
    std::uint32_t rowsPerStrip = ~0u;
    bool haveOffset = false, haveLength = false;
    Entry xResolution, yResolution;
    for (std::size_t k = 0; k < entries; ++k) {
        const unsigned char* e = wanted.data() + 12 * k;
        const std::uint16_t tag = reader.U16(e);
        const Entry entry{reader.U16(e + 2), reader.U32(e + 4), e + 8};
        bool ok = true;
        switch (tag) {
            case kImageWidth:
                ok = Single(reader, entry, width);
                break;
            case kImageLength:
                ok = Single(reader, entry, height);
                break;
            case kBitsPerSample:
                ok = Single(reader, entry, bits);
                break;
            case kCompression:
                ok = Single(reader, entry, compression);
                break;
            case kPhotometric:
                ok = Single(reader, entry, photometric);
                break;
            case kFillOrder:
                ok = Single(reader, entry, fillOrder);
                break;
            case kStripOffsets:
                // A page of several strips has a count above 1 here, which Single refuses.
                ok = haveOffset = Single(reader, entry, offset);
                break;
            case kOrientation:
                ok = Single(reader, entry, orientation);
                break;
            case kSamplesPerPixel:
                ok = Single(reader, entry, samples);
                break;
            case kRowsPerStrip:
                ok = Single(reader, entry, rowsPerStrip);
                break;
            case kStripByteCounts:
                ok = haveLength = Single(reader, entry, length);
                break;
            case kXResolution:
                // Resolved after the loop, as the value needs another read and the unit. A
                // malformed resolution gives 0 and does not rule the page out.
                xResolution = entry;
                break;
            case kYResolution:
                yResolution = entry;
                break;
            case kResolutionUnit:
                ok = Single(reader, entry, unit);
                break;
            case kT6Options:
                ok = Single(reader, entry, t6);
                break;
            case kTileWidth:
            case kExtraSamples:
                ok = false;
                break;
            default:
                break;
        }
        // Several strips, tiles or a tag of a form not foreseen: the
        // decoder knows what to make of it.
        if (!ok)
            return TiffStripStatus::NotKeepable;
    }
    const bool group4 = compression == kGroup4 && bits == 1 && samples == 1 && fillOrder == 1 &&
                        (photometric == 0 || photometric == 1) && (t6 & kUncompressedMode) == 0;
    // The offset is compared first so that the subtraction cannot wrap. In a file of 1000 bytes,
    // offset 900 leaves 100, and a length of 200 is refused.
    if (!group4 || width == 0 || height == 0 || rowsPerStrip < height || !haveOffset ||
        !haveLength || length == 0 || offset > fileSize || length > fileSize - offset)
        return failure(TiffStripStatus::NotKeepable);

    strip.width = width;
    strip.height = height;
    strip.offset = offset;
    strip.length = length;
    strip.blackIs1 = photometric == 1;
    strip.orientation = orientation >= 1 && orientation <= 8 ? static_cast<int>(orientation) : 1;
    // Unit 3 is the centimetre: 118.11 dots times 2.54 make 300 per inch. Units other than inch
    // and centimetre give 0, no known resolution.
    const double perInch = unit == 2 ? 1 : unit == 3 ? 2.54 : 0;
    strip.dpiX = Rational(reader, xResolution) * perInch;
    strip.dpiY = Rational(reader, yResolution) * perInch;
    // Rational returns 0 for a failed read too, so the failure has to be picked up here.
    if (reader.failed())
        return TiffStripStatus::ReadFailed;
    return TiffStripStatus::Keepable;
}

// `tail` holds the last `count` bytes of the data. True when, padding aside, they end in two EOL
// codes, each eleven zero bits and a one.
bool Group4HasEnd(const unsigned char* tail, std::size_t count) {
    std::size_t end = count;
    while (end > 0 && tail[end - 1] == 0 && count - end < kMostPadding)
        --end;
    // Two EOLs take 24 bits, hence three bytes. The last byte must not be zero, as __builtin_ctz
    // is undefined for 0.
    if (end < 3 || tail[end - 1] == 0)
        return false;
    // The last four bytes up to the last one bit, which ends the second EOL.
    std::uint32_t bits = 0;
    // The codes need not start on a byte boundary, so their 24 bits can spread over four bytes.
    const std::size_t from = end >= 4 ? end - 4 : 0;
    for (std::size_t k = from; k < end; ++k)
        bits = bits << 8 | tail[k];
    // Counts the real bits left once the zeros after the last one are dropped. Bytes 00 20 02
    // shift to 0x001001 but leave 23 bits, so they fail; F0 01 00 10 leaves 28 and passes.
    const int available = static_cast<int>(8 * (end - from)) - __builtin_ctz(bits);
    bits >>= __builtin_ctz(bits);
    return available >= 24 && (bits & 0xFFFFFF) == 0x001001;
}

}  // namespace quirelle
