/*
 * Tests an invisible text layer laid over JPEG pages, mostly by building whole PDFs and reading
 * them back with external tools. Line and Layer lay out words in picture pixels, Document runs
 * them through the writer together with the JPEGs, and Save puts the result on disk for text
 * extraction, word boxes or rendering. Where a word must not be drawn, the PDF is instead compared
 * byte for byte with one that has no text. The last test skips the writer and drives the font
 * object directly, to use up its character codes.
 */
#include "pdf/pdf_text_layer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "pdf/jpeg_frame.h"
#include "pdf/pdf_document_writer.h"
#include "tests/pdf/pdf_check.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/string_output.h"

namespace quirelle {
namespace {

using testing::Bytes;

// The text is a borrowed pointer, so a layer must outlive the call to Document. Null stands for a
// page without a text layer.
struct Page {
    Bytes jpeg;
    const PdfTextLayer* text = nullptr;
};

// Writes the pages in the order Begin, AddPage for each, Finish, and returns the bytes. The checks
// in here are non-fatal, so after a failure the function still returns whatever was written.
std::string Document(const std::vector<Page>& pages, const PageLayout& layout = {}) {
    testing::StringOutput output;
    PdfDocumentWriter writer(output);
    EXPECT_EQ(writer.Begin(), PdfWriteStatus::Ok);
    for (const Page& page : pages) {
        JpegFrame frame;
        EXPECT_EQ(ReadJpegFrame(page.jpeg.data(), page.jpeg.size(), frame), JpegFrameStatus::Found);
        PdfImage image;
        image.width = frame.width;
        image.height = frame.height;
        image.components = frame.components;
        image.length = page.jpeg.size();
        // The image keeps the frame's own width and height, while the EXIF orientation goes into
        // the placement only. Turning a picture is therefore a matter of where and how it is
        // placed, not of changed JPEG data.
        const PagePlacement placement = PlacePicture(
            layout, {frame.width, frame.height, frame.dpiX, frame.dpiY, frame.orientation});
        const Bytes& jpeg = page.jpeg;
        EXPECT_EQ(
            writer.AddPage(
                image, placement,
                [&jpeg](PdfOutput& out) { return out.Write(jpeg.data(), jpeg.size()); }, page.text),
            PdfWriteStatus::Ok);
    }
    EXPECT_EQ(writer.Finish(), PdfWriteStatus::Ok);
    return output.bytes;
}

std::filesystem::path Save(const testing::TempDir& dir, const std::string& pdf,
                           const std::string& name) {
    const auto path = dir / name;
    testing::WriteFileBytes(path, Bytes(pdf.begin(), pdf.end()));
    return path;
}

// A line of words side by side on one baseline, each 20 pixels a letter
// with 12 between words.
PdfTextLine Line(std::vector<std::string> words, double x, double baseline, double ascent = 30) {
    PdfTextLine line;
    for (std::string& text : words) {
        std::size_t letters = 0;
        for (unsigned char c : text)
            letters += (c & 0xC0) != 0x80;
        const double end = x + 20.0 * static_cast<double>(letters);
        line.words.push_back({std::move(text), x, baseline, end, baseline, ascent});
        x = end + 12;
    }
    return line;
}

// Width and height set the pixel grid in which the word coordinates are read. They need not equal
// the JPEG's size, only describe the same picture.
PdfTextLayer Layer(double width, double height, std::vector<PdfTextLine> lines) {
    PdfTextLayer layer;
    layer.widthPx = width;
    layer.heightPx = height;
    layer.lines = std::move(lines);
    return layer;
}

// The search resumes one character after each match, so overlapping matches would count too.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Puts a page without text between two with text, so that the shared font and the per-page
// references to it can be counted apart. The words mix plain letters, accents, a ligature, PDF's
// string delimiters and a character outside the Basic Multilingual Plane.
TEST(PdfTextLayer, EveryReaderGetsTheWordsInReadingOrder) {
    testing::TempDir dir;
    const PdfTextLayer first = Layer(
        600, 300,
        {Line({"Hello", "wörld", "𝄞ok"}, 40, 100), Line({"Second", "line,", "(paren)"}, 40, 200)});
    const PdfTextLayer second = Layer(600, 300, {Line({"Straße", "Œuvre", "naïve"}, 40, 100)});
    const std::string pdf = Document({{testing::MakeJfifJpeg(600, 300), &first},
                                      {testing::MakeJfifJpeg(600, 300), nullptr},
                                      {testing::MakeJfifJpeg(600, 300), &second}});
    const auto path = Save(dir, pdf, "text.pdf");
    std::string report;
    EXPECT_TRUE(testing::QpdfCheckPasses(path, &report)) << report;
    EXPECT_EQ(testing::CheckCrossReferences(pdf), 3u * 5 + 2 + 6 + 1);
    // One font for the document, named by the pages that draw text only.
    EXPECT_EQ(Count(pdf, "/Subtype/Type0"), 1u);
    EXPECT_EQ(Count(pdf, "/Font<</F0 "), 2u);
    // Text rendering mode 3 neither fills nor strokes the glyphs, which is what keeps the layer
    // invisible yet selectable. The middle page has no text block at all, hence two and not three.
    EXPECT_EQ(Count(pdf, "BT\r\n3 Tr\r\n"), 2u);

    // Poppler's output must hold both lines in one run, which also proves their order. The other
    // two tools are searched one line at a time.
    const std::string poppler = testing::ExtractedText(path, "pdftotext");
    EXPECT_NE(poppler.find("Hello wörld 𝄞ok\nSecond line, (paren)\n"), std::string::npos)
        << poppler;
    EXPECT_NE(poppler.find("Straße Œuvre naïve"), std::string::npos) << poppler;
    const std::string mupdf = testing::ExtractedText(path, "mutool");
    EXPECT_NE(mupdf.find("Hello wörld 𝄞ok\n"), std::string::npos) << mupdf;
    EXPECT_NE(mupdf.find("Second line, (paren)"), std::string::npos) << mupdf;
    EXPECT_NE(mupdf.find("Straße Œuvre naïve"), std::string::npos) << mupdf;
    // Ghostscript's txtwrite takes characters of the Basic Multilingual
    // Plane only.
    const std::string ghostscript = testing::ExtractedText(path, "gs");
    EXPECT_NE(ghostscript.find("Hello wörld"), std::string::npos) << ghostscript;
    EXPECT_NE(ghostscript.find("Second line, (paren)"), std::string::npos) << ghostscript;
    EXPECT_NE(ghostscript.find("Straße Œuvre naïve"), std::string::npos) << ghostscript;
}

// Where pdftotext finds the word "Word" drawn at pixels 100..180 on the
// baseline 150 (ascent 40) of a 600 x 300 picture that the page shows in
// the box (left, top, width, height), in points from the page's top.
void ExpectWordIn(const std::string& pdf, double left, double top, double width, double height) {
    testing::TempDir dir;
    const std::vector<testing::WordBox> words = testing::WordBoxes(Save(dir, pdf, "box.pdf"));
    // A fatal check leaves only this helper, not the calling test, but it does keep words[0] from
    // being read when nothing was found.
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].text, "Word");
    // Points per picture pixel, separately for each axis because the page may stretch the picture.
    // On the 619 x 813 page they are about 1.03 and 2.71, so the word should span about 103..186
    // across and 298..434 down.
    const double x = width / 600, y = height / 300;
    EXPECT_NEAR(words[0].xMin, left + 100 * x, 0.3);
    EXPECT_NEAR(words[0].xMax, left + 180 * x, 0.3);
    // The font's ascent is the line's; its descent a quarter of that.
    EXPECT_NEAR(words[0].yMin, top + (150 - 40) * y, 0.3);
    EXPECT_NEAR(words[0].yMax, top + (150 + 10) * y, 0.3);
}

