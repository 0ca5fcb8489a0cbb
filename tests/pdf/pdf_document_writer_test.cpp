/*
 * Drives the streaming writer through Begin, AddPage per picture and Finish, and compares the
 * result with exact PDF text, with PdfBuilder's output and with what qpdf, pdfinfo and pdftoppm
 * make of it. The helpers derive image, placement and body from the same JPEG bytes, so declared
 * length and bytes sent agree unless a test parts them on purpose. The expected numbers share one
 * scheme: object 1 is the page tree, a page takes five objects starting with its image, a new
 * profile takes one before them, and the catalog follows the last page.
 */
#include "pdf/pdf_document_writer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "pdf/jpeg_frame.h"
#include "pdf/pdf_builder.h"
#include "pdf/pdf_objects.h"
#include "tests/pdf/pdf_check.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/pdf_tools.h"

namespace quirelle {
namespace {

using testing::Bytes;
using testing::ExpectContainsAll;

// The document in memory. `base` pretends that much was written before,
// to reach large offsets without large files; `refuseAfter` makes every
// write past that many bytes fail.
class MemoryOutput : public PdfOutput {
public:
    explicit MemoryOutput(std::uint64_t base = 0) : m_base(base) {}
    bool Write(const void* data, std::size_t size) override {
        // A write that does not fit is refused whole and leaves nothing behind, so `bytes` never
        // ends in part of a write. The default npos sets no practical limit.
        if (bytes.size() + size > refuseAfter)
            return false;
        bytes.append(static_cast<const char*>(data), size);
        return true;
    }
    // With a base of 1000 and 20 stored bytes this is 1020, while `bytes` is still indexed from 0.
    // Offsets in the PDF text can index `bytes` directly only when the base is 0.
    std::uint64_t Position() const override { return m_base + bytes.size(); }
    bool Rewind(std::uint64_t position) override {
        ++rewinds;
        if (!rewindWorks || position < m_base || position > Position())
            return false;
        bytes.resize(position - m_base);
        return true;
    }

