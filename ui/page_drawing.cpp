/*
 * Paints one small page from a stored layout and picture. Both setters store their value and
 * repaint at once; the paint event checks the layout, then either writes a notice or has
 * DrawPreviewPage draw the page and keeps the rectangle it returns for PageRect. A hidden widget
 * is not repainted, so PageRect changes only once it shows.
 */
#include "ui/page_drawing.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/preview_pane.h"

namespace quirelle {

namespace {

PreviewPicture Sample() {
    PreviewPicture sample;
    sample.pixels = QImage(160, 120, QImage::Format_RGB32);
    sample.pixels.fill(QColor(150, 190, 230));
    QPainter painter(&sample.pixels);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath hill;
    hill.moveTo(0, 120);
    // The control point pulls the curve but is not on it: the hilltop lies at y = 75, halfway
    // between 120 and 30.
    hill.quadTo(80, 30, 160, 120);
    painter.fillPath(hill, QColor(90, 150, 80));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(250, 210, 60));
    painter.drawEllipse(QRectF(112, 14, 26, 26));
    // The painter must let go of the image before the sample holding it is returned.
    painter.end();
    sample.geometry = {160, 120, 0, 0, 1};
    return sample;
}

}  // namespace

PageDrawing::PageDrawing(QWidget* parent) : QWidget(parent), m_picture(Sample()) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PageDrawing::SetPageLayout(const PageLayout& layout) {
    m_layout = layout;
    // Drawn at once, so that PageRect follows the choice without waiting
    // for the next paint.
    repaint();
}

void PageDrawing::SetPicture(const PreviewPicture& picture) {
    m_picture = picture.pixels.isNull() ? Sample() : picture;
    repaint();
}

QSize PageDrawing::sizeHint() const {
    return {170, 210};
}

QSize PageDrawing::minimumSizeHint() const {
    return {80, 100};
}

void PageDrawing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!CheckLayout(m_layout).ok()) {
        // Otherwise PageRect would go on giving the page of the last accepted layout.
        m_pageRect = {};
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(rect().adjusted(6, 6, -6, -6), Qt::AlignCenter | Qt::TextWordWrap,
                         tr("No page with these choices"));
        return;
    }
    m_pageRect = DrawPreviewPage(painter, rect(), m_layout, m_picture);
}

}  // namespace quirelle