// The same word, four letters from 100 to 180, is placed by four different layouts. Only the box
// that the picture takes up on the page changes from case to case.
TEST(PdfTextLayer, WordsFollowThePaperFitMarginAndTurn) {
    const PdfTextLayer layer = Layer(600, 300, {Line({"Word"}, 100, 150, 40)});
    // Stretched over the classic page.
    ExpectWordIn(Document({{testing::MakeJfifJpeg(600, 300), &layer}}), 0, 0, 619, 813);
    // Fitted on A4 inside 20 pt margins: 555 pt wide, centred.
    PageLayout a4;
    a4.paper = Paper::A4;
    a4.fit = Fit::Fit;
    a4.marginPt = 20;
    // A4 is 595 points wide, which leaves 555 inside the margins. A 2:1 picture is then 277.5
    // high, and centring it on 842 puts its top at 282.25.
    const double shown = 555.0 / 2;
    ExpectWordIn(Document({{testing::MakeJfifJpeg(600, 300), &layer}}, a4), 20, (842 - shown) / 2,
                 555, shown);
    // Stored on its side with EXIF orientation 6: the layer is the
    // picture as shown, so the word lands where it did upright.
    ExpectWordIn(Document({{testing::MakeExifJpeg(300, 600, 6), &layer}}, a4), 20,
                 (842 - shown) / 2, 555, shown);
    // Landscape paper: 802 pt across inside the margins, centred down.
    a4.orientation = PageOrientation::Landscape;
    ExpectWordIn(Document({{testing::MakeJfifJpeg(600, 300), &layer}}, a4), 20, (595 - 401) / 2.0,
                 802, 401);
}

