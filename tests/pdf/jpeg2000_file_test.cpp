// Which JPEG 2000 files go into a PDF as they are: the box reader on JP2
// files and codestreams laid out by hand, one thing changed at a time from
// a picture every PDF reader shows.
#include "pdf/jpeg2000_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/jpeg2000_fixtures.h"

namespace quirelle {
namespace {

using testing::Bytes;
using testing::CodestreamRecipe;
using testing::Jp2Recipe;

// Feeds JPEG 2000 files held in memory to ReadJpeg2000 and checks its verdict together with what
// it reports about the picture. A lambda changes a default recipe, the fixtures turn the recipe
// into bytes, and the callback made here serves them. The callback keeps a reference, so the bytes
// must outlive it. A read across the end returns what is left, 5 bytes when 10 are asked for at
// offset 95 of 100, and one at or past the end returns 0.
FileReadAt ReaderOf(const Bytes& file) {
    return [&file](std::uint64_t offset, void* buffer, std::size_t count) {
        // The offset is compared before the subtraction, which is unsigned and would wrap round
        // for an offset past the end.
        const std::size_t n =
            offset >= file.size() ? 0 : std::min<std::size_t>(count, file.size() - offset);
        // An empty vector may have a null data pointer, which memcpy must not be given even for no
        // bytes.
        if (n > 0)
            std::memcpy(buffer, file.data() + offset, n);
        return static_cast<std::int64_t>(n);
    };
}

// A temporary passed as the file lives until the full expression ends, so the reader's reference
// stays valid throughout the call.
Jpeg2000Status Read(const Bytes& file, Jpeg2000Image& image,
                    std::vector<FilePiece>* pieces = nullptr) {
    return ReadJpeg2000(ReaderOf(file), file.size(), image, pieces);
}

Jpeg2000Status StatusOf(const Bytes& file) {
    Jpeg2000Image image;
    return Read(file, image);
}

// The change may set either recipe or both. The codestream is made first and the boxes are laid
// around it, so a test can let the two agree or contradict each other.
template <typename Change>
Bytes Jp2With(Change change) {
    CodestreamRecipe codestream;
    Jp2Recipe boxes;
    change(codestream, boxes);
    return testing::Jp2Of(testing::HandMadeCodestream(codestream), boxes);
}

// Gives the codestream bare, with no boxes to state its colours or resolution.
template <typename Change>
Bytes CodestreamWith(Change change) {
    CodestreamRecipe codestream;
    change(codestream);
    return testing::HandMadeCodestream(codestream);
}

// Takes a copy, so the caller's bytes stay whole. The count must not exceed the size, as the
// subtraction is unsigned.
Bytes Cut(Bytes bytes, std::size_t less) {
    bytes.resize(bytes.size() - less);
    return bytes;
}

TEST(Jpeg2000File, APlainJp2IsKeptWithWhatItsPageNeeds) {
    Jpeg2000Image image;
    const Bytes file = Jp2With([](CodestreamRecipe& c, Jp2Recipe& b) {
        // Width and height differ, as do the two resolutions below, so that values swapped by the
        // reader would show.
        c.width = 321;
        c.height = 123;
        b.extraHeader = testing::ResolutionBox(300, 150, true);
    });
    std::vector<FilePiece> pieces;
    ASSERT_EQ(Read(file, image, &pieces), Jpeg2000Status::Keepable);
    EXPECT_FALSE(image.codestream);
    EXPECT_EQ(image.width, 321u);
    EXPECT_EQ(image.height, 123u);
    EXPECT_EQ(image.components, 3);
    EXPECT_EQ(image.bitsPerComponent, 8);
    EXPECT_TRUE(image.iccProfile.empty());
    // The box holds fractions in dots a metre, and 300 an inch are about 11811.02 a metre, so the
    // value comes back rounded and is compared with a margin.
    EXPECT_NEAR(image.dpiX, 300, 0.05);
    EXPECT_NEAR(image.dpiY, 150, 0.05);
    // The end marker is two bytes long, and nothing follows the codestream in this file.
    EXPECT_EQ(image.endMarker, file.size() - 2);

    // What was read is what the page declares: a change in it shows.
    ASSERT_FALSE(pieces.empty());
    EXPECT_TRUE(PiecesUnchanged(pieces, ReaderOf(file)));
    Bytes changed = file;
    // Flips one bit in the first byte of the last piece. The size stays the same, so only a
    // comparison of content can notice it.
    changed[pieces.back().offset] ^= 0x01;
    EXPECT_FALSE(PiecesUnchanged(pieces, ReaderOf(changed)));
}

TEST(Jpeg2000File, WhatPdfReadersShowAsItIs) {
    // Colour space names in a profile are four characters long, hence the space after RGB.
    const Bytes icc = testing::MakeIccProfile("RGB ", 300);
    struct Case {
        const char* name;
        Bytes file;
        Jpeg2000Status status;
    } cases[] = {
        {"grey", Jp2With([](CodestreamRecipe& c, Jp2Recipe& b) {
             c.components = 1;
             // The colour number has to suit the component count: 17 passes with one component
             // here and is refused with two further down.
             b.enumerated = 17;
         }),
         Jpeg2000Status::Keepable},
        {"CMYK", Jp2With([](CodestreamRecipe& c, Jp2Recipe& b) {
             c.components = 4;
             b.enumerated = 12;
         }),
         Jpeg2000Status::Keepable},
        {"an ICC profile", Jp2With([&](CodestreamRecipe&, Jp2Recipe& b) { b.profile = icc; }),
         Jpeg2000Status::Keepable},
        {"16 bits", Jp2With([](CodestreamRecipe& c, Jp2Recipe&) { c.bits = 16; }),
         Jpeg2000Status::Keepable},
        {"1 bit", Jp2With([](CodestreamRecipe& c, Jp2Recipe& b) {
             c.bits = 1;
             c.components = 1;
             b.enumerated = 17;
         }),
         Jpeg2000Status::Keepable},
        {"a JPX file JP2 readers read", Jp2With([](CodestreamRecipe&, Jp2Recipe& b) {
             // The list of compatible brands decides, not the main brand: with "jp2 " missing from
             // the list, the same file is refused below.
             b.brand = "jpx ";
             b.compatible = {"jpx ", "jp2 "};
         }),
         Jpeg2000Status::Keepable},
        {"three tile-parts, the last to the end", Jp2With([](CodestreamRecipe& c, Jp2Recipe&) {
             // The last tile-part gives no length of its own and runs up to the end marker, so
             // that marker has to be there. The case without it counts as damaged.
             c.tileParts = 3;
             c.lastRunsToEnd = true;
         }),
         Jpeg2000Status::Keepable},
        {"a codestream box to the end of the file",
         Jp2With([](CodestreamRecipe&, Jp2Recipe& b) { b.codestreamLengthZero = true; }),
         Jpeg2000Status::Keepable},
        {"boxes after the codestream", Jp2With([](CodestreamRecipe&, Jp2Recipe& b) {
             // The end marker is no longer in the file's last two bytes, so looking only there
             // would wrongly report damage.
             b.trailing = testing::Jp2Box("xml ", Bytes(40, 'x'));
         }),
         Jpeg2000Status::Keepable},

        // What PDF readers show differently, or not at all: converted.
        {"five components", Jp2With([](CodestreamRecipe& c, Jp2Recipe&) { c.components = 5; }),
         Jpeg2000Status::NotKeepable},
        {"two components", Jp2With([](CodestreamRecipe& c, Jp2Recipe& b) {
             c.components = 2;
             b.enumerated = 17;
         }),
         Jpeg2000Status::NotKeepable},
        {"sYCC", Jp2With([](CodestreamRecipe&, Jp2Recipe& b) { b.enumerated = 18; }),
         Jpeg2000Status::NotKeepable},
        {"sRGB named for one component", Jp2With([](CodestreamRecipe& c, Jp2Recipe&) {
             // The colour box is left at its default, so only the component count contradicts it.
             c.components = 1;
         }),
         Jpeg2000Status::NotKeepable},
        {"a grey profile for colour", Jp2With([](CodestreamRecipe&, Jp2Recipe& b) {
             // The profile is well formed but describes one channel, while the picture keeps its
             // three components.
             b.profile = testing::MakeIccProfile("GRAY", 200);
         }),
         Jpeg2000Status::NotKeepable},
        {"no colour box", Jp2With([](CodestreamRecipe&, Jp2Recipe& b) { b.colour = false; }),
         Jpeg2000Status::NotKeepable},
        {"alpha", Jp2With([](CodestreamRecipe& c, Jp2Recipe& b) {
             c.components = 4;
             // Three colours as stored, then opacity (type 1) of the whole.
             b.extraHeader = testing::Jp2Box(
                 "cdef", {0, 4, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 2, 0, 2, 0, 0, 0, 3, 0, 3, 0, 1,
                          0, 0});
         }),
         Jpeg2000Status::NotKeepable},
        {"colours in another order", Jp2With([](CodestreamRecipe&, Jp2Recipe& b) {
             // Blue, green, red.
             b.extraHeader = testing::Jp2Box(
                 "cdef", {0, 3, 0, 0, 0, 0, 0, 3, 0, 1, 0, 0, 0, 2, 0, 2, 0, 0, 0, 1});
         }),
         Jpeg2000Status::NotKeepable},
        {"a palette", Jp2With([](CodestreamRecipe& c, Jp2Recipe& b) {
             // The component count and colour number are those of the grey case that is kept, so
             // it is the palette that brings the refusal.
             c.components = 1;
             b.enumerated = 17;
             b.extraHeader = testing::Jp2Box("pclr", {0, 2, 3, 7, 7, 7, 0, 0, 0, 255, 255, 255});
         }),
         Jpeg2000Status::NotKeepable},
        {"signed samples", Jp2With([](CodestreamRecipe& c, Jp2Recipe& b) {
             // The header's depth byte is the depth less one, with the top bit set for signed
             // samples: 0x87 is 8 bits, signed. Both places say so, and the refusal is therefore
             // for the sign and not for a mismatch.
             c.sign = true;
             b.bits = 0x87;
         }),
         Jpeg2000Status::NotKeepable},
        {"subsampled colours", Jp2With([](CodestreamRecipe& c, Jp2Recipe&) { c.subsampling = 2; }),
         Jpeg2000Status::NotKeepable},
        {"17 bits", Jp2With([](CodestreamRecipe& c, Jp2Recipe&) { c.bits = 17; }),
         Jpeg2000Status::NotKeepable},
        {"Part 2 coding", Jp2With([](CodestreamRecipe& c, Jp2Recipe&) { c.profile = 0x8000; }),
         Jpeg2000Status::NotKeepable},
        {"HTJ2K", Jp2With([](CodestreamRecipe& c, Jp2Recipe&) {
             // Sets the profile and the capabilities marker together. The next case has the marker
             // alone, which is enough for a refusal.
             c.profile = 0x4000;
             c.capabilities = true;
         }),
         Jpeg2000Status::NotKeepable},
        {"a CAP marker", Jp2With([](CodestreamRecipe& c, Jp2Recipe&) { c.capabilities = true; }),
         Jpeg2000Status::NotKeepable},
        {"a JPX file only", Jp2With([](CodestreamRecipe&, Jp2Recipe& b) {
             b.brand = "jpx ";
             b.compatible = {"jpx "};
         }),
         Jpeg2000Status::NotKeepable},
        {"an image header of another width",
         Jp2With([](CodestreamRecipe&, Jp2Recipe& b) { b.width = 41; }),
         Jpeg2000Status::NotKeepable},
        {"an image header of another depth",
         Jp2With([](CodestreamRecipe&, Jp2Recipe& b) { b.bits = 11; }),
         Jpeg2000Status::NotKeepable},

        // Broken or cut short: converted, and the page marked damaged.
        {"no end marker",
         Jp2With([](CodestreamRecipe& c, Jp2Recipe&) { c.endMarker = false; }),
         Jpeg2000Status::Damaged},
        {"the last tile-part without an end", Jp2With([](CodestreamRecipe& c, Jp2Recipe&) {
             // Here nothing tells where the tile-part stops: it has neither a length nor an end
             // marker.
             c.lastRunsToEnd = true;
             c.endMarker = false;
         }),
         Jpeg2000Status::Damaged},
        {"cut short", Cut(Jp2With([](CodestreamRecipe&, Jp2Recipe&) {}), 10),
         Jpeg2000Status::Damaged},
        {"cut short in its header", Cut(Jp2With([](CodestreamRecipe&, Jp2Recipe&) {}), 110),
         Jpeg2000Status::Damaged},
        {"no codestream", Cut(Jp2With([](CodestreamRecipe&, Jp2Recipe&) {}), 135),
         Jpeg2000Status::Damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A failed EXPECT lets the remaining cases run, and the trace names the case it belongs
        // to.
        EXPECT_EQ(StatusOf(c.file), c.status);
    }

    Jpeg2000Image image;
    // Index 2 is the case with the ICC profile, so a case inserted before it would shift this
    // number. The profile must come back byte for byte.
    ASSERT_EQ(Read(cases[2].file, image), Jpeg2000Status::Keepable);
    EXPECT_EQ(image.iccProfile, icc);
}

TEST(Jpeg2000File, ARawCodestreamIsKeptAsRgbOrCmyk) {
    Jpeg2000Image image;
    ASSERT_EQ(Read(CodestreamWith([](CodestreamRecipe&) {}), image), Jpeg2000Status::Keepable);
    EXPECT_TRUE(image.codestream);
    EXPECT_EQ(image.components, 3);
    EXPECT_EQ(image.bitsPerComponent, 8);
    // Zero stands for no resolution given, as there is no box to hold one.
    EXPECT_EQ(image.dpiX, 0);
    // Its decoders deliver 12 bits as 16.
    ASSERT_EQ(Read(CodestreamWith([](CodestreamRecipe& c) { c.bits = 12; }), image),
              Jpeg2000Status::Keepable);
    EXPECT_EQ(image.bitsPerComponent, 16);
    // The same image serves all three reads, so each must set its fields anew: the depth goes from
    // 8 to 16 and then to 4.
    ASSERT_EQ(Read(CodestreamWith([](CodestreamRecipe& c) {
                  c.components = 4;
                  c.bits = 4;
              }),
                   image),
              Jpeg2000Status::Keepable);
    // A PDF can name a depth of 4, so it is reported unchanged, unlike the 12 above.
    EXPECT_EQ(image.bitsPerComponent, 4);

    // Grey (Ghostscript reads it as RGB) and depths a PDF cannot name.
    EXPECT_EQ(StatusOf(CodestreamWith([](CodestreamRecipe& c) { c.components = 1; })),
              Jpeg2000Status::NotKeepable);
    EXPECT_EQ(StatusOf(CodestreamWith([](CodestreamRecipe& c) { c.bits = 6; })),
              Jpeg2000Status::NotKeepable);
    // Taking off two bytes removes exactly the end marker.
    EXPECT_EQ(StatusOf(Cut(CodestreamWith([](CodestreamRecipe&) {}), 2)), Jpeg2000Status::Damaged);
}

TEST(Jpeg2000File, OtherFilesAndFailedReads) {
    const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
    EXPECT_EQ(StatusOf(png), Jpeg2000Status::NotJpeg2000);
    EXPECT_EQ(StatusOf({}), Jpeg2000Status::NotJpeg2000);
    // These are the codestream's opening marker and the first byte of the next one: too little to
    // recognise the format, so it is not called damaged.
    EXPECT_EQ(StatusOf({0xFF, 0x4F, 0xFF}), Jpeg2000Status::NotJpeg2000);

    // A read that fails after the first bytes: not taken for damage.
    const Bytes file = Jp2With([](CodestreamRecipe&, Jp2Recipe&) {});
    const FileReadAt failing = [&](std::uint64_t offset, void* buffer,
                                   std::size_t count) -> std::int64_t {
        // Goes by where a read starts. The first twelve bytes are the JP2 signature box, so the
        // file can be recognised before the reads begin to fail.
        if (offset >= 12)
            return -1;
        std::memcpy(buffer, file.data() + offset, count);
        return static_cast<std::int64_t>(count);
    };
    Jpeg2000Image image;
    // The true size is passed, so the failure can only come from the callback's -1.
    EXPECT_EQ(ReadJpeg2000(failing, file.size(), image), Jpeg2000Status::ReadFailed);
}

TEST(Jpeg2000File, TheCaptureResolutionWhenNoDisplayOneIsGiven) {
    Jpeg2000Image image;
    ASSERT_EQ(Read(Jp2With([](CodestreamRecipe&, Jp2Recipe& b) {
                  // False asks for the capture resolution, true for the display one.
                  b.extraHeader = testing::ResolutionBox(2400, 1200, false);
              }),
                   image),
              Jpeg2000Status::Keepable);
    // The margins are the same share of both values, 1 in 2400 and 0.5 in 1200, and wider than in
    // the display tests.
    EXPECT_NEAR(image.dpiX, 2400, 1);
    EXPECT_NEAR(image.dpiY, 1200, 0.5);
    // The resolution is read even when the picture is converted.
    ASSERT_EQ(Read(Jp2With([](CodestreamRecipe& c, Jp2Recipe& b) {
                  // Five components are enough to refuse the picture, which shows that the
                  // resolution does not depend on the verdict.
                  c.components = 5;
                  b.extraHeader = testing::ResolutionBox(200, 200, true);
              }),
                   image),
              Jpeg2000Status::NotKeepable);
    // The image still held 2400 from the read before, so 200 can only come from this file.
    EXPECT_NEAR(image.dpiX, 200, 0.05);
}

}  // namespace
}  // namespace quirelle
