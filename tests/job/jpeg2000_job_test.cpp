// JPEG 2000 pictures through the whole job with the real converter: the
// ones PDF readers show go in byte for byte in a PDF 1.5 document, drawn
// by MuPDF, poppler and Ghostscript as the very picture; the others are
// converted, and every other document stays PDF 1.3.
#include <gtest/gtest.h>
#include <QImage>

#include <regex>

#include "job/jpeg2000_source.h"
#include "job/page_writer.h"
#include "job/picture_class.h"
#include "platform/output_file.h"
#include "platform/qt_image_converter.h"
#include "tests/job/job_fixture.h"
#include "tests/support/jpeg2000_fixtures.h"
#include "tests/support/pdf_tools.h"

namespace quirelle::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 60;
constexpr int kHeight = 40;

class Jpeg2000JobTest : public JobTest {
protected:
    void SetUp() override {
        JobTest::SetUp();
        m_picture = QImage(kWidth, kHeight, QImage::Format_RGB888);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                m_picture.setPixel(x, y, qRgb(x * 4, y * 6, (x + y) % 3 == 0 ? 240 : 20));
        ASSERT_TRUE(m_picture.save(QString::fromStdString((dir() / "picture.ppm").string())));
        m_grey = m_picture.convertToFormat(QImage::Format_Grayscale8);
        ASSERT_TRUE(m_grey.save(QString::fromStdString((dir() / "grey.pgm").string())));
    }

    // The picture (or its grey copy) coded losslessly by opj_compress, as
    // a JP2 or a codestream.
    fs::path Coded(const std::string& name, const char* source = "picture.ppm") {
        const Bytes bytes = OpjCompressed(dir() / source, dir().path(), name, "-n 4");
        EXPECT_FALSE(bytes.empty()) << name;
        return Write(name, bytes);
    }
    fs::path Write(const std::string& name, const Bytes& bytes) {
        const fs::path file = pictures() / name;
        WriteFileBytes(file, bytes);
        return file;
    }

    // Five components, the picture's colours and two more.
    fs::path FiveComponents() {
        Bytes planes;
        for (int c = 0; c < 5; ++c)
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const QRgb p = m_picture.pixel(x, y);
                    planes.push_back(static_cast<unsigned char>(
                        c == 0 ? qRed(p) : c == 1 ? qGreen(p) : c == 2 ? qBlue(p) : 99));
                }
        WriteFileBytes(dir() / "five.raw", planes);
        const Bytes codestream =
            OpjCompressed(dir() / "five.raw", dir().path(), "five.j2k", "-n 4",
                          std::to_string(kWidth) + "," + std::to_string(kHeight) + ",5,8,u");
        EXPECT_FALSE(codestream.empty());
        return Write("five.jp2", Jp2Of(codestream));
    }

    CreatePdfResult RunReal(std::vector<fs::path> list, Compression compression = Compression::Auto,
                            ColourMode colour = ColourMode::Keep) {
        CreatePdfRequest request = Request(std::move(list));
        request.layout.paper = Paper::Picture;
        request.compression = compression;
        request.colour = colour;
        return CreatePdf(request, prompts, real);
    }

    std::string Header() const {
        const Bytes pdf = ReadFileBytes(output());
        return std::string(pdf.begin(), pdf.begin() + std::min<std::size_t>(8, pdf.size()));
    }

    // The largest difference of a sample between page `page` as `renderer`
    // draws it at the picture's own resolution and `picture` (the one of
    // the fixture unless given); -1 when it is not drawn at the picture's
    // size.
    int Difference(const std::string& renderer, int page, std::string& error,
                   const QImage* picture = nullptr) {
        const QImage& expected = picture ? *picture : m_picture;
        // poppler smooths what it draws at the image's own size.
        const int scale = renderer == "pdftoppm" ? 8 : 1;
        Raster drawn = RenderPage(renderer, output(), page, kFallbackDpi * scale, dir().path(), true,
                                  &error);
        if (scale > 1 && error.empty())
            drawn = BlockMiddles(drawn, scale);
        if (drawn.width != kWidth || drawn.height != kHeight)
            return -1;
        int most = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const QRgb want = expected.pixel(x, y);
                const unsigned char* got = drawn.At(x, y);
                most = std::max({most, std::abs(got[0] - qRed(want)),
                                 std::abs(got[1] - qGreen(want)), std::abs(got[2] - qBlue(want))});
            }
        return most;
    }

    QtImageConverter real;
    QImage m_picture;
    QImage m_grey;
};

