// Times Group 4 coding of a text page: the coder the converter uses
// against libtiff's own (a one-strip TIFF written to memory), both on the
// same rows, and says how large each stream is and whether libtiff decodes
// ours back to the page. Pages are drawn here (A4 at 300 dpi, text of a
// few sizes) or read from PBM files given on the command line. Run by hand:
//
//   QT_QPA_PLATFORM=offscreen build/bin/quirelle_g4_bench [RUNS [PAGE.pbm...]]
//   (default 9 runs; the median counts)
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/median_time.h"
#include "platform/encode/g4_coder.h"
#include "tests/platform/bilevel_fixtures.h"

namespace {

using quirelle::bench::MedianMs;
using quirelle::testing::Bitmap;
using quirelle::testing::Bytes;

struct Page {
    std::string name;
    Bitmap bitmap;
};

Page FromImage(const std::string& name, const QImage& picture) {
    // Format_Mono keeps its colour table's order: index 1 is whichever
    // colour Qt put there, so the bits are set from the pixels instead.
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    Page page{name, Bitmap(static_cast<std::uint32_t>(grey.width()),
                           static_cast<std::uint32_t>(grey.height()))};
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            page.bitmap.Set(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                            line[x] < 128);
    }
    return page;
}

Page DrawnPage() {
    QImage image(2480, 3508, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setPen(Qt::black);
    const char* words[] = {"The",  "quick", "brown",   "fox",    "jumps", "over",
                           "the",  "lazy",  "dog;",    "pack",   "my",    "box",
                           "with", "five",  "dozen",   "liquor", "jugs.", "Sphinx",
                           "of",   "black", "quartz,", "judge",  "my",    "vow."};
    int y = 250;
    int word = 0;
    for (int size : {96, 44, 38, 38, 38, 38, 38, 38, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30,
                     30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30,
                     30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30}) {
        QFont font("DejaVu Serif");
        font.setPixelSize(size);
        painter.setFont(font);
        std::string line;
        for (int k = 0; k < 12; ++k)
            line += std::string(words[word++ % std::size(words)]) + " ";
        painter.drawText(200, y, QString::fromStdString(line));
        y += size * 3 / 2 + 12;
        if (y > 3300)
            break;
    }
    painter.end();
    return FromImage("A4 text page, 300 dpi (drawn)", image);
}

Bytes OurCoded(const Bitmap& page) {
    quirelle::G4Coder coder(page.width);
    for (std::uint32_t y = 0; y < page.height; ++y)
        coder.AddRow(page.Row(y));
    coder.Finish();
    return std::move(coder.output());
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    std::vector<Page> pages;
    for (int k = 2; k < argc; ++k) {
        QImage picture(QString::fromLocal8Bit(argv[k]));
        if (picture.isNull()) {
            std::fprintf(stderr, "%s: cannot be read\n", argv[k]);
            return 1;
        }
        pages.push_back(FromImage(argv[k], picture));
    }
    if (pages.empty())
        pages.push_back(DrawnPage());
    std::printf("median of %d runs\n", runs);
    for (const Page& page : pages) {
        const Bitmap& bitmap = page.bitmap;
        Bytes ours, theirs;
        const double ourMs = MedianMs(runs, [&] { ours = OurCoded(bitmap); });
        // libtiff's stream is the strip of the TIFF it writes to memory,
        // read back (its tags and IFD are left out of the size).
        const double theirMs =
            MedianMs(runs, [&] { theirs = quirelle::testing::LibtiffG4(bitmap); });
        Bitmap decoded;
        const bool decodes =
            quirelle::testing::DecodeG4WithLibtiff(ours, bitmap.width, bitmap.height, decoded) &&
            decoded == bitmap;
        std::printf("%s, %u x %u\n", page.name.c_str(), bitmap.width, bitmap.height);
        std::printf("  ours     %7.2f ms %9zu bytes, libtiff decodes it: %s\n", ourMs, ours.size(),
                    decodes ? "yes" : "NO");
        std::printf("  libtiff  %7.2f ms %9zu bytes, same bytes as ours: %s\n", theirMs,
                    theirs.size(), theirs == ours ? "yes" : "no");
    }
    return 0;
}
