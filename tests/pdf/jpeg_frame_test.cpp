/*
 * Tests the JPEG header reader on hand-built byte streams and on real encoder output. Small
 * builders make single segments, Join strings them together with a start marker and a scan, and
 * ReadJpegFrame walks the result up to the scan marker to fill a JpegFrame. The other functions
 * take that filled frame, so a successful read must come first: IsEmbeddableJpeg judges it,
 * JpegHasEndMarker needs its scan position, and JpegLeastScanBytes its size and sampling factors.
 * The tests also pin down the difference between damaged data and data that merely stops too
 * early.
 */
#include "pdf/jpeg_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/jpeg_fixtures.h"

namespace quirelle {
namespace {

using testing::Bytes;

// Adds nothing between the parts, so a case can put raw or malformed bytes among proper segments.
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

using testing::JpegSegment;

// Builds a frame header segment. Height comes before width, both here and in the bytes, and both
// are big-endian: Frame(0xC0, 8, 48, 64, 3) is 64 wide and 48 high. Each component then takes
// three bytes: its number from 1 up, 0x11 for sampling factors of 1 by 1, and quantisation table
// 0.
Bytes Frame(unsigned char marker, int precision, int height, int width, int components) {
    Bytes payload = {
        static_cast<unsigned char>(precision),     static_cast<unsigned char>(height >> 8),
        static_cast<unsigned char>(height & 0xFF), static_cast<unsigned char>(width >> 8),
        static_cast<unsigned char>(width & 0xFF),  static_cast<unsigned char>(components)};
    for (int c = 0; c < components; ++c)
        payload.insert(payload.end(), {static_cast<unsigned char>(c + 1), 0x11, 0x00});
    return JpegSegment(marker, payload);
}

// Units 0 means that x and y are only an aspect ratio, 1 dots per inch, 2 dots per centimetre. The
// densities are 16-bit big-endian, so 300 becomes 1, 44. The two closing zeros say that there is
// no thumbnail.
Bytes Jfif(int units, int x, int y) {
    return JpegSegment(0xE0,
                       {'J', 'F', 'I', 'F', 0, 1, 2, static_cast<unsigned char>(units),
                        static_cast<unsigned char>(x >> 8), static_cast<unsigned char>(x),
                        static_cast<unsigned char>(y >> 8), static_cast<unsigned char>(y), 0, 0});
}

// The transform is the last of the 12 payload bytes, after the name, a version and two 16-bit flag
// fields.
Bytes Adobe(int transform) {
    return JpegSegment(
        0xEE, {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, static_cast<unsigned char>(transform)});
}

// An Exif segment with a little-endian or big-endian IFD0 of the given
// entries (12 bytes each, written in that byte order by the caller), and
// `extra` bytes after the IFD for the values that entries point at.
Bytes Exif(bool little, const Bytes& entries, int count, const Bytes& extra = {}) {
    // These six bytes are not part of the TIFF data: offsets inside the IFD count from the byte
    // order mark that follows them. Values in extra therefore start at 8 + 2 + 12 * entries + 4.
    // The count is passed separately from the entries, so that a case can claim more entries than
    // it supplies.
    Bytes payload = {'E', 'x', 'i', 'f', 0, 0};
    if (little)
        payload.insert(payload.end(),
                       {'I', 'I', 0x2A, 0, 8, 0, 0, 0, static_cast<unsigned char>(count), 0});
    else
        payload.insert(payload.end(),
                       {'M', 'M', 0, 0x2A, 0, 0, 0, 8, 0, static_cast<unsigned char>(count)});
    payload.insert(payload.end(), entries.begin(), entries.end());
    // The offset of the next IFD; zero means that there is none.
    payload.insert(payload.end(), {0, 0, 0, 0});
    payload.insert(payload.end(), extra.begin(), extra.end());
    return JpegSegment(0xE1, payload);
}

const Bytes kSoi = {0xFF, 0xD8};
// A scan header and a few entropy-coded bytes (with a stuffed 0xFF 0x00
// and a restart marker), then the end of the image.
const Bytes kScan = {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00,
                     0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56, 0xFF, 0xD9};

// The rows are positional, so a new field in the middle would shift the values of existing rows.
// The defaults describe a picture without metadata: no resolution, upright orientation, neither a
// JFIF nor an Adobe segment.
struct FrameCase {
    const char* name;
    Bytes bytes;
    JpegFrameStatus status;
    // The rest is checked on Found only.
    unsigned char sof = 0;
    int precision = 0;
    int width = 0, height = 0, components = 0;
    bool embeddable = false;
    double dpiX = 0, dpiY = 0;
    int orientation = 1;
    bool jfif = false;
    // Below zero stands for no Adobe segment; the test derives the expected adobe flag from the
    // sign.
    int adobeTransform = -1;
};

std::vector<FrameCase> FrameCases() {
    const Bytes sof0 = Frame(0xC0, 8, 48, 64, 3);
    // IFD entries, big-endian: Orientation 8, XResolution and YResolution
    // with their values at 62 and 70 (8 header + 2 count + 4 * 12 entries
    // + 4 next = 62), ResolutionUnit 3 (cm).
    const Bytes mmEntries = {0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 8, 0, 0,   //
                             0x01, 0x1A, 0, 5, 0, 0, 0, 1, 0, 0, 0, 62,  //
                             0x01, 0x1B, 0, 5, 0, 0, 0, 1, 0, 0, 0, 70,  //
                             0x01, 0x28, 0, 3, 0, 0, 0, 1, 0, 3, 0, 0};
    // Two rationals, 100/1 and 50/1. With the unit in centimetres they become 100 * 2.54 = 254 and
    // 50 * 2.54 = 127 dpi.
    const Bytes mmValues = {0, 0, 0, 100, 0, 0, 0, 1, 0, 0, 0, 50, 0, 0, 0, 1};
    // Little-endian: Orientation 6 and an XResolution whose value lies
    // past the segment (ignored, like a missing one).
    const Bytes iiEntries = {0x12, 0x01, 3, 0, 1, 0, 0, 0, 6,    0,    0, 0,  //
                             0x1A, 0x01, 5, 0, 1, 0, 0, 0, 0xF0, 0xFF, 0, 0};
    // Orientation as a LONG (type 4) or a SLONG (9), which some writers
    // use; a negative SLONG and a BYTE (1) are no orientation.
    const auto orientationAs = [](bool little, unsigned char type, std::uint32_t value) {
        // The value fills all four bytes of the entry's value field, unlike a SHORT, which sits in
        // the first two. That matters for big-endian data: 8 as a LONG is 0, 0, 0, 8, and reading
        // it as a SHORT would give 0. The negative case, 0xFFFFFFFA, is -6 as a SLONG, and the
        // reader must then leave the orientation at 1.
        const Bytes entry = little ? Bytes{0x12,
                                           0x01,
                                           type,
                                           0,
                                           1,
                                           0,
                                           0,
                                           0,
                                           static_cast<unsigned char>(value),
                                           static_cast<unsigned char>(value >> 8),
                                           static_cast<unsigned char>(value >> 16),
                                           static_cast<unsigned char>(value >> 24)}
                                   : Bytes{0x01,
                                           0x12,
                                           0,
                                           type,
                                           0,
                                           0,
                                           0,
                                           1,
                                           static_cast<unsigned char>(value >> 24),
                                           static_cast<unsigned char>(value >> 16),
                                           static_cast<unsigned char>(value >> 8),
                                           static_cast<unsigned char>(value)};
        return Exif(little, entry, 1);
    };
    // Found means that the header could be read, not that the picture can be embedded: 12-bit,
    // lossless, arithmetic, hierarchical, two-component and zero-height frames are Found yet not
    // embeddable. Broken Exif data does not spoil the status; its fields just keep their defaults.
    // Where JFIF and Exif both give a density, JFIF's 72 wins, but the orientation 8 still comes
    // from Exif. A segment length of 1 is Damaged, since the length includes its own two bytes,
    // while a length of 0x1000 with one byte present is NeedMore, because further input could
    // complete it.
    return {
        {"baseline with JFIF dpi", Join({kSoi, Jfif(1, 300, 150), sof0, kScan}),
         JpegFrameStatus::Found, 0xC0, 8, 64, 48, 3, true, 300, 150, 1, true},
        {"JFIF dots per cm", Join({kSoi, Jfif(2, 100, 100), sof0, kScan}), JpegFrameStatus::Found,
         0xC0, 8, 64, 48, 3, true, 254, 254, 1, true},
        {"JFIF aspect only", Join({kSoi, Jfif(0, 1, 1), sof0, kScan}), JpegFrameStatus::Found, 0xC0,
         8, 64, 48, 3, true, 0, 0, 1, true},
        {"no first segment, SOF1 grey", Join({kSoi, Frame(0xC1, 8, 5, 7, 1), kScan}),
         JpegFrameStatus::Found, 0xC1, 8, 7, 5, 1, true},
        {"Adobe CMYK, fill bytes and a TEM",
         Join({kSoi, Adobe(2), {0xFF, 0xFF, 0xFF, 0x01}, Frame(0xC2, 8, 2, 3, 4), kScan}),
         JpegFrameStatus::Found, 0xC2, 8, 3, 2, 4, true, 0, 0, 1, false, 2},
        {"Exif big-endian: orientation, dpi in cm",
         Join({kSoi, Exif(false, mmEntries, 4, mmValues), sof0, kScan}), JpegFrameStatus::Found,
         0xC0, 8, 64, 48, 3, true, 254, 127, 8},
        {"Exif little-endian, value out of bounds",
         Join({kSoi, Exif(true, iiEntries, 2), sof0, kScan}), JpegFrameStatus::Found, 0xC0, 8, 64,
         48, 3, true, 0, 0, 6},
        {"Orientation a LONG, little-endian", Join({kSoi, orientationAs(true, 4, 6), sof0, kScan}),
         JpegFrameStatus::Found, 0xC0, 8, 64, 48, 3, true, 0, 0, 6},
        {"Orientation a LONG, big-endian", Join({kSoi, orientationAs(false, 4, 8), sof0, kScan}),
         JpegFrameStatus::Found, 0xC0, 8, 64, 48, 3, true, 0, 0, 8},
        {"Orientation a SLONG", Join({kSoi, orientationAs(false, 9, 3), sof0, kScan}),
         JpegFrameStatus::Found, 0xC0, 8, 64, 48, 3, true, 0, 0, 3},
        {"Orientation a negative SLONG",
         Join({kSoi, orientationAs(true, 9, 0xFFFFFFFAu), sof0, kScan}), JpegFrameStatus::Found,
         0xC0, 8, 64, 48, 3, true},
        {"Orientation a BYTE", Join({kSoi, orientationAs(true, 1, 6), sof0, kScan}),
         JpegFrameStatus::Found, 0xC0, 8, 64, 48, 3, true},
        {"Exif IFD count past the segment", Join({kSoi, Exif(true, {}, 200), sof0, kScan}),
         JpegFrameStatus::Found, 0xC0, 8, 64, 48, 3, true},
        {"JFIF density wins over Exif",
         Join({kSoi, Jfif(1, 72, 72), Exif(false, mmEntries, 4, mmValues), sof0, kScan}),
         JpegFrameStatus::Found, 0xC0, 8, 64, 48, 3, true, 72, 72, 8, true},
        {"12-bit", Join({kSoi, Frame(0xC1, 12, 48, 64, 3), kScan}), JpegFrameStatus::Found, 0xC1,
         12, 64, 48, 3, false},
        {"lossless", Join({kSoi, Frame(0xC3, 8, 48, 64, 3), kScan}), JpegFrameStatus::Found, 0xC3,
         8, 64, 48, 3, false},
        {"arithmetic", Join({kSoi, Frame(0xC9, 8, 48, 64, 3), kScan}), JpegFrameStatus::Found, 0xC9,
         8, 64, 48, 3, false},
        {"hierarchical: DHP, then frames",
         Join({kSoi, JpegSegment(0xDE, {8, 0, 48, 0, 64, 1}), Frame(0xC5, 8, 48, 64, 1),
               Frame(0xC0, 8, 1, 1, 1), kScan}),
         JpegFrameStatus::Found, 0xC5, 8, 64, 48, 1, false},
        {"two components", Join({kSoi, Frame(0xC0, 8, 48, 64, 2), kScan}), JpegFrameStatus::Found,
         0xC0, 8, 64, 48, 2, false},
        {"zero height", Join({kSoi, Frame(0xC0, 8, 0, 64, 3), kScan}), JpegFrameStatus::Found, 0xC0,
         8, 64, 0, 3, false},

        {"PNG signature", {0x89, 'P', 'N', 'G', 0x0D, 0x0A}, JpegFrameStatus::NotJpeg},
        {"SOI without its second byte", {0xFF, 0xD9}, JpegFrameStatus::NotJpeg},
        {"scan before any frame", Join({kSoi, Jfif(1, 72, 72), kScan}), JpegFrameStatus::Damaged},
        {"a byte where a marker must stand", Join({kSoi, {0x00, 0xE0}, sof0, kScan}),
         JpegFrameStatus::Damaged},
        {"segment length 1", Join({kSoi, {0xFF, 0xE0, 0x00, 0x01}, sof0, kScan}),
         JpegFrameStatus::Damaged},
        {"end of image before the scan", Join({kSoi, {0xFF, 0xD9}, sof0, kScan}),
         JpegFrameStatus::Damaged},
        {"frame shorter than its components",
         Join({kSoi, JpegSegment(0xC0, {8, 0, 1, 0, 1, 3}), kScan}), JpegFrameStatus::Damaged},
        {"segment past the end", Join({kSoi, {0xFF, 0xE0, 0x10, 0x00, 'J'}}),
         JpegFrameStatus::NeedMore},
        {"only fill bytes", Join({kSoi, {0xFF, 0xFF}}), JpegFrameStatus::NeedMore},
    };
}

TEST(ReadJpegFrame, CraftedMarkerWalks) {
    for (const FrameCase& c : FrameCases()) {
        SCOPED_TRACE(c.name);
        JpegFrame frame;
        // A value that no case expects, to show that the caller's frame stays untouched unless the
        // result is Found.
        frame.width = 4321;
        ASSERT_EQ(ReadJpegFrame(c.bytes.data(), c.bytes.size(), frame), c.status);
        if (c.status != JpegFrameStatus::Found) {
            EXPECT_EQ(frame.width, 4321) << "written although not found";
            continue;
        }
        EXPECT_EQ(frame.sofMarker, c.sof);
        EXPECT_EQ(frame.precision, c.precision);
        EXPECT_EQ(frame.width, c.width);
        EXPECT_EQ(frame.height, c.height);
        EXPECT_EQ(frame.components, c.components);
        EXPECT_EQ(IsEmbeddableJpeg(frame), c.embeddable);
        EXPECT_NEAR(frame.dpiX, c.dpiX, 1e-9);
        EXPECT_NEAR(frame.dpiY, c.dpiY, 1e-9);
        EXPECT_EQ(frame.orientation, c.orientation);
        EXPECT_EQ(frame.jfif, c.jfif);
        // A transform of 0 would also count as present, so the flag and the number are checked
        // separately.
        EXPECT_EQ(frame.adobe, c.adobeTransform >= 0);
        EXPECT_EQ(frame.adobeTransform, c.adobeTransform);
        EXPECT_TRUE(frame.iccProfile.empty());
        // Must hold before the two lookups below, which would otherwise read past the buffer. The
        // scan position is that of the marker's 0xFF, not of the data behind it.
        ASSERT_LT(frame.scanStart + 1, c.bytes.size());
        EXPECT_EQ(c.bytes[frame.scanStart], 0xFF);
        EXPECT_EQ(c.bytes[frame.scanStart + 1], 0xDA);
    }
}

// Real encoder output, whatever its first segment; every prefix that ends
// before the scan asks for more instead of failing.
TEST(ReadJpegFrame, EncodedPicturesAndTheirPrefixes) {
    struct Real {
        const char* name;
        Bytes bytes;
        unsigned char sof;
        int components;
        int orientation;
        bool jfif;
        bool adobe;
    };
    // The Exif and Adobe pictures start without a JFIF segment, so the reader may not rely on one.
    // Each picture is 40 by 30 and embeddable, the progressive one included.
    const Real reals[] = {
        {"JFIF", testing::MakeJfifJpeg(40, 30), 0xC0, 3, 1, true, false},
        {"grey", testing::MakeJfifJpeg(40, 30, testing::FixtureColor::Gray), 0xC0, 1, 1, true,
         false},
        {"progressive", testing::MakeProgressiveJpeg(40, 30), 0xC2, 3, 1, true, false},
        {"Exif", testing::MakeExifJpeg(40, 30, 6), 0xC0, 3, 6, false, false},
        {"Adobe CMYK", testing::MakeAdobeCmykJpeg(40, 30), 0xC0, 4, 1, false, true},
    };
    for (const Real& real : reals) {
        SCOPED_TRACE(real.name);
        JpegFrame frame;
        ASSERT_EQ(ReadJpegFrame(real.bytes.data(), real.bytes.size(), frame),
                  JpegFrameStatus::Found);
        EXPECT_EQ(frame.sofMarker, real.sof);
        EXPECT_EQ(frame.width, 40);
        EXPECT_EQ(frame.height, 30);
        EXPECT_EQ(frame.components, real.components);
        EXPECT_EQ(frame.orientation, real.orientation);
        EXPECT_EQ(frame.jfif, real.jfif);
        EXPECT_EQ(frame.adobe, real.adobe);
        EXPECT_TRUE(IsEmbeddableJpeg(frame));
        // The whole file is passed as its own tail, hence the offset 0.
        EXPECT_TRUE(JpegHasEndMarker(frame, real.bytes.data(), real.bytes.size(), 0));

        // The longest prefix has scanStart + 1 bytes and ends on the 0xFF of the scan marker, so
        // the marker's second byte is still unknown. The empty prefix counts as NeedMore too, not
        // as NotJpeg.
        for (std::size_t prefix = 0; prefix <= frame.scanStart + 1; ++prefix) {
            JpegFrame partial;
            ASSERT_EQ(ReadJpegFrame(real.bytes.data(), prefix, partial), JpegFrameStatus::NeedMore)
                << "prefix " << prefix;
        }
        JpegFrame again;
        // Two bytes more than scanStart are enough: the reader stops at the marker and needs
        // nothing of the scan header. A caller can thus read a file piece by piece until the
        // answer is no longer NeedMore.
        EXPECT_EQ(ReadJpegFrame(real.bytes.data(), frame.scanStart + 2, again),
                  JpegFrameStatus::Found);
        EXPECT_EQ(again.scanStart, frame.scanStart);
    }
}

TEST(ReadJpegFrame, IccProfileFromItsChunks) {
    const Bytes profile = testing::MakeIccProfile("RGB ", 1000);
    const Bytes jpeg = testing::MakeJfifJpeg(16, 16);
    // A profile may be split over several APP2 segments; however many there are, the joined result
    // must equal the original byte for byte.
    for (int chunks : {1, 2, 3}) {
        SCOPED_TRACE(chunks);
        const Bytes carrying = testing::WithIccProfile(jpeg, profile, chunks);
        JpegFrame frame;
        ASSERT_EQ(ReadJpegFrame(carrying.data(), carrying.size(), frame), JpegFrameStatus::Found);
        EXPECT_EQ(frame.iccProfile, profile);
        EXPECT_TRUE(frame.jfif);
    }

    // Damage the sequence numbers or counts of a three-chunk profile: the
    // chunk headers stand at known places after the JFIF segment.
    const Bytes three = testing::WithIccProfile(jpeg, profile, 3);
    std::vector<std::size_t> headers;  // positions of each chunk's sequence byte
    // The sequence byte lies 16 bytes after the start of the segment, so the bound keeps that
    // position inside the file. The search ends once three headers are found.
    for (std::size_t at = 0; at + 16 < three.size() && headers.size() < 3; ++at) {
        if (three[at] == 0xFF && three[at + 1] == 0xE2)
            headers.push_back(at + 4 + 12);
    }
    ASSERT_EQ(headers.size(), 3u);
    struct Damage {
        const char* name;
        std::size_t chunk;
        int field;  // 0 sequence, 1 count
        unsigned char value;
    };
    // Each row changes a single byte of a chunk header. For example, chunk 1 with its number set
    // to 1 turns 1, 2, 3 into 1, 1, 3: one number is doubled and 2 is missing.
    const Damage damages[] = {
        {"numbers 3, 2, 3", 0, 0, 3},
        {"numbers 1, 1, 3", 1, 0, 1},
        {"number zero", 0, 0, 0},
        {"counts disagree", 2, 1, 4},
        {"a count larger than the chunks", 0, 1, 4},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        Bytes broken = three;
        // Relies on the count standing directly after the sequence number, so that field works as
        // an offset of 0 or 1.
        broken[headers[damage.chunk] + damage.field] = damage.value;
        JpegFrame frame;
        ASSERT_EQ(ReadJpegFrame(broken.data(), broken.size(), frame), JpegFrameStatus::Found);
        // A broken profile is dropped as a whole and never delivered in part, while the picture
        // itself is still Found.
        EXPECT_TRUE(frame.iccProfile.empty());
    }

    // Chunks met in the order 3, 1, 2 still make the profile.
    Bytes swapped = three;
    // Only the numbers change, the data stays where it was. The second chunk in the file is now
    // number 1, the third number 2 and the first number 3.
    swapped[headers[0]] = 3;
    swapped[headers[1]] = 1;
    swapped[headers[2]] = 2;
    JpegFrame frame;
    ASSERT_EQ(ReadJpegFrame(swapped.data(), swapped.size(), frame), JpegFrameStatus::Found);
    // Chunk size rounded up, so the last chunk may be shorter: 1000 bytes would split into 334,
    // 334 and 332. The expected bytes follow the numbers, so the file's first chunk comes last.
    const std::size_t per = (profile.size() + 2) / 3;
    Bytes expected(profile.begin() + per, profile.begin() + 2 * per);
    expected.insert(expected.end(), profile.begin() + 2 * per, profile.end());
    expected.insert(expected.end(), profile.begin(), profile.begin() + per);
    EXPECT_EQ(frame.iccProfile, expected);
}

TEST(JpegHasEndMarker, CutAndPaddedFiles) {
    // An Exif thumbnail carries an end marker of its own before the scan.
    const Bytes thumbnail = JpegSegment(0xE1, {'E', 'x', 'i', 'f', 0, 0, 0xFF, 0xD8, 0xFF, 0xD9});
    // Placing a complete JPEG behind the thumbnail segment leaves a second start marker in the
    // middle, which the erase below removes. What remains is one valid stream with an early 0xFF
    // 0xD9 inside its metadata.
    const Bytes whole = Join({kSoi, thumbnail, testing::MakeJfifJpeg(64, 64)});
    Bytes jpeg(whole.begin(), whole.end());
    jpeg.erase(jpeg.begin() + static_cast<long>(2 + thumbnail.size()),
               jpeg.begin() + static_cast<long>(2 + thumbnail.size() + 2));  // the inner SOI
    JpegFrame frame;
    ASSERT_EQ(ReadJpegFrame(jpeg.data(), jpeg.size(), frame), JpegFrameStatus::Found);

    // Passes just the end of the file, as a caller would who does not want to load all of it. The
    // offset of that tail goes along so that positions in it can be compared with scanStart, which
    // counts from the start of the file. A tail larger than the file becomes the whole file.
    const auto hasEnd = [&](const Bytes& file, std::size_t tailSize) {
        const std::size_t start = file.size() > tailSize ? file.size() - tailSize : 0;
        return JpegHasEndMarker(frame, file.data() + start, file.size() - start, start);
    };
    EXPECT_TRUE(hasEnd(jpeg, 64 * 1024));
    // This tail starts far behind the headers, so the answer has to come from the tail's offset
    // and the frame read earlier.
    EXPECT_TRUE(hasEnd(jpeg, 16));

    Bytes padded = jpeg;
    padded.insert(padded.end(), 300, 0x00);
    EXPECT_TRUE(hasEnd(padded, 64 * 1024)) << "padding after the end is no damage";
    // Text after the end marker is accepted as well, so the marker need not be the last thing in
    // the file.
    Bytes appended = Join({jpeg, {'t', 'r', 'a', 'i', 'l', 'e', 'r'}});
    EXPECT_TRUE(hasEnd(appended, 64 * 1024));

    // One byte less leaves a lone 0xFF, two remove the marker exactly, and 40 cut further back.
    // Both tail sizes must agree, since the large one may also reach back to the thumbnail's
    // marker.
    for (std::size_t cut : {std::size_t{1}, std::size_t{2}, std::size_t{40}}) {
        SCOPED_TRACE(cut);
        const Bytes truncated(jpeg.begin(), jpeg.end() - static_cast<long>(cut));
        EXPECT_FALSE(hasEnd(truncated, 64 * 1024));
        EXPECT_FALSE(hasEnd(truncated, 8));
    }
    // Cut right after the scan header: only the thumbnail's marker is left.
    const Bytes header(jpeg.begin(), jpeg.begin() + static_cast<long>(frame.scanStart + 2));
    // The thumbnail's end marker is in view here but lies before scanStart, so it must not count.
    EXPECT_FALSE(hasEnd(header, 64 * 1024));
}

// A frame header with the given sampling factor byte for each component.
JpegFrame ParsedFrame(unsigned char marker, int width, int height, const Bytes& factors) {
    // Width comes first among this function's parameters but second in the bytes, the reverse of
    // the order that Frame takes.
    Bytes payload = {8,
                     static_cast<unsigned char>(height >> 8),
                     static_cast<unsigned char>(height & 0xFF),
                     static_cast<unsigned char>(width >> 8),
                     static_cast<unsigned char>(width & 0xFF),
                     static_cast<unsigned char>(factors.size())};
    // The high half of a factor byte is the horizontal factor, the low half the vertical one: 0x22
    // is 2 by 2.
    for (std::size_t c = 0; c < factors.size(); ++c)
        payload.insert(payload.end(), {static_cast<unsigned char>(c + 1), factors[c], 0x00});
    const Bytes jpeg = Join({kSoi, JpegSegment(marker, payload), kScan});
    JpegFrame frame;
    // An ASSERT would not compile here, because it returns without a value. A failure is recorded
    // and the frame is returned all the same.
    EXPECT_EQ(ReadJpegFrame(jpeg.data(), jpeg.size(), frame), JpegFrameStatus::Found);
    return frame;
}

// The result is a lower bound for the scan's size: 2 bits a block for baseline and extended
// frames, 1 bit for progressive ones, rounded up to whole bytes. For 72 blocks that is 144 / 8 =
// 18 and 72 / 8 = 9. Arithmetic and lossless frames give 0, so no scan is too short for them.
TEST(JpegLeastScanBytes, EveryBlockCostsABitOrTwo) {
    struct Case {
        const char* name;
        JpegFrame frame;
        std::uint64_t bytes;
    };
    // In the largest frame 65500 / 8 rounds up to 8188 blocks each way, and 2 bits a block is the
    // division by 4. The bogus factor 0x01 has a horizontal part of zero; its component adds
    // nothing, leaving 64 blocks, or 16 bytes.
    const Case cases[] = {
        // 8 x 6 luma blocks and 4 x 3 for each half-size chroma: 72, at 2 bits.
        {"4:2:0 baseline", ParsedFrame(0xC0, 64, 48, {0x22, 0x11, 0x11}), 18},
        {"4:2:0 extended", ParsedFrame(0xC1, 64, 48, {0x22, 0x11, 0x11}), 18},
        {"4:2:0 progressive", ParsedFrame(0xC2, 64, 48, {0x22, 0x11, 0x11}), 9},
        // Partial blocks count whole: 3 x 2 blocks, 12 bits.
        {"odd grey", ParsedFrame(0xC0, 17, 9, {0x11}), 2},
        {"the largest grey frame", ParsedFrame(0xC0, 65500, 65500, {0x11}), 8188ull * 8188 / 4},
        {"a bogus factor counts nothing", ParsedFrame(0xC0, 64, 64, {0x11, 0x01}), 16},
        {"arithmetic", ParsedFrame(0xC9, 64, 48, {0x22, 0x11, 0x11}), 0},
        {"lossless", ParsedFrame(0xC3, 64, 48, {0x11}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JpegLeastScanBytes(c.frame), c.bytes);
    }
    // Encoders' output, at the lowest quality where they say least.
    const Bytes reals[] = {
        testing::MakeJfifJpeg(96, 80, testing::FixtureColor::Rgb, 1),
        testing::MakeJfifJpeg(96, 80, testing::FixtureColor::Gray, 1),
        testing::MakeProgressiveJpeg(96, 80),
        testing::MakeAdobeCmykJpeg(96, 80),
    };
    for (const Bytes& real : reals) {
        JpegFrame frame;
        ASSERT_EQ(ReadJpegFrame(real.data(), real.size(), frame), JpegFrameStatus::Found);
        // Without this, a bound of 0 would make the next check pass for any picture.
        EXPECT_GT(JpegLeastScanBytes(frame), 0u);
        // The bound must never exceed what a real encoder writes, or intact files would look cut.
        // The bytes compared run from the scan marker to the end of the file, so they include scan
        // headers and the end marker.
        EXPECT_GE(real.size() - frame.scanStart, JpegLeastScanBytes(frame));
    }
}

}  // namespace
}  // namespace quirelle
