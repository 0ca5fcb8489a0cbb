/*
 * Runs command-line PDF tools and turns what they report or draw into values that tests can
 * compare. The commands go through RunCommand, which collects output and exit status, with paths
 * quoted by ShellQuote. Some functions parse the printed text; others let the tool write into the
 * caller's scratch folder and read the file back. Those files have fixed names, so calls that
 * share a scratch folder replace each other's output.
 */
#include "tests/support/pdf_tools.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

#include "tests/support/jpeg_fixtures.h"

namespace quirelle::testing {
// Single quotes stop the shell from expanding anything, but a quote cannot be escaped inside them.
// Each one therefore closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string ShellQuote(const std::filesystem::path& path) {
    std::string quoted = "'";
    for (char c : path.string())
        quoted += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

CommandOutput RunCommand(const std::string& command) {
    CommandOutput result;
    // Joining stderr to stdout puts a tool's error messages into `output`, where callers can
    // report them.
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    std::size_t got;
    // Reads to the end before pclose, since a command with much to say would otherwise block on a
    // full pipe. Appending by count keeps any zero bytes.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, got);
    int status = pclose(pipe);
    // A command that did not exit normally gets -1, so the callers' comparison with 0 treats it as
    // a failure.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool QpdfCheckPasses(const std::filesystem::path& pdf, std::string* report) {
    CommandOutput run = RunCommand("qpdf --check " + ShellQuote(pdf));
    if (report)
        *report = run.output;
    // Asks for the closing sentence as well as the exit status, so a zero status alone does not
    // pass. The report is filled in either way.
    return run.status == 0 &&
           run.output.find("No syntax or stream encoding errors") != std::string::npos;
}

// The exit status is not looked at: after a failed run this is the tool's error text.
std::string PdfInfoReport(const std::filesystem::path& pdf) {
    return RunCommand("pdfinfo " + ShellQuote(pdf)).output;
}

std::string InfoField(const std::string& report, const std::string& name) {
    // The added newline lets the first line match like the others, and ties the name to the start
    // of a line, so "Pages" is not found in the middle of a title.
    const std::string text = "\n" + report;
    const std::size_t at = text.find("\n" + name + ":");
    if (at == std::string::npos)
        return {};
    // Skips the newline, the name, the colon and the padding. It stops at a line end as well, so a
    // field with no value comes out empty and does not take the next line's text.
    const std::size_t begin = text.find_first_not_of(' ', at + name.size() + 2);
    if (begin == std::string::npos)
        return {};
    return text.substr(begin, text.find('\n', begin) - begin);
}

std::vector<std::pair<int, int>> ImageSizes(const std::filesystem::path& pdf) {
    std::vector<std::pair<int, int>> sizes;
    CommandOutput run = RunCommand("pdfimages -list " + ShellQuote(pdf));
    if (run.status != 0)
        return sizes;
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int page = 0, number = 0, width = 0, height = 0;
        std::string type;
        // The heading and the dashed rule fail at the first number and drop out. The type is read
        // just to get past its column, so masks listed as images of their own are counted too.
        if (fields >> page >> number >> type >> width >> height)
            sizes.emplace_back(width, height);
    }
    return sizes;
}

std::vector<unsigned char> EmbeddedJpeg(const std::filesystem::path& pdf, int page,
                                        const std::filesystem::path& scratch) {
    std::string pageText = std::to_string(page);
    std::filesystem::path prefix = scratch / "embedded";
    CommandOutput run = RunCommand("pdfimages -j -f " + pageText + " -l " + pageText + " " +
                                   ShellQuote(pdf) + " " + ShellQuote(prefix));
    if (run.status != 0)
        return {};
    // pdfimages numbers its files from 000, so this is the first image on the page. One that is
    // not stored as a JPEG gets another extension.
    return ReadFileBytes(scratch / "embedded-000.jpg");
}

std::vector<unsigned char> EmbeddedStream(const std::filesystem::path& pdf, int page,
                                          const std::filesystem::path& scratch,
                                          const std::string& extension) {
    const std::string pageText = std::to_string(page);
    const std::filesystem::path prefix = scratch / "stream";
    const std::filesystem::path written = scratch / ("stream-000." + extension);
    // Clears what an earlier call left, so that the file's existence below proves this run wrote
    // it.
    std::filesystem::remove(written);
    // With -all each image keeps its stored format and pdfimages picks the extension to match, so
    // a wrong `extension` gives an empty result.
    const CommandOutput run = RunCommand("pdfimages -all -f " + pageText + " -l " + pageText + " " +
                                         ShellQuote(pdf) + " " + ShellQuote(prefix));
    if (run.status != 0 || !std::filesystem::exists(written))
        return {};
    return ReadFileBytes(written);
}

