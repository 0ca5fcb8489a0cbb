/*
 * Reads a finished document back as a string and checks it the way a PDF reader would, from the
 * last startxref to the table and from each table line to its object. Results come back as an
 * empty string, a zero count or recorded test failures. Offsets found in the text are used
 * directly as indexes, so the string must begin at byte 0 of the document.
 */
#include "tests/pdf/pdf_check.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quirelle::testing {

std::string FinishDocument(PdfBuilder* doc) {
    const std::uint32_t size = PdfBuilderFinalize(doc);
    std::string pdf(size, '\0');
    std::uint32_t capacity = size;
    if (size == 0 ||
        !PdfBuilderExtract(doc, reinterpret_cast<unsigned char*>(pdf.data()), capacity) ||
        capacity != size) {
        // A size of 0 skips the extraction above by short-circuit, so it is called here just to
        // release the document.
        if (size == 0)
            PdfBuilderExtract(doc, nullptr, capacity);
        return {};
    }
    return pdf;
}

std::uint32_t CheckCrossReferences(const std::string& pdf) {
    const std::size_t start = pdf.rfind("startxref\r\n");
    if (start == std::string::npos) {
        ADD_FAILURE() << "no startxref";
        return 0;
    }
    const std::size_t xref = std::strtoul(pdf.c_str() + start + 11, nullptr, 10);
    if (pdf.compare(xref, 6, "xref\r\n") != 0) {
        ADD_FAILURE() << "startxref " << xref << " does not name the word xref";
        return 0;
    }
    char* end = nullptr;
    if (pdf.compare(xref + 6, 2, "0 ") != 0) {
        ADD_FAILURE() << "cross-reference head";
        return 0;
    }
    const unsigned long lines = std::strtoul(pdf.c_str() + xref + 8, &end, 10);
    // Two bytes past the count skip its CR LF. From here `line` steps through lines of exactly 20
    // bytes, the first ten being the offset.
    std::size_t line = static_cast<std::size_t>(end - pdf.c_str()) + 2;
    if (pdf.compare(line, 20, "0000000000 65535 f\r\n") != 0) {
        ADD_FAILURE() << "free line of object 0";
        return 0;
    }
    bool ok = true;
    for (unsigned long object = 1; object < lines; ++object) {
        line += 20;
        const std::string entry = pdf.substr(line, 20);
        if (entry.size() != 20 || entry.compare(10, 10, " 00000 n\r\n") != 0) {
            ADD_FAILURE() << "line of object " << object << ": " << entry;
            return 0;
        }
        const std::size_t at = std::stoul(entry.substr(0, 10));
        const std::string opening = std::to_string(object) + " 0 obj\r\n";
        if (pdf.compare(at, opening.size(), opening) != 0) {
            ADD_FAILURE() << "object " << object << " is not at " << at;
            // A misplaced object lets the loop go on, so one run reports them all; a malformed
            // line returns at once.
            ok = false;
        }
    }
    const std::string size = "/Size " + std::to_string(lines) + ">>";
    if (pdf.compare(line + 20, 9, "trailer\r\n") != 0 ||
        pdf.find(size, line) == std::string::npos) {
        ADD_FAILURE() << "trailer after the lines, with " << size;
        return 0;
    }
    return ok ? static_cast<std::uint32_t>(lines) : 0;
}

void ExpectContainsAll(const std::string& text, std::initializer_list<std::string> parts) {
    for (const std::string& part : parts)
        EXPECT_NE(text.find(part), std::string::npos) << "missing: " << part;
}

}  // namespace quirelle::testing
