// HEIC, AVIF and JPEG XL pictures as a reader of the PDF sees them: each
// goes through quirelle-cli onto a page of its own size, poppler renders
// the page, and the page must show the source upright and in its colours.
#include <gtest/gtest.h>
#include <QColorSpace>
#include <QFile>
#include <QTransform>

#include "tests/platform/decode_test_support.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/pdf_tools.h"

namespace quirelle {
namespace {

constexpr int kScale = 4;

// The page of `pdf`, which the picture fills, drawn at kScale times the
// picture's pixel size and read back at one pixel for each of the picture's
// from the middle of each block (where poppler's smoothing of neighbouring
// pixels does not reach).
QImage RenderedPage(const std::filesystem::path& pdf, const std::filesystem::path& prefix,
                    QSize pixels) {
    const testing::CommandOutput run = testing::RunCommand(
        "pdftoppm -scale-to-x " + std::to_string(pixels.width() * kScale) + " -scale-to-y " +
        std::to_string(pixels.height() * kScale) + " -png -singlefile " + testing::ShellQuote(pdf) +
        " " + testing::ShellQuote(prefix));
    EXPECT_EQ(run.status, 0) << run.output;
    const QImage drawn(QString::fromStdString(prefix.string() + ".png"));
    return testing::BlockMiddles(drawn, kScale);
}

TEST(DecodeRender, NewFormatsShowUprightInTheirColours) {
    testing::TempDir dir;
    const QByteArray adobe = testing::AdobeRgbProfile();
    const auto png = dir / "source.png";
    const auto icc = dir / "adobe.icc";
    ASSERT_TRUE(testing::Quadrants().save(QString::fromStdString(png.string())));
    QFile profile(QString::fromStdString(icc.string()));
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    profile.write(adobe);
    profile.close();
    auto write = [&](const std::string& name, const QByteArray& bytes) {
        QFile file(QString::fromStdString((dir / name).string()));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return dir / name;
    };
    const auto avif = dir / "mirrored.avif";
    ASSERT_TRUE(testing::Run("avifenc -s 10 --min 0 --max 8 --yuv 444 --irot 3 --icc " +
                             icc.string() + " " + png.string() + " " + avif.string()));

    // The source's stored values are Adobe RGB: on the page they must come
    // out as those colours in sRGB terms.
    QImage expectedColours = testing::Quadrants();
    expectedColours.setColorSpace(QColorSpace::AdobeRgb);
    expectedColours.convertToColorSpace(QColorSpace::SRgb);
    const struct Case {
        std::filesystem::path file;
        QTransform shown;
        int tolerance;
    } cases[] = {
        {write("turned.heic", testing::Heic(testing::Quadrants(), 6, adobe)),
         QTransform().rotate(90), 16},
        // irot 3: three quarter turns anticlockwise, one clockwise.
        {avif, QTransform().rotate(90), 16},
        {write("turned.jxl", testing::Jxl(testing::Quadrants(), 8, adobe)),
         QTransform().rotate(-90), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        const auto pdf = dir / (c.file.stem().string() + ".pdf");
        const testing::CommandOutput cli = testing::RunCommand(
            std::string(QUIRELLE_CLI) + " -q --lossless --page-size picture -o " +
            testing::ShellQuote(pdf) + " " + testing::ShellQuote(c.file));
        ASSERT_EQ(cli.status, 0) << cli.output;
        const QImage expected = expectedColours.transformed(c.shown);
        const QImage page = RenderedPage(pdf, dir / c.file.stem(), expected.size());
        ASSERT_EQ(page.size(), expected.size());
        for (const QPoint at :
             {QPoint(8, 8), QPoint(expected.width() - 8, 8), QPoint(8, expected.height() - 8),
              QPoint(expected.width() - 8, expected.height() - 8)}) {
            EXPECT_TRUE(testing::Near(page.pixelColor(at), expected.pixelColor(at), c.tolerance))
                << "at " << at.x() << ", " << at.y();
        }
    }
}

}  // namespace
}  // namespace quirelle
