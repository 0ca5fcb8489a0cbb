/*
 * Tests how a finished document is streamed out, through a callback or into a C file. Most tests
 * build the same two-page document, finalize it and hand it over with release(), because the write
 * call takes ownership whether it succeeds or not. The bytes from the extracting route serve as
 * the reference for both ways of writing. CappedSink stands in for the receiver and can refuse
 * data at a chosen point, which shows that a failed write stops at once and has delivered an
 * unbroken beginning of the file.
 */
#include "pdf/pdf_builder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/pdf/pdf_check.h"
#include "tests/support/jpeg_fixtures.h"

namespace quirelle {
namespace {

// Returned without being finalized, so that a test can also try to write it too early. Repeated
// calls must lead to identical bytes, as the comparisons rely on it.
PdfBuilderPtr TwoPageDocument() {
    PdfBuilderPtr doc(PdfBuilderCreate(8.6, 11.3));
    const auto first = testing::MakeJfifJpeg(32, 24);
    const auto second = testing::MakeJfifJpeg(24, 32, testing::FixtureColor::Gray);
    EXPECT_EQ(PdfBuilderAddImage(doc.get(), 32, 24, first.data(),
                                 static_cast<std::uint32_t>(first.size())),
              1);
    EXPECT_EQ(PdfBuilderAddImage(doc.get(), 24, 32, second.data(),
                                 static_cast<std::uint32_t>(second.size()), {1, false}),
              1);
    return doc;
}

// Accepts `limit` bytes, then refuses.
struct CappedSink {
    std::string bytes;
    std::size_t limit = std::string::npos;
    int calls = 0;
    int callsAfterRefusal = 0;
    bool refused = false;

    // A piece that would cross the limit is refused whole, never stored in part, so bytes ends at
    // a piece boundary. With the default limit nothing is refused. Calls are counted before the
    // check, so a refused one counts too.
    static bool Write(void* context, const void* data, std::size_t size) {
        auto* self = static_cast<CappedSink*>(context);
        ++self->calls;
        if (self->refused)
            ++self->callsAfterRefusal;
        if (size == 0)
            ADD_FAILURE() << "empty piece";
        if (self->bytes.size() + size > self->limit) {
            self->refused = true;
            return false;
        }
        self->bytes.append(static_cast<const char*>(data), size);
        return true;
    }
};

TEST(PdfBuilderWrite, SameBytesAsExtract) {
    const std::string extracted = testing::FinishDocument(TwoPageDocument().release());
    ASSERT_FALSE(extracted.empty());

    PdfBuilderPtr doc = TwoPageDocument();
    // Finalize must run while doc still owns the builder; its result is the exact number of bytes
    // the write will deliver.
    const std::uint32_t size = PdfBuilderFinalize(doc.get());
    CappedSink sink;
    EXPECT_EQ(PdfBuilderWrite(doc.release(), &CappedSink::Write, &sink), 1);
    EXPECT_EQ(sink.bytes.size(), size);
    EXPECT_TRUE(sink.bytes == extracted);
    EXPECT_EQ(sink.calls, 1 + 2 * 3 + 1) << "header, three pieces a page, trailer";
}

// Every failure stops the stream at once; the builder is released each time
// (the sanitizer build would report a leak).
TEST(PdfBuilderWrite, FailingWriteStopsAndReleases) {
    const std::string whole = testing::FinishDocument(TwoPageDocument().release());
    const std::size_t size = whole.size();
    // Limit 0 refuses the very first piece. Since pieces are never empty, size - 1 lets through
    // all but the last, so a failure in the trailer is covered as well.
    for (std::size_t limit : {std::size_t{0}, std::size_t{10}, size / 2, size - 1}) {
        SCOPED_TRACE(limit);
        PdfBuilderPtr doc = TwoPageDocument();
        ASSERT_NE(PdfBuilderFinalize(doc.get()), 0u);
        CappedSink sink;
        sink.limit = limit;
        EXPECT_EQ(PdfBuilderWrite(doc.release(), &CappedSink::Write, &sink), 0);
        // Without this check, a write that returned 0 for some other reason would pass.
        EXPECT_TRUE(sink.refused);
        EXPECT_EQ(sink.callsAfterRefusal, 0);
        EXPECT_TRUE(whole.compare(0, sink.bytes.size(), sink.bytes) == 0) << "not a prefix";
    }
}

// Three cases that must fail before the first call: a document not finalized, one without pages,
// and a missing callback. They share one sink, so the single count at the end covers them all.
TEST(PdfBuilderWrite, UnfinishedOrEmptyDocumentsAreNotWritten) {
    CappedSink sink;
    EXPECT_EQ(PdfBuilderWrite(TwoPageDocument().release(), &CappedSink::Write, &sink), 0);
    PdfBuilder* empty = PdfBuilderCreate(8.6, 11.3);
    // Zero is the failure value here: a document without pages has no size.
    EXPECT_EQ(PdfBuilderFinalize(empty), 0u);
    EXPECT_EQ(PdfBuilderWrite(empty, &CappedSink::Write, &sink), 0);
    PdfBuilderPtr doc = TwoPageDocument();
    PdfBuilderFinalize(doc.get());
    EXPECT_EQ(PdfBuilderWrite(doc.release(), nullptr, &sink), 0);
    EXPECT_EQ(sink.calls, 0);
}

// The stream stays open after the write and is the caller's to close. Closing it before reading
// back matters, as buffered bytes may not have reached the file yet.
TEST(PdfBuilderWrite, IntoAFile) {
    const std::string extracted = testing::FinishDocument(TwoPageDocument().release());
    testing::TempDir dir;
    const auto path = dir / "out.pdf";
    std::FILE* stream = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(stream);
    PdfBuilderPtr doc = TwoPageDocument();
    PdfBuilderFinalize(doc.get());
    EXPECT_EQ(PdfBuilderWriteFile(doc.release(), stream), 1);
    ASSERT_EQ(std::fclose(stream), 0);
    const auto written = testing::ReadFileBytes(path);
    EXPECT_TRUE(std::string(written.begin(), written.end()) == extracted);
}

// On Linux, writes to /dev/full fail as if the disk had no space left, which exercises the error
// path of a real stream. A null stream must give the same result, 0.
TEST(PdfBuilderWrite, FullDeviceFails) {
    std::FILE* stream = std::fopen("/dev/full", "wb");
    if (!stream)
        GTEST_SKIP() << "/dev/full is not available";
    std::setvbuf(stream, nullptr, _IONBF, 0);  // so that fwrite itself reports it
    PdfBuilderPtr doc = TwoPageDocument();
    PdfBuilderFinalize(doc.get());
    EXPECT_EQ(PdfBuilderWriteFile(doc.release(), stream), 0);
    std::fclose(stream);

    PdfBuilderPtr other = TwoPageDocument();
    PdfBuilderFinalize(other.get());
    EXPECT_EQ(PdfBuilderWriteFile(other.release(), nullptr), 0);
}

}  // namespace
}  // namespace quirelle
