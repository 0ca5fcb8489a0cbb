// quirelle-cli --ocr on pages of known words: the words come back from the
// PDF's readers where the ink is, and the pictures are as without OCR.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"
#include "tests/support/text_pages.h"

namespace quirelle {
namespace {

// The space after each line keeps its last word apart from the first word of the next. The words
// are split by the same WordsOf that splits the extracted text, so the two sides can be compared.
std::vector<std::string> ExpectedWords(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines)
        all += line + " ";
    return testing::WordsOf(all);
}

// The same number for -f and -l limits pdftotext to one page, and the final "-" sends the text to
// standard output. If the command fails the result is empty, which shows up in the caller's
// comparison of words.
std::string PageText(const std::filesystem::path& pdf, int page) {
    const testing::CommandOutput run =
        testing::RunCommand("pdftotext -enc UTF-8 -f " + std::to_string(page) + " -l " +
                            std::to_string(page) + " " + testing::ShellQuote(pdf) + " -");
    return run.status == 0 ? run.output : std::string();
}

// A white strip wider than Tesseract takes (32767 pixels a side at most);
// the converter takes it.
void WriteTooWideForOcr(const std::filesystem::path& path) {
    // 33000 is 233 pixels over the limit. With 8 rows of one byte a pixel the strip still takes
    // just 264,000 bytes.
    QImage strip(33000, 8, QImage::Format_Grayscale8);
    strip.fill(255);
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_TRUE(strip.save(QString::fromStdString(path.string()), "PNG"));
}

// The pages are made once for the whole suite, and the tests share one folder. They treat those
// pages as read-only and give their own files names of their own, so that they do not depend on
// the order they run in; a new test must do the same.
class CliOcr : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Comes first because Path dereferences s_dir. For the same reason Path may be used only
        // until TearDownTestSuite.
        s_dir = new TempDir;
        const std::vector<std::string>& lines = testing::KnownLines();
        // A clean page as a JFIF JPEG, the same page photographed (noise,
        // a slight skew, a little blur), scanned to a 1-bit Group 4 TIFF,
        // and lying on its side.
        ASSERT_TRUE(testing::MakeTextPage(Path("clean.jpg"), lines, 1400, 700, 300, 12,
                                          "-quality 90 -sampling-factor 2x2"));
        ASSERT_TRUE(testing::MakeTextPage(
            Path("photo.jpg"), lines, 1400, 700, 300, 12,
            "-background white -rotate 1.5 -attenuate 0.3 +noise Gaussian -blur 0x0.5 "
            "-quality 80"));
        ASSERT_TRUE(testing::MakeTextPage(Path("scan.tif"), lines, 1400, 700, 300, 12,
                                          "-monochrome -compress Group4"));
        ASSERT_TRUE(
            testing::MakeTextPage(Path("side.png"), lines, 1400, 700, 300, 12, "-rotate 90"));
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static std::filesystem::path Path(const std::string& name) { return *s_dir / name; }
    static TempDir* s_dir;
};
TempDir* CliOcr::s_dir = nullptr;