// Renders one document with and one without the text in three programs and demands identical
// pictures. A glyph that left any mark at this resolution would show up as a difference.
TEST(PdfTextLayer, TextLeavesTheRenderingAsItWas) {
    testing::TempDir dir;
    const Bytes jpeg = testing::MakeJfifJpeg(300, 200);
    const PdfTextLayer layer = Layer(300, 200, {Line({"Invisible", "words"}, 10, 60)});
    const auto with = Save(dir, Document({{jpeg, &layer}}), "with.pdf");
    const auto without = Save(dir, Document({{jpeg, nullptr}}), "without.pdf");
    // %s is the PDF and %o the output name without its extension. pdftoppm adds .ppm by itself,
    // while the other two templates write it out, so all three end in the same file name.
    const std::string renderers[] = {
        "pdftoppm -r 30 -singlefile %s %o",
        "mutool draw -q -r 30 -o %o.ppm %s",
        "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -r30 -sOutputFile=%o.ppm %s",
    };
    for (const std::string& renderer : renderers) {
        SCOPED_TRACE(renderer);
        Bytes pictures[2];
        for (int k = 0; k < 2; ++k) {
            std::string command = renderer;
            const auto out = dir / ("render" + std::to_string(k));
            // Index 0 is the document without text and index 1 the one with it.
            command.replace(command.find("%s"), 2, testing::ShellQuote(k ? with : without));
            command.replace(command.find("%o"), 2, testing::ShellQuote(out));
            const testing::CommandOutput run = testing::RunCommand(command);
            ASSERT_EQ(run.status, 0) << run.output;
            // Nothing to say about the font either (MuPDF's build has no
            // colour management, and says so).
            std::string said = run.output;
            const std::string icc = "warning: ICC support is not available\n";
            // Each search starts again from the beginning, because erasing shifts the rest of the
            // string to the left.
            for (std::size_t at = said.find(icc); at != std::string::npos; at = said.find(icc))
                said.erase(at, icc.size());
            EXPECT_EQ(said, "");
            pictures[k] = testing::ReadFileBytes(out.string() + ".ppm");
            // Two empty or truncated files would compare equal, so a plausible size is required
            // before the comparison.
            ASSERT_GT(pictures[k].size(), 1000u);
        }
        EXPECT_TRUE(pictures[0] == pictures[1]);
    }
}

