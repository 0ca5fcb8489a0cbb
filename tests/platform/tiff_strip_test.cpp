// Which TIFF pages go into a PDF as they are: the directory reader on
// files libtiff writes, in every coding and layout it offers.
#include "pdf/tiff_strip.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>

#include "platform/encode/g4_coder.h"
#include "tests/platform/bilevel_fixtures.h"

namespace quirelle {
namespace {

using testing::Bitmap;
using testing::Bytes;
using testing::TiffRecipe;

// Serves the bytes from memory as a file would: a read that crosses the end is cut short, and one
// that starts at or past the end gives 0. With 100 bytes, asking for 8 at offset 96 copies 4 and
// returns 4.
TiffStripStatus Find(const Bytes& file, int page, TiffStrip& strip,
                     std::vector<TiffRead>* reads = nullptr) {
    const TiffReadAt read = [&](std::uint64_t offset, void* buffer, std::size_t count) {
        const std::size_t n =
            offset >= file.size() ? 0 : std::min<std::size_t>(count, file.size() - offset);
        std::memcpy(buffer, file.data() + offset, n);
        return static_cast<std::int64_t>(n);
    };
    return FindGroup4Strip(read, file.size(), page, strip, reads);
}

// The strip must lie inside the file, so call this only after Find has said Keepable.
Bytes StripOf(const Bytes& file, const TiffStrip& strip) {
    return Bytes(file.begin() + static_cast<std::ptrdiff_t>(strip.offset),
                 file.begin() + static_cast<std::ptrdiff_t>(strip.offset + strip.length));
}

TEST(TiffStrip, WhichPagesAreKeptAsTheyAre) {
    // 203 pixels are 25 bytes and 3 bits, so every row ends in a partly used byte.
    const Bitmap text = testing::TextLike(203, 57, 1);
    // Each case changes the default recipe, a single Group 4 strip, only in what its name says, so
    // a refusal can be put down to that change.
    const auto with = [](auto change) {
        TiffRecipe recipe;
        change(recipe);
        return recipe;
    };
    // Eight rows to a strip cut the 57 rows into eight strips, the last with a single row.
    struct Case {
        const char* name;
        TiffRecipe recipe;
        TiffStripStatus status;
    } cases[] = {
        {"Group 4, one strip", {}, TiffStripStatus::Keepable},
        {"min-is-black", with([](TiffRecipe& r) { r.minIsBlack = true; }),
         TiffStripStatus::Keepable},
        {"big-endian", with([](TiffRecipe& r) { r.bigEndian = true; }), TiffStripStatus::Keepable},
        {"turned, 300 dpi", with([](TiffRecipe& r) {
             // Orientation and resolution do not stand in the way of keeping a page; they are
             // handed on in the strip and compared below.
             r.orientation = 6;
             r.dpi = 300;
         }),
         TiffStripStatus::Keepable},
        {"fill order 2", with([](TiffRecipe& r) { r.fillOrder = 2; }),
         TiffStripStatus::NotKeepable},
        {"many strips", with([](TiffRecipe& r) { r.rowsPerStrip = 8; }),
         TiffStripStatus::NotKeepable},
        {"Group 3 1-D", with([](TiffRecipe& r) { r.compression = COMPRESSION_CCITTFAX3; }),
         TiffStripStatus::NotKeepable},
        {"Group 3 2-D", with([](TiffRecipe& r) {
             r.compression = COMPRESSION_CCITTFAX3;
             r.group3TwoD = true;
         }),
         TiffStripStatus::NotKeepable},
        {"uncompressed", with([](TiffRecipe& r) { r.compression = COMPRESSION_NONE; }),
         TiffStripStatus::NotKeepable},
        {"PackBits", with([](TiffRecipe& r) { r.compression = COMPRESSION_PACKBITS; }),
         TiffStripStatus::NotKeepable},
        {"LZW", with([](TiffRecipe& r) { r.compression = COMPRESSION_LZW; }),
         TiffStripStatus::NotKeepable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = testing::TiffOf(text, c.recipe);
        ASSERT_FALSE(file.empty());
        TiffStrip strip;
        ASSERT_EQ(Find(file, 0, strip), c.status);
        // The page count has to be right for refused pages as well.
        EXPECT_EQ(strip.pages, 1);
        if (c.status != TiffStripStatus::Keepable)
            continue;
        EXPECT_EQ(strip.width, text.width);
        EXPECT_EQ(strip.height, text.height);
        EXPECT_EQ(strip.blackIs1, c.recipe.minIsBlack);
        EXPECT_EQ(strip.orientation, c.recipe.orientation);
        EXPECT_DOUBLE_EQ(strip.dpiX, c.recipe.dpi);
        EXPECT_DOUBLE_EQ(strip.dpiY, c.recipe.dpi);
        // The strip is the Group 4 data of the page, which ends with EOFB.
        const Bytes data = StripOf(file, strip);
        Bitmap decoded;
        ASSERT_TRUE(testing::DecodeG4WithLibtiff(data, strip.width, strip.height, decoded));
        Bitmap expected = text;
        // The decoder is given only the coded data and the size, not the tag that says which value
        // is black, so a min-is-black page comes out with its bits the other way round.
        if (c.recipe.minIsBlack) {
            for (auto& byte : expected.bits)
                byte = static_cast<unsigned char>(~byte);
        }
        EXPECT_EQ(testing::FirstDifference(decoded, expected), "");
        EXPECT_TRUE(Group4HasEnd(data.data(), data.size()));
    }
}

TEST(TiffStrip, PagesOfAMultiPageFile) {
    // The pages differ in width and height, so taking one for another shows at once.
    const Bitmap pages[] = {testing::TextLike(40, 20, 1), testing::TextLike(64, 9, 2),
                            testing::TextLike(17, 33, 3)};
    const Bytes file = testing::MultiPageG4Tiff(pages, 3);
    ASSERT_FALSE(file.empty());
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        TiffStrip strip;
        ASSERT_EQ(Find(file, page, strip), TiffStripStatus::Keepable);
        EXPECT_EQ(strip.width, pages[page].width);
        EXPECT_EQ(strip.height, pages[page].height);
        // The count of the whole file is pinned down only for a search that asks for the first
        // page.
        if (page == 0) {
            EXPECT_EQ(strip.pages, 3);
        }
        Bitmap decoded;
        ASSERT_TRUE(
            testing::DecodeG4WithLibtiff(StripOf(file, strip), strip.width, strip.height, decoded));
        EXPECT_EQ(testing::FirstDifference(decoded, pages[page]), "");
    }
    TiffStrip strip;
    // Pages count from 0, so 3 asks for a fourth.
    EXPECT_EQ(Find(file, 3, strip), TiffStripStatus::NotKeepable) << "no fourth page";
}

TEST(TiffStrip, DamagedAndLyingFiles) {
    const Bitmap text = testing::TextLike(80, 30, 4);
    const Bytes good = testing::TiffOf(text);
    TiffStrip strip;
    ASSERT_EQ(Find(good, 0, strip), TiffStripStatus::Keepable);
    // Taken from the intact file, because later searches overwrite the strip.
    const std::uint32_t offset = static_cast<std::uint32_t>(strip.offset);
    const std::uint32_t length = static_cast<std::uint32_t>(strip.length);

    // A strip said to reach past the end of the file is not kept.
    Bytes longer = good;
    // The strip starts after the 8-byte file header, so a length equal to the whole file must run
    // past its end.
    ASSERT_TRUE(testing::PatchTiffTag(longer, TIFFTAG_STRIPBYTECOUNTS,
                                      static_cast<std::uint32_t>(good.size())));
    EXPECT_EQ(Find(longer, 0, strip), TiffStripStatus::NotKeepable);
    // One said to be shorter than its data lies inside the file, but its
    // data does not end with EOFB; nor does data followed by other bytes.
    Bytes shorter = good;
    ASSERT_TRUE(testing::PatchTiffTag(shorter, TIFFTAG_STRIPBYTECOUNTS, length / 2));
    // Find judges the directory and the bounds, not the coded data; a strip cut short is noticed
    // only by Group4HasEnd.
    ASSERT_EQ(Find(shorter, 0, strip), TiffStripStatus::Keepable);
    Bytes data = StripOf(shorter, strip);
    EXPECT_FALSE(Group4HasEnd(data.data(), data.size()));
    // The eight extra bytes must exist in the file, otherwise the strip would reach past the end
    // and be refused like the one above.
    if (offset + length + 8 <= good.size()) {
        Bytes padded = good;
        ASSERT_TRUE(testing::PatchTiffTag(padded, TIFFTAG_STRIPBYTECOUNTS, length + 8));
        ASSERT_EQ(Find(padded, 0, strip), TiffStripStatus::Keepable);
        data = StripOf(padded, strip);
        EXPECT_FALSE(Group4HasEnd(data.data(), data.size()));
    }
    // Zero bytes after EOFB are padding.
    ASSERT_EQ(Find(good, 0, strip), TiffStripStatus::Keepable);
    data = StripOf(good, strip);
    data.insert(data.end(), 5, 0);
    EXPECT_TRUE(Group4HasEnd(data.data(), data.size()));
    // Uncompressed mode is not for PDF readers.
    TiffRecipe uncompressed;
    uncompressed.t6Options = GROUP4OPT_UNCOMPRESSED;
    EXPECT_EQ(Find(testing::TiffOf(text, uncompressed), 0, strip), TiffStripStatus::NotKeepable);

    // A directory that points at itself ends the walk.
    Bytes looped = good;
    // Bytes 4 to 7 of a TIFF hold the offset of the first directory, put together here lowest byte
    // first, as in a little-endian file.
    const std::uint32_t first = looped[4] | looped[5] << 8 | looped[6] << 16 | looped[7] << 24;
    const std::uint32_t entries = looped[first] | looped[first + 1] << 8;
    // A directory is a 2-byte count, 12 bytes for each entry, then the offset of the next
    // directory. One at 100 with 10 entries has that offset at 100 + 2 + 120 = 222.
    const std::size_t next = first + 2 + 12 * entries;
    for (int b = 0; b < 4; ++b)
        looped[next + b] = static_cast<unsigned char>(first >> (8 * b));
    // The page itself is still good, and the directory met a second time is not counted as another
    // page.
    EXPECT_EQ(Find(looped, 0, strip), TiffStripStatus::Keepable);
    EXPECT_EQ(strip.pages, 1);

    // Cut inside the directory, and not a TIFF at all.
    const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(first + 10));
    // The cut leaves the entry count and 8 of the first entry's 12 bytes. The header is whole, so
    // the file still passes for a TIFF, only not one to keep.
    EXPECT_EQ(Find(cut, 0, strip), TiffStripStatus::NotKeepable);
    // It begins like a TIFF but is too short for a header.
    EXPECT_EQ(Find(Bytes{'I', 'I', 42}, 0, strip), TiffStripStatus::NotTiff);
    EXPECT_EQ(Find(Bytes{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0}, 0, strip),
              TiffStripStatus::NotTiff);

