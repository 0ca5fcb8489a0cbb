/*
 * Walks the boxes of a HEIF or AVIF file and the HEVC and AV1 headers inside them to learn how
 * large the coded pictures are, without decoding a pixel. MetaBody loads the meta box, ParseMeta
 * turns it into tables of properties, items and locations, and FromMeta follows those tables to
 * sequence headers in the codec configurations and in the items' own data. The cursors kept in the
 * tables are views into the loaded bytes, so those bytes must outlive every use of a Meta. Damage
 * travels upwards as false or nullopt and ends the whole read, while an absent structure mostly
 * counts as empty. UntransformedAv1Stream uses the same tables to join one item's configuration
 * OBUs and data into a stream.
 */
#include "platform/decode/heif_coded_size.h"

#include <QIODevice>

#include <algorithm>
#include <map>

namespace quirelle::decode {
namespace {

// Packs the letters in file order, first letter highest, so that the result compares directly with
// a big-endian Read(4): "meta" becomes 0x6d657461. The array of 5 admits four letters and the
// terminator, and other lengths do not compile.
constexpr std::uint32_t FourCc(const char (&name)[5]) {
    return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16 |
           std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint32_t(std::uint8_t(name[3]));
}

// Big-endian fields of a byte range; a read past its end yields 0 and
// marks the range failed, so that callers test once after a run of reads.
class ByteCursor {
public:
    ByteCursor() = default;
    // A view, not a copy: the bytes must outlive this cursor and any range taken from it.
    ByteCursor(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    // Reads at most 8 bytes, the width of the result. Read(0) yields 0 without moving or failing,
    // which ReadLocations relies on for fields of zero width.
    std::uint64_t Read(int bytes) {
        if (Left() < static_cast<std::size_t>(bytes)) {
            m_failed = true;
            // Jumping to the end makes Left() 0, so loops that run while bytes are left stop after
            // a failure.
            m_position = m_size;
            return 0;
        }
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = value << 8 | m_data[m_position++];
        return value;
    }
    // The next `count` bytes as a range of their own.
    ByteCursor Take(std::uint64_t count) {
        // Compared in 64 bits before the count is narrowed to size_t, so a huge count from the
        // file fails here instead of being cut to a small one.
        if (Left() < count) {
            m_failed = true;
            m_position = m_size;
            // The empty range handed back is not itself marked failed; only this cursor is.
            // Callers therefore have to test the cursor they took from, not the part.
            return {};
        }
        ByteCursor part(m_data + m_position, static_cast<std::size_t>(count));
        m_position += static_cast<std::size_t>(count);
        return part;
    }
    void Skip(std::uint64_t count) { Take(count); }
    std::size_t Left() const { return m_size - m_position; }
    bool Failed() const { return m_failed; }
    // Valid for Left() bytes only; for a default-constructed cursor it is null, with Left() 0.
    const std::uint8_t* Here() const { return m_data + m_position; }

private:
    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_position = 0;
    bool m_failed = false;
};

// One box with its header already consumed. The body shares the container's memory.
struct Box {
    std::uint32_t type = 0;
    ByteCursor body;
};

// The next box of a container. Size 0 runs to the container's end and
// size 1 is followed by a 64-bit size; a size smaller than its own header
// or past the container is damage.
bool NextBox(ByteCursor& container, Box& box, bool& damaged) {
    // Ending exactly on a box boundary is the normal end and leaves `damaged` alone. A remainder
    // too short for a header fails the reads below and counts as damage.
    if (container.Left() == 0)
        return false;
    const std::size_t start = container.Left();
    std::uint64_t size = container.Read(4);
    box.type = static_cast<std::uint32_t>(container.Read(4));
    if (size == 1)
        size = container.Read(8);
    else if (size == 0)
        size = start;
    // 8 bytes, or 16 when the 64-bit size was present. The stated size includes them: a size of 24
    // with a plain header leaves a body of 16.
    const std::size_t header = start - container.Left();
    // The test against the header must come before the subtraction, which would wrap round for a
    // smaller size. `damaged` is set here but not cleared on success, so nested loops can share
    // one flag.
    if (container.Failed() || size < header || size - header > container.Left()) {
        damaged = true;
        return false;
    }
    box.body = container.Take(size - header);
    return true;
}

// Bits of an RBSP, most significant first, with the same failure rule.
class BitCursor {
public:
    // Keeps a reference, so the vector must stay alive and unchanged while bits are read.
    explicit BitCursor(const std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}

