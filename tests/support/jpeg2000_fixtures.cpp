/*
 * Lays out JPEG 2000 bytes in memory and, for pictures with real coded data, runs opj_compress and
 * reads back what it wrote. The Put helpers append big-endian fields to a growing buffer, and
 * Jp2Box wraps finished content, so nested boxes are built from the inside out. Jp2Of reads the
 * picture's size and depth at fixed offsets, so its codestream must start with SOC and SIZ, as the
 * one from HandMadeCodestream does. CodestreamOf goes the other way and finds the codestream among
 * the boxes.
 */
#include "tests/support/jpeg2000_fixtures.h"

#include <cmath>
#include <cstdlib>

namespace quirelle::testing {
namespace {

// Writes the high byte first. The casts drop anything above 16 bits, so the value must already
// fit.
void Put16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<unsigned char>(value >> 8));
    out.push_back(static_cast<unsigned char>(value));
}
void Put32(Bytes& out, std::uint32_t value) {
    Put16(out, value >> 16);
    Put16(out, value & 0xFFFF);
}
void PutType(Bytes& out, const std::string& type) {
    out.insert(out.end(), type.begin(), type.end());
}
// The caller must have checked that four bytes exist from `at` on.
std::uint32_t Get32(const Bytes& in, std::size_t at) {
    return std::uint32_t{in[at]} << 24 | std::uint32_t{in[at + 1]} << 16 |
           std::uint32_t{in[at + 2]} << 8 | in[at + 3];
}

}  // namespace