    // Every piece read is recorded with its bytes, so a later look can
    // tell whether the file changed.
    std::vector<TiffRead> reads;
    ASSERT_EQ(Find(good, 0, strip, &reads), TiffStripStatus::Keepable);
    // Without this, an empty list would pass the loop below unchecked.
    ASSERT_FALSE(reads.empty());
    for (const TiffRead& piece : reads)
        EXPECT_TRUE(std::equal(piece.bytes.begin(), piece.bytes.end(),
                               good.begin() + static_cast<std::ptrdiff_t>(piece.offset)));
    // A read that fails is told apart from a file that is no TIFF.
    const TiffReadAt failing = [](std::uint64_t, void*, std::size_t) -> std::int64_t { return -1; };
    EXPECT_EQ(FindGroup4Strip(failing, good.size(), 0, strip), TiffStripStatus::ReadFailed);
}

TEST(TiffStrip, OurCodedDataEndsWithEofb) {
    const Bitmap text = testing::TextLike(33, 12, 5);
    G4Coder coder(text.width);
    for (std::uint32_t y = 0; y < text.height; ++y)
        coder.AddRow(text.Row(y));
    // The end code is written by Finish, so the output is complete only after it, once all rows
    // have been added from the top down.
    coder.Finish();
    const Bytes& data = coder.output();
    EXPECT_TRUE(Group4HasEnd(data.data(), data.size()));
    // EOFB is two 12-bit codes, 24 bits in all, and its last bit is a 1. Losing even the final
    // byte therefore breaks it.
    for (std::size_t cut = 1; cut <= 3; ++cut)
        EXPECT_FALSE(Group4HasEnd(data.data(), data.size() - cut)) << cut;
}

}  // namespace
}  // namespace quirelle
