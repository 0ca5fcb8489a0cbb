// Arbitrary words into the text layer of a few pages: odd boxes (empty,
// zero width, outside the picture, huge, not finite) and odd text (control
// characters, unpaired surrogates, bytes that are not UTF-8, very long
// words). The document must stay well-formed: every cross-reference line
// at its object, every content stream of the length it declares and made
// of nothing but numbers, names, hex strings and operators.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "pdf/pdf_document_writer.h"
#include "tests/support/string_output.h"

namespace {

using namespace quirelle;

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_at >= m_size; }
    std::uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    // Raw bytes, so that NaN, infinities and huge values come up; a small
    // value most of the time, so that many words land on the picture.
    double Number() {
        const std::uint8_t kind = Byte();
        if (kind < 200)
            return kind * 4.0 + Byte() / 64.0;
        double value = 0;
        unsigned char raw[sizeof value] = {};
        for (unsigned char& b : raw)
            b = Byte();
        std::memcpy(&value, raw, sizeof value);
        return value;
    }
    std::string Text() {
        std::size_t length = Byte();
        if (length == 255)
            length = 255 * std::size_t{Byte()};  // a very long word now and then
        std::string text;
        for (std::size_t k = 0; k < length && !empty(); ++k)
            text += static_cast<char>(Byte());
        return text;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "text layer fuzzing: %s\n", what);
    __builtin_trap();
}

std::size_t Find(const std::string& text, const std::string& part, std::size_t from = 0) {
    const std::size_t at = text.find(part, from);
    if (at == std::string::npos)
        Fail(("no " + part).c_str());
    return at;
}

void CheckDocument(const std::string& pdf) {
    const std::size_t start = Find(pdf, "startxref\r\n", pdf.rfind("startxref")) + 11;
    const std::size_t xref = std::strtoull(pdf.c_str() + start, nullptr, 10);
    unsigned lines = 0;
    if (pdf.compare(xref, 5, "xref\r") != 0 ||
        std::sscanf(pdf.c_str() + xref, "xref\r\n0 %u\r\n", &lines) != 1)
        Fail("startxref does not lead to the cross-reference table");
    std::size_t at = Find(pdf, "\r\n", xref + 6) + 2;
    for (unsigned object = 1; object < lines; ++object) {
        const std::size_t offset = std::strtoull(pdf.c_str() + at + 20 * object, nullptr, 10);
        const std::string head = std::to_string(object) + " 0 obj";
        if (pdf.compare(offset, head.size(), head) != 0)
            Fail("a cross-reference line misses its object");
    }
    // Every page's content: its declared length, then its text.
    for (std::size_t page = pdf.find("<</Length "); page != std::string::npos;
         page = pdf.find("<</Length ", page + 1)) {
        unsigned lengthObject = 0;
        int matched = 0;
        std::sscanf(pdf.c_str() + page, "<</Length %u 0 R>>stream%n", &lengthObject, &matched);
        if (matched == 0)
            continue;  // a font stream, with its length in place
        const std::size_t body = Find(pdf, "stream\r\n", page) + 8;
        const std::size_t end = Find(pdf, "endstream", body);
        const std::string lengthHead = "\r\n" + std::to_string(lengthObject) + " 0 obj\r\n";
        const std::size_t length =
            std::strtoull(pdf.c_str() + Find(pdf, lengthHead) + lengthHead.size(), nullptr, 10);
        if (length != end - body)
            Fail("a content stream is not of its declared length");
        for (std::size_t k = body; k < end; ++k) {
            const char c = pdf[k];
            if (!(std::strchr("0123456789.-<>/ \r\n", c) || (c >= 'A' && c <= 'Z') ||
                  (c >= 'a' && c <= 'z')))
                Fail("a content stream holds a byte no operator or operand has");
        }
        const std::string content = pdf.substr(body, end - body);
        if (content.find("nan") != std::string::npos || content.find("inf") != std::string::npos)
            Fail("a content stream holds a number that is not finite");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    PageLayout layout;
    const std::uint8_t choice = in.Byte();
    layout.paper = choice & 1 ? Paper::A4 : Paper::Classic;
    layout.fit = static_cast<Fit>((choice >> 1) & 3);
    layout.marginPt = (choice >> 3) & 1 ? 20 : 0;
    const int orientation = 1 + (choice >> 4) % 8;

    quirelle::testing::StringOutput output;
    PdfDocumentWriter writer(output);
    if (writer.Begin() != PdfWriteStatus::Ok)
        Fail("the header was refused");
    const std::string body(64, '\x55');
    for (int page = 0; page < 3 && !in.empty(); ++page) {
        PdfImage image;
        image.width = 1 + in.Byte() * 8;
        image.height = 1 + in.Byte() * 8;
        image.length = body.size();
        const PagePlacement placement =
            PlacePicture(layout, {image.width, image.height, 0, 0, orientation});
        PdfTextLayer layer;
        layer.widthPx = in.Number();
        layer.heightPx = in.Number();
        const int lines = in.Byte() % 8;
        for (int l = 0; l < lines && !in.empty(); ++l) {
            PdfTextLine line;
            const int words = in.Byte() % 16;
            for (int w = 0; w < words && !in.empty(); ++w) {
                PdfTextWord word;
                word.x0 = in.Number();
                word.y0 = in.Number();
                word.x1 = in.Number();
                word.y1 = in.Number();
                word.ascent = in.Number();
                word.text = in.Text();
                line.words.push_back(std::move(word));
            }
            layer.lines.push_back(std::move(line));
        }
        const auto write = [&body](PdfOutput& out) { return out.Write(body.data(), body.size()); };
        if (writer.AddPage(image, placement, write, &layer) != PdfWriteStatus::Ok)
            Fail("a page was refused");
    }
    if (writer.pageCount() == 0)
        return 0;
    if (writer.Finish() != PdfWriteStatus::Ok)
        Fail("the document could not be finished");
    CheckDocument(output.bytes);
    return 0;
}