Bytes HandMadeCodestream(const CodestreamRecipe& recipe) {
    Bytes out = {0xFF, 0x4F, 0xFF, 0x51};
    // The segment length counts itself but not the marker: 2 + 2 + 32 + 2 fixed bytes, then three
    // for each component, so 47 for three components.
    Put16(out, 38 + 3 * recipe.components);
    Put16(out, recipe.profile);
    const std::uint32_t tileWidth = recipe.tileSide ? recipe.tileSide : recipe.width;
    const std::uint32_t tileHeight = recipe.tileSide ? recipe.tileSide : recipe.height;
    // Picture size, picture offset, tile size, tile offset. Width lands at byte 8, height at 12
    // and the component count at 40, where Jp2Of looks for them.
    for (std::uint32_t value :
         {recipe.width, recipe.height, 0u, 0u, tileWidth, tileHeight, 0u, 0u})
        Put32(out, value);
    Put16(out, recipe.components);
    for (int k = 0; k < recipe.components; ++k) {
        // The depth is stored less one, with the top bit for signed samples: 8 bits give 0x07
        // unsigned and 0x87 signed.
        out.push_back(static_cast<unsigned char>((recipe.bits - 1) | (recipe.sign ? 0x80 : 0)));
        const int step = k == 0 ? 1 : recipe.subsampling;
        out.push_back(static_cast<unsigned char>(step));
        out.push_back(static_cast<unsigned char>(step));
    }
    if (recipe.capabilities) {
        out.insert(out.end(), {0xFF, 0x50});
        Put16(out, 8);
        Put32(out, 0x00020000);
        Put16(out, 0);
    }
    // Coding style: one layer, five levels, 64 x 64 blocks, reversible.
    const unsigned char block = recipe.oversizedBlocks ? 0x09 : 0x04;
    // A block side is stored as its power of two less two: 0x04 is 64, while 0x09 is 2048, above
    // the limit of 1024.
    out.insert(out.end(), {0xFF, 0x52, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x01, 0x00, 0x05, block,
                           block, 0x00, 0x01});
    // Quantisation: none, an exponent a sub-band.
    out.insert(out.end(), {0xFF, 0x5C, 0x00, 0x13, 0x40});
    // Five levels make 3 * 5 + 1 = 16 sub-bands. This count and the length 0x13 (2 + 1 + 16) must
    // change together with the level count above.
    for (int band = 0; band < 16; ++band)
        out.push_back(0x48);
    constexpr std::uint32_t kFiller = 25;
    for (int part = 0; part < recipe.tileParts; ++part) {
        const bool last = part + 1 == recipe.tileParts;
        out.insert(out.end(), {0xFF, 0x90, 0x00, 0x0A, 0x00, 0x00});
        // The tile-part length runs from its SOT marker: 12 bytes of SOT, 2 of SOD and 25 of
        // filler make 39. Zero says that the tile-part runs up to the end of the codestream.
        Put32(out, last && recipe.lastRunsToEnd ? 0 : 12 + 2 + kFiller);
        out.push_back(static_cast<unsigned char>(part));
        out.push_back(static_cast<unsigned char>(recipe.tileParts));
        out.insert(out.end(), {0xFF, 0x93});
        // In part 0 the filler runs from 0x00 to 0x66, so it holds no 0xFF that could pass for a
        // marker.
        for (std::uint32_t k = 0; k < kFiller; ++k)
            out.push_back(static_cast<unsigned char>(0x11 * (k % 7) + part));
    }
    if (recipe.endMarker)
        out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// The length includes the eight bytes of length and type, so an empty box says 8. The type must be
// four characters long, because it is copied as it is.
Bytes Jp2Box(const char* type, const Bytes& content) {
    Bytes out;
    Put32(out, static_cast<std::uint32_t>(8 + content.size()));
    PutType(out, type);
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

Bytes Jp2Of(const Bytes& codestream, const Jp2Recipe& recipe) {
    Bytes out = {0x00, 0x00, 0x00, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    Bytes type;
    PutType(type, recipe.brand);
    Put32(type, 0);
    for (const std::string& brand : recipe.compatible)
        PutType(type, brand);
    const Bytes typeBox = Jp2Box("ftyp", type);
    out.insert(out.end(), typeBox.begin(), typeBox.end());

    // The codestream's own size, components and depth, from its SIZ.
    const std::uint32_t width = recipe.width ? recipe.width : Get32(codestream, 8);
    const std::uint32_t height = recipe.height ? recipe.height : Get32(codestream, 12);
    const int components =
        recipe.components ? recipe.components : codestream[40] << 8 | codestream[41];
    // Both headers store depth less one with a sign bit, so the byte is copied unchanged. A
    // recipe's `bits` is this raw byte too: 7 means 8 bits, and 0 is a real value, which is why -1
    // stands for unset.
    const int bits = recipe.bits >= 0 ? recipe.bits : codestream[42];
    Bytes header;
    // The image header has height before width, the reverse of SIZ.
    Put32(header, height);
    Put32(header, width);
    Put16(header, static_cast<std::uint32_t>(components));
    header.insert(header.end(), {static_cast<unsigned char>(bits), 7, 0, 0});
    Bytes jp2h = Jp2Box("ihdr", header);
    if (recipe.colour) {
        Bytes colour;
        if (recipe.profile.empty()) {
            colour = {1, 0, 0};
            Put32(colour, recipe.enumerated);
        } else {
            colour = {2, 0, 0};
            colour.insert(colour.end(), recipe.profile.begin(), recipe.profile.end());
        }
        const Bytes colourBox = Jp2Box("colr", colour);
        jp2h.insert(jp2h.end(), colourBox.begin(), colourBox.end());
    }
    // These bytes fall inside the jp2h length, so they must be whole boxes.
    jp2h.insert(jp2h.end(), recipe.extraHeader.begin(), recipe.extraHeader.end());
    const Bytes headerBox = Jp2Box("jp2h", jp2h);
    out.insert(out.end(), headerBox.begin(), headerBox.end());
    Bytes stream = Jp2Box("jp2c", codestream);
    // A zero length makes the box run to the end of the file, so a reader takes any trailing bytes
    // as part of it. CodestreamOf gives up on such a box and returns nothing.
    if (recipe.codestreamLengthZero)
        stream[0] = stream[1] = stream[2] = stream[3] = 0;
    out.insert(out.end(), stream.begin(), stream.end());
    out.insert(out.end(), recipe.trailing.begin(), recipe.trailing.end());
    return out;
}

Bytes ResolutionBox(double dpiX, double dpiY, bool display) {
    // Fits grid points per metre into 16 bits by moving powers of ten into the exponent. 300 dpi
    // is 11811 with exponent 0; 2400 dpi is 94488, stored as 9449 with exponent 1.
    const auto grid = [](double dpi, std::uint32_t& numerator, int& exponent) {
        double perMetre = dpi / 0.0254;
        exponent = 0;
        while (perMetre > 65535) {
            perMetre /= 10;
            ++exponent;
        }
        numerator = static_cast<std::uint32_t>(std::lround(perMetre));
    };
    std::uint32_t x = 0, y = 0;
    int ex = 0, ey = 0;
    grid(dpiX, x, ex);
    grid(dpiY, y, ey);
    Bytes content;
    // Vertical comes before horizontal, for the fractions and for the exponents below. The
    // denominators are 1.
    Put16(content, y);
    Put16(content, 1);
    Put16(content, x);
    Put16(content, 1);
    content.push_back(static_cast<unsigned char>(ey));
    content.push_back(static_cast<unsigned char>(ex));
    return Jp2Box("res ", Jp2Box(display ? "resd" : "resc", content));
}

Bytes OpjCompressed(const std::filesystem::path& picture, const std::filesystem::path& folder,
                    const std::string& name, const std::string& options,
                    const std::string& rawFormat) {
    const std::filesystem::path made = folder / name;
    std::string command = "opj_compress -i '" + picture.string() + "' -o '" + made.string() + "'";
    if (!rawFormat.empty())
        command += " -F " + rawFormat;
    command += " " + options + " >/dev/null 2>&1";
    // Returning before the read keeps a file left under this name by an earlier call from passing
    // for the result.
    if (std::system(command.c_str()) != 0)
        return {};
    return ReadFileBytes(made);
}

Bytes CodestreamOf(const Bytes& jp2) {
    // Starts after the 12-byte signature box and steps over whole top-level boxes. The condition
    // leaves room for a length and a type.
    for (std::size_t at = 12; at + 8 <= jp2.size();) {
        const std::uint32_t length = Get32(jp2, at);
        // Lengths 0 and 1 have special meanings and end the search here. A zero would also keep
        // the loop on the same box for ever.
        if (length < 8 || at + length > jp2.size())
            break;
        if (std::string(jp2.begin() + static_cast<std::ptrdiff_t>(at) + 4,
                        jp2.begin() + static_cast<std::ptrdiff_t>(at) + 8) == "jp2c")
            return Bytes(jp2.begin() + static_cast<std::ptrdiff_t>(at) + 8,
                         jp2.begin() + static_cast<std::ptrdiff_t>(at) + length);
        at += length;
    }
    return {};
}

}  // namespace quirelle::testing
