#include "job/picture_names.h"

#include <cstddef>
#include <string_view>

namespace quirelle {
namespace {

unsigned char Lower(char c) {
    auto byte = static_cast<unsigned char>(c);
    return (byte >= 'A' && byte <= 'Z') ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Three-way comparison that treats digit runs as numbers and letters without
// regard to case. Names it calls equal ("a2" and "A02") are ordered by the
// caller.
int NaturalCompare(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            std::size_t endA = i;
            while (endA < a.size() && IsDigit(a[endA]))
                ++endA;
            std::size_t endB = j;
            while (endB < b.size() && IsDigit(b[endB]))
                ++endB;
            // Compare by value without converting: drop leading zeros, then
            // the longer run is the larger number; equal lengths compare
            // digit by digit. No run is too long for this.
            std::size_t startA = i;
            while (startA + 1 < endA && a[startA] == '0')
                ++startA;
            std::size_t startB = j;
            while (startB + 1 < endB && b[startB] == '0')
                ++startB;
            std::size_t lengthA = endA - startA;
            std::size_t lengthB = endB - startB;
            if (lengthA != lengthB)
                return lengthA < lengthB ? -1 : 1;
            int digits = a.substr(startA, lengthA).compare(b.substr(startB, lengthB));
            if (digits != 0)
                return digits < 0 ? -1 : 1;
            i = endA;
            j = endB;
            continue;
        }
        // A digit run meets a non-digit: both sides compare as the bytes they
        // start with, which keeps the order transitive.
        unsigned char x = Lower(a[i]);
        unsigned char y = Lower(b[j]);
        if (x != y)
            return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

}  // namespace

bool NaturalNameLess(const std::string& a, const std::string& b) {
    int order = NaturalCompare(a, b);
    if (order != 0)
        return order < 0;
    // Equal in the natural sense: fall back to the bytes, so that the order
    // is total and every listing comes out the same.
    return a < b;
}

}  // namespace quirelle
