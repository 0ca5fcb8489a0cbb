/*
 * Draws one picture on its page, scaled to the pane, or a notice in its place. Choosing a picture
 * asks the loader for it; if the answer is not there yet, the loader's signal leads to a second
 * request. New state is stored first and then update() schedules a repaint, where Notice() decides
 * between text and page. The turn is applied while drawing, so turning needs no new decoding.
 */
#include "ui/preview_pane.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTransform>
#include <algorithm>

#include "platform/message_texts.h"
#include "platform/qt_paths.h"

namespace quirelle {

namespace {

// Room around the page for its shadow and so it does not touch the list.
constexpr double kPadding = 10.0;

QTransform FromPdf(const PdfMatrix& m) {
    // Both sides use row vectors, so the six numbers carry over in the same order, with no
    // transposing.
    return QTransform(m.a, m.b, m.c, m.d, m.e, m.f);
}

}  // namespace

QRectF DrawPreviewPage(QPainter& painter, const QRectF& area, const PageLayout& layout,
                       const PreviewPicture& picture, int quarterTurns) {
    PictureGeometry geometry = picture.geometry;
    geometry.quarterTurns += quarterTurns;
    const PagePlacement place = PlacePicture(layout, geometry);
    const QRectF room = area.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    // An area 20 or less wide or high leaves no room inside the padding. The empty result also
    // keeps zero sizes out of the divisions below.
    if (place.widthPt <= 0 || place.heightPt <= 0 || room.isEmpty())
        return {};
    // The tighter side decides: a 595 x 842 page in a 160 x 200 room gives min(0.269, 0.238), so
    // it is drawn about 141 x 200.
    const double scale = std::min(room.width() / place.widthPt, room.height() / place.heightPt);
    const QSizeF size(place.widthPt * scale, place.heightPt * scale);
    const QRectF page(room.center() - QPointF(size.width() / 2, size.height() / 2), size);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(page.translated(2, 3), QColor(0, 0, 0, 50));
    painter.fillRect(page, Qt::white);

    // PDF user space has its origin at the bottom left, y up.
    const QTransform toPane(scale, 0, 0, -scale, page.left(), page.bottom());
    painter.setClipRect(page);
    if (place.clip)
        painter.setClipRect(
            toPane.mapRect(QRectF(place.clipX, place.clipY, place.clipWidth, place.clipHeight)),
            Qt::IntersectClip);
    // The image matrix maps the unit square, whose top edge (y = 1) holds
    // the first row of samples, onto the page.
    const QImage& pixels = picture.pixels;
    // Pixel (0, 0) goes to (0, 1) and the far corner (width, height) to (1, 0).
    const QTransform unitFromPixels(1.0 / pixels.width(), 0, 0, -1.0 / pixels.height(), 0, 1);
    // The leftmost matrix applies first: pixels, unit square, page, pane. The clips are set before
    // this, while coordinates are still the pane's.
    painter.setWorldTransform(unitFromPixels * FromPdf(place.image) * toPane, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QPointF(0, 0), pixels);
    painter.restore();

    // The restore above ended the clip, which would cut off this frame lying just outside the
    // page.
    painter.save();
    painter.setPen(QColor(0, 0, 0, 90));
    painter.drawRect(page.adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.restore();
    return page;
}

PreviewPane::PreviewPane(ThumbnailLoader* loader, QWidget* parent)
    : QWidget(parent), m_loader(loader) {
    setObjectName("IDC_PREVIEW");
    connect(m_loader, &ThumbnailLoader::Loaded, this, &PreviewPane::PictureLoaded);
}

void PreviewPane::SetPageLayout(const PageLayout& layout) {
    if (layout == m_layout)
        return;
    m_layout = layout;
    update();
}

void PreviewPane::ShowPicture(const QString& path, int quarterTurns) {
    if (path == m_path) {
        if (quarterTurns != m_turns) {
            m_turns = quarterTurns;
            update();
        }
        return;
    }
    m_path = path;
    m_turns = quarterTurns;
    m_picture.reset();
    if (!m_path.isEmpty()) {
        // Drop first, then request: the other way round, the new request could be dropped too.
        m_loader->DropQueued();
        m_picture = m_loader->Request(m_path);
    }
    update();
}

void PreviewPane::PictureLoaded(const QString& path) {
    // Late answers for a picture no longer chosen are ignored.
    if (path != m_path || m_picture)
        return;
    m_picture = m_loader->Request(m_path);
    update();
}

QString PreviewPane::Notice() const {
    if (m_path.isEmpty())
        return tr("No picture chosen");
    if (!m_picture)
        return tr("Loading...");
    if (m_picture->pixels.isNull())
        return m_picture->reason;
    if (const LayoutProblem wrong = CheckLayout(m_layout); !wrong.ok()) {
        Message refused(MessageId::LayoutRefused, MessageKind::Error);
        refused.reason = LayoutReason(wrong, LengthUnit::Mm);
        return FromUtf8(LayOutMessage(refused, MessageLayout::Box).text);
    }
    return {};
}

QSize PreviewPane::sizeHint() const {
    return {180, 220};
}

QSize PreviewPane::minimumSizeHint() const {
    return {120, 150};
}

void PreviewPane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QString notice = Notice();
    if (!notice.isEmpty()) {
        // Otherwise PageRect() would still report the page drawn before.
        m_pageRect = {};
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, notice);
        return;
    }
    m_pageRect = DrawPreviewPage(painter, rect(), m_layout, *m_picture, m_turns);
}

}  // namespace quirelle
