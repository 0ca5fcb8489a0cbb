/*
 * Checks how PdfAddJpegFile turns one JPEG on disk into a page, and what it reports through its
 * return value and the message sink. A test puts a fixture picture into a temporary directory,
 * calls the function with a listed size that may differ from the real one, then looks at the
 * builder's stored entry or the recorded messages. The listed size drives the read: too large a
 * value gives a short-read warning, too small a one cuts the data silently. Unusable files give
 * NotUsable and a warning, while a refusal by the builder comes back as Refused.
 */
#include "pdf/jpeg_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/pdf/pdf_check.h"
#include "tests/support/jpeg_fixtures.h"

namespace quirelle {
namespace {

using testing::Bytes;
using testing::TempDir;

// Keeps the two channels apart, so a test can tell a warning about a file from the builder's
// refusal line, which arrives through Print.
struct RecordingSink : MessageSink {
    std::vector<std::string> texts;
    std::vector<std::string> lines;
    void Warn(const std::string& text) override { texts.push_back(text); }
    void Print(const std::string& line) override { lines.push_back(line); }
};

// Tests compare whole messages, so the final newline belongs to the text. A missing file counts as
// 0 bytes read.
std::string ShortRead(const std::string& name, std::uint32_t expected, std::uint32_t read) {
    return "Warning: File " + name + " should be " + std::to_string(expected) +
           " Bytes. But only read in " + std::to_string(read) + " Bytes.\n";
}

std::string NoDimension(const std::string& name) {
    return "Warning: Can't obtain image dimension from " + name + ". Skipped.\n";
}

class PdfAddJpegFileTest : public ::testing::Test {
protected:
    TempDir dir;
    RecordingSink sink;
    // Declared after the sink, so it is destroyed first and cannot outlive it.
    PdfBuilderPtr doc{PdfBuilderCreate(8.6, 11.3)};