    std::string bytes;
    std::size_t refuseAfter = std::string::npos;
    bool rewindWorks = true;
    int rewinds = 0;

private:
    std::uint64_t m_base;
};

// The lambda keeps a reference, so `bytes` must live until the writer has called it. It passes on
// the output's own result, so a refused write reaches the writer as a failed body.
PdfBodyWriter BodyOf(const Bytes& bytes) {
    return [&bytes](PdfOutput& output) { return output.Write(bytes.data(), bytes.size()); };
}

// How the job declares an upright JPEG that goes in as it is.
PdfImage JpegImage(const Bytes& jpeg) {
    JpegFrame frame;
    EXPECT_EQ(ReadJpegFrame(jpeg.data(), jpeg.size(), frame), JpegFrameStatus::Found);
    PdfImage image;
    image.width = frame.width;
    image.height = frame.height;
    image.components = frame.components;
    image.adobeInverted = frame.components == 4 && frame.adobe;
    image.iccProfile = frame.iccProfile;
    // The length covers the whole file, markers and metadata included, because BodyOf sends it
    // unchanged and the writer fails a body that turns out shorter than declared.
    image.length = jpeg.size();
    return image;
}

PagePlacement Place(const Bytes& jpeg, const PageLayout& layout = {}) {
    JpegFrame frame;
    EXPECT_EQ(ReadJpegFrame(jpeg.data(), jpeg.size(), frame), JpegFrameStatus::Found);
    return PlacePicture(layout,
                        {frame.width, frame.height, frame.dpiX, frame.dpiY, frame.orientation});
}

// Runs a whole document through a fresh writer, so two calls share neither object numbers nor
// profiles and can be compared byte for byte. A failed step is recorded, and the bytes written
// until then are still returned.
std::string Document(const std::vector<Bytes>& jpegs, const PageLayout& layout = {},
                     const PdfDocumentInfo& info = {}) {
    MemoryOutput output;
    PdfDocumentWriter writer(output);
    EXPECT_EQ(writer.Begin(), PdfWriteStatus::Ok);
    for (const Bytes& jpeg : jpegs)
        EXPECT_EQ(writer.AddPage(JpegImage(jpeg), Place(jpeg, layout), BodyOf(jpeg)),
                  PdfWriteStatus::Ok);
    EXPECT_EQ(writer.Finish(info), PdfWriteStatus::Ok);
    return output.bytes;
}

std::filesystem::path Save(const testing::TempDir& dir, const std::string& pdf,
                           const std::string& name = "out.pdf") {
    const auto path = dir / name;
    testing::WriteFileBytes(path, Bytes(pdf.begin(), pdf.end()));
    return path;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // Restarting one byte after a hit counts overlapping matches too: "aa" is found twice in
    // "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(PdfDocumentWriter, DefaultPagesAreTheBuildersBytes) {
    const std::vector<Bytes> jpegs = {testing::MakeJfifJpeg(40, 30), testing::MakeJfifJpeg(30, 40),
                                      testing::MakeJfifJpeg(17, 9)};
    for (bool landscape : {false, true}) {
        for (std::size_t pages = 1; pages <= 3; ++pages) {
            SCOPED_TRACE(::testing::Message() << pages << " pages, landscape " << landscape);
            PdfBuilder* doc = landscape ? PdfBuilderCreate(11.3, 8.6) : PdfBuilderCreate(8.6, 11.3);
            for (std::size_t k = 0; k < pages; ++k)
                ASSERT_EQ(PdfBuilderAddImage(doc, JpegImage(jpegs[k]).width,
                                             JpegImage(jpegs[k]).height, jpegs[k].data(),
                                             static_cast<std::uint32_t>(jpegs[k].size())),
                          1);
            const std::string built = testing::FinishDocument(doc);
            ASSERT_FALSE(built.empty());

            PageLayout layout;
            layout.orientation = landscape ? PageOrientation::Landscape : PageOrientation::Portrait;
            const std::vector<Bytes> used(jpegs.begin(), jpegs.begin() + pages);
            const std::string streamed = Document(used, layout);
            EXPECT_TRUE(streamed == built) << "streamed:\n"
                                           << streamed.substr(streamed.size() - 400);
        }
    }
}

TEST(PdfDocumentWriter, ColourSpacesAndProfiles) {
    // Covers which colour space a JPEG page declares. An intact profile whose kind fits the
    // picture's components is used; otherwise the page falls back to the plain device space, and
    // the unusable profile is left out without failing the page.
    const Bytes rgbProfile = testing::MakeIccProfile("RGB ", 600);
    const Bytes rgb = testing::WithIccProfile(testing::MakeJfifJpeg(24, 16), rgbProfile, 3);
    const Bytes grey = testing::MakeJfifJpeg(24, 16, testing::FixtureColor::Gray);
    const Bytes greyProfiled =
        testing::WithIccProfile(grey, testing::MakeIccProfile("GRAY", 300), 1);
    const Bytes cmyk = testing::MakeAdobeCmykJpeg(24, 16);
    // An RGB profile on a grey picture, and one whose size field lies.
    const Bytes mismatched = testing::WithIccProfile(grey, rgbProfile, 2);
    Bytes lying = testing::MakeIccProfile("RGB ", 300);
    // The size field is big-endian, so this flips the lowest bit of its last byte: 300 becomes
    // 301, one more than the bytes that are there.
    lying[3] ^= 1;
    const Bytes damaged = testing::WithIccProfile(testing::MakeJfifJpeg(24, 16), lying, 1);

    const std::string pdf = Document({rgb, grey, greyProfiled, cmyk, mismatched, damaged, rgb});
    // Profile 2, its first page 3..7; grey 8..12; grey profile 13, page 14..18;
    // CMYK 19..23; mismatched 24..28; damaged 29..33; rgb again 34..38.
    ExpectContainsAll(pdf, {
                               "2 0 obj\r\n<</N 3/Alternate/DeviceRGB/Length 600>>\r\nstream\r\n",
                               "\r\n3 0 obj\r\n<</Type/XObject/Subtype/Image/Filter/DCTDecode"
                               "/BitsPerComponent 8/ColorSpace[/ICCBased 2 0 R]/Width 24",
                               "\r\n8 0 obj\r\n<</Type/XObject/Subtype/Image/Filter/DCTDecode"
                               "/BitsPerComponent 8/ColorSpace/DeviceGray/Width 24",
                               "13 0 obj\r\n<</N 1/Alternate/DeviceGray/Length 300>>",
                               "\r\n14 0 obj\r\n<</Type/XObject/Subtype/Image/Filter/DCTDecode"
                               "/BitsPerComponent 8/ColorSpace[/ICCBased 13 0 R]/Width",
                               "/ColorSpace/DeviceCMYK/Decode[1 0 1 0 1 0 1 0]/Width",
                               "\r\n24 0 obj\r\n<</Type/XObject/Subtype/Image/Filter/DCTDecode"
                               "/BitsPerComponent 8/ColorSpace/DeviceGray/Width",
                               "\r\n29 0 obj\r\n<</Type/XObject/Subtype/Image/Filter/DCTDecode"
                               "/BitsPerComponent 8/ColorSpace/DeviceRGB/Width",
                               "\r\n34 0 obj\r\n<</Type/XObject/Subtype/Image/Filter/DCTDecode"
                               "/BitsPerComponent 8/ColorSpace[/ICCBased 2 0 R]/Width",
                               "/ProcSet[/PDF/ImageB]/XObject<</I1 8 0 R>>",
                               "/Kids [4 0 R 9 0 R 15 0 R 20 0 R 25 0 R 30 0 R 35 0 R] /Count 7",
                           });
    EXPECT_EQ(Count(pdf, "/Alternate/"), 2u) << "one object per distinct profile";
    // Seven pages of five objects, two profiles, the page tree and the catalog are 39 objects; the
    // free line of object 0 makes 40.
    EXPECT_EQ(testing::CheckCrossReferences(pdf), 40u);
    testing::TempDir dir;
    std::string report;
    EXPECT_TRUE(testing::QpdfCheckPasses(Save(dir, pdf), &report)) << report;
    EXPECT_EQ(testing::EmbeddedJpeg(dir / "out.pdf", 1, dir.path()), rgb);
}

TEST(PdfDocumentWriter, FlateAndIndexedImages) {
    // A 2 x 1 indexed picture (indexes 0 and 1), and a 1 x 1 grey one with
    // the PNG "up" predictor (filter byte 2, sample 0x80), as zlib streams
    // of one stored block.
    const Bytes indexed = {0x78, 0x01, 0x01, 0x02, 0x00, 0xFD, 0xFF,
                           0x00, 0x01, 0x00, 0x03, 0x00, 0x02};
    const Bytes grey = {0x78, 0x01, 0x01, 0x02, 0x00, 0xFD, 0xFF,
                        0x02, 0x80, 0x00, 0x86, 0x00, 0x83};
    PdfImage palette;
    palette.width = 2;
    palette.height = 1;
    palette.filter = PdfImageFilter::Flate;
    palette.components = 1;
    palette.palette = {0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF};
    palette.length = indexed.size();
    PdfImage predicted;
    predicted.width = 1;
    predicted.height = 1;
    predicted.filter = PdfImageFilter::Flate;
    predicted.components = 1;
    predicted.predictor = 15;
    predicted.length = grey.size();

    MemoryOutput output;
    PdfDocumentWriter writer(output);
    ASSERT_EQ(writer.Begin(), PdfWriteStatus::Ok);
    PageLayout layout;
    layout.paper = Paper::Picture;
    // The placement is made for 200 x 100 pixels while the image declares 2 x 1, since page
    // geometry and image dictionary are independent inputs. Paper::Picture sizes the page after
    // the placement's pixels, here 0.75 point each, which gives the 150 x 75 expected below.
    ASSERT_EQ(writer.AddPage(palette, PlacePicture(layout, {200, 100}), BodyOf(indexed)),
              PdfWriteStatus::Ok);
    ASSERT_EQ(writer.AddPage(predicted, PlacePicture(layout, {100, 100}), BodyOf(grey)),
              PdfWriteStatus::Ok);
    ASSERT_EQ(writer.Finish(), PdfWriteStatus::Ok);
    ExpectContainsAll(output.bytes,
                      {"/Filter/FlateDecode/BitsPerComponent 8"
                       "/ColorSpace[/Indexed/DeviceRGB 1 <FF00000000FF>]/Width 2/Height 1",
                       "/ProcSet[/PDF/ImageI]",
                       "/Filter/FlateDecode/DecodeParms<</Predictor 15/Colors 1"
                       "/BitsPerComponent 8/Columns 1>>/BitsPerComponent 8/ColorSpace/DeviceGray",
                       "/MediaBox[0 0 150 75]"});
    testing::TempDir dir;
    std::string report;
    EXPECT_TRUE(testing::QpdfCheckPasses(Save(dir, output.bytes), &report)) << report;
}

TEST(PdfDocumentWriter, GroupFourAndJpegTwoThousandImages) {
    // Two all-white rows of 8 pixels in Group 4 (V0 twice, EOFB), and bytes
    // standing in for JPEG 2000 data, which the writer never reads.
    const Bytes g4 = {0xC0, 0x04, 0x00, 0x40};
    const Bytes jpx = {0x00, 0x00, 0x00, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    PdfImage grey;
    grey.width = 8;
    grey.height = 2;
    grey.filter = PdfImageFilter::CcittG4;
    grey.components = 1;
    grey.bitsPerComponent = 1;
    grey.length = g4.size();
    PdfImage inverted = grey;
    inverted.blackIs1 = true;
    PdfImage twoColours = grey;
    twoColours.palette = {0x20, 0x30, 0xC0, 0xFF, 0xF0, 0xA0};
    PdfImage photo;
    photo.width = 640;
    photo.height = 480;
    photo.filter = PdfImageFilter::Jpx;
    photo.components = 3;
    photo.length = jpx.size();
    PdfImage profiled = photo;
    profiled.iccProfile = testing::MakeIccProfile("RGB ", 300);

    // Entry k of `bodies` belongs to entry k of `images`, and its size must equal that image's
    // length or AddPage fails. Pointers let several pages share one body without copying it.
    const auto document = [&](PdfVersion version, const std::vector<PdfImage>& images,
                              const std::vector<const Bytes*>& bodies) {
        MemoryOutput output;
        PdfDocumentWriter writer(output);
        EXPECT_EQ(writer.Begin(version), PdfWriteStatus::Ok);
        for (std::size_t k = 0; k < images.size(); ++k)
            EXPECT_EQ(
                writer.AddPage(images[k], PlacePicture({}, {images[k].width, images[k].height}),
                               BodyOf(*bodies[k])),
                PdfWriteStatus::Ok);
        EXPECT_EQ(writer.Finish(), PdfWriteStatus::Ok);
        return output.bytes;
    };
    const std::string bilevel =
        document(PdfVersion::Pdf13, {grey, inverted, twoColours}, {&g4, &g4, &g4});
    EXPECT_EQ(bilevel.compare(0, 10, "%PDF-1.3\r\n"), 0);
    ExpectContainsAll(
        bilevel,
        {"\r\n2 0 obj\r\n<</Type/XObject/Subtype/Image/Filter/CCITTFaxDecode/DecodeParms<</K -1"
         "/Columns 8/Rows 2/BlackIs1 false>>/BitsPerComponent 1/ColorSpace/DeviceGray/Width 8"
         "/Height 2/Length 4>>\r\nstream\r\n",
         "/Rows 2/BlackIs1 true>>/BitsPerComponent 1/ColorSpace/DeviceGray/Width 8",
         "/BlackIs1 false>>/BitsPerComponent 1/ColorSpace[/Indexed/DeviceRGB 1 <2030C0FFF0A0>]",
         "/ProcSet[/PDF/ImageB]/XObject<</I0 2 0 R>>", "/ProcSet[/PDF/ImageI]"});

    // A JPEG 2000 page states neither bit depth nor colour space unless it
    // has a profile; the header says 1.5.
    const std::string jpeg2000 = document(PdfVersion::Pdf15, {photo, profiled}, {&jpx, &jpx});
    EXPECT_EQ(jpeg2000.compare(0, 10, "%PDF-1.5\r\n"), 0);
    ExpectContainsAll(jpeg2000,
                      {"\r\n2 0 obj\r\n<</Type/XObject/Subtype/Image/Filter/JPXDecode/Width 640"
                       "/Height 480/Length 12>>\r\nstream\r\n",
                       "7 0 obj\r\n<</N 3/Alternate/DeviceRGB/Length 300>>",
                       "\r\n8 0 obj\r\n<</Type/XObject/Subtype/Image/Filter/JPXDecode"
                       "/ColorSpace[/ICCBased 7 0 R]/Width 640/Height 480/Length 12>>",
                       "/ProcSet[/PDF/ImageC]"});
    testing::TempDir dir;
    for (const std::string* pdf : {&bilevel, &jpeg2000}) {
        // Three pages give 3 * 5 + 3 = 18 lines, the last 3 being object 0, the page tree and the
        // catalog. Two JPEG 2000 pages and one profile give 2 * 5 + 1 + 3 = 14.
        EXPECT_EQ(testing::CheckCrossReferences(*pdf), pdf == &bilevel ? 18u : 14u);
        std::string report;
        EXPECT_TRUE(testing::QpdfCheckPasses(Save(dir, *pdf), &report)) << report;
    }

    // Begun as 1.5, a document of JPEG pages differs from the 1.3 one in
    // that one digit only.
    const Bytes jpeg = testing::MakeJfifJpeg(24, 16);
    MemoryOutput output;
    PdfDocumentWriter writer(output);
    ASSERT_EQ(writer.Begin(PdfVersion::Pdf15), PdfWriteStatus::Ok);
    ASSERT_EQ(writer.AddPage(JpegImage(jpeg), Place(jpeg), BodyOf(jpeg)), PdfWriteStatus::Ok);
    ASSERT_EQ(writer.Finish(), PdfWriteStatus::Ok);
    std::string classic = Document({jpeg});
    ASSERT_EQ(classic.compare(0, 8, "%PDF-1.3"), 0);
    classic[7] = '5';
    EXPECT_TRUE(output.bytes == classic);
}

TEST(PdfDocumentWriter, RefusesWhatItCannotDeclareAndMisuse) {
    const Bytes jpeg = testing::MakeJfifJpeg(8, 8);
    MemoryOutput output;
    PdfDocumentWriter writer(output);
    // Calls in the wrong order must be refused without spoiling the writer: this same object goes
    // on to build a complete document at the end of the test.
    EXPECT_EQ(writer.AddPage(JpegImage(jpeg), Place(jpeg), BodyOf(jpeg)),
              PdfWriteStatus::WrongState);
    EXPECT_EQ(writer.Finish(), PdfWriteStatus::WrongState);
    ASSERT_EQ(writer.Begin(), PdfWriteStatus::Ok);
    EXPECT_EQ(writer.Begin(), PdfWriteStatus::WrongState);
    EXPECT_EQ(writer.Finish(), PdfWriteStatus::WrongState) << "no page yet";

    // Each case starts from an image the writer accepts and changes only what the case is about,
    // so BadImage can be put down to that change. What a case leaves alone stays as in the JPEG:
    // three components of 8 bits, DCT data, no palette.
    const auto with = [&](auto change) {
        PdfImage image = JpegImage(jpeg);
        change(image);
        return image;
    };
    const PdfImage bad[] = {
        with([](PdfImage& i) { i.width = 0; }),
        with([](PdfImage& i) { i.components = 2; }),
        with([](PdfImage& i) { i.bitsPerComponent = 12; }),
        with([](PdfImage& i) {
            i.palette = {1, 2, 3};
        }),  // a palette on a DCT image
        with([](PdfImage& i) {
            i.filter = PdfImageFilter::Flate;
            i.components = 1;
            i.palette.assign(257 * 3, 0);
        }),
        with([](PdfImage& i) {
            i.filter = PdfImageFilter::Flate;
            i.predictor = 2;
        }),
        // Group 4 data is one bit of grey or of two colours.
        with([](PdfImage& i) {
            i.filter = PdfImageFilter::CcittG4;
            i.bitsPerComponent = 1;
        }),
        with([](PdfImage& i) {
            i.filter = PdfImageFilter::CcittG4;
            i.components = 1;
        }),
        with([](PdfImage& i) {
            i.filter = PdfImageFilter::CcittG4;
            i.components = 1;
            i.bitsPerComponent = 1;
            i.palette = {0, 0, 0, 9, 9, 9, 255, 255, 255};
        }),
        // JPEG 2000 in a document begun as PDF 1.3.
        with([](PdfImage& i) { i.filter = PdfImageFilter::Jpx; }),
    };
    const std::size_t header = output.bytes.size();
    for (const PdfImage& image : bad)
        EXPECT_EQ(writer.AddPage(image, Place(jpeg), BodyOf(jpeg)), PdfWriteStatus::BadImage);
    PagePlacement nowhere = Place(jpeg);
    nowhere.image.a = std::nan("");
    EXPECT_EQ(writer.AddPage(JpegImage(jpeg), nowhere, BodyOf(jpeg)), PdfWriteStatus::BadImage);
    EXPECT_EQ(output.bytes.size(), header) << "a refused page writes nothing";

    ASSERT_EQ(writer.AddPage(JpegImage(jpeg), Place(jpeg), BodyOf(jpeg)), PdfWriteStatus::Ok);
    ASSERT_EQ(writer.Finish(), PdfWriteStatus::Ok);
    EXPECT_EQ(writer.AddPage(JpegImage(jpeg), Place(jpeg), BodyOf(jpeg)),
              PdfWriteStatus::WrongState);
    EXPECT_EQ(writer.Finish(), PdfWriteStatus::WrongState);
    // One page gives 5 + 3 = 8 lines, so the refused pages used up no object numbers.
    EXPECT_EQ(testing::CheckCrossReferences(output.bytes), 8u);
}

TEST(PdfDocumentWriter, FailedBodyIsTakenBackFailedOutputBreaks) {
    const Bytes jpeg = testing::MakeJfifJpeg(16, 16);
    MemoryOutput output;
    PdfDocumentWriter writer(output);
    ASSERT_EQ(writer.Begin(), PdfWriteStatus::Ok);
    ASSERT_EQ(writer.AddPage(JpegImage(jpeg), Place(jpeg), BodyOf(jpeg)), PdfWriteStatus::Ok);
    const std::string onePage = output.bytes;

    // The declared length still names the whole JPEG. This body reports success after half of it,
    // and the next one reports failure without writing anything; both must end as BodyFailed.
    const Bytes half(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2));
    EXPECT_EQ(writer.AddPage(JpegImage(jpeg), Place(jpeg), BodyOf(half)),
              PdfWriteStatus::BodyFailed);
    EXPECT_EQ(writer.AddPage(JpegImage(jpeg), Place(jpeg), [](PdfOutput&) { return false; }),
              PdfWriteStatus::BodyFailed);
    EXPECT_TRUE(output.bytes == onePage);
    EXPECT_EQ(writer.pageCount(), 1u);

    ASSERT_EQ(writer.AddPage(JpegImage(jpeg), Place(jpeg), BodyOf(jpeg)), PdfWriteStatus::Ok);
    EXPECT_EQ(output.bytes.compare(writer.lastBodyOffset(), jpeg.size(),
                                   std::string(jpeg.begin(), jpeg.end())),
              0);
    ASSERT_EQ(writer.Finish(), PdfWriteStatus::Ok);
    // Object numbers handed out for the two failed pages must be taken back along with the bytes,
    // or there would be more than 2 * 5 + 3 lines here.
    EXPECT_EQ(testing::CheckCrossReferences(output.bytes), 13u);
    EXPECT_TRUE(output.bytes == Document({jpeg, jpeg})) << "as if the failures never were";

    // The output itself refuses: the document cannot go on.
    for (std::size_t limit :
         {std::size_t{0}, onePage.size() / 2, onePage.size() - 100, onePage.size() + 10}) {
        // The limits move the refusal through the document. With 0 the first write is already
        // refused; 10 bytes more than the finished page needs leave room for AddPage but not for
        // Finish. The two between them fall inside the first page, and whether its body or another
        // object is hit decides the status.
        SCOPED_TRACE(limit);
        MemoryOutput full;
        full.refuseAfter = limit;
        PdfDocumentWriter broken(full);
        PdfWriteStatus status = broken.Begin();
        if (status == PdfWriteStatus::Ok)
            status = broken.AddPage(JpegImage(jpeg), Place(jpeg), BodyOf(jpeg));
        if (status == PdfWriteStatus::Ok)
            status = broken.Finish();
        if (status == PdfWriteStatus::BodyFailed) {
            // The body's own write was refused: taken back, still usable.
            EXPECT_EQ(full.rewinds, 1);
            continue;
        }
        EXPECT_EQ(status, PdfWriteStatus::OutputFailed);
        EXPECT_EQ(broken.AddPage(JpegImage(jpeg), Place(jpeg), BodyOf(jpeg)),
                  PdfWriteStatus::WrongState);
        EXPECT_EQ(broken.Finish(), PdfWriteStatus::WrongState);
    }

    // The short body cannot be taken back here, so half a page stays in the output. BodyFailed
    // would tell the caller that the document is still usable; the status becomes OutputFailed
    // instead, and the writer accepts no further calls.
    MemoryOutput stuck;
    stuck.rewindWorks = false;
    PdfDocumentWriter unrewindable(stuck);
    ASSERT_EQ(unrewindable.Begin(), PdfWriteStatus::Ok);
    EXPECT_EQ(unrewindable.AddPage(JpegImage(jpeg), Place(jpeg), BodyOf(half)),
              PdfWriteStatus::OutputFailed);
    EXPECT_EQ(unrewindable.Finish(), PdfWriteStatus::WrongState);
}

// Offsets have ten digits: a page whose objects (or the catalog and page
// tree after it) would pass 9 999 999 999 is refused whole.
TEST(PdfDocumentWriter, TenDigitOffsetLimit) {
    const Bytes jpeg = testing::MakeJfifJpeg(8, 8);
    // With J as the JPEG's size, 2J + 1000 bytes lie between the base and the limit. The second
    // picture below is padded to 2J + 600 bytes, so it no longer fits once the header and the
    // first page have taken more than 400.
    MemoryOutput output(kPdfMaxXrefOffset - 2 * jpeg.size() - 1000);
    PdfDocumentWriter writer(output);
    ASSERT_EQ(writer.Begin(), PdfWriteStatus::Ok);
    ASSERT_EQ(writer.AddPage(JpegImage(jpeg), Place(jpeg), BodyOf(jpeg)), PdfWriteStatus::Ok);
    const std::size_t written = output.bytes.size();
    Bytes bigger = jpeg;
    bigger.insert(bigger.end() - 2, jpeg.size() + 600, 0x00);
    PdfImage image = JpegImage(jpeg);
    image.length = bigger.size();
    EXPECT_EQ(writer.AddPage(image, Place(jpeg), BodyOf(bigger)), PdfWriteStatus::TooLarge);
    EXPECT_EQ(output.bytes.size(), written) << "nothing written";

    // The /Info comes before the page tree and could push it past the
    // limit; without it the document always closes.
    PdfDocumentInfo info;
    info.title = std::string(2000, 't');
    // TooLarge leaves the writer open with its pages intact, which is why the same object can be
    // finished again right after, this time without the /Info.
    EXPECT_EQ(writer.Finish(info), PdfWriteStatus::TooLarge);
    EXPECT_EQ(output.bytes.size(), written);
    ASSERT_EQ(writer.Finish(), PdfWriteStatus::Ok);
    const std::string& tail = output.bytes;
    // CheckCrossReferences takes offsets as indexes into the text, which the high base rules out,
    // so the table is read by hand here. The head is known beforehand: one accepted page gives 5 +
    // 3 = 8 lines.
    const std::size_t xref = tail.find("xref\r\n0 8\r\n");
    ASSERT_NE(xref, std::string::npos);
    // Object 1, the page tree, stands last, right below the limit.
    const std::string pageTree = tail.substr(xref + 11 + 20, 10);
    // The table's head is 11 bytes and the line of object 0 is 20, which leads to the ten digits
    // of object 1. Starting with 999999 puts it within 10 000 bytes of the limit, so the test does
    // work close to the edge.
    EXPECT_EQ(pageTree.compare(0, 6, "999999"), 0) << pageTree;
    EXPECT_LE(std::stoull(pageTree), kPdfMaxXrefOffset);
    const std::uint64_t base = output.Position() - output.bytes.size();
    EXPECT_NE(tail.find("startxref\r\n" + std::to_string(base + xref) + "\r\n"), std::string::npos)
        << "the cross-reference itself may stand past the ten digits";
}

TEST(PdfDocumentWriter, NoPageLimit) {
    const Bytes jpeg = testing::MakeJfifJpeg(8, 8);
    const std::string pdf = Document(std::vector<Bytes>(300, jpeg));
    // The same JPEG 300 times still gets an image object on each page: 1500 page objects, then
    // object 0, the page tree and the catalog. Pictures, unlike profiles, are not shared between
    // pages.
    EXPECT_EQ(testing::CheckCrossReferences(pdf), 5 * 300 + 3u);
    testing::TempDir dir;
    const auto file = Save(dir, pdf);
    std::string report;
    EXPECT_TRUE(testing::QpdfCheckPasses(file, &report)) << report;
    EXPECT_EQ(testing::InfoField(testing::PdfInfoReport(file), "Pages"), "300");
}

TEST(PdfDocumentWriter, InfoDictionaryAndIdentifier) {
    const Bytes jpeg = testing::MakeJfifJpeg(8, 8);
    EXPECT_EQ(Document({jpeg}).find("/Info"), std::string::npos);

    PdfDocumentInfo info;
    info.title = "Holiday (2026) \\ part 1";
    info.author = "Zo\xC3\xAB \xF0\x9F\x93\xB7";  // "Zoë" and a camera, U+1F4F7
    const std::string plain = Document({jpeg}, {}, info);
    // Plain ASCII goes out as a literal string, with a backslash before parentheses and
    // backslashes. The author has other characters, so it becomes hexadecimal UTF-16BE after the
    // mark FEFF, where the camera takes the surrogate pair D83D DCF7. The dictionary follows the
    // catalog, object 7, so it is object 8 and /Size is 9.
    ExpectContainsAll(plain, {"8 0 obj\r\n<</Title (Holiday \\(2026\\) \\\\ part 1)"
                              "/Author <FEFF005A006F00EB0020D83DDCF7>>>\r\nendobj\r\n",
                              "<</Root 7 0 R /Size 9 /Info 8 0 R>>"});
    EXPECT_EQ(plain.find("/ID"), std::string::npos) << "no identifier without a date";

    info.date = "D:20261220234500Z";
    const std::string dated = Document({jpeg}, {}, info);
    EXPECT_TRUE(dated == Document({jpeg}, {}, info)) << "the same input gives the same bytes";
    ExpectContainsAll(dated, {"/CreationDate (D:20261220234500Z)/ModDate (D:20261220234500Z)"});
    const std::size_t id = dated.find(" /ID [<");
    ASSERT_NE(id, std::string::npos);
    // The text searched for is 7 bytes and an identifier is 32 hexadecimal digits. The first
    // therefore starts at id + 7, the brackets between the two stand at id + 39, and the second,
    // which must be equal, starts at id + 41.
    const std::string first = dated.substr(id + 7, 32);
    EXPECT_EQ(dated.compare(id + 39, 2, "><"), 0);
    EXPECT_EQ(dated.substr(id + 41, 32), first);
    EXPECT_EQ(first.find_first_not_of("0123456789ABCDEF"), std::string::npos) << first;
    info.title += "!";
    const std::string other = Document({jpeg}, {}, info);
    EXPECT_EQ(other.find(first), std::string::npos) << "another document, another /ID";

    testing::TempDir dir;
    const auto file = Save(dir, dated);
    std::string report;
    EXPECT_TRUE(testing::QpdfCheckPasses(file, &report)) << report;
    const std::string pdfinfo = testing::PdfInfoReport(file);
    EXPECT_EQ(testing::InfoField(pdfinfo, "Title"), "Holiday (2026) \\ part 1");
    EXPECT_EQ(testing::InfoField(pdfinfo, "Author"), "Zo\xC3\xAB \xF0\x9F\x93\xB7");
}

TEST(PdfDocumentWriter, PlacementTextsUnderADecimalCommaLocale) {
    const Bytes jpeg = testing::MakeExifJpeg(64, 32, 6);  // upright 32 x 64
    PageLayout layout;
    layout.paper = Paper::A4;
    layout.orientation = PageOrientation::Landscape;
    layout.fit = Fit::Fill;
    layout.marginPt = 10.5;
    // setlocale returns a pointer to storage that a later call may overwrite, so the name is
    // copied before the locale is changed.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // Systems spell the codeset differently, so both names are tried. Under this locale
    // printf-style output turns 10.50 into 10,50, which is not a number in PDF.
    const bool comma =
        std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "de_DE.utf8");
    // Fill takes the larger of two scales: 821 / 32 = 25.65625 against 574 / 64, about 8.97. The
    // height becomes 64 * 25.65625 = 1642, far beyond the area, hence the clip rectangle in the
    // expected text. The top edge comes to 297.5 + 821 = 1118.5.
    const std::string pdf = Document({jpeg}, layout);
    PageLayout custom;
    custom.paper = Paper::Custom;
    custom.customWidthPt = 100.25;
    custom.customHeightPt = 200;
    const std::string odd = Document({jpeg}, custom);
    // Restored before the skip and the checks, since the locale belongs to the whole process and
    // would otherwise carry over into later tests.
    std::setlocale(LC_NUMERIC, previous.c_str());
    if (!comma)
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed (scripts/deps.sh generates it)";