// A word that can't be drawn must leave no trace, not even a font object or an empty text block.
// Comparing the whole file with the plain one checks this, and relies on equal input giving equal
// bytes.
TEST(PdfTextLayer, AWordThatCannotBeDrawnLeavesThePageAsWithoutText) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        PdfTextWord word;
    };
    // The words are spelled out here because Line derives the end from the letter count and could
    // not produce these extents. The 1e300 values are finite, so a check for NaN and infinity
    // alone would let them through, and arithmetic on them can overflow. The bytes c2 85 are a
    // control character too, U+0085 in UTF-8.
    const Case cases[] = {
        {"empty", {"", 10, 50, 90, 50, 20}},
        {"control characters only", {"\x01\t\n\x1f\x7f\xc2\x85", 10, 50, 90, 50, 20}},
        {"zero width", {"dot", 40, 50, 40, 50, 20}},
        {"no height", {"flat", 10, 50, 90, 50, 0}},
        {"negative height", {"under", 10, 50, 90, 50, -5}},
        {"not a number", {"nan", nan, 50, 90, 50, 20}},
        {"infinite", {"inf", 10, 50, inf, 50, 20}},
        {"left of the picture", {"left", -200, 50, -120, 50, 20}},
        {"below the picture", {"below", 10, 250, 90, 250, 20}},
        {"huge", {"huge", 1e300, 1e300, 2e300, 1e300, 1e300}},
        {"huge ascent", {"tall", 10, 50, 90, 50, 1e300}},
        {"from far left to far right", {"long", -1e300, 50, 1e300, 50, 20}},
        {"vanishingly small", {"tiny", 10, 50, 10 + 1e-9, 50, 20}},
    };
    const Bytes jpeg = testing::MakeJfifJpeg(100, 100);
    const std::string plain = Document({{jpeg, nullptr}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfTextLayer layer = Layer(100, 100, {});
        layer.lines.push_back({{c.word}});
        EXPECT_TRUE(Document({{jpeg, &layer}}) == plain);
    }
    // One line here has no words and comes from a default value, the other from an empty list;
    // neither may start a text block.
    PdfTextLayer empty = Layer(100, 100, {{}, Line({}, 0, 0)});
    EXPECT_TRUE(Document({{jpeg, &empty}}) == plain);
    // This word could be drawn, but a layer zero pixels wide gives no scale from pixels to points.
    PdfTextLayer noSize = Layer(0, 100, {Line({"word"}, 10, 50)});
    EXPECT_TRUE(Document({{jpeg, &noSize}}) == plain);

    // Fill crops the 2:1 picture on a square page to its middle half:
    // a word at its left end is not on the page.
    PageLayout square;
    square.paper = Paper::Custom;
    square.customWidthPt = square.customHeightPt = 300;
    square.fit = Fit::Fill;
    const Bytes wide = testing::MakeJfifJpeg(200, 100);
    // The crop shows pixels 50..150 of the picture. "gone" covers 2..82, so it reaches into the
    // visible part and is still expected to be dropped: overlap alone does not keep a word.
    PdfTextLayer cropped = Layer(200, 100, {Line({"gone"}, 2, 50, 10)});
    EXPECT_TRUE(Document({{wide, &cropped}}, square) == Document({{wide, nullptr}}, square));
    // "kept" covers 80..160 and runs past the right edge of the crop at 150, yet it must stay.
    // Leaving "gone" in the layer shows that words are dropped one at a time, not by the page.
    cropped.lines.push_back(Line({"kept"}, 80, 60, 10));
    testing::TempDir dir;
    const std::string text =
        testing::ExtractedText(Save(dir, Document({{wide, &cropped}}, square), "crop.pdf"));
    EXPECT_NE(text.find("kept"), std::string::npos) << text;
    EXPECT_EQ(text.find("gone"), std::string::npos) << text;
}

