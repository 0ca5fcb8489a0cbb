/*
 * Checks the table of readable extensions and the rule that judges a file name by it. The table
 * must be sorted, free of duplicates and written in bare lower case; IsImageFileName must match it
 * whatever the case of the name's extension.
 */
#include "platform/readable_formats.h"

#include <gtest/gtest.h>
#include <algorithm>

namespace quirelle {
namespace {

TEST(ReadableFormats, ListsEveryFormatOnceInLowerCase) {
    const auto& list = ReadableExtensions();
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    // adjacent_find sees only neighbouring duplicates, and binary_search below needs order too, so
    // both rely on the sort checked first.
    EXPECT_EQ(std::adjacent_find(list.begin(), list.end()), list.end());
    for (const char* expected : {"avif", "bmp", "dib", "gif", "heic", "heif", "ico", "jfif", "jpeg",
                                 "jpg", "jxl", "png", "rle", "tif", "tiff", "webp"}) {
        EXPECT_TRUE(std::binary_search(list.begin(), list.end(), expected)) << expected;
    }
    for (const std::string& extension : list) {
        EXPECT_FALSE(extension.empty());
        EXPECT_TRUE(std::none_of(extension.begin(), extension.end(), [](char c) {
            return c == '.' || (c >= 'A' && c <= 'Z');
        })) << extension;
    }
}

// Only the last extension counts: photo.jpg.avif is accepted and archive.png.zip is not. A name
// that begins with a dot is refused even as .hidden.png.
TEST(ReadableFormats, JudgesANameByItsLastExtension) {
    const struct {
        const char* name;
        bool readable;
    } cases[] = {
        {"IMG_0001.HEIC", true}, {"scan.WebP", true},    {"photo.jpg.avif", true},
        {"drawing.jxl", true},   {"old.Jfif", true},     {"archive.png.zip", false},
        {".png", false},         {".hidden.png", false}, {"picture", false},
        {"picture.", false},     {"vector.emf", false},  {"notes.txt", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsImageFileName(c.name), c.readable) << c.name;
}

// The start-up list's test: the text after the last dot, any case; the
// table of formats decides which extensions count.
TEST(IsImageFileName, JudgesTheTextAfterTheLastDot) {
    for (const char* name :
         {"a.JPG", "b.jpg", "c.Jpeg", "d.tiff", "j.tar.png", "k.gif", "x.Rle", "y.JFIF", "z.ico",
          "scan 100%.bmp", "é.jpe", "a.webp", "b.HEIC", "c.pnm", "d.mng"})
        EXPECT_TRUE(IsImageFileName(name)) << name;
    // Covers names with nothing after the dot, with no dot at all, and with a space inside the
    // extension.
    for (const char* name : {"e.txt", "f", ".g.jpg", "h.", "i.jpg.txt", ".", "..", "", "jpg",
                             "a.jp g", "é.wmf", "f.emf"})
        EXPECT_FALSE(IsImageFileName(name)) << name;
}

}  // namespace
}  // namespace quirelle
