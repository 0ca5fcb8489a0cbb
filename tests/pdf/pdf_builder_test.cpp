/*
 * Checks the PDF writer from creation to copying out: header text, objects, cross-reference
 * offsets, limits, refusals and ownership. A document is created, takes pages one by one, is
 * finalized to learn its size and is then extracted, which uses up the builder whether it succeeds
 * or not; hence the release() calls at that point. Expected files are spelled out byte for byte or
 * searched for telling parts. Snapshots of the builder's fields before and after a refused call
 * show that nothing moved.
 */
#include "pdf/pdf_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/pdf/pdf_check.h"
#include "tests/support/jpeg_fixtures.h"

namespace quirelle {
namespace {

using testing::CheckCrossReferences;
using testing::ExpectContainsAll;
using testing::FinishDocument;

// In inches: at 72 points each, the page is 619 x 813 pt after truncation.
constexpr double kPortraitWidth = 8.6;
constexpr double kPortraitHeight = 11.3;

// The pictured bytes are not parsed by the builder; any 100 will do.
std::vector<unsigned char> HundredBytes() {
    // The contents are the same on each call, so a document and its expected text can be built
    // apart. i * 7 + 0xD8 wraps at 256 in the cast, and the first two bytes are then set to JPEG's
    // start marker.
    std::vector<unsigned char> bytes(100);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 0xD8);
    bytes[0] = 0xFF;
    bytes[1] = 0xD8;
    return bytes;
}

// One in-use cross-reference entry, 20 bytes as PDF requires: ten digits, a space, five digits, a
// space, the letter and CR LF. Ten digits are enough for the largest 32-bit offset, 4294967295.
std::string Line(std::uint32_t offset) {
    char line[32];
    std::snprintf(line, sizeof line, "%010u 00000 n\r\n", offset);
    return line;
}

// One page, not yet finalized, so callers can still add pages or change the offset. EXPECT is used
// because ASSERT returns without a value and would not compile in a function returning one.
PdfBuilderPtr ExampleDocument() {
    PdfBuilderPtr doc(PdfBuilderCreate(kPortraitWidth, kPortraitHeight));
    const auto bytes = HundredBytes();
    EXPECT_EQ(PdfBuilderAddImage(doc.get(), 640, 480, bytes.data(), 100), 1);
    return doc;
}

// The state a refused call must leave alone. lastEntry is compared as a pointer, so an entry
// linked in by mistake shows even when the counters agree.
struct Snapshot {
    std::uint32_t offset, nextObject, pageCount;
    std::int32_t imageIndex;
    PdfImageEntry* lastEntry;
    std::vector<char> slots;
    bool operator==(const Snapshot&) const = default;
};

// The slots are copied as one flat run of characters over the whole two-dimensional array, unused
// ones included, so a stray write into a later slot is noticed.
Snapshot Take(const PdfBuilder* doc) {
    return {
        doc->offset,
        doc->nextObject,
        doc->pageCount,
        doc->imageIndex,
        doc->lastEntry,
        std::vector<char>(&doc->xrefSlots[0][0], &doc->xrefSlots[0][0] + sizeof doc->xrefSlots)};
}

TEST(PdfBuilder, HeaderIsPdf13AndABannerLine) {
    PdfBuilderPtr doc(PdfBuilderCreate(kPortraitWidth, kPortraitHeight));
    ASSERT_TRUE(doc);
    const std::string header = doc->headerText;
    // The first 12 bytes are the version line (10), '%' and 0xFF; the last 3 are 0xFF and CR LF.
    // What lies between, size - 15 bytes, is the banner.
    ASSERT_EQ(header.compare(0, 12, "%PDF-1.3\r\n%\xFF"), 0);
    ASSERT_EQ(header.compare(header.size() - 3, 3, "\xFF\r\n"), 0);
    const std::string banner = header.substr(12, header.size() - 15);
    EXPECT_FALSE(banner.empty());
    EXPECT_LE(banner.size(), 48u);
    for (char c : banner)
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "banner byte " << int(c);
    // The offset counts the bytes of the document so far, so the first object is placed right
    // after the header.
    EXPECT_EQ(doc->offset, header.size());
    EXPECT_EQ(std::string(doc->xrefSlots[0]), "0000000000 65535 f\r\n");
    EXPECT_EQ(doc->pageWidth, 619u);   // 8.6 x 72 = 619.2, truncated
    EXPECT_EQ(doc->pageHeight, 813u);  // 11.3 x 72 = 813.6, not rounded
}

// A 56-byte header puts the objects at 58, 318, 417, 532, 553, 618, 666,
// xref at 724 and the end at 952; any other banner moves them all alike.
std::string ExpectedExampleDocument(const std::string& header) {
    // A header shorter than 56 makes this wrap, and the later 32-bit sums wrap back: for 50 bytes
    // the shift is 2^32 - 6, and 58 + shift gives 52.
    const std::uint32_t shift = static_cast<std::uint32_t>(header.size()) - 56;
    const auto bytes = HundredBytes();

    std::string expected = header;
    // The image object begins with its own CR LF, which is why it starts at 58 and not at 56.
    expected +=
        "\r\n2 0 obj\r\n<</Type/XObject/Subtype/Image/Filter/DCTDecode/BitsPerComponent 8"
        "/ColorSpace/DeviceRGB/Width 640/Height 480/Length 100>>\r\nstream\r\n";
    expected.append(bytes.begin(), bytes.end());
    // The content stream's length is kept in an object of its own, number 5. Its 62 bytes are 3
    // for q, 22 for the first cm line, 26 for the second, 8 for "/I0 Do" and 3 for Q, line ends
    // included.
    expected +=
        "\r\nendstream\r\nendobj\r\n"
        "3 0 obj\r\n<</Type/Page/Parent 1 0 R/MediaBox[0 0 619 813]/Contents 4 0 R"
        "/Resources 6 0 R>>\r\nendobj\r\n"
        "4 0 obj\r\n<</Length 5 0 R>>stream\r\n"
        "q\r\n1 0 0 1 0.00 0.00 cm\r\n619.00 0 0 813.00 0 0 cm\r\n/I0 Do\r\nQ\r\n"
        "endstream\r\nendobj\r\n"
        "5 0 obj\r\n62\r\nendobj\r\n"
        "6 0 obj\r\n<</ProcSet[/PDF/ImageC]/XObject<</I0 2 0 R>>>>\r\nendobj\r\n"
        "7 0 obj\r\n<</Type/Catalog/Pages 1 0 R>>\r\nendobj\r\n"
        "1 0 obj\r\n<</Type /Pages /Kids [3 0 R] /Count 1>>\r\nendobj\r\n"
        "xref\r\n0 8\r\n"
        "0000000000 65535 f\r\n";
    // Entries go by object number, not by place in the file. Object 1, the page tree, is written
    // last, so its offset 666 leads the list.
    for (std::uint32_t offset : {666u, 58u, 318u, 417u, 532u, 553u, 618u})
        expected += Line(offset + shift);
    expected += "trailer\r\n<</Root 7 0 R /Size 8>>\r\nstartxref\r\n" +
                std::to_string(724 + shift) + "\r\n%%EOF\r\n";
    EXPECT_EQ(expected.size(), 952 + shift);
    return expected;
}

TEST(PdfBuilder, OnePageDocumentByteForByte) {
    PdfBuilderPtr doc = ExampleDocument();
    // The header is read before release(), as extraction uses up the builder.
    const std::string expected = ExpectedExampleDocument(doc->headerText);
    const std::uint32_t size = PdfBuilderFinalize(doc.get());
    EXPECT_EQ(size, expected.size());
    std::string pdf(size, '\0');
    std::uint32_t capacity = size;
    ASSERT_EQ(
        PdfBuilderExtract(doc.release(), reinterpret_cast<unsigned char*>(pdf.data()), capacity),
        1);
    EXPECT_EQ(capacity, size);
    EXPECT_EQ(pdf, expected);
    // Eight entries: the free entry 0 and objects 1 to 7.
    EXPECT_EQ(CheckCrossReferences(pdf), 8u);
}

TEST(PdfBuilder, DocumentWithoutPages) {
    PdfBuilder* doc = PdfBuilderCreate(kPortraitWidth, kPortraitHeight);
    ASSERT_TRUE(doc);
    // The size is 0, yet the trailer text is still composed, with the catalog as object 2 because
    // no page has taken any numbers.
    EXPECT_EQ(PdfBuilderFinalize(doc), 0u);
    const std::string trailer = doc->trailerText;
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(trailer.rfind("2 0 obj\r\n<</Type/Catalog/Pages 1 0 R>>\r\nendobj\r\n"
                            "1 0 obj\r\n<</Type /Pages /Kids [] /Count 0>>\r\nendobj\r\n"
                            "xref\r\n0 3\r\n0000000000 65535 f\r\n",
                            0),
              0u);
    EXPECT_NE(trailer.find("trailer\r\n<</Root 2 0 R /Size 3>>\r\n"), std::string::npos);
    std::uint32_t capacity = 0;
    EXPECT_EQ(PdfBuilderExtract(doc, nullptr, capacity), 0);  // and releases it
    EXPECT_EQ(capacity, 0u);
}

// The first page holds objects 2 to 6 and the second 7 to 11, in the order image, page, content,
// length, resources. Object 1 stays reserved for the page tree, and the catalog takes the first
// number left, 12.
TEST(PdfBuilder, SecondPageTakesTheNextFiveObjects) {
    PdfBuilderPtr doc = ExampleDocument();
    const auto bytes = HundredBytes();
    ASSERT_EQ(PdfBuilderAddImage(doc.get(), 10, 20, bytes.data(), 50), 1);
    EXPECT_EQ(doc->nextObject, 12u);
    const std::string pdf = FinishDocument(doc.release());
    EXPECT_EQ(CheckCrossReferences(pdf), 13u);
    ExpectContainsAll(
        pdf, {
                 "\r\n7 0 obj\r\n<</Type/XObject/Subtype/Image/Filter/DCTDecode/BitsPerComponent 8"
                 "/ColorSpace/DeviceRGB/Width 10/Height 20/Length 50>>",
                 "8 0 obj\r\n<</Type/Page/Parent 1 0 R/MediaBox[0 0 619 813]/Contents 9 0 R"
                 "/Resources 11 0 R>>",
                 "/I1 Do\r\n",
                 "11 0 obj\r\n<</ProcSet[/PDF/ImageC]/XObject<</I1 7 0 R>>>>",
                 "12 0 obj\r\n<</Type/Catalog",
                 "/Kids [3 0 R 8 0 R] /Count 2>>",
                 "<</Root 12 0 R /Size 13>>",
             });
}

TEST(PdfBuilder, LandscapePages) {
    // Landscape is just the two sides swapped; the matrix carries no turn.
    PdfBuilderPtr doc(PdfBuilderCreate(kPortraitHeight, kPortraitWidth));
    const auto bytes = HundredBytes();
    ASSERT_EQ(PdfBuilderAddImage(doc.get(), 640, 480, bytes.data(), 100), 1);
    const std::string pdf = FinishDocument(doc.release());
    EXPECT_NE(pdf.find("/MediaBox[0 0 813 619]"), std::string::npos);
    EXPECT_NE(pdf.find("1 0 0 1 0.00 0.00 cm\r\n813.00 0 0 619.00 0 0 cm\r\n"), std::string::npos);
}

TEST(PdfBuilder, PageSizesThatCannotBeRepresentedAreRefused) {
    // -0.0001 inch is -0.0072 pt and would truncate to 0, so the sign has to be checked before the
    // conversion. 6.0e7 x 72 = 4.32e9 is past 32 bits; NaN and infinity have no integer value at
    // all.
    for (double inches : {-1.0, -0.0001, 6.0e7, std::nan(""), HUGE_VAL}) {
        SCOPED_TRACE(inches);
        EXPECT_EQ(PdfBuilderCreate(inches, kPortraitHeight), nullptr);
        EXPECT_EQ(PdfBuilderCreate(kPortraitWidth, inches), nullptr);
    }
}

// The widest numbers every field can take still fit the fixed texts.
TEST(PdfBuilder, WidestFieldsFitTheirTexts) {
    // The largest whole number of inches that fits: 59652323 x 72 = 4294967256, and one inch more
    // would pass 4294967295. Inverted CMYK adds the Decode array, the longest colour text in these
    // tests.
    PdfBuilderPtr doc(PdfBuilderCreate(59652323.0, 59652323.0));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->pageWidth, 4294967256u);
    const auto bytes = HundredBytes();
    for (std::uint32_t page = 0; page < kPdfMaxPages; ++page)
        ASSERT_EQ(
            PdfBuilderAddImage(doc.get(), UINT32_MAX, UINT32_MAX, bytes.data(), 100, {4, true}), 1);
    const std::string pdf = FinishDocument(doc.release());
    EXPECT_EQ(CheckCrossReferences(pdf), 5 * kPdfMaxPages + 3);
    ExpectContainsAll(pdf, {"4294967256.00 0 0 4294967256.00 0 0 cm\r\n/I255 Do",
                            "/Width 4294967295/Height 4294967295/Length 100>>"});
}

