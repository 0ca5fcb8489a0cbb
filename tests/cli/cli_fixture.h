// What the end-to-end tests of quirelle-cli share: the program run as a
// shell would, small pictures made on the spot, and readers of the result.
#pragma once

#include <gtest/gtest.h>
#include <QImage>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/pdf_tools.h"

namespace quirelle {

using testing::Bytes;
using testing::CliOutcome;
using testing::CliSetup;
using testing::StreamMode;
using testing::TempDir;

using Arguments = std::vector<std::string>;

// Runs the program to its end and returns the outcome. A test that must act while it still runs,
// such as by sending a signal, uses testing::CliProcess instead.
inline CliOutcome Cli(const Arguments& arguments, const CliSetup& setup = {}) {
    return testing::RunCli(arguments, setup);
}

inline std::string S(const std::filesystem::path& path) {
    return path.string();
}

// The value comes back as text, so callers compare strings or parse it themselves.
inline std::string PdfInfo(const std::filesystem::path& pdf, const std::string& key) {
    return testing::InfoField(testing::PdfInfoReport(pdf), key);
}

// Width x height of each embedded picture in page order.
inline std::vector<std::string> ImageSizes(const std::filesystem::path& pdf) {
    std::vector<std::string> sizes;
    // The qualified name matters: this function has the same name as the one it calls. A pair of
    // 30 and 20 becomes "30x20".
    for (const auto& [width, height] : testing::ImageSizes(pdf))
        sizes.push_back(std::to_string(width) + "x" + std::to_string(height));
    return sizes;
}

// Both checks are EXPECTs, so a failure is recorded and the calling test carries on.
inline void ExpectSoundPdf(const std::filesystem::path& pdf, int pages) {
    std::string report;
    EXPECT_TRUE(testing::QpdfCheckPasses(pdf, &report)) << report;
    EXPECT_EQ(PdfInfo(pdf, "Pages"), std::to_string(pages));
}

// A final newline adds no empty line, but a blank line in the middle is kept: "a\n\nb\n" gives
// "a", "" and "b".
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The whole line must match: "page" is not found in a text whose one line is "pages".
inline bool HasLine(const std::string& text, const std::string& line) {
    const auto lines = Lines(text);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The names in `folder`, sorted.
inline std::vector<std::string> Entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator promises no order, and tests compare the result with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

class CliTest : public ::testing::Test {
protected:
    std::filesystem::path Png(const std::string& name, int width, int height,
                              QColor color = QColor(40, 120, 200)) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(color);
        // 72 dpi, so that a pixel is a point where the layout uses the size.
        image.setDotsPerMeterX(2835);
        // 2835 dots per metre times 0.0254 metres per inch is 72.009 dpi.
        image.setDotsPerMeterY(2835);
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        EXPECT_TRUE(image.save(QString::fromStdString(S(dir / name)), "PNG"));
        return dir / name;
    }
    std::filesystem::path Jpeg(const std::string& name, int width, int height) {
        testing::WriteFileBytes(dir / name, testing::MakeJfifJpeg(width, height));
        return dir / name;
    }
    std::filesystem::path Text(const std::string& name) {
        testing::WriteFileBytes(dir / name, Bytes{'n', 'o', 't', 'e', '\n'});
        return dir / name;
    }
    std::filesystem::path Folder(const std::string& name) {
        std::filesystem::create_directories(dir / name);
        return dir / name;
    }

    TempDir dir;
    // Must stay below dir, which its initializer uses: members are initialized in the order they
    // are declared.
    std::filesystem::path pdf = dir / "out.pdf";
    // Written to pdf before a run that must fail, and compared afterwards. It does not start with
    // "%PDF-", so it cannot pass for a new result.
    const Bytes old = {'%', 'o', 'l', 'd', '\n'};
};

// A run long enough to be stopped midway: pictures that must be converted.
inline Arguments SlowRun(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    QImage image(1200, 1200, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 7 % 256, y * 3 % 256, (x ^ y) % 256));
    for (int i = 0; i < 60; ++i)
        EXPECT_TRUE(image.save(QString::fromStdString(S(folder / (std::to_string(i) + ".png")))));
    // The folder is one argument, so the program finds the 60 pictures itself. Callers put these
    // after their own "-o".
    return {"-j", "1", S(folder)};
}

}  // namespace quirelle