    // Page 842 x 595, area 821 x 574 at 10.5; the picture, 32 x 64 upright,
    // covers it at 821 x 1642, centred: its box starts at y = 297.5 - 821.
    ExpectContainsAll(pdf, {"/MediaBox[0 0 842 595]",
                            "q\r\n10.50 10.50 821.00 574.00 re W n\r\n"
                            "1 0 0 1 10.50 1118.50 cm\r\n0.00 -1642.00 821.00 0.00 0 0 cm\r\n"
                            "/I0 Do\r\nQ\r\n"});
    // The custom page keeps the default fit, which stretches: 32 x 64 is drawn at 100.25 x 200,
    // although its own shape would ask for 200.50. Page sizes drop zero decimals while drawing
    // numbers keep two. In both matrices the stored x axis runs down the page, which is the turn
    // that orientation 6 needs.
    ExpectContainsAll(odd, {"/MediaBox[0 0 100.25 200]",
                            "1 0 0 1 0.00 200.00 cm\r\n0.00 -200.00 100.25 0.00 0 0 cm\r\n"});
    testing::TempDir dir;
    std::string report;
    EXPECT_TRUE(testing::QpdfCheckPasses(Save(dir, pdf), &report)) << report;
}

// The page rendered by poppler: each quadrant of the upright picture must
// be seen where it belongs, whatever orientation the picture was stored in.
struct Raster {
    int width = 0, height = 0;
    // Three bytes per pixel, rows from the top without padding. It stays empty when rendering
    // failed, so callers test that before using At.
    std::vector<unsigned char> rgb;
    const unsigned char* At(double x, double y) const {
        // Both arguments are fractions of the page measured from the top left, and must stay below
        // 1: in a raster 100 wide, 0.2 gives column 20, but 1.0 gives column 100, one past the
        // row.
        const int px = static_cast<int>(x * width);
        const int py = static_cast<int>(y * height);
        return &rgb[(static_cast<std::size_t>(py) * width + px) * 3];
    }
};

Raster Render(const std::filesystem::path& pdf, const testing::TempDir& dir) {
    Raster raster;
    const auto prefix = dir / "page";
    // -singlefile keeps a page number out of the file name, so the result is page.ppm each time.
    // Twelve dots per inch keep the raster small, about 99 x 140 pixels for A4.
    const testing::CommandOutput run =
        testing::RunCommand("pdftoppm -r 12 -singlefile " + testing::ShellQuote(pdf) + " " +
                            testing::ShellQuote(prefix));
    if (run.status != 0) {
        ADD_FAILURE() << run.output;
        return raster;
    }
    const Bytes ppm = testing::ReadFileBytes(dir / "page.ppm");
    // "P6 <width> <height> 255" and a single blank, then the samples.
    const std::string head(ppm.begin(), ppm.begin() + std::min<std::size_t>(ppm.size(), 40));
    // `head` is a copy of at most 40 bytes because sscanf needs a terminated string, which the raw
    // file bytes are not. %n stores how many characters were consumed and does not count as a
    // conversion, so success is 3.
    int maxValue = 0, consumed = 0;
    if (std::sscanf(head.c_str(), "P6 %d %d %d%n", &raster.width, &raster.height, &maxValue,
                    &consumed) != 3 ||
        maxValue != 255) {
        ADD_FAILURE() << "not a PPM";
        return raster;
    }
    raster.rgb.assign(ppm.begin() + consumed + 1, ppm.end());
    if (raster.rgb.size() != static_cast<std::size_t>(raster.width) * raster.height * 3)
        ADD_FAILURE() << "short PPM";
    return raster;
}

// Red top left, green top right, blue bottom left, white bottom right.
void ExpectQuadrants(const Raster& raster, double top, double bottom) {
    struct Spot {
        double x, y;
        unsigned char r, g, b;
        const char* name;
    };
    // `top` and `bottom` bound the picture as fractions of the page height. The spots lie a fifth
    // in from its edges, well inside their quadrants and away from the borders between colours.
    // The x values assume that the picture spans the page width.
    const double upper = top + (bottom - top) * 0.2;
    const double lower = top + (bottom - top) * 0.8;
    const Spot spots[] = {{0.2, upper, 255, 0, 0, "top left"},
                          {0.8, upper, 0, 255, 0, "top right"},
                          {0.2, lower, 0, 0, 255, "bottom left"},
                          {0.8, lower, 255, 255, 255, "bottom right"}};
    for (const Spot& spot : spots) {
        const unsigned char* p = raster.At(spot.x, spot.y);
        // The tolerance allows for JPEG loss and scaling but keeps the colours apart: a full
        // channel must reach 185, an empty one may not exceed 70.
        EXPECT_NEAR(p[0], spot.r, 70) << spot.name;
        EXPECT_NEAR(p[1], spot.g, 70) << spot.name;
        EXPECT_NEAR(p[2], spot.b, 70) << spot.name;
    }
}

TEST(PdfDocumentWriter, RenderedUprightInEveryOrientation) {
    testing::TempDir dir;
    PageLayout a4Fit;
    a4Fit.paper = Paper::A4;
    a4Fit.fit = Fit::Fit;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const Bytes jpeg = testing::MakeOrientedQuadrantJpeg(orientation);
        JpegFrame frame;
        ASSERT_EQ(ReadJpegFrame(jpeg.data(), jpeg.size(), frame), JpegFrameStatus::Found);
        // Guards the test itself: if the fixture did not carry this orientation, the renderings
        // below would prove nothing about it.
        ASSERT_EQ(frame.orientation, orientation);

        // Stretched over the classic page.
        Raster page = Render(Save(dir, Document({jpeg})), dir);
        ASSERT_FALSE(page.rgb.empty());
        ExpectQuadrants(page, 0.0, 1.0);

        // Fitted on A4: the 2:1 picture spans the width, centred, white
        // above and below.
        page = Render(Save(dir, Document({jpeg}, a4Fit)), dir);
        ASSERT_FALSE(page.rgb.empty());
        // Half the picture's share of the page height: 595 wide at 2:1 is 297.5 high, and 297.5 /
        // 842 / 2 is about 0.177. The picture thus lies between 0.323 and 0.677, and the heights
        // 0.1 and 0.9 fall on bare paper.
        const double band = 297.5 / 842 / 2;
        ExpectQuadrants(page, 0.5 - band, 0.5 + band);
        for (double y : {0.1, 0.9}) {
            const unsigned char* p = page.At(0.5, y);
            EXPECT_GT(p[0] + p[1] + p[2], 3 * 240) << "white around, at " << y;
        }
    }
}

}  // namespace
}  // namespace quirelle