TEST(PdfBuilder, TwoHundredFiftySixPagesThenTheLimit) {
    PdfBuilderPtr doc(PdfBuilderCreate(kPortraitWidth, kPortraitHeight));
    const auto bytes = HundredBytes();
    for (std::uint32_t page = 0; page < kPdfMaxPages; ++page)
        ASSERT_EQ(PdfBuilderAddImage(doc.get(), 8, 8, bytes.data(), 10), 1) << "page " << page;

    const Snapshot before = Take(doc.get());
    ::testing::internal::CaptureStdout();
    // Refused twice, so the limit must hold on repeated calls, with one message for each.
    EXPECT_EQ(PdfBuilderAddImage(doc.get(), 8, 8, bytes.data(), 10), 0);
    EXPECT_EQ(PdfBuilderAddImage(doc.get(), 8, 8, bytes.data(), 10), 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "Add JPEG into PDF Skipped. Reason: Reached Max Page Number (256) in single PDF.\n"
              "Add JPEG into PDF Skipped. Reason: Reached Max Page Number (256) in single PDF.\n");
    EXPECT_TRUE(Take(doc.get()) == before);

    const std::string pdf = FinishDocument(doc.release());
    EXPECT_EQ(CheckCrossReferences(pdf), 5 * kPdfMaxPages + 3);
    // Image i is object 2 + 5 * i and its length object 5 + 5 * i. Image 255 is thus object 1277,
    // the catalog is 1282, and the lengths for images 10 and 100 are objects 55 and 505.
    ExpectContainsAll(pdf,
                      {
                          "1282 0 obj\r\n<</Type/Catalog",
                          " 1273 0 R 1278 0 R] /Count 256>>",
                          "<</Root 1282 0 R /Size 1283>>",
                          "/XObject<</I255 1277 0 R>>",
                          // The content text grows by one byte from image 10 and from image 100.
                          "5 0 obj\r\n62\r\n",
                          "55 0 obj\r\n63\r\n",
                          "505 0 obj\r\n64\r\n",
                      });
}

