// Reading produced PDFs back with real tools (qpdf, poppler's pdfimages).
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace quirelle::testing {

struct CommandOutput {
    int status = -1;     // the exit code, -1 when it did not run
    std::string output;  // stdout and stderr
};

// Runs `command` through the shell, collecting stdout and stderr.
CommandOutput RunCommand(const std::string& command);

// The path as one single-quoted shell word.
std::string ShellQuote(const std::filesystem::path& path);

// "qpdf --check" passes without warnings.
bool QpdfCheckPasses(const std::filesystem::path& pdf, std::string* report = nullptr);

// pdfinfo's report of the document (stdout and stderr).
std::string PdfInfoReport(const std::filesystem::path& pdf);

// The value of one "Name:   value" line of a pdfinfo report; empty when
// the report has no such line.
std::string InfoField(const std::string& report, const std::string& name);

// Width and height of every image, in page order (pdfimages -list).
std::vector<std::pair<int, int>> ImageSizes(const std::filesystem::path& pdf);

// The raw DCT stream of the image on 1-based `page`, as embedded.
std::vector<unsigned char> EmbeddedJpeg(const std::filesystem::path& pdf, int page,
                                        const std::filesystem::path& scratch);

// The stream of the image on 1-based `page` as pdfimages writes it with
// -all: a CCITT or JPEG 2000 image's data as embedded (file extension
// "ccitt" or "jp2"); empty when there is no such file.
std::vector<unsigned char> EmbeddedStream(const std::filesystem::path& pdf, int page,
                                          const std::filesystem::path& scratch,
                                          const std::string& extension);

// A page as MuPDF draws it: `channels` 1 (grey) or 3 (RGB) samples a pixel.
struct Raster {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<unsigned char> samples;
    const unsigned char* At(int x, int y) const {
        return &samples[(static_cast<std::size_t>(y) * width + x) * channels];
    }
};

// Page `page` (1-based) of `pdf` drawn by `mutool draw` at `dpi`, in grey
// or RGB, through a PNM file in `scratch`. At the resolution of a picture
// that fills its page, MuPDF draws a 1-bit image pixel for pixel (poppler
// smooths it). An empty raster, and why in `error`, when drawing fails.
Raster MupdfRender(const std::filesystem::path& pdf, int page, double dpi,
                   const std::filesystem::path& scratch, bool rgb = false,
                   std::string* error = nullptr);

// The same drawn by `renderer`: "mutool", "pdftoppm" (poppler) or "gs"
// (Ghostscript).
Raster RenderPage(const std::string& renderer, const std::filesystem::path& pdf, int page,
                  double dpi, const std::filesystem::path& scratch, bool rgb = false,
                  std::string* error = nullptr);

// A page drawn `scale` times larger, one pixel back from the middle of each
// block: there poppler's smoothing of neighbouring pixels does not reach.
Raster BlockMiddles(const Raster& drawn, int scale);

// The text of the document's pages as `tool` extracts it: "pdftotext"
// (poppler), "mutool" (MuPDF), "gs" (Ghostscript's txtwrite). Empty when
// the tool fails.
std::string ExtractedText(const std::filesystem::path& pdf, const std::string& tool = "pdftotext");

// A word as pdftotext -bbox finds it: its text and box in points, y down
// from the top of its page.
struct WordBox {
    int page = 0;  // 1-based
    std::string text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};
std::vector<WordBox> WordBoxes(const std::filesystem::path& pdf);

}  // namespace quirelle::testing