TEST(PdfTextLayer, OddTextIsCleanedAndLongWordsKept) {
    testing::TempDir dir;
    // The layers' pixels need not be the JPEG's: 0.5 and 0.1 pt each here.
    const PdfTextLayer odd = Layer(1238, 1626,
                                   {Line({"tab\tbed", "\xed\xa0\x80surrogate",
                                          "bad\xff\xc0\xaf"
                                          "bytes",
                                          "cut\xe2\x82"},
                                         40, 100)});
    // 400 letters at 12 pixels each run from 100 to 4900. At 0.1 points a pixel that is 10 to 490
    // points, so the word fits on the 619 point page and can come back unbroken.
    std::string longWord;
    for (int k = 0; k < 400; ++k)
        longWord += static_cast<char>('a' + k % 26);
    PdfTextLayer wide = Layer(6190, 8130, {});
    wide.lines.push_back({{{longWord, 100, 500, 100 + 400 * 12, 500, 15}}});
    const Bytes jpeg = testing::MakeJfifJpeg(62, 81);
    const auto path = Save(dir, Document({{jpeg, &odd}, {jpeg, &wide}}), "odd.pdf");
    std::string report;
    EXPECT_TRUE(testing::QpdfCheckPasses(path, &report)) << report;
    const std::string text = testing::ExtractedText(path);
    // The tab vanishes, while malformed UTF-8 becomes U+FFFD (ef bf bd): one for the encoded
    // surrogate, one for each of the three stray bytes, and one for the sequence cut short. The
    // literal is split before "bytes" because a hex escape would swallow the b as another digit.
    EXPECT_NE(text.find("tabbed \xef\xbf\xbdsurrogate bad\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
                        "bytes cut\xef\xbf\xbd\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(longWord + "\n"), std::string::npos) << text;
}

TEST(PdfTextLayer, CodesRunOutIntoTheReplacementCharacter) {
    // More distinct characters than two-byte codes: from the
    // Supplementary Ideographic Plane up, all of them characters.
    PdfTextFont font;
    std::string word;
    for (char32_t c = 0x20000; c < 0x20000 + 70000; ++c) {
        // Every character in this range takes four bytes in UTF-8. The first, U+20000, becomes f0
        // a0 80 80.
        word += static_cast<char>(0xF0 | (c >> 18));
        word += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        word += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        word += static_cast<char>(0x80 | (c & 0x3F));
    }
    PdfTextLayer layer = Layer(1000, 100, {});
    layer.lines.push_back({{{word, 0, 50, 1000, 50, 20}}});
    PagePlacement placement;
    placement.widthPt = placement.heightPt = 1000;
    placement.image = {1000, 0, 0, 1000, 0, 0};
    // PageText hands out the codes as it meets the characters, so the code count and the font
    // objects are meaningful only after this call.
    const std::string text = font.PageText(layer, placement);
    // Codes run from 0001 to FFFF. The first 65534 characters get one each, and the remaining 4466
    // share the last.
    EXPECT_EQ(font.codeCount(), 0xFFFFu);
    // The first code goes to the first character, the last to U+FFFD,
    // which every later one shares.
    EXPECT_EQ(text.substr(text.find('<'), 9), "<00010002");
    EXPECT_EQ(text.substr(text.rfind('>') - 8, 8), "FFFFFFFF");
    const std::vector<std::string> objects = font.Objects(7);
    ASSERT_EQ(objects.size(), PdfTextFont::kObjectCount);
    // This object maps codes back to Unicode, written as UTF-16. U+20000 therefore appears as the
    // surrogate pair D840 DC00.
    const std::string& cmap = objects[4];
    EXPECT_NE(cmap.find("<0001><D840DC00>"), std::string::npos);
    EXPECT_NE(cmap.find("<FFFF><FFFD>"), std::string::npos);
    // With every code in use and nearly all of them mapped to surrogate pairs, the objects are
    // close to their largest, which makes this a real test of the limit.
    std::uint64_t size = 0;
    for (const std::string& object : objects)
        size += object.size();
    EXPECT_LT(size, PdfTextFont::kMaxObjectsSize);
}

}  // namespace
}  // namespace quirelle