TEST(PdfBuilder, ExtractNeedsTheWholeSize) {
    PdfBuilderPtr doc = ExampleDocument();
    const std::uint32_t size = PdfBuilderFinalize(doc.get());
    // The fill value and the 8 spare bytes make a write in the refused call, or one past the end
    // in the accepted calls, visible.
    std::vector<unsigned char> buffer(size + 8, 0xAB);
    std::uint32_t capacity = size - 1;
    EXPECT_EQ(PdfBuilderExtract(doc.release(), buffer.data(), capacity), 0);
    EXPECT_EQ(capacity, size - 1);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xAB), static_cast<long>(buffer.size()));

    for (std::uint32_t extra : {0u, 8u}) {
        // Rebuilt on each pass, since the extraction before it used up its document. The size
        // stays the same because the contents do.
        PdfBuilderPtr again = ExampleDocument();
        ASSERT_EQ(PdfBuilderFinalize(again.get()), size);
        capacity = size + extra;
        EXPECT_EQ(PdfBuilderExtract(again.release(), buffer.data(), capacity), 1);
        // On success the capacity is set to the bytes written, even when the caller offered more;
        // after the refusal above it kept its value.
        EXPECT_EQ(capacity, size);
        EXPECT_EQ(std::memcmp(buffer.data(), "%PDF-1.3\r\n", 10), 0);
        EXPECT_EQ(std::memcmp(buffer.data() + size - 7, "%%EOF\r\n", 7), 0);
        EXPECT_EQ(std::count(buffer.begin() + size, buffer.end(), 0xAB), 8)
            << "written past the size";
    }
}

