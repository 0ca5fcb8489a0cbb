// Real documents from real JPEGs, checked by the PDF tools that readers
// of the output will meet.
#include "pdf/jpeg_file.h"
#include "pdf/pdf_builder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/pdf/pdf_check.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/pdf_tools.h"

namespace quirelle {
namespace {

using testing::Bytes;
using testing::FixtureColor;

// Asks the shell to look the name up and goes by its exit status, without running the tool. The
// name is not quoted, so it must be a plain word.
bool OnPath(const std::string& tool) {
    return testing::RunCommand("command -v " + tool).status == 0;
}

// Despite its name it keeps the warnings, so that a test can demand there were none.
struct NullSink : MessageSink {
    std::vector<std::string> texts;
    void Warn(const std::string& text) override { texts.push_back(text); }
};

class PdfToolsTest : public ::testing::Test {
protected:
    // A missing tool is a failure, not a skip. The fatal check in SetUp also keeps the test body
    // from running.
    void SetUp() override {
        for (const char* tool : {"qpdf", "pdfinfo", "pdfimages"})
            ASSERT_TRUE(OnPath(tool)) << tool << " is not on PATH; scripts/deps.sh installs it";
    }
    testing::TempDir dir;
};

TEST_F(PdfToolsTest, ThreePageDocumentPassesTheTools) {
    // Each JPEG is paired with the number of the PDF object expected to hold it. The numbers are
    // five apart, so a change in how many objects a page takes, or in their order, must be
    // followed here.
    const std::vector<std::pair<Bytes, int>> pictures = {
        {testing::MakeJfifJpeg(64, 48), 2},
        {testing::MakeJfifJpeg(30, 50, FixtureColor::Gray), 7},
        {testing::MakeJfifJpeg(40, 30, FixtureColor::Cmyk), 12},
    };
    PdfBuilderPtr doc(PdfBuilderCreate(8.6, 11.3));
    NullSink sink;
    int number = 1;
    for (const auto& [jpeg, object] : pictures) {
        const auto file = dir / (std::to_string(number++) + ".jpg");
        testing::WriteFileBytes(file, jpeg);
        ASSERT_EQ(PdfAddJpegFile(file, static_cast<std::uint32_t>(jpeg.size()), doc.get(), sink),
                  JpegAddResult::Added);
    }
    EXPECT_TRUE(sink.texts.empty());
    // Finalize reports the file's size before anything is written. It has to come first, since the
    // write below takes the builder away from doc.
    const std::uint32_t size = PdfBuilderFinalize(doc.get());
    const auto pdf = dir / "out.pdf";
    std::FILE* stream = std::fopen(pdf.c_str(), "wb");
    ASSERT_TRUE(stream);
    EXPECT_EQ(PdfBuilderWriteFile(doc.release(), stream), 1);
    // Closing flushes the buffered bytes; only then does the size on disk count.
    ASSERT_EQ(std::fclose(stream), 0);
    ASSERT_EQ(std::filesystem::file_size(pdf), size);

    const testing::CommandOutput check =
        testing::RunCommand("qpdf --check " + testing::ShellQuote(pdf));
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find("No syntax or stream encoding errors found"), std::string::npos)
        << check.output;

    const testing::CommandOutput info = testing::RunCommand("pdfinfo " + testing::ShellQuote(pdf));
    EXPECT_EQ(info.status, 0) << info.output;
    EXPECT_EQ(testing::InfoField(info.output, "Pages"), "3") << info.output;
    // The 8.6 by 11.3 page is in inches: times 72 that gives 619.2 by 813.6 points, and the
    // fraction is cut off, not rounded.
    EXPECT_EQ(testing::InfoField(info.output, "Page size"), "619 x 813 pts") << info.output;
    EXPECT_EQ(testing::InfoField(info.output, "PDF version"), "1.3") << info.output;
    EXPECT_EQ(info.output.find("Syntax Error"), std::string::npos) << info.output;

    // page num type width height color comp bpc enc ...
    const testing::CommandOutput images =
        testing::RunCommand("pdfimages -list " + testing::ShellQuote(pdf));
    EXPECT_EQ(images.status, 0) << images.output;
    // The rows are matched with their exact spacing, so they depend on pdfimages' column layout as
    // well as on its values.
    for (const char* row : {"1     0 image      64    48  rgb     3   8  jpeg",
                            "2     1 image      30    50  gray    1   8  jpeg",
                            "3     2 image      40    30  cmyk    4   8  jpeg"})
        EXPECT_NE(images.output.find(row), std::string::npos) << row << "\n" << images.output;

    for (const auto& [jpeg, object] : pictures) {
        // Raw stream data comes out with its JPEG compression still in place, which allows a
        // comparison with the input file byte for byte.
        const testing::CommandOutput raw =
            testing::RunCommand("qpdf --show-object=" + std::to_string(object) +
                                " --raw-stream-data " + testing::ShellQuote(pdf));
        EXPECT_EQ(raw.status, 0);
        EXPECT_TRUE(raw.output == std::string(jpeg.begin(), jpeg.end()))
            << "object " << object << " does not hold the file's bytes unchanged";
    }
}

}  // namespace
}  // namespace quirelle