TEST_F(Jpeg2000JobTest, AJp2AndACodestreamGoInByteForByte) {
    const fs::path files[] = {Coded("picture.jp2"), Coded("picture.j2k"),
                              Coded("grey.jp2", "grey.pgm")};
    const CreatePdfResult result = RunReal({files[0], files[1], files[2]});
    ASSERT_EQ(result.status, CreatePdfStatus::Written) << result.error;
    EXPECT_EQ(Header(), "%PDF-1.5");
    std::string report;
    EXPECT_TRUE(QpdfCheckPasses(output(), &report)) << report;
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(files[page - 1].filename().string());
        EXPECT_EQ(result.pictures[page - 1].handling, PictureHandling::KeptJpeg2000);
        EXPECT_EQ(EmbeddedStream(output(), page, dir().path(), "jp2"),
                  ReadFileBytes(files[page - 1]));
        // Coded without loss: every reader draws the very picture, the
        // grey one too (Ghostscript lightens it unless DeviceGray is named).
        for (const char* renderer : {"mutool", "pdftoppm", "gs"}) {
            std::string error;
            EXPECT_EQ(Difference(renderer, page, error, page == 3 ? &m_grey : nullptr), 0)
                << renderer << " " << error;
        }
    }
    // The codestream, which states no colour space, says which it is.
    const CommandOutput list = RunCommand("pdfimages -list " + ShellQuote(output()));
    EXPECT_TRUE(std::regex_search(list.output, std::regex("2 +1 +image +60 +40 +rgb +3 +8 +jpx")))
        << list.output;
    EXPECT_TRUE(std::regex_search(list.output, std::regex("3 +2 +image +60 +40 +gray +1 +8 +jpx")))
        << list.output;
}

TEST_F(Jpeg2000JobTest, AProfileIsDeclaredAndTheResolutionLaysOutThePage) {
    const Bytes codestream = CodestreamOf(ReadFileBytes(Coded("plain.jp2")));
    Jp2Recipe boxes;
    boxes.profile = MakeIccProfile("RGB ", 400);
    boxes.extraHeader = ResolutionBox(48, 48, true);
    const fs::path file = Write("profile.jp2", Jp2Of(codestream, boxes));
    const CreatePdfResult result = RunReal({file});
    ASSERT_EQ(result.status, CreatePdfStatus::Written) << result.error;
    EXPECT_EQ(result.pictures[0].handling, PictureHandling::KeptJpeg2000);
    const CommandOutput list = RunCommand("pdfimages -list " + ShellQuote(output()));
    EXPECT_TRUE(std::regex_search(list.output, std::regex("60 +40 +icc +3 +8 +jpx"))) << list.output;
    // 60 x 40 pixels at 48 dpi: 90 x 60 points (less what 48 dpi loses as
    // whole grid points a metre).
    double width = 0, height = 0;
    ASSERT_EQ(std::sscanf(InfoField(PdfInfoReport(output()), "Page size").c_str(), "%lf x %lf",
                          &width, &height),
              2);
    EXPECT_NEAR(width, 90, 0.02);
    EXPECT_NEAR(height, 60, 0.02);
    std::string report;
    EXPECT_TRUE(QpdfCheckPasses(output(), &report)) << report;
}

TEST_F(Jpeg2000JobTest, WhatPdfReadersCannotShowIsConverted) {
    const fs::path five = FiveComponents();
    // openjpeg refuses its main header: PDF readers would show nothing.
    CodestreamRecipe oversized;
    oversized.oversizedBlocks = true;
    const fs::path undecodable = Write("undecodable.jp2", Jp2Of(HandMadeCodestream(oversized)));
    Bytes cut = ReadFileBytes(Coded("whole.jp2"));
    cut.resize(cut.size() * 2 / 3);
    const fs::path cutShort = Write("cut.jp2", cut);

    // Without loss, so that the page of five components shows the first
    // three exactly.
    const CreatePdfResult result = RunReal({five, undecodable, cutShort}, Compression::Lossless);
    ASSERT_EQ(result.status, CreatePdfStatus::Written) << result.error;
    EXPECT_EQ(Header(), "%PDF-1.3");
    const PictureOutcome& converted = result.pictures[0];
    ASSERT_TRUE(converted.hasPage);
    EXPECT_NE(converted.handling, PictureHandling::KeptJpeg2000);
    std::string error;
    EXPECT_EQ(Difference("mutool", 1, error), 0) << error;
    EXPECT_FALSE(result.pictures[1].hasPage);
    EXPECT_EQ(result.pictures[1].reason.id, ReasonId::Damaged);
    // Cut short, it is converted as far as openjpeg reads it, and said to
    // be damaged.
    const PictureOutcome& damaged = result.pictures[2];
    EXPECT_NE(damaged.handling, PictureHandling::KeptJpeg2000);
    if (damaged.hasPage) {
        EXPECT_TRUE(damaged.damaged);
        EXPECT_EQ(damaged.reason.id, ReasonId::PartlyDamaged);
    }

    // What the status marks say before the run.
    EXPECT_NE(ClassifyPicture(five, Compression::Auto, real).handling,
              PictureHandling::KeptJpeg2000);
    EXPECT_EQ(ClassifyPicture(undecodable, Compression::Auto, real).handling,
              PictureHandling::None);
}