TEST_F(CliOcr, WordsComeBackOnTheirInkAndThePicturesAreUntouched) {
    const auto pdf = Path("ocr.pdf");
    const Arguments pictures = {S(Path("clean.jpg")), S(Path("photo.jpg")), S(Path("scan.tif")),
                                S(Path("side.png"))};
    // The two runs without OCR further down repeat these layout options, so that their pages can
    // be compared with these pixel by pixel.
    Arguments arguments = {"--ocr",    "eng",  "--page-size", "a4", "--fit", "fit",
                           "--margin", "10mm", "-q",          "-o", S(pdf)};
    arguments.insert(arguments.end(), pictures.begin(), pictures.end());
    const CliOutcome run = Cli(arguments);
    ASSERT_EQ(run.code, 0) << run.err;
    ExpectSoundPdf(pdf, 4);

    const std::vector<std::string> expected = ExpectedWords(testing::KnownLines());
    // The lowest share of the known words that must be found, by page in the order of pictures.
    // The noisy, skewed photograph on page 2 is allowed to lose more than the others.
    const double recalls[] = {0.97, 0.9, 0.97, 0.97};
    for (int page = 1; page <= 4; ++page) {
        SCOPED_TRACE(page);
        const std::string text = PageText(pdf, page);
        EXPECT_GE(testing::Recall(expected, testing::WordsOf(text)), recalls[page - 1]) << text;
        // The first line first, in its order.
        EXPECT_EQ(text.rfind(testing::KnownLines()[0], 0), 0u) << text;
    }
    // The same words for MuPDF and Ghostscript.
    for (const char* tool : {"mutool", "gs"}) {
        const std::string text = testing::ExtractedText(pdf, tool);
        // The text covers all four pages, which carry the same lines. Its first quarter is roughly
        // page 1; in the whole text, a word lost on one page would be hidden by its copy on
        // another.
        EXPECT_GE(testing::Recall(expected, testing::WordsOf(text.substr(0, text.size() / 4))), 0.9)
            << tool << ": " << text;
    }

    // Every word's box lies on ink: MuPDF's drawing has a dark pixel in it.
    const std::vector<testing::WordBox> boxes = testing::WordBoxes(pdf);
    // At least about nine tenths of the words need a box, or the loop below would prove little.
    // The product is taken from left to right: 20 expected words give 80 * 9 / 10 = 72, while 9 /
    // 10 by itself would be 0.
    ASSERT_GT(boxes.size(), 4 * expected.size() * 9 / 10);
    for (int page = 1; page <= 4; ++page) {
        // At 72 dpi one pixel is one point, so the box coordinates serve as pixel positions
        // without scaling.
        const testing::Raster raster = testing::MupdfRender(pdf, page, 72, s_dir->path());
        ASSERT_GT(raster.width, 0);
        for (const testing::WordBox& box : boxes) {
            if (box.page != page)
                continue;
            // Starts at white. A box wholly outside the page leaves the loops nothing to visit, so
            // darkest stays 255 and the check below fails.
            int darkest = 255;
            for (int y = std::max(0, int(box.yMin));
                 y <= std::min(raster.height - 1, int(box.yMax)); ++y) {
                // The bounds are cut to whole pixels, both included, and held inside the raster: a
                // box from 10.6 to 14.2 covers pixels 10 to 14.
                for (int x = std::max(0, int(box.xMin));
                     x <= std::min(raster.width - 1, int(box.xMax)); ++x)
                    darkest = std::min<int>(darkest, raster.At(x, y)[0]);
            }
            EXPECT_LT(darkest, 128)
                << "page " << page << ": " << box.text << " at " << box.xMin << "," << box.yMin;
        }
    }

    // The kept JPEG keeps its bytes.
    EXPECT_EQ(testing::EmbeddedJpeg(pdf, 1, s_dir->path()),
              testing::ReadFileBytes(Path("clean.jpg")));

    // Without OCR the pages look the same; the sideways picture is turned
    // as --rotate 270 turns it.
    const auto plain = Path("plain.pdf");
    Arguments without = {"--page-size", "a4", "--fit", "fit",   "--margin",
                         "10mm",        "-q", "-o",    S(plain)};
    // Leaves out the last picture, side.png, which gets a run of its own because the others must
    // not be rotated.
    without.insert(without.end(), pictures.begin(), pictures.end() - 1);
    ASSERT_EQ(Cli(without).code, 0);
    const auto turned = Path("turned.pdf");
    ASSERT_EQ(Cli({"--page-size", "a4", "--fit", "fit", "--margin", "10mm", "--rotate", "270", "-q",
                   "-o", S(turned), S(Path("side.png"))})
                  .code,
              0);
    for (int page = 1; page <= 4; ++page) {
        SCOPED_TRACE(page);
        const testing::Raster with = testing::MupdfRender(pdf, page, 40, s_dir->path());
        // Pages 1 to 3 have the same number in plain.pdf, while page 4 is the single page of
        // turned.pdf.
        const testing::Raster as = page < 4 ? testing::MupdfRender(plain, page, 40, s_dir->path())
                                            : testing::MupdfRender(turned, 1, 40, s_dir->path());
        ASSERT_GT(with.width, 0);
        EXPECT_EQ(with.width, as.width);
        // The text layer must not change one sample. Comparing inside EXPECT_TRUE keeps the pixel
        // data out of the failure message.
        EXPECT_TRUE(with.samples == as.samples);
    }
}