TEST(PdfBuilder, NullDocumentAndMisuse) {
    const auto bytes = HundredBytes();
    std::uint32_t capacity = 10;
    EXPECT_EQ(PdfBuilderAddImage(nullptr, 1, 1, bytes.data(), 100), 0);
    EXPECT_EQ(PdfBuilderFinalize(nullptr), 0u);
    EXPECT_EQ(PdfBuilderExtract(nullptr, nullptr, capacity), 0);
    EXPECT_EQ(PdfBuilderWrite(nullptr, nullptr, nullptr), 0);

    PdfBuilderPtr doc = ExampleDocument();
    EXPECT_EQ(PdfBuilderAddImage(doc.get(), 1, 1, nullptr, 5), 0) << "bytes missing";
    const std::uint32_t size = PdfBuilderFinalize(doc.get());
    // Taken after finalizing, so that the second finalize and the late add are held against the
    // finished state.
    const Snapshot finalized = Take(doc.get());
    EXPECT_EQ(PdfBuilderFinalize(doc.get()), size) << "a second finalize changes nothing";
    EXPECT_EQ(PdfBuilderAddImage(doc.get(), 1, 1, bytes.data(), 100), 0) << "add after finalize";
    EXPECT_TRUE(Take(doc.get()) == finalized);
    EXPECT_EQ(CheckCrossReferences(FinishDocument(doc.release())), 8u);
}

