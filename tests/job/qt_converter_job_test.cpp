// The three-picture run with the real converter instead of the fake one.
#include <gtest/gtest.h>
#include <QImage>

#include <algorithm>

#include "platform/qt_image_converter.h"
#include "tests/job/job_fixture.h"
#include "tests/support/pdf_tools.h"

namespace quirelle::testing {
namespace {

namespace fs = std::filesystem;

TEST_F(JobTest, RealConverterConvertsThePngAndKeepsEveryJpeg) {
    QtImageConverter real;

    fs::path a = Jpeg("a.jpg", 40, 30);
    fs::path b = pictures() / "b.png";
    QImage png(20, 10, QImage::Format_ARGB32);
    png.fill(QColor(10, 200, 30, 128));
    ASSERT_TRUE(png.save(QString::fromStdString(b.string()), "PNG"));
    fs::path c = Jpeg("c.JPG", 50, 20);
    // A phone picture taken turned: Exif orientation 6 asks for a quarter
    // turn clockwise, which the page does; the JPEG stays as it is.
    fs::path camera = pictures() / "camera.jpg";
    WriteFileBytes(camera, MakeExifJpeg(24, 16, 6));

    CreatePdfRequest request;
    request.pictures = {a, b, c, camera};
    request.output = dir() / "real.pdf";
    request.tempRoot = tempRoot();
    CreatePdfResult result = CreatePdf(request, prompts, real);

    ASSERT_EQ(result.status, CreatePdfStatus::Written) << result.error;
    EXPECT_EQ(ImageSizes(request.output),
              (std::vector<std::pair<int, int>>{{40, 30}, {20, 10}, {50, 20}, {24, 16}}));
    EXPECT_EQ(EmbeddedJpeg(request.output, 1, dir().path()), ReadFileBytes(a));
    EXPECT_EQ(EmbeddedJpeg(request.output, 3, dir().path()), ReadFileBytes(c));
    EXPECT_EQ(EmbeddedJpeg(request.output, 4, dir().path()), ReadFileBytes(camera));
    EXPECT_EQ(result.pictures[1].handling, PictureHandling::Converted);
    std::string report;
    EXPECT_TRUE(QpdfCheckPasses(request.output, &report)) << report;
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].caption, "Saved:");
    EXPECT_TRUE(ScratchGone());
}

}  // namespace
}  // namespace quirelle::testing
