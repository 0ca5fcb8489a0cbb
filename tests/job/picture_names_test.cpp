/*
 * Checks NaturalNameLess in two ways: shuffled lists must sort back to one fixed order, and a
 * handful of awkward names, compared in every pairing and triple, must obey the rules std::sort
 * relies on.
 */
#include "job/picture_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace quirelle {
namespace {

TEST(NaturalNameLess, OrdersNumbersByValueAndLettersWithoutCase) {
    // 002.png comes before 2.png: the values are equal, so the leading zeros break the tie.
    const std::vector<std::string> expected = {"1.png", "002.png", "2.png",  "10.png",  "100.png",
                                               "a.png", "B.png",   "b2.png", "b10.png", "c.png"};
    std::vector<std::string> names = expected;
    std::mt19937 random(7);
    for (int round = 0; round < 5; ++round) {
        std::shuffle(names.begin(), names.end(), random);
        std::sort(names.begin(), names.end(), NaturalNameLess);
        EXPECT_EQ(names, expected);
    }
}

TEST(NaturalNameLess, IsAStrictTotalOrder) {
    // The twenty nines exceed 64 bits, and a1, a01 and a001 share one value, yet no two different
    // names may tie.
    const std::vector<std::string> names = {
        "a", "A", "a1", "a01", "a001", "A1",  "a1b", "a1B", "a10", "a9",
        "_", "0", "00", "9",   "a-1",  "a.1", "",    "é",   "z",   "99999999999999999999"};
    for (const auto& a : names) {
        EXPECT_FALSE(NaturalNameLess(a, a)) << a;
        for (const auto& b : names) {
            if (a != b) {
                EXPECT_NE(NaturalNameLess(a, b), NaturalNameLess(b, a)) << a << " / " << b;
            }
            for (const auto& c : names) {
                if (NaturalNameLess(a, b) && NaturalNameLess(b, c)) {
                    EXPECT_TRUE(NaturalNameLess(a, c)) << a << " < " << b << " < " << c;
                }
            }
        }
    }
}

}  // namespace
}  // namespace quirelle