struct ColorCase {
    PdfImageColor color;
    const char* declared;  // "" when refused
    const char* procSet;
};

// The inversion flag matters only with four components: the Decode array then maps 1 to 0 and 0 to
// 1 for each of them. Grey takes ImageB in the procedure set, colour ImageC, and counts other than
// 1, 3 and 4 are refused.
TEST(PdfBuilder, ColourSpaceFollowsTheComponents) {
    const ColorCase cases[] = {
        {{3, false}, "/ColorSpace/DeviceRGB/Width", "/ProcSet[/PDF/ImageC]"},
        {{3, true}, "/ColorSpace/DeviceRGB/Width", "/ProcSet[/PDF/ImageC]"},
        {{1, false}, "/ColorSpace/DeviceGray/Width", "/ProcSet[/PDF/ImageB]"},
        {{4, false}, "/ColorSpace/DeviceCMYK/Width", "/ProcSet[/PDF/ImageC]"},
        {{4, true},
         "/ColorSpace/DeviceCMYK/Decode[1 0 1 0 1 0 1 0]/Width",
         "/ProcSet[/PDF/ImageC]"},
        {{2, false}, "", ""},
        {{0, false}, "", ""},
        {{5, true}, "", ""},
    };
    const auto bytes = HundredBytes();
    for (const ColorCase& c : cases) {
        // The leading :: is needed: inside quirelle, plain `testing` means quirelle::testing, not
        // GoogleTest's namespace.
        SCOPED_TRACE(::testing::Message()
                     << c.color.components << " components, inverted " << c.color.adobeInverted);
        PdfBuilderPtr doc(PdfBuilderCreate(kPortraitWidth, kPortraitHeight));
        const Snapshot empty = Take(doc.get());
        const int added = PdfBuilderAddImage(doc.get(), 64, 48, bytes.data(), 100, c.color);
        if (*c.declared == '\0') {
            EXPECT_EQ(added, 0);
            EXPECT_TRUE(Take(doc.get()) == empty);
            continue;
        }
        ASSERT_EQ(added, 1);
        const std::string pdf = FinishDocument(doc.release());
        // The text searched for runs on to /Width, so the plain CMYK row also fails if a Decode
        // array slips in between.
        EXPECT_NE(pdf.find(c.declared), std::string::npos);
        EXPECT_NE(pdf.find(c.procSet), std::string::npos);
        EXPECT_EQ(CheckCrossReferences(pdf), 8u);
    }
}

// printf's "%.2f" would write 619,00 here.
TEST(PdfBuilder, RealsUseAPointUnderADecimalCommaLocale) {
    // Copied into a string, because a later setlocale call may overwrite what the returned pointer
    // refers to.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // Systems spell the name in either way. A failed setlocale changes nothing, so skipping here
    // leaves the locale as it was.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.utf8"))
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed (scripts/deps.sh generates it)";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.2f", 1.5);
    const std::string pdf = FinishDocument(ExampleDocument().release());
    // Restored before the checks, since a failing ASSERT leaves the test at once and later tests
    // would run with the comma.
    std::setlocale(LC_NUMERIC, previous.c_str());

    ASSERT_STREQ(probe, "1,50") << "the locale did not take effect";
    // The version line's CR LF is at 8 and 9, so searching from 10 finds the end of the banner
    // line and the cut yields the whole header.
    EXPECT_EQ(pdf, ExpectedExampleDocument(pdf.substr(0, pdf.find("\r\n", 10) + 2)));
}