// `renderer` is the program's name, used for the output file and in messages; anything but mutool
// and pdftoppm selects Ghostscript. A failure returns a raster without samples and puts the reason
// in `error`, which stays untouched on success.
Raster RenderPage(const std::string& renderer, const std::filesystem::path& pdf, int page,
                  double dpi, const std::filesystem::path& scratch, bool rgb, std::string* error) {
    Raster raster;
    std::string ignored;
    std::string& why = error ? *error : ignored;
    const auto base = scratch / (renderer + "-page");
    const auto drawn = base.string() + (rgb ? ".ppm" : ".pgm");
    char resolution[32];
    std::snprintf(resolution, sizeof resolution, "%g", dpi);
    const std::string number = std::to_string(page);
    std::string command;
    if (renderer == "mutool") {
        command = "mutool draw -q -r " + std::string(resolution) + " -c " + (rgb ? "rgb" : "gray") +
                  " -o " + ShellQuote(drawn) + " " + ShellQuote(pdf) + " " + number;
    } else if (renderer == "pdftoppm") {
        // pdftoppm adds the extension itself, so it is given `base` where the others get `drawn`.
        // Without -singlefile it would also add a page number, and the file would not be found
        // under `drawn`.
        command = "pdftoppm -r " + std::string(resolution) + " -f " + number + " -l " + number +
                  " -singlefile " + (rgb ? "" : "-gray ") + ShellQuote(pdf) + " " +
                  ShellQuote(base);
    } else {
        command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=" + std::string(rgb ? "ppmraw" : "pgmraw") +
                  " -r" + resolution + " -dFirstPage=" + number + " -dLastPage=" + number +
                  " -o " + ShellQuote(drawn) + " " + ShellQuote(pdf);
    }
    const CommandOutput run = RunCommand(command);
    if (run.status != 0) {
        why = renderer + " failed: " + run.output;
        return raster;
    }
    std::ifstream in(drawn, std::ios::binary);
    // Ghostscript puts a comment after the magic number.
    const auto skipComments = [&in] {
        // Skips white space and whole comment lines until something else comes up, which is left
        // unread for the next field.
        while (in >> std::ws && in.peek() == '#')
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    };
    std::string magic;
    int maxValue = 0;
    in >> magic;
    skipComments();
    in >> raster.width >> raster.height >> maxValue;
    // Exactly one white-space byte separates the header from the samples. Skipping more would
    // swallow first samples that happen to equal a space or a newline.
    in.get();
    raster.channels = rgb ? 3 : 1;
    // A maximum of 255 means one byte a sample, which the size below counts on. A missing file
    // ends up here too, because its reads have failed.
    if (!in || magic != (rgb ? "P6" : "P5") || maxValue != 255) {
        why = renderer + " wrote no PNM file";
        return {};
    }
    raster.samples.resize(static_cast<std::size_t>(raster.width) * raster.height * raster.channels);
    in.read(reinterpret_cast<char*>(raster.samples.data()),
            static_cast<std::streamsize>(raster.samples.size()));
    if (!in) {
        why = "short PNM from " + renderer;
        return {};
    }
    return raster;
}

Raster MupdfRender(const std::filesystem::path& pdf, int page, double dpi,
                   const std::filesystem::path& scratch, bool rgb, std::string* error) {
    return RenderPage("mutool", pdf, page, dpi, scratch, rgb, error);
}

// Reduces a page drawn `scale` times too large to one pixel a block. The middle is the spot
// furthest from edges, where a renderer may blend neighbours. Pixels beyond the last whole block
// are dropped.
Raster BlockMiddles(const Raster& drawn, int scale) {
    Raster page;
    page.width = drawn.width / scale;
    page.height = drawn.height / scale;
    page.channels = drawn.channels;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            // With scale 4, block 2 covers columns 8 to 11 and is sampled at 2 * 4 + 2 = 10.
            const unsigned char* at = drawn.At(x * scale + scale / 2, y * scale + scale / 2);
            page.samples.insert(page.samples.end(), at, at + drawn.channels);
        }
    return page;
}

// Any `tool` other than mutool and gs means pdftotext.
std::string ExtractedText(const std::filesystem::path& pdf, const std::string& tool) {
    const std::string quoted = ShellQuote(pdf);
    std::string command;
    if (tool == "mutool")
        command = "mutool draw -q -F txt -o - " + quoted + " 2>/dev/null";
    else if (tool == "gs")
        command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=txtwrite -sOutputFile=- " + quoted;
    else
        command = "pdftotext -enc UTF-8 " + quoted + " -";
    CommandOutput run = RunCommand(command);
    // A failed run and a document without text both give an empty string.
    return run.status == 0 ? run.output : std::string();
}

std::vector<WordBox> WordBoxes(const std::filesystem::path& pdf) {
    std::vector<WordBox> words;
    CommandOutput run = RunCommand("pdftotext -enc UTF-8 -bbox " + ShellQuote(pdf) + " -");
    if (run.status != 0)
        return words;
    std::istringstream lines(run.output);
    std::string line;
    int page = 0;
    while (std::getline(lines, line)) {
        // Pages are counted by their opening tags, so the first is 1 and words carry the number of
        // the last tag seen.
        if (line.find("<page ") != std::string::npos) {
            ++page;
            continue;
        }
        WordBox word;
        word.page = page;
        const std::size_t open = line.find("<word ");
        const std::size_t close = line.find("</word>");
        // Expects a whole word element on one line and all four coordinates; other lines of the
        // XHTML are passed over.
        if (open == std::string::npos || close == std::string::npos ||
            std::sscanf(line.c_str() + open,
                        "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">", &word.xMin,
                        &word.yMin, &word.xMax, &word.yMax) != 4)
            continue;
        // The attributes hold numbers, so the first '>' after the opening closes the tag and the
        // text starts behind it.
        const std::size_t text = line.find('>', open) + 1;
        word.text = line.substr(text, close - text);
        // The few entities pdftotext writes in its XHTML.
        for (const auto& [entity, c] : {std::pair<std::string, std::string>{"&lt;", "<"},
                                        {"&gt;", ">"},
                                        {"&quot;", "\""},
                                        {"&apos;", "'"},
                                        {"&amp;", "&"}}) {
            // Searching on from at + 1 keeps a replaced character from being decoded again. For
            // the same reason &amp; comes last in the list: &amp;lt; must become &lt; and not a
            // bare <.
            for (std::size_t at = word.text.find(entity); at != std::string::npos;
                 at = word.text.find(entity, at + 1))
                word.text.replace(at, entity.size(), c);
        }
        words.push_back(std::move(word));
    }
    return words;
}

}  // namespace quirelle::testing