    std::uint64_t Read(int bits) {
        std::uint64_t value = 0;
        for (int i = 0; i < bits; ++i) {
            if (m_position >= m_bytes.size() * 8) {
                m_failed = true;
                return 0;
            }
            // Position 10, for example, is in byte 1 and needs a shift of 5, as bit 0 is the top
            // bit of byte 0.
            value = value << 1 | ((m_bytes[m_position / 8] >> (7 - m_position % 8)) & 1);
            ++m_position;
        }
        return value;
    }
    void Skip(std::uint64_t bits) {
        // Compares with the bits left rather than adding to the position first, so a large count
        // cannot overflow the sum.
        if (bits > m_bytes.size() * 8 - std::min<std::uint64_t>(m_position, m_bytes.size() * 8)) {
            m_failed = true;
            m_position = m_bytes.size() * 8;
            return;
        }
        m_position += bits;
    }
    // ue(v): a value past 32 bits cannot be a picture dimension and is
    // damage, as is running off the end.
    std::uint64_t ReadExpGolomb() {
        // Counts the zeros before the first 1, then reads as many bits again. For 00101 there are
        // two zeros and the last two bits are 1, giving 4 - 1 + 1 = 4.
        int zeros = 0;
        while (Read(1) == 0) {
            // Read yields 0 past the end, which looks like one more leading zero; without the test
            // of m_failed the loop would go on counting.
            if (m_failed || ++zeros > 31) {
                m_failed = true;
                return 0;
            }
        }
        return (std::uint64_t{1} << zeros) - 1 + Read(zeros);
    }
    bool Failed() const { return m_failed; }

private:
    const std::vector<std::uint8_t>& m_bytes;
    std::size_t m_position = 0;
    bool m_failed = false;
};

// An HEVC sequence parameter set NAL unit, header included, to its coded
// picture size.
std::optional<CodedPicture> HevcSpsSize(ByteCursor nal) {
    // The NAL unit's payload with its emulation prevention bytes removed: the encoder puts a 3
    // after two zero bytes, and left in place it would shift every later bit field. The bytes 00
    // 00 03 01 become 00 00 01.
    std::vector<std::uint8_t> rbsp;
    rbsp.reserve(nal.Left());
    int zeros = 0;
    while (nal.Left() > 0) {
        const auto byte = static_cast<std::uint8_t>(nal.Read(1));
        if (zeros >= 2 && byte == 3) {
            // The run starts afresh after a dropped byte, so 00 00 03 00 00 03 loses both of its
            // 3s.
            zeros = 0;
            continue;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        rbsp.push_back(byte);
    }
    BitCursor bits(rbsp);
    bits.Skip(16);  // NAL unit header
    bits.Skip(4);   // sps_video_parameter_set_id
    // One less than the number of temporal sub layers, which is also the number of flag pairs that
    // follow below.
    const auto subLayers = static_cast<int>(bits.Read(3));
    bits.Skip(1);
    // profile_tier_level: the general profile and level, then which sub
    // layers carry their own.
    bits.Skip(96);
    // The flags of all sub layers come before any of their data, so the lengths are summed first
    // and skipped together: 88 bits for a profile and 8 for a level.
    int subLayerBits = 0;
    for (int i = 0; i < subLayers; ++i) {
        subLayerBits += bits.Read(1) ? 88 : 0;
        subLayerBits += bits.Read(1) ? 8 : 0;
    }
    // The flag pairs are padded to eight layers. With 2 sub layers, 4 flag bits are followed by 2
    // * (8 - 2) = 12 padding bits, 16 in all.
    if (subLayers > 0)
        bits.Skip(2 * (8 - subLayers));
    bits.Skip(subLayerBits);
    bits.ReadExpGolomb();  // sps_seq_parameter_set_id
    // This value is chroma_format_idc. Only 3, which is 4:4:4, is followed by the extra flag, and
    // missing it would misread the width.
    if (bits.ReadExpGolomb() == 3)
        bits.Skip(1);  // separate_colour_plane_flag
    CodedPicture picture;
    // Luma samples as coded, before the conformance window crops them. The window and the colour
    // fields are not read.
    picture.width = bits.ReadExpGolomb();
    picture.height = bits.ReadExpGolomb();
    // One test covers the whole run above, since a failure in either cursor method sticks until
    // the end.
    if (bits.Failed())
        return std::nullopt;
    return picture;
}

// hvcC to the sizes of the sequence parameter sets it carries.
bool HevcSizes(ByteCursor config, std::vector<CodedPicture>& sizes) {
    constexpr int kSpsType = 33;
    // The fixed fields before the array count; the last of these bytes holds the NAL length width
    // that NalLengthBytes reads.
    config.Skip(22);
    const auto arrays = config.Read(1);
    for (std::uint64_t a = 0; a < arrays && !config.Failed(); ++a) {
        // The low six bits are the NAL unit type that all units in this array share.
        const auto type = static_cast<int>(config.Read(1) & 0x3f);
        const auto units = config.Read(2);
        for (std::uint64_t u = 0; u < units && !config.Failed(); ++u) {
            // The inner read takes the 16-bit length and the outer call the unit itself. Units of
            // other types must be taken too, to reach the next one.
            ByteCursor nal = config.Take(config.Read(2));
            if (type != kSpsType || config.Failed())
                continue;
            const std::optional<CodedPicture> size = HevcSpsSize(nal);
            if (!size)
                return false;
            sizes.push_back(*size);
        }
    }
    return !config.Failed();
}

// Seven bits a byte, lowest group first, while the top bit is set: E5 0E gives 101 + (14 << 7) =
// 1893. It stops after 8 bytes at the latest. Past the end a byte reads as 0, which ends the loop
// and leaves the cursor failed for the caller to test.
std::uint64_t Leb128(ByteCursor& bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
        const std::uint64_t byte = bytes.Read(1);
        value |= (byte & 0x7f) << (7 * i);
        if ((byte & 0x80) == 0)
            break;
    }
    return value;
}

// color_config() of an AV1 sequence header, from its high_bitdepth flag.
CodedColour Av1Colour(BitCursor& bits, int profile) {
    CodedColour colour;
    colour.known = true;
    const bool highBitDepth = bits.Read(1) != 0;
    // The conditions also decide how many bits are consumed. The second bit, choosing 12 over 10,
    // exists only for profile 2 with high_bitdepth set; reading it elsewhere would shift all later
    // fields.
    colour.bitDepth = profile == 2 && highBitDepth ? (bits.Read(1) ? 12 : 10)
                                                   : (highBitDepth ? 10 : 8);
    // Profile 1 has no monochrome bit, and the short circuit leaves the position untouched for it.
    colour.monochrome = profile != 1 && bits.Read(1) != 0;
    constexpr int kUnspecified = 2;
    int primaries = kUnspecified;
    int transfer = kUnspecified;
    colour.matrix = kUnspecified;
    if (bits.Read(1)) {  // color_description_present_flag
        primaries = static_cast<int>(bits.Read(8));
        transfer = static_cast<int>(bits.Read(8));
        colour.matrix = static_cast<int>(bits.Read(8));
    }
    constexpr int kBt709 = 1;
    constexpr int kSrgb = 13;
    constexpr int kIdentity = 0;
    if (colour.monochrome) {
        colour.fullRange = bits.Read(1) != 0;
    } else if (primaries == kBt709 && transfer == kSrgb && colour.matrix == kIdentity) {
        // This combination has no range bit in the stream: full range and 4:4:4 are implied by it.
        colour.fullRange = true;
        colour.chromaShiftX = colour.chromaShiftY = 0;
    } else {
        colour.fullRange = bits.Read(1) != 0;
        // Profile 1 is 4:4:4, and profile 2 is 4:2:2 except at 12 bits, where the subsampling is
        // coded. Profile 0 keeps the shifts that CodedColour starts with.
        if (profile == 1) {
            colour.chromaShiftX = colour.chromaShiftY = 0;
        } else if (profile == 2) {
            colour.chromaShiftX = colour.bitDepth == 12 ? static_cast<int>(bits.Read(1)) : 1;
            // The vertical bit is present only after a horizontal bit of 1. At 12 bits, 1 then 0
            // means 4:2:2, while a lone 0 means 4:4:4. Failure is not tested here but by the
            // caller.
            colour.chromaShiftY = colour.chromaShiftX && colour.bitDepth == 12
                                      ? static_cast<int>(bits.Read(1))
                                      : 0;
        }
    }
    return colour;
}

// An AV1 sequence header OBU payload to its largest frame size and the
// coding of its pixels.
std::optional<CodedPicture> Av1SequenceSize(ByteCursor payload) {
    // BitCursor works on a vector, so the payload is copied; the copy has to be declared before
    // the cursor that refers to it.
    const std::vector<std::uint8_t> bytes(payload.Here(), payload.Here() + payload.Left());
    BitCursor bits(bytes);
    const auto profile = static_cast<int>(bits.Read(3));
    bits.Skip(1);  // still_picture
    const bool reducedHeader = bits.Read(1) != 0;
    // A reduced header has no timing information and no list of operating points, so the frame
    // size follows almost at once.
    if (reducedHeader) {
        bits.Skip(5);  // the one seq_level_idx
    } else {
        bool decoderModel = false;
        int bufferDelayBits = 0;
        if (bits.Read(1)) {  // timing_info_present_flag
            // Two 32-bit fields, the display tick and the time scale.
            bits.Skip(64);
            if (bits.Read(1)) {  // equal_picture_interval: uvlc()
                int zeros = 0;
                // The variable-length code is a run of zeros, a 1, then as many bits as there were
                // zeros. The loop consumes the 1 as well, leaving only the suffix to skip. A run
                // of 32 is refused.
                while (bits.Read(1) == 0 && !bits.Failed() && zeros < 32)
                    ++zeros;
                if (zeros >= 32)
                    return std::nullopt;
                bits.Skip(zeros);
            }
            decoderModel = bits.Read(1) != 0;
            if (decoderModel) {
                // The width, 1 to 32 bits, of the delay fields that each operating point may carry
                // below, so it has to be remembered until then.
                bufferDelayBits = static_cast<int>(bits.Read(5)) + 1;
                bits.Skip(32 + 5 + 5);
            }
        }
        const bool displayDelay = bits.Read(1) != 0;
        const auto points = static_cast<int>(bits.Read(5)) + 1;
        for (int i = 0; i < points && !bits.Failed(); ++i) {
            bits.Skip(12);  // operating_point_idc
            // The tier bit is present only for level indices above 7.
            if (bits.Read(5) > 7)
                bits.Skip(1);  // seq_tier
            // Two buffer delays of the width read above and one low-delay flag, present only if
            // this operating point says so.
            if (decoderModel && bits.Read(1))
                bits.Skip(2 * bufferDelayBits + 1);
            if (displayDelay && bits.Read(1))
                bits.Skip(4);
        }
    }
    // First the widths of the two size fields, then the sizes, all stored less one. A field of 12
    // bits holding 4031 means 4032; with at most 16 bits a side reaches 65536.
    const auto widthBits = static_cast<int>(bits.Read(4)) + 1;
    const auto heightBits = static_cast<int>(bits.Read(4)) + 1;
    CodedPicture picture;
    picture.width = bits.Read(widthBits) + 1;
    picture.height = bits.Read(heightBits) + 1;
    // Tested before going on because the size is the part that must be there. Failures after this
    // point cost only the colours.
    if (bits.Failed())
        return std::nullopt;
    // What lies between the size and color_config(): only flags, whose
    // values tell which fields follow.
    if (!reducedHeader && bits.Read(1))  // frame_id_numbers_present_flag
        bits.Skip(4 + 3);
    bits.Skip(3);  // use_128x128_superblock, enable_filter_intra, enable_intra_edge_filter
    if (!reducedHeader) {
        bits.Skip(4);  // interintra, masked compound, warped motion, dual filter
        const bool orderHint = bits.Read(1) != 0;
        if (orderHint)
            bits.Skip(2);  // enable_jnt_comp, enable_ref_frame_mvs
        // The second bit is coded only if the first is 0, and || reads exactly that: 1 takes one
        // bit, 01 and 00 take two. Only 00 gives false, and then no motion vector choice follows.
        const bool forceScreenContent = bits.Read(1) != 0 || bits.Read(1) != 0;
        if (forceScreenContent && bits.Read(1) == 0)
            bits.Skip(1);  // seq_force_integer_mv
        // The position of this field, after the screen content flags, is why orderHint is kept
        // instead of being handled in one block.
        if (orderHint)
            bits.Skip(3);  // order_hint_bits_minus_1
    }
    bits.Skip(3);  // enable_superres, enable_cdef, enable_restoration
    const CodedColour colour = Av1Colour(bits, profile);
    // A header cut short before its colours still tells its size: only
    // the colours stay unknown.
    if (!bits.Failed())
        picture.colour = colour;
    return picture;
}

// The sequence headers among AV1 OBUs: an item's own, or the
// configuration OBUs of its av1C.
bool Av1StreamSizes(ByteCursor stream, std::vector<CodedPicture>& sizes) {
    constexpr int kSequenceHeader = 1;
    while (stream.Left() > 0) {
        const auto header = stream.Read(1);
        if (header & 0x04)
            stream.Skip(1);  // extension header
        // An OBU without a size field runs to the end of the stream and is therefore the last one.
        const std::uint64_t length = (header & 0x02) ? Leb128(stream) : stream.Left();
        ByteCursor payload = stream.Take(length);
        // Covers a bad header, a broken length and a payload past the end at once, as all three
        // are read from the same cursor.
        if (stream.Failed())
            return false;
        // The type is in bits 3 to 6 of the header byte: 0x0a is type 1, a sequence header, with
        // the size flag 0x02 set.
        if (((header >> 3) & 0x0f) != kSequenceHeader)
            continue;
        const std::optional<CodedPicture> size = Av1SequenceSize(payload);
        if (!size)
            return false;
        sizes.push_back(*size);
    }
    return true;
}

// Four fixed bytes come before the configuration OBUs. A configuration that holds no OBUs is
// accepted and adds no size.
bool Av1Sizes(ByteCursor config, std::vector<CodedPicture>& sizes) {
    config.Skip(4);
    return !config.Failed() && Av1StreamSizes(config, sizes);
}

// A piece of an item's data, relative to the location's base. ItemData takes a length of 0 as
// everything up to the end of the file or the idat.
struct Extent {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};
// Where an item's bytes lie: construction 0 counts from the start of the file and 1 from the start
// of the idat body. ItemData returns no data for other values.
struct Location {
    int construction = 0;
    std::uint64_t base = 0;
    std::vector<Extent> extents;
};

// iloc, for where a grid item's description lies.
bool ReadLocations(ByteCursor box, std::map<std::uint32_t, Location>& locations) {
    const auto version = box.Read(1);
    box.Skip(3);
    const auto sizes = box.Read(2);
    // Four field widths in bytes, packed into four bits each: 0x4400 means offsets and lengths of
    // 4 bytes, with no base and no index.
    const int offsetSize = static_cast<int>(sizes >> 12);
    const int lengthSize = static_cast<int>(sizes >> 8 & 0xf);
    const int baseSize = static_cast<int>(sizes >> 4 & 0xf);
    const int indexSize = version >= 1 ? static_cast<int>(sizes & 0xf) : 0;
    // A width of 0 means that the field is absent and reads as 0. Other widths are refused here,
    // which also keeps Read within its 8 bytes.
    for (int size : {offsetSize, lengthSize, baseSize, indexSize})
        if (size != 0 && size != 4 && size != 8)
            return false;
    // Version 2 widens both the item count and the item ids from 2 to 4 bytes.
    const auto items = box.Read(version < 2 ? 2 : 4);
    for (std::uint64_t i = 0; i < items && !box.Failed(); ++i) {
        const auto id = static_cast<std::uint32_t>(box.Read(version < 2 ? 2 : 4));
        Location location;
        if (version >= 1)
            location.construction = static_cast<int>(box.Read(2) & 0xf);
        box.Skip(2);  // data_reference_index
        location.base = box.Read(baseSize);
        const auto extents = box.Read(2);
        for (std::uint64_t e = 0; e < extents && !box.Failed(); ++e) {
            box.Skip(indexSize);
            Extent extent;
            extent.offset = box.Read(offsetSize);
            extent.length = box.Read(lengthSize);
            location.extents.push_back(extent);
        }
        // If an id is listed twice, the later entry replaces the earlier one.
        locations[id] = std::move(location);
    }
    return !box.Failed();
}

// The tables of a meta box. propertyTypes and properties run in parallel, and associations hold
// 1-based positions in them, so index 3 is element 2 and index 0 names no property. Indices are
// stored as read, and each user has to check them against the number of properties.
struct Meta {
    std::vector<std::uint32_t> propertyTypes;
    std::vector<ByteCursor> properties;
    std::map<std::uint32_t, std::vector<std::uint32_t>> associations;
    std::map<std::uint32_t, std::uint32_t> itemTypes;
    std::map<std::uint32_t, Location> locations;
    ByteCursor itemData;
};

bool ReadProperties(ByteCursor iprp, Meta& meta) {
    bool damaged = false;
    Box box;
    while (NextBox(iprp, box, damaged)) {
        if (box.type == FourCc("ipco")) {
            Box property;
            // File order is kept and boxes of unknown type are stored too, since leaving one out
            // would shift every later index. A damaged property leaves the shared flag set and
            // fails the whole read at the end.
            while (NextBox(box.body, property, damaged)) {
                meta.propertyTypes.push_back(property.type);
                meta.properties.push_back(property.body);
            }
        } else if (box.type == FourCc("ipma")) {
            ByteCursor& map = box.body;
            const auto version = map.Read(1);
            const bool wide = (map.Read(3) & 1) != 0;
            const auto entries = map.Read(4);
            for (std::uint64_t i = 0; i < entries && !map.Failed(); ++i) {
                const auto id = static_cast<std::uint32_t>(map.Read(version < 1 ? 2 : 4));
                const auto count = map.Read(1);
                for (std::uint64_t c = 0; c < count && !map.Failed(); ++c) {
                    // The top bit marks the property as essential and is masked off: 0x83 is index
                    // 3. The wide form has 15 bits for the index instead of 7.
                    const auto index = wide ? map.Read(2) & 0x7fff : map.Read(1) & 0x7f;
                    meta.associations[id].push_back(static_cast<std::uint32_t>(index));
                }
            }
            // NextBox checks only that the box fits its container, so a body that ends too early
            // has to be caught here.
            if (map.Failed())
                return false;
        }
    }
    return !damaged;
}

bool ReadItemTypes(ByteCursor iinf, Meta& meta) {
    const auto version = iinf.Read(1);
    iinf.Skip(3);
    // The entry count is passed over: the boxes are walked to the end of the container instead.
    iinf.Skip(version == 0 ? 2 : 4);
    bool damaged = false;
    Box box;
    while (NextBox(iinf, box, damaged)) {
        if (box.type != FourCc("infe"))
            continue;
        const auto entryVersion = box.body.Read(1);
        box.body.Skip(3);
        // Entries before version 2 have no four-letter item type, so these items stay out of the
        // table.
        if (entryVersion < 2)
            continue;
        const auto id = static_cast<std::uint32_t>(box.body.Read(entryVersion == 2 ? 2 : 4));
        box.body.Skip(2);  // item_protection_index
        const auto type = static_cast<std::uint32_t>(box.body.Read(4));
        // An entry too short for its fields is left out without failing the rest.
        if (!box.body.Failed())
            meta.itemTypes[id] = type;
    }
    return !damaged && !iinf.Failed();
}

// An item's data, its extents joined; nullopt when they lie outside the
// file or its idat.
std::optional<QByteArray> ItemData(const Meta& meta, std::uint32_t id, QIODevice& device) {
    // An item without a location yields empty data, not nullopt. The stream readers accept that as
    // holding no headers, while GridSize fails on it.
    const auto found = meta.locations.find(id);
    if (found == meta.locations.end())
        return QByteArray();
    const Location& location = found->second;
    const auto fileSize = static_cast<std::uint64_t>(device.size());
    // Extents may repeat one range; past the file's size they are damage
    // rather than a reason to hold more than the file in memory.
    QByteArray data;
    for (const Extent& extent : location.extents) {
        // Checked in this order so that neither the subtraction nor the sum below can wrap:
        // afterwards base plus offset is at most the file size.
        if (extent.offset > fileSize || location.base > fileSize - extent.offset)
            return std::nullopt;
        const std::uint64_t at = location.base + extent.offset;
        // Stays within the file size, since both branches check before they append; the
        // subtractions from fileSize below depend on it.
        const std::uint64_t held = static_cast<std::uint64_t>(data.size());
        if (location.construction == 1) {
            // A copy, so each extent counts from the start of the idat and the stored cursor does
            // not move.
            ByteCursor idat = meta.itemData;
            idat.Skip(at);
            ByteCursor part = idat.Take(extent.length == 0 ? idat.Left() : extent.length);
            // A start past the idat and a length past its end both mark this cursor, so one test
            // serves for the two calls.
            if (idat.Failed() || part.Left() > fileSize - held)
                return std::nullopt;
            data.append(reinterpret_cast<const char*>(part.Here()),
                        static_cast<qsizetype>(part.Left()));
        } else if (location.construction == 0) {
            // In a file of 1000 bytes, an extent at 900 with length 0 covers the last 100.
            const std::uint64_t length = extent.length == 0 ? fileSize - at : extent.length;
            if (length > fileSize - at || length > fileSize - held ||
                !device.seek(static_cast<qint64>(at)))
                return std::nullopt;
            const QByteArray part = device.read(static_cast<qint64>(length));
            // A short read would join later extents at the wrong place, so it fails the item.
            if (static_cast<std::uint64_t>(part.size()) != length)
                return std::nullopt;
            data += part;
        } else {
            // Data built from other items is not walked here.
            return QByteArray();
        }
    }
    return data;
}

// Sequence parameter sets among an HEVC item's length-prefixed NAL units:
// the codec takes them in place of those in hvcC.
bool HevcStreamSizes(ByteCursor stream, int lengthBytes, std::vector<CodedPicture>& sizes) {
    constexpr int kSpsType = 33;
    while (stream.Left() > 0) {
        ByteCursor nal = stream.Take(stream.Read(lengthBytes));
        if (stream.Failed())
            return false;
        // The unit header takes two bytes, with the type in bits 1 to 6 of the first: 0x42 >> 1 is
        // 33. Shorter units are passed over.
        if (nal.Left() < 2 || ((nal.Here()[0] >> 1) & 0x3f) != kSpsType)
            continue;
        const std::optional<CodedPicture> size = HevcSpsSize(nal);
        if (!size)
            return false;
        sizes.push_back(*size);
    }
    return true;
}

// The first bytes of a grid item's description: rows, columns and the
// canvas size.
std::optional<CodedPicture> GridSize(const Meta& meta, std::uint32_t id, QIODevice& device) {
    const std::optional<QByteArray> head = ItemData(meta, id, device);
    if (!head)
        return std::nullopt;
    ByteCursor grid(reinterpret_cast<const std::uint8_t*>(head->constData()),
                    static_cast<std::size_t>(head->size()));
    grid.Skip(1);
    // Bit 0 of the flags chooses 4-byte canvas fields over 2-byte ones.
    const int field = (grid.Read(1) & 1) ? 4 : 2;
    // The row and column counts, a byte each, are not needed for the canvas size.
    grid.Skip(2);
    CodedPicture picture;
    picture.width = grid.Read(field);
    picture.height = grid.Read(field);
    if (grid.Failed())
        return std::nullopt;
    return picture;
}

// The width of the NAL unit lengths in an HEVC item's data, from its hvcC.
int NalLengthBytes(const Meta& meta, std::uint32_t id) {
    const auto found = meta.associations.find(id);
    if (found != meta.associations.end()) {
        for (const std::uint32_t index : found->second) {
            // The bounds are tested first, as the lookup with index - 1 is valid only for 1 to the
            // number of properties.
            if (index == 0 || index > meta.properties.size() ||
                meta.propertyTypes[index - 1] != FourCc("hvcC"))
                continue;
            ByteCursor config = meta.properties[index - 1];
            config.Skip(21);
            // The low two bits hold the width less one, so 3 means 4 bytes. FromMeta has already
            // refused any hvcC too short to have this byte.
            return static_cast<int>(config.Read(1) & 3) + 1;
        }
    }
    return 4;
}

// Gathers all tables before anything is looked up, so the child boxes may come in any order. The
// result's cursors point into the memory behind `body`.
std::optional<Meta> ParseMeta(ByteCursor body) {
    body.Skip(4);  // version and flags
    Meta meta;
    bool damaged = false;
    Box box;
    while (NextBox(body, box, damaged)) {
        bool read = true;
        if (box.type == FourCc("iprp"))
            read = ReadProperties(box.body, meta);
        else if (box.type == FourCc("iinf"))
            read = ReadItemTypes(box.body, meta);
        else if (box.type == FourCc("iloc"))
            read = ReadLocations(box.body, meta.locations);
        else if (box.type == FourCc("idat"))
            meta.itemData = box.body;
        if (!read)
            return std::nullopt;
    }
    if (damaged || body.Failed())
        return std::nullopt;
    return meta;
}

std::optional<std::vector<CodedPicture>> FromMeta(ByteCursor body, QIODevice& device) {
    const std::optional<Meta> parsed = ParseMeta(body);
    if (!parsed)
        return std::nullopt;
    const Meta& meta = *parsed;

    // The declared size of each property's users: the largest ispe among
    // the items that name it.
    const std::size_t count = meta.properties.size();
    // Runs parallel to meta.properties. One codec configuration may serve several items: shared by
    // items declared 512 x 512 and 4000 x 3000, it gets 4000 x 3000.
    std::vector<CodedPicture> declared(count);
    std::map<std::uint32_t, CodedPicture> itemSizes;
    for (const auto& [id, indices] : meta.associations) {
        CodedPicture size;
        for (const std::uint32_t index : indices) {
            if (index == 0 || index > count || meta.propertyTypes[index - 1] != FourCc("ispe"))
                continue;
            // Reads from a copy, since the property may be shared and must start from its
            // beginning for the next item. If an item names several ispe, the last one counts.
            ByteCursor ispe = meta.properties[index - 1];
            ispe.Skip(4);
            size.declaredWidth = ispe.Read(4);
            size.declaredHeight = ispe.Read(4);
            if (ispe.Failed())
                return std::nullopt;
        }
        itemSizes[id] = size;
        // A second pass over the same indices, because the ispe may be listed after the properties
        // it has to be credited to.
        for (const std::uint32_t index : indices) {
            if (index == 0 || index > count)
                continue;
            CodedPicture& user = declared[index - 1];
            if (size.declaredWidth * size.declaredHeight >
                user.declaredWidth * user.declaredHeight) {
                user.declaredWidth = size.declaredWidth;
                user.declaredHeight = size.declaredHeight;
            }
        }
    }

    std::vector<CodedPicture> pictures;
    for (std::size_t i = 0; i < count; ++i) {
        std::vector<CodedPicture> sizes;
        bool read = true;
        if (meta.propertyTypes[i] == FourCc("hvcC"))
            read = HevcSizes(meta.properties[i], sizes);
        else if (meta.propertyTypes[i] == FourCc("av1C"))
            read = Av1Sizes(meta.properties[i], sizes);
        if (!read)
            return std::nullopt;
        // Property types other than the two configurations leave `sizes` empty and add nothing.
        for (CodedPicture& size : sizes) {
            size.declaredWidth = declared[i].declaredWidth;
            size.declaredHeight = declared[i].declaredHeight;
            pictures.push_back(size);
        }
    }
    // The items' own data is searched as well, since its headers may state another size than the
    // configuration. A picture described in both places appears twice in the result.
    for (const auto& [id, type] : meta.itemTypes) {
        CodedPicture declaredSize;
        const auto found = itemSizes.find(id);
        if (found != itemSizes.end())
            declaredSize = found->second;
        std::vector<CodedPicture> sizes;
        if (type == FourCc("grid")) {
            const std::optional<CodedPicture> canvas = GridSize(meta, id, device);
            if (!canvas)
                return std::nullopt;
            // A grid has no codec header of its own; its canvas is the size of the picture
            // assembled from its tiles, and the flag tells it from a coded one.
            sizes.push_back(*canvas);
            sizes.back().canvas = true;
        } else if (type == FourCc("hvc1") || type == FourCc("av01")) {
            const std::optional<QByteArray> data = ItemData(meta, id, device);
            if (!data)
                return std::nullopt;
            // A view of `data`, which has to stay in scope until the headers are read.
            const ByteCursor stream(reinterpret_cast<const std::uint8_t*>(data->constData()),
                                    static_cast<std::size_t>(data->size()));
            bool read = true;
            if (type == FourCc("av01"))
                read = Av1StreamSizes(stream, sizes);
            else
                read = HevcStreamSizes(stream, NalLengthBytes(meta, id), sizes);
            if (!read)
                return std::nullopt;
        }
        // Here the size comes from the item's own ispe, not from the largest among the users of a
        // property. An item without one keeps the default.
        for (CodedPicture& size : sizes) {
            size.declaredWidth = declaredSize.declaredWidth;
            size.declaredHeight = declaredSize.declaredHeight;
            pictures.push_back(size);
        }
    }
    return pictures;
}

// The meta box's body; nullopt when the top-level boxes are damaged or
// hold none.
std::optional<QByteArray> MetaBody(QIODevice& device) {
    const qint64 fileSize = device.size();
    if (fileSize < 0 || !device.seek(0))
        return std::nullopt;
    // Top-level boxes are walked by their headers alone, so that the
    // picture data is never read here; only the meta box is.
    std::uint64_t at = 0;
    const auto end = static_cast<std::uint64_t>(fileSize);
    while (at < end) {
        if (!device.seek(static_cast<qint64>(at)))
            return std::nullopt;
        // Enough for the longest header, 8 bytes plus a 64-bit size. Near the end of the file
        // fewer bytes come back, which still suffices for a plain header.
        const QByteArray head = device.read(16);
        ByteCursor header(reinterpret_cast<const std::uint8_t*>(head.constData()),
                          static_cast<std::size_t>(head.size()));
        std::uint64_t size = header.Read(4);
        const auto type = static_cast<std::uint32_t>(header.Read(4));
        std::uint64_t headerBytes = 8;
        if (size == 1) {
            size = header.Read(8);
            headerBytes = 16;
        } else if (size == 0) {
            size = end - at;
        }
        // The lower bound also makes the walk advance by at least 8 bytes a box, and the upper one
        // keeps `at` from passing `end`.
        if (header.Failed() || size < headerBytes || size > end - at)
            return std::nullopt;
        // The first meta box ends the walk, so damage behind it goes unnoticed.
        if (type == FourCc("meta")) {
            if (!device.seek(static_cast<qint64>(at + headerBytes)))
                return std::nullopt;
            QByteArray bytes = device.read(static_cast<qint64>(size - headerBytes));
            if (static_cast<std::uint64_t>(bytes.size()) != size - headerBytes)
                return std::nullopt;
            return bytes;
        }
        at += size;
    }
    return std::nullopt;
}

// The cursor does not keep the array alive, so the caller has to hold it for as long as the cursor
// or anything parsed from it is used.
ByteCursor CursorOf(const QByteArray& bytes) {
    return ByteCursor(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                      static_cast<std::size_t>(bytes.size()));
}

}  // namespace

// nullopt means damage, a failed read or no meta box; an empty list means a readable file in which
// no sizes were found. `body` is held here because FromMeta works on views of it.
std::optional<std::vector<CodedPicture>> ReadCodedPictures(QIODevice& device) {
    const std::optional<QByteArray> body = MetaBody(device);
    if (!body)
        return std::nullopt;
    return FromMeta(CursorOf(*body), device);
}

// Beyond damage, nullopt also covers an item that is missing or not AV1, one whose properties
// alter the picture, and one without data.
std::optional<QByteArray> UntransformedAv1Stream(QIODevice& device, std::uint32_t item) {
    const std::optional<QByteArray> body = MetaBody(device);
    if (!body)
        return std::nullopt;
    const std::optional<Meta> meta = ParseMeta(CursorOf(*body));
    if (!meta)
        return std::nullopt;
    const auto type = meta->itemTypes.find(item);
    if (type == meta->itemTypes.end() || type->second != FourCc("av01"))
        return std::nullopt;
    QByteArray stream;
    const auto found = meta->associations.find(item);
    if (found != meta->associations.end()) {
        for (const std::uint32_t index : found->second) {
            if (index == 0 || index > meta->properties.size())
                continue;
            const std::uint32_t property = meta->propertyTypes[index - 1];
            // Turns, mirrors, crops and the choice of a layer or operating
            // point change what the picture shows from what the stream
            // codes.
            for (const std::uint32_t changes :
                 {FourCc("irot"), FourCc("imir"), FourCc("clap"), FourCc("lsel"), FourCc("a1op")})
                if (property == changes)
                    return std::nullopt;
            if (property == FourCc("av1C")) {
                // The configuration's OBUs (a sequence header) go first,
                // as libheif gives them to the codec.
                ByteCursor config = meta->properties[index - 1];
                // The same four fixed bytes that Av1Sizes passes over; what remains is already a
                // run of OBUs and can be copied unchanged.
                config.Skip(4);
                if (config.Failed())
                    return std::nullopt;
                stream.append(reinterpret_cast<const char*>(config.Here()),
                              static_cast<qsizetype>(config.Left()));
            }
        }
    }
    const std::optional<QByteArray> data = ItemData(*meta, item, device);
    // ItemData returns empty data for an item without a location or one built from other items.
    // Without this test the result would be configuration OBUs with no picture after them.
    if (!data || data->isEmpty())
        return std::nullopt;
    stream += *data;
    return stream;
}

}  // namespace quirelle::decode