// A document past 2 GiB must still give true ten-digit offsets; a page
// that would leave no room for the largest trailer within 32 bits is
// refused whole.
TEST(PdfBuilder, OffsetsNearTheFourGibLimit) {
    const auto bytes = HundredBytes();
    PdfBuilderPtr reference = ExampleDocument();
    const std::uint32_t afterFirst = reference->offset;
    ASSERT_EQ(PdfBuilderAddImage(reference.get(), 640, 480, bytes.data(), 100), 1);
    // The size of a second page, measured once and reused below, where the page added has the same
    // figures and the same object numbers.
    const std::uint32_t secondPage = reference->offset - afterFirst;

    PdfBuilderPtr big = ExampleDocument();
    // Setting the offset by hand imitates gigabytes already written without holding them.
    // 4000000000 is above 2^31, where a signed offset would turn negative; slot 7 shows 2 more for
    // the CR LF before the object.
    big->offset = 4000000000u;
    ASSERT_EQ(PdfBuilderAddImage(big.get(), 640, 480, bytes.data(), 100), 1);
    EXPECT_EQ(std::string(big->xrefSlots[7]), "4000000002 00000 n\r\n");
    EXPECT_EQ(big->offset, 4000000000u + secondPage);

    // The last offset at which the page and the longest trailer still fit in 32 bits. One byte
    // later must be refused; this very value must be accepted and finalize.
    const std::uint32_t lastStart =
        UINT32_MAX - static_cast<std::uint32_t>(kPdfTrailerTextSize - 1) - secondPage;
    PdfBuilderPtr over = ExampleDocument();
    over->offset = lastStart + 1;
    const Snapshot before = Take(over.get());
    EXPECT_EQ(PdfBuilderAddImage(over.get(), 640, 480, bytes.data(), 100), 0);
    EXPECT_TRUE(Take(over.get()) == before);

    PdfBuilderPtr edge = ExampleDocument();
    edge->offset = lastStart;
    ASSERT_EQ(PdfBuilderAddImage(edge.get(), 640, 480, bytes.data(), 100), 1);
    const std::uint32_t size = PdfBuilderFinalize(edge.get());
    EXPECT_GT(size, 4200000000u);
    const std::string trailer = edge->trailerText;
    // "startxref" contains the same letters but comes later in the trailer, so the first match is
    // the table itself.
    const std::size_t xrefInTrailer = trailer.find("xref\r\n");
    ASSERT_NE(xrefInTrailer, std::string::npos);
    // The trailer ends the file, so the table starts as many bytes before the end as the trailer
    // has from "xref" onwards.
    const std::uint32_t xref = size - static_cast<std::uint32_t>(trailer.size() - xrefInTrailer);
    EXPECT_NE(trailer.find("startxref\r\n" + std::to_string(xref) + "\r\n"), std::string::npos);
}