TEST_F(CliOcr, ASidewaysScanBecomesAnUprightPageUnlessAskedNotTo) {
    // A portrait page scanned on its side.
    const auto side = Path("portrait-side.png");
    // The upright page is 1400 by 1800 pixels, so the file on its side is 1800 wide and 1400 high.
    ASSERT_TRUE(
        testing::MakeTextPage(side, testing::KnownLines(), 1400, 1800, 300, 12, "-rotate 90"));
    const auto pdf = Path("side.pdf");
    // With the page size taken from the picture, the shape of the page tells whether it was
    // turned.
    ASSERT_EQ(Cli({"--ocr", "eng", "--page-size", "picture", "-q", "-o", S(pdf), S(side)}).code, 0);
    const std::string size = PdfInfo(pdf, "Page size");
    double width = 0, height = 0;
    // Reads the two numbers and ignores any unit after them. At 300 dpi, 1400 by 1800 pixels come
    // to 336 by 432 points.
    ASSERT_EQ(std::sscanf(size.c_str(), "%lf x %lf", &width, &height), 2) << size;
    EXPECT_LT(width, height);
    const std::vector<testing::WordBox> boxes = testing::WordBoxes(pdf);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].text, "Seven");
    // A word wider than it is tall runs across the page; on a page left on its side its box would
    // be tall and narrow.
    EXPECT_GT(boxes[0].xMax - boxes[0].xMin, boxes[0].yMax - boxes[0].yMin);

    const auto asIs = Path("as-is.pdf");
    // The same file again, now kept as scanned: 1800 by 1400 pixels, so the page must be wider
    // than tall.
    ASSERT_EQ(Cli({"--ocr", "eng", "--no-upright", "--page-size", "picture", "-q", "-o", S(asIs),
                   S(side)})
                  .code,
              0);
    ASSERT_EQ(std::sscanf(PdfInfo(asIs, "Page size").c_str(), "%lf x %lf", &width, &height), 2);
    EXPECT_GT(width, height);
    // Its words are still found, along their sideways lines.
    EXPECT_GE(testing::Recall(ExpectedWords(testing::KnownLines()),
                              testing::WordsOf(testing::ExtractedText(asIs))),
              0.9);
}

TEST_F(CliOcr, GermanLettersCopyAsTheyAre) {
    const std::vector<std::string> lines = {"Grüße aus Köln über die Straße", "Größe Maß ähnlich"};
    ASSERT_TRUE(testing::MakeTextPage(Path("deu.png"), lines, 1200, 300));
    const auto pdf = Path("deu.pdf");
    ASSERT_EQ(Cli({"--ocr", "deu+eng", "-q", "-o", S(pdf), S(Path("deu.png"))}).code, 0);
    // Three readers, because each works out the characters from the PDF's text layer with its own
    // code.
    for (const char* tool : {"pdftotext", "mutool", "gs"}) {
        const std::string text = testing::ExtractedText(pdf, tool);
        // The two lines hold nine words. One miss would give 8/9, about 0.89, so 0.97 lets none be
        // lost.
        EXPECT_GE(testing::Recall(ExpectedWords(lines), testing::WordsOf(text)), 0.97)
            << tool << ": " << text;
    }
}

TEST_F(CliOcr, AMissingLanguageIsRefusedBeforeAnythingIsStaged) {
    const auto pdf = Path("kept.pdf");
    // Stands for the output of an earlier run, which a refused run must leave alone.
    testing::WriteFileBytes(pdf, {'o', 'l', 'd'});
    // The other tests here recognise with eng, so it is xqz that causes the refusal: one missing
    // language in the list is enough.
    const CliOutcome run = Cli({"--ocr", "eng+xqz", "-o", S(pdf), S(Path("clean.jpg"))});
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("xqz"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("tesseract-ocr-xqz"), std::string::npos) << run.err;
    EXPECT_EQ(testing::ReadFileBytes(pdf), (Bytes{'o', 'l', 'd'}));
    // Tesseract looks for a language in a file named after it, so a name containing a path is not
    // a language. The message must point to the option.
    const CliOutcome bad = Cli({"--ocr", "eng+../x", "-o", S(pdf), S(Path("clean.jpg"))});
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("--ocr"), std::string::npos) << bad.err;
}

