// Cutting text to a byte limit without splitting a UTF-8 character: the
// one rule for every fixed-size text of the program (messages, formatted
// names), from the PDF writer up.
#pragma once

#include <cstddef>

namespace quirelle {

// The length of the longest prefix of text[0, length) that does not end
// inside a UTF-8 sequence. A text whose end is not UTF-8 at all (only
// continuation bytes) is left as it is.
std::size_t WholeUtf8Prefix(const char* text, std::size_t length);

}  // namespace quirelle