TEST_F(Jpeg2000JobTest, OnlyADocumentWithSuchAPageSaysPdf15) {
    const fs::path photo = Jpeg("photo.jpg", 32, 24);
    const fs::path jp2 = Coded("picture.jp2");
    const fs::path five = FiveComponents();
    const struct {
        const char* name;
        std::vector<fs::path> list;
        Compression compression;
        ColourMode colour;
        const char* header;
        PictureHandling jp2Handling;
    } cases[] = {
        {"a JPEG", {photo}, Compression::Auto, ColourMode::Keep, "%PDF-1.3", PictureHandling::None},
        {"a JPEG and a JP2", {photo, jp2}, Compression::Auto, ColourMode::Keep, "%PDF-1.5",
         PictureHandling::KeptJpeg2000},
        {"a JPEG and a converted JP2", {photo, five}, Compression::Auto, ColourMode::Keep,
         "%PDF-1.3", PictureHandling::Converted},
        {"every picture a JPEG", {photo, jp2}, Compression::Jpeg, ColourMode::Keep, "%PDF-1.3",
         PictureHandling::Converted},
        {"grey pages", {photo, jp2}, Compression::Auto, ColourMode::Grey, "%PDF-1.3",
         PictureHandling::Converted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CreatePdfResult result = RunReal(c.list, c.compression, c.colour);
        ASSERT_EQ(result.status, CreatePdfStatus::Written) << result.error;
        EXPECT_EQ(Header(), c.header);
        if (c.list.size() > 1) {
            EXPECT_EQ(result.pictures[1].handling == PictureHandling::KeptJpeg2000,
                      c.jp2Handling == PictureHandling::KeptJpeg2000);
            EXPECT_TRUE(result.pictures[1].hasPage);
        }
        EXPECT_EQ(ClassifyPicture(jp2, c.compression, real, c.colour).handling ==
                      PictureHandling::KeptJpeg2000,
                  c.compression != Compression::Jpeg && c.colour == ColourMode::Keep);
    }
}

TEST_F(Jpeg2000JobTest, AJp2ChangedBeforeItsPageIsWrittenGetsNoPage) {
    const fs::path file = Coded("picture.jp2");
    const Bytes original = ReadFileBytes(file);
    PreparedPicture prepared;
    {
        SourceFile source;
        ASSERT_TRUE(source.Open(file));
        prepared.kind = PreparedPicture::Kind::Jpeg2000;
        prepared.handling = PictureHandling::KeptJpeg2000;
        prepared.jpeg2000.source = ReadJpeg2000Source(source, file, nullptr);
        ASSERT_EQ(prepared.jpeg2000.source.status, Jpeg2000Status::Keepable);
        prepared.jpeg2000.size = source.size();
        prepared.jpeg2000.modified = source.modified();
    }
    fs::create_directories(output().parent_path());
    FileFailure failure;
    const std::unique_ptr<OutputFile> out = OutputFile::Create(output(), failure);
    ASSERT_TRUE(out);
    const PageLayout layout;
    PageWriter pages(*out, layout);
    ASSERT_TRUE(pages.Begin(PdfVersion::Pdf15));
    PictureOutcome kept;
    ASSERT_EQ(pages.AddPicture(file, prepared, kept), PageWriter::Added::Done);
    EXPECT_TRUE(kept.hasPage);
    EXPECT_EQ(kept.handling, PictureHandling::KeptJpeg2000);

    // Longer; of the same length with another image header, written at
    // the very same time (a coarse clock); no JPEG 2000 at all.
    Bytes longer = original;
    longer.push_back(0);
    Bytes otherHeader = original;
    otherHeader[0x33] ^= 0x01;  // the image header's height
    for (const Bytes& now : {longer, otherHeader, MakeJfifJpeg(8, 8)}) {
        const auto before = fs::last_write_time(file);
        WriteFileBytes(file, now);
        if (now.size() == original.size())
            fs::last_write_time(file, before);
        PictureOutcome changed;
        ASSERT_EQ(pages.AddPicture(file, prepared, changed), PageWriter::Added::Done);
        EXPECT_FALSE(changed.hasPage);
        EXPECT_EQ(changed.reason.id, ReasonId::Changed);
    }
    EXPECT_EQ(pages.pageCount(), 1u);
}

}  // namespace
}  // namespace quirelle::testing