// The state is kept explicitly: only a finalized document is copied out,
// and every refusal says why.
TEST(PdfBuilder, StatesAndRefusalReasons) {
    const auto bytes = HundredBytes();
    PdfBuilderPtr open = ExampleDocument();
    EXPECT_EQ(open->state, PdfBuilderState::Open);
    EXPECT_EQ(PdfBuilderLastRefusal(open.get()), PdfRefusal::None);
    // 4096 bytes are ample for the example of about 950, so the refusal is due to the state and
    // not to room.
    std::vector<unsigned char> buffer(4096, 0xAB);
    std::uint32_t capacity = static_cast<std::uint32_t>(buffer.size());
    EXPECT_EQ(PdfBuilderExtract(open.release(), buffer.data(), capacity), 0) << "not finalized";
    EXPECT_EQ(capacity, buffer.size());
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xAB), static_cast<long>(buffer.size()));

    PdfBuilderPtr doc = ExampleDocument();
    EXPECT_EQ(PdfBuilderAddImage(doc.get(), 1, 1, nullptr, 5), 0);
    EXPECT_EQ(PdfBuilderLastRefusal(doc.get()), PdfRefusal::NoBytes);
    EXPECT_EQ(PdfBuilderAddImage(doc.get(), 1, 1, bytes.data(), 100, {2, false}), 0);
    EXPECT_EQ(PdfBuilderLastRefusal(doc.get()), PdfRefusal::BadColor);
    // A null buffer is refused by the adopting call for the same reason as by the copying one.
    std::unique_ptr<unsigned char[]> none;
    EXPECT_EQ(PdfBuilderAdoptImage(doc.get(), 1, 1, none, 0), 0);
    EXPECT_EQ(PdfBuilderLastRefusal(doc.get()), PdfRefusal::NoBytes);
    ASSERT_EQ(PdfBuilderAddImage(doc.get(), 1, 1, bytes.data(), 100), 1);
    EXPECT_EQ(PdfBuilderLastRefusal(doc.get()), PdfRefusal::None) << "a success clears it";

    PdfBuilderPtr big = ExampleDocument();
    // With 100 bytes left there is no room for a page or for the trailer. The refused page leaves
    // the document open; it is the failed finalize that makes it invalid.
    big->offset = UINT32_MAX - 100;
    EXPECT_EQ(PdfBuilderAddImage(big.get(), 1, 1, bytes.data(), 100), 0);
    EXPECT_EQ(PdfBuilderLastRefusal(big.get()), PdfRefusal::TooLarge);
    // Finalizing cannot fit either: the document becomes invalid, and
    // stays refused for every use.
    EXPECT_EQ(PdfBuilderFinalize(big.get()), 0u);
    EXPECT_EQ(big->state, PdfBuilderState::Invalid);
    EXPECT_EQ(PdfBuilderFinalize(big.get()), 0u);
    EXPECT_EQ(PdfBuilderAddImage(big.get(), 1, 1, bytes.data(), 100), 0);
    EXPECT_EQ(PdfBuilderLastRefusal(big.get()), PdfRefusal::Finished);
    capacity = static_cast<std::uint32_t>(buffer.size());
    EXPECT_EQ(PdfBuilderExtract(big.release(), buffer.data(), capacity), 0);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xAB), static_cast<long>(buffer.size()));

    // The refusals this document met earlier did no lasting harm: it still finalizes. An add
    // afterwards reports Finished, the same reason as for the invalid document above.
    ASSERT_NE(PdfBuilderFinalize(doc.get()), 0u);
    EXPECT_EQ(doc->state, PdfBuilderState::Finalized);
    EXPECT_EQ(PdfBuilderAddImage(doc.get(), 1, 1, bytes.data(), 100), 0);
    EXPECT_EQ(PdfBuilderLastRefusal(doc.get()), PdfRefusal::Finished);
    EXPECT_EQ(PdfBuilderLastRefusal(nullptr), PdfRefusal::None);
}

TEST(PdfBuilder, AdoptedBytesGiveTheSameDocumentAndStayWithTheCallerWhenRefused) {
    PdfBuilderPtr doc(PdfBuilderCreate(kPortraitWidth, kPortraitHeight));
    const auto bytes = HundredBytes();
    std::unique_ptr<unsigned char[]> owned(new unsigned char[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), owned.get());
    ASSERT_EQ(PdfBuilderAdoptImage(doc.get(), 640, 480, owned, 100), 1);
    // Success empties the caller's pointer, which is how ownership is seen to have passed to the
    // document.
    EXPECT_EQ(owned, nullptr);
    const std::string expected = ExpectedExampleDocument(doc->headerText);
    EXPECT_EQ(FinishDocument(doc.release()), expected);

    // Refused (a colour layout the writer cannot declare, then the page
    // limit): the buffer is still the caller's and the document unchanged.
    PdfBuilderPtr full(PdfBuilderCreate(kPortraitWidth, kPortraitHeight));
    std::unique_ptr<unsigned char[]> kept(new unsigned char[10]());
    // The refusal must not use up a page either: the loop below still gets its full 256 in.
    EXPECT_EQ(PdfBuilderAdoptImage(full.get(), 8, 8, kept, 10, PdfImageColor{2, false}), 0);
    EXPECT_NE(kept, nullptr);
    for (std::uint32_t page = 0; page < kPdfMaxPages; ++page)
        ASSERT_EQ(PdfBuilderAddImage(full.get(), 8, 8, bytes.data(), 10), 1);
    const Snapshot before = Take(full.get());
    ::testing::internal::CaptureStdout();
    // The same buffer is offered again, which is possible only because the first refusal left it
    // with the caller.
    EXPECT_EQ(PdfBuilderAdoptImage(full.get(), 8, 8, kept, 10), 0);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("(256)"), std::string::npos);
    EXPECT_NE(kept, nullptr);
    EXPECT_TRUE(Take(full.get()) == before);
}

}  // namespace
}  // namespace quirelle
