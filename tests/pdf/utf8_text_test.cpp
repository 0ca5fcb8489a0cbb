#include "pdf/utf8_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quirelle {
namespace {

TEST(WholeUtf8Prefix, NeverEndsInsideACharacter) {
    // "aé€😀": 1, 2, 3 and 4 bytes.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    const struct {
        std::size_t limit, kept;
    } cases[] = {
        {0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 3}, {6, 6}, {7, 6}, {8, 6}, {9, 6}, {10, 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WholeUtf8Prefix(text.data(), c.limit), c.kept) << "limit " << c.limit;
    // Bytes that are no UTF-8 at all are left as they are.
    const std::string stray = "ab\x80\x80\x80\x80";
    EXPECT_EQ(WholeUtf8Prefix(stray.data(), stray.size()), stray.size());
}

}  // namespace
}  // namespace quirelle
