// Reading back what the PDF writer produced, for assertions.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "pdf/pdf_builder.h"

namespace quirelle::testing {

// Finalizes and extracts `doc` (which is released) into a string; empty
// when either step fails.
std::string FinishDocument(PdfBuilder* doc);

// Checks the cross-reference table against the text: object 0 free, every
// other line pointing at its "N 0 obj", startxref at the word xref, /Size
// matching. Returns the number of lines, 0 after a failed check.
std::uint32_t CheckCrossReferences(const std::string& pdf);

// Fails the test for every part that `text` does not contain.
void ExpectContainsAll(const std::string& text, std::initializer_list<std::string> parts);

}  // namespace quirelle::testing
