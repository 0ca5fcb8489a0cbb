#include "cli/name_list.h"

#include <gtest/gtest.h>

namespace quirelle {
namespace {

using Names = std::vector<std::filesystem::path>;

std::string Nul(const std::string& name) {
    return name + std::string(1, '\0');
}

TEST(NameList, OneNameALineOrNulSeparated) {
    struct Case {
        std::string bytes;
        Names names;
    } cases[] = {
        {"a.png\nb c.png\n", {"a.png", "b c.png"}},
        {"a.png\n\n\nb.png", {"a.png", "b.png"}},
        {"", {}},
        {"\n", {}},
        // find -print0: a name may hold a line break, and must keep it.
        {Nul("line\nbreak.png") + Nul("b.png"), {"line\nbreak.png", "b.png"}},
        {Nul("") + Nul("") + "a.png", {"a.png"}},
        // Bytes that are not UTF-8 stay as they are.
        {"caf\xe9.png\n", {"caf\xe9.png"}},
        // Spaces are part of a name.
        {" lead.png\ntrail.png \n", {" lead.png", "trail.png "}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitNameList(c.bytes), c.names) << c.bytes;
}

TEST(NameList, AListThatCannotBeReadSaysWhy) {
    Names names;
    int error = 0;
    EXPECT_FALSE(ReadNameList("/nonexistent/list.txt", names, error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(ReadNameList("/", names, error));
    EXPECT_EQ(error, EISDIR);
    EXPECT_TRUE(names.empty());
}

}  // namespace
}  // namespace quirelle