// The OCR engine is a module beside the program, loaded only by a run that
// asks for OCR: a run without it never maps libtesseract, and a copy of the
// program without the module refuses OCR before anything is staged but
// still makes PDFs.
TEST_F(CliOcr, TheEngineIsAModuleLoadedOnlyForOcr) {
    const auto pdf = Path("module.pdf");
    // The dynamic loader adds the process id to this path, so it is the start of a file name. Its
    // folder has to exist before the run.
    const auto notes = Path("loader") / "libs";
    std::filesystem::create_directories(notes.parent_path());
    CliSetup traced;
    traced.environment = {"LD_DEBUG=libs", "LD_DEBUG_OUTPUT=" + notes.string()};
    const CliOutcome plain = Cli({"-o", S(pdf), S(Path("clean.jpg"))}, traced);
    ASSERT_EQ(plain.code, 0) << plain.err;
    const std::string plainLibraries = testing::LoadedLibraries(notes);
    // Shows that the log was really written and read. With an empty log the two checks for missing
    // names below would pass without proving anything.
    ASSERT_NE(plainLibraries.find("libQt6Core"), std::string::npos) << plainLibraries;
    EXPECT_EQ(plainLibraries.find("libtesseract"), std::string::npos);
    EXPECT_EQ(plainLibraries.find("quirelle-tesseract.so"), std::string::npos);
    // The next run has another process id and would write beside the old log, so the folder is
    // emptied to keep the two runs apart.
    std::filesystem::remove_all(notes.parent_path());
    std::filesystem::create_directories(notes.parent_path());
    const CliOutcome ocr = Cli({"--ocr", "eng", "-o", S(pdf), S(Path("clean.jpg"))}, traced);
    ASSERT_EQ(ocr.code, 0) << ocr.err;
    EXPECT_NE(testing::LoadedLibraries(notes).find("libtesseract"), std::string::npos);

    CliSetup alone;
    // The list names the modules to copy along; "ocr" is left out.
    alone.program = testing::CopyProgram(Path("alone"), {"converter", "decoders"});
    // The runs above left a PDF here. Known bytes take its place, to show that the refused run
    // does not touch them.
    testing::WriteFileBytes(pdf, {'o', 'l', 'd'});
    const CliOutcome refused = Cli({"--ocr", "eng", "-o", S(pdf), S(Path("clean.jpg"))}, alone);
    EXPECT_EQ(refused.code, 2) << refused.err;
    EXPECT_NE(refused.err.find("OCR module"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("quirelle-tesseract.so"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("without OCR"), std::string::npos) << refused.err;
    EXPECT_EQ(testing::ReadFileBytes(pdf), (Bytes{'o', 'l', 'd'}));
    const CliOutcome without = Cli({"-o", S(pdf), S(Path("clean.jpg"))}, alone);
    EXPECT_EQ(without.code, 0) << without.err;
    ExpectSoundPdf(pdf, 1);

    // OCR decodes every picture: without the converter module it is
    // refused as well, naming that module.
    CliSetup bare;
    bare.program = testing::CopyProgram(Path("bare"), {"decoders", "ocr"});
    // The PDF just made without OCR, which the next refusal must leave byte for byte as it is.
    const auto before = testing::ReadFileBytes(pdf);
    const CliOutcome unconverted = Cli({"--ocr", "eng", "-o", S(pdf), S(Path("clean.jpg"))}, bare);
    EXPECT_EQ(unconverted.code, 2) << unconverted.err;
    EXPECT_NE(unconverted.err.find("quirelle-converter.so"), std::string::npos) << unconverted.err;
    EXPECT_NE(unconverted.err.find("without OCR"), std::string::npos) << unconverted.err;
    EXPECT_EQ(testing::ReadFileBytes(pdf), before);
}

TEST_F(CliOcr, APageWhoseTextCannotBeRecognisedKeepsItsPicture) {
    const auto wide = Path("wide.png");
    WriteTooWideForOcr(wide);
    const auto pdf = Path("wide.pdf");
    // The strip stands between two readable pages, so the test also shows that recognition goes on
    // after a failure.
    const CliOutcome run =
        Cli({"--ocr", "eng", "-o", S(pdf), S(Path("clean.jpg")), S(wide), S(Path("scan.tif"))});
    // Code 1 means that a PDF was made but something has to be reported; the refusals above, which
    // write nothing, end with 2.
    EXPECT_EQ(run.code, 1) << run.err;
    ExpectSoundPdf(pdf, 3);
    EXPECT_NE(run.err.find("wide.png could not be recognised"), std::string::npos) << run.err;
    // The complaint is about the strip alone, so the name of a page that was recognised must not
    // appear.
    EXPECT_EQ(run.err.find("clean.jpg"), std::string::npos) << run.err;
    // Page 3 is the scan that follows the strip, held to the same 0.97 as in the first test.
    EXPECT_GE(
        testing::Recall(ExpectedWords(testing::KnownLines()), testing::WordsOf(PageText(pdf, 3))),
        0.97);
}

}  // namespace
}  // namespace quirelle
