// The scalable icon is the raster icon's drawing: Qt's SVG renderer (what
// a Qt desktop shows) and librsvg (what GTK desktops and ImageMagick use)
// draw it alike, and both like quirelle-256.png. A renderer that skipped
// a clip or a <use> would draw the outline twice as wide.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <cstdlib>

namespace {

const QString kIcons = QStringLiteral(QUIRELLE_ICON_DIR);

QImage OnWhite(const QImage& image) {
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    return flat;
}

QImage DrawnByQt(int size) {
    QSvgRenderer renderer(kIcons + "/quirelle.svg");
    EXPECT_TRUE(renderer.isValid());
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return OnWhite(image);
}

// The share of pixels where any channel differs by more than a fifth.
double Differing(const QImage& a, const QImage& b) {
    EXPECT_EQ(a.size(), b.size());
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) > 51 || std::abs(p.green() - q.green()) > 51 ||
                std::abs(p.blue() - q.blue()) > 51)
                ++differing;
        }
    }
    return double(differing) / (a.width() * a.height());
}

TEST(Icon, QtDrawsTheScalableIconAsTheRasterOne) {
    const QImage raster(kIcons + "/quirelle-256.png");
    ASSERT_FALSE(raster.isNull());
    // The raster drawing's anti-aliased edges fall a little differently.
    EXPECT_LT(Differing(DrawnByQt(256), OnWhite(raster)), 0.03);
}

TEST(Icon, LibrsvgDrawsItAsQtDoes) {
    const QString rsvg = QStandardPaths::findExecutable("rsvg-convert");
    if (rsvg.isEmpty())
        GTEST_SKIP() << "rsvg-convert is not installed";
    QTemporaryDir dir;
    const QString png = dir.filePath("rsvg.png");
    ASSERT_EQ(
        QProcess::execute(rsvg, {"-w", "256", "-h", "256", "-o", png, kIcons + "/quirelle.svg"}),
        0);
    const QImage drawn(png);
    ASSERT_FALSE(drawn.isNull());
    EXPECT_LT(Differing(DrawnByQt(256), OnWhite(drawn.convertToFormat(QImage::Format_ARGB32))),
              0.005);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Drawing needs no display, and listing the tests at build time has none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
