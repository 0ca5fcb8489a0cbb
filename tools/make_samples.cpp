// Paints the sample pictures that ./scripts/run.sh puts in "PdfImages", so
// that a first start shows a filled list. One picture per format the
// program reads, each with its page number written large.
//
//   quirelle-make-samples FOLDER

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cstdio>

namespace {

// One picture to paint. The format is the name given to Qt's image writer, the sizes are in
// pixels, and both strings are read as UTF-8.
struct Sample {
    const char* fileName;
    const char* format;
    int width;
    int height;
    QColor sky;
    QColor ground;
    const char* caption;
};

// Draws back to front: sky, sun, hills, number, caption. Positions are fractions of the width and
// height, so one scene serves landscape and portrait. Text is sized from the shorter side: at 900
// by 1200 the number is 252 pixels high and the caption 45.
QImage Paint(const Sample& sample, int number) {
    QImage image(sample.width, sample.height, QImage::Format_ARGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = sample.width;
    const qreal h = sample.height;
    const qreal unit = std::min(w, h);

    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, sample.sky.lighter(140));
    sky.setColorAt(1, sample.sky);
    // A new QImage holds undefined pixels; this fill covers the whole picture, so none of them
    // shows.
    p.fillRect(image.rect(), sky);

    // The radius comes from the height on both axes, which keeps the sun round: at 1200 by 900 its
    // centre is (900, 225) and its radius 108.
    QRadialGradient sun(w * 0.75, h * 0.25, h * 0.12);
    sun.setColorAt(0, QColor(255, 245, 180));
    sun.setColorAt(1, QColor(255, 190, 40));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(QPointF(w * 0.75, h * 0.25), h * 0.12, h * 0.12);

    QPainterPath hills;
    hills.moveTo(0, h);
    hills.lineTo(0, h * 0.65);
    hills.cubicTo(w * 0.25, h * 0.45, w * 0.45, h * 0.80, w * 0.70, h * 0.60);
    hills.cubicTo(w * 0.85, h * 0.50, w * 0.95, h * 0.62, w, h * 0.58);
    // The outline runs down to the bottom corners, so the fill reaches the lower edge of the
    // picture.
    hills.lineTo(w, h);
    hills.closeSubpath();
    p.setBrush(sample.ground);
    p.drawPath(hills);

    QFont big;
    big.setPixelSize(static_cast<int>(unit * 0.28));
    big.setBold(true);
    p.setFont(big);
    p.setPen(QColor(255, 255, 255, 230));
    p.drawText(QRectF(0, h * 0.05, w * 0.55, h * 0.4), Qt::AlignHCenter | Qt::AlignVCenter,
               QString::number(number));

    QFont small;
    small.setPixelSize(static_cast<int>(unit * 0.05));
    p.setFont(small);
    p.setPen(QColor(255, 255, 255));
    p.drawText(QRectF(0, h * 0.84, w, h * 0.14), Qt::AlignHCenter | Qt::AlignVCenter,
               QString::fromUtf8(sample.caption));
    // The painter has to let go of the image before it is returned.
    p.end();
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    // Drawing text on a QImage needs a QGuiApplication, so it exists before the first Paint.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: quirelle-make-samples FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // Also succeeds when the folder is already there, so a second run overwrites the samples.
    if (!folder.mkpath(".")) {
        std::fprintf(stderr, "quirelle-make-samples: cannot create %s\n", argv[1]);
        return 1;
    }
    // Keep these in natural name order, because the painted number is the position in this array
    // and not the number in the file name: "10 Night.png" shows 5.
    const Sample samples[] = {
        {"1 Morning.jpg", "jpeg", 1200, 900, QColor(120, 170, 230), QColor(70, 140, 60),
         "JPEG: copied into the PDF byte for byte"},
        {"2 Meadow.png", "png", 900, 1200, QColor(150, 200, 240), QColor(90, 160, 70),
         "PNG: converted to JPEG first"},
        {"3 Dusk.bmp", "bmp", 800, 600, QColor(200, 110, 90), QColor(60, 70, 90),
         "BMP: converted to JPEG first"},
        {"4 Glacier.tiff", "tiff", 1000, 750, QColor(170, 210, 235), QColor(120, 150, 170),
         "TIFF: converted to JPEG first"},
        {"10 Night.png", "png", 1200, 800, QColor(30, 40, 90), QColor(20, 50, 40),
         "PNG: listed after 4, not after 1"},
    };
    int number = 0;
    for (const Sample& sample : samples) {
        // Counted before the format check, so a skipped format leaves a gap: without a TIFF writer
        // the pictures show 1, 2, 3 and 5.
        ++number;
        if (!QImageWriter::supportedImageFormats().contains(sample.format))
            continue;
        QImage image = Paint(sample, number);
        // These two are saved without an alpha channel; PNG and TIFF keep the ARGB32 image as
        // painted.
        if (QByteArray(sample.format) == "jpeg" || QByteArray(sample.format) == "bmp")
            image = image.convertToFormat(QImage::Format_RGB888);
        const QString path = folder.filePath(QString::fromUtf8(sample.fileName));
        // The first failed write ends the run, and the pictures already written stay in the
        // folder.
        if (!image.save(path, sample.format, 85)) {
            std::fprintf(stderr, "quirelle-make-samples: cannot write %s\n",
                         path.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