    std::filesystem::path Write(const std::string& name, const Bytes& bytes) {
        const auto file = dir / name;
        testing::WriteFileBytes(file, bytes);
        return file;
    }
    static std::uint32_t Size(const Bytes& bytes) {
        return static_cast<std::uint32_t>(bytes.size());
    }
};

TEST_F(PdfAddJpegFileTest, GoodFileBecomesAPageSilently) {
    const Bytes jpeg = testing::MakeJfifJpeg(64, 48);
    EXPECT_EQ(PdfAddJpegFile(Write("001.jpg", jpeg), Size(jpeg), doc.get(), sink),
              JpegAddResult::Added);
    EXPECT_TRUE(sink.texts.empty());
    ASSERT_EQ(doc->pageCount, 1u);
    EXPECT_EQ(doc->firstEntry->width, 64u);
    EXPECT_EQ(doc->firstEntry->height, 48u);
    // The page holds the file's bytes unchanged; nothing is decoded or encoded again on the way.
    EXPECT_EQ(Bytes(doc->firstEntry->data, doc->firstEntry->data + doc->firstEntry->size), jpeg);
}

TEST_F(PdfAddJpegFileTest, ShortReadWarnsAndKeepsWhatWasRead) {
    const Bytes jpeg = testing::MakeJfifJpeg(64, 48);
    const auto file = Write("001.jpg", jpeg);
    // Ten bytes more than the file holds: the short read is reported but is not fatal, and the
    // entry gets the real byte count instead of the listed one.
    EXPECT_EQ(PdfAddJpegFile(file, Size(jpeg) + 10, doc.get(), sink), JpegAddResult::Added);
    ASSERT_EQ(sink.texts.size(), 1u);
    EXPECT_EQ(sink.texts[0], ShortRead("001.jpg", Size(jpeg) + 10, Size(jpeg)));
    EXPECT_EQ(doc->firstEntry->size, Size(jpeg));
}

TEST_F(PdfAddJpegFileTest, ReadsNoMoreThanTheListedSize) {
    const Bytes jpeg = testing::MakeJfifJpeg(64, 48);
    // The read gets all it asked for, so there is no warning, and the lost tail does not matter
    // because the dimensions stand near the start.
    EXPECT_EQ(PdfAddJpegFile(Write("001.jpg", jpeg), Size(jpeg) - 5, doc.get(), sink),
              JpegAddResult::Added);
    EXPECT_TRUE(sink.texts.empty());
    EXPECT_EQ(doc->firstEntry->size, Size(jpeg) - 5);
}

struct SkipCase {
    const char* what;
    Bytes bytes;
    std::uint32_t listed;  // what the listing claims
    bool written;          // false: the file does not exist
    bool shortRead;
};

TEST_F(PdfAddJpegFileTest, UnusableFilesAreSkippedWithTheirWarnings) {
    const Bytes good = testing::MakeJfifJpeg(64, 48);
    const Bytes head(good.begin(), good.begin() + 40);
    const SkipCase cases[] = {
        {"empty file", {}, 0, true, false},
        {"missing file", {}, 500, false, true},
        {"cut before the frame header", head, Size(good), true, true},
        {"exif first", testing::MakeExifJpeg(32, 24), 0, true, false},
        {"progressive", testing::MakeProgressiveJpeg(32, 24), 0, true, false},
    };
    for (const SkipCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Sink and document are shared by all cases; without this, warnings of the previous case
        // would be compared again.
        sink.texts.clear();
        const std::string name = std::string(c.what) + ".jpg";
        const auto file = c.written ? Write(name, c.bytes) : dir / name;
        // A zero in the table means the true size. The empty file is thus listed as 0 and gets no
        // short-read warning, while the missing one keeps 500 and is reported with 0 bytes read.
        const std::uint32_t listed = c.listed ? c.listed : Size(c.bytes);
        EXPECT_EQ(PdfAddJpegFile(file, listed, doc.get(), sink), JpegAddResult::NotUsable);
        std::vector<std::string> expected;
        if (c.shortRead)
            expected.push_back(ShortRead(name, listed, Size(c.bytes)));
        // The order counts: the short read is reported while loading, before the dimensions are
        // looked for.
        expected.push_back(NoDimension(name));
        EXPECT_EQ(sink.texts, expected);
    }
    EXPECT_EQ(doc->pageCount, 0u);
}

TEST_F(PdfAddJpegFileTest, NamesAreShownAsTheyAre) {
    // The percent sign would come out garbled if the name were ever used as a printf format.
    const std::string name = "Ferien 100% Größe.jpg";
    const auto file = Write(name, testing::MakeProgressiveJpeg(8, 8));
    // The listed 1048576 bytes far exceed the file, which forces the short-read warning in
    // addition to the dimension one.
    PdfAddJpegFile(file, 1u << 20, doc.get(), sink);
    ASSERT_EQ(sink.texts.size(), 2u);
    EXPECT_EQ(sink.texts[1], NoDimension(name));
    EXPECT_NE(sink.texts[0].find(" " + name + " should be 1048576 Bytes"), std::string::npos);
}

// Messages stop at 255 bytes, and never inside a letter.
TEST_F(PdfAddJpegFileTest, LongNamesAreCutOnALetterBoundary) {
    // The text before the name takes 43 bytes and the x one more, so the two-byte letters start at
    // even offsets from 44. Offset 254 is then a first byte, and keeping 255 bytes would leave it
    // without its second.
    std::string name = "x";  // makes the cut fall inside a letter
    for (int i = 0; i < 110; ++i)
        name += "\xC3\xA4";  // ä
    name += ".jpg";
    // The file is never written, and listing it as 0 bytes keeps the short-read warning away, so
    // one message remains.
    PdfAddJpegFile(dir / name, 0, doc.get(), sink);
    ASSERT_EQ(sink.texts.size(), 1u);
    const std::string& text = sink.texts[0];
    EXPECT_EQ(text, NoDimension(name).substr(0, 254)) << "cut at 255 would split a letter";
}

TEST_F(PdfAddJpegFileTest, RefusedByTheBuilderWithoutAMessage) {
    const Bytes jpeg = testing::MakeJfifJpeg(16, 16);
    const auto file = Write("001.jpg", jpeg);
    EXPECT_EQ(PdfAddJpegFile(file, Size(jpeg), nullptr, sink), JpegAddResult::Refused);
    for (std::uint32_t page = 0; page < kPdfMaxPages; ++page)
        ASSERT_EQ(PdfAddJpegFile(file, Size(jpeg), doc.get(), sink), JpegAddResult::Added);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(PdfAddJpegFile(file, Size(jpeg), doc.get(), sink), JpegAddResult::Refused);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "the line goes to the sink";
    EXPECT_EQ(sink.lines, std::vector<std::string>{"Add JPEG into PDF Skipped. Reason: Reached "
                                                   "Max Page Number (256) in single PDF.\n"});
    EXPECT_EQ(PdfBuilderLastRefusal(doc.get()), PdfRefusal::PageLimit);
    EXPECT_TRUE(sink.texts.empty());

    // A sink given to the document itself wins, and stays.
    RecordingSink own;
    PdfBuilderSetMessageSink(doc.get(), &own);
    EXPECT_EQ(PdfAddJpegFile(file, Size(jpeg), doc.get(), sink), JpegAddResult::Refused);
    EXPECT_EQ(own.lines.size(), 1u);
    EXPECT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(doc->messages, &own);
    // The document outlives the local sink, so the pointer must be taken back before that sink
    // goes out of scope.
    PdfBuilderSetMessageSink(doc.get(), nullptr);
}

TEST_F(PdfAddJpegFileTest, ColourLayoutReachesTheDocument) {
    const Bytes gray = testing::MakeJfifJpeg(20, 10, testing::FixtureColor::Gray);
    const Bytes cmyk = testing::MakeJfifJpeg(20, 10, testing::FixtureColor::Cmyk);
    ASSERT_EQ(PdfAddJpegFile(Write("1.jpg", gray), Size(gray), doc.get(), sink),
              JpegAddResult::Added);
    ASSERT_EQ(PdfAddJpegFile(Write("2.jpg", cmyk), Size(cmyk), doc.get(), sink),
              JpegAddResult::Added);
    // The fixture gives up ownership here; doc is null afterwards and must not be used again.
    const std::string pdf = testing::FinishDocument(doc.release());
    EXPECT_NE(pdf.find("/ColorSpace/DeviceGray/Width 20/Height 10"), std::string::npos);
    EXPECT_NE(pdf.find("/ProcSet[/PDF/ImageB]/XObject<</I0 2 0 R>>"), std::string::npos);
    EXPECT_NE(pdf.find("/ColorSpace/DeviceCMYK/Decode[1 0 1 0 1 0 1 0]/Width 20/Height 10"),
              std::string::npos);
}

}  // namespace
}  // namespace quirelle
