#include "ui/thumbnail_delegate.h"

#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QScrollBar>

#include "pdf/page_layout.h"
#include "ui/picture_list_model.h"

namespace quirelle {

namespace {

// Decoded a little larger than drawn, so that a dense screen gets sharp
// thumbnails too.
constexpr int kDecodeSide = 256;
constexpr int kPadding = 4;

}  // namespace

QTransform UprightTransform(QSize size, int orientation) {
    const qreal w = size.width(), h = size.height();
    switch (orientation) {
        case 2:
            return QTransform(-1, 0, 0, 1, w, 0);
        case 3:
            return QTransform(-1, 0, 0, -1, w, h);
        case 4:
            return QTransform(1, 0, 0, -1, 0, h);
        case 5:
            return QTransform(0, 1, 1, 0, 0, 0);
        case 6:
            return QTransform(0, 1, -1, 0, h, 0);
        case 7:
            return QTransform(0, -1, -1, 0, h, w);
        case 8:
            return QTransform(0, -1, 1, 0, 0, w);
        default:
            return {};
    }
}

ThumbnailDelegate::ThumbnailDelegate(ImageConverter& converter, QObject* parent)
    : QStyledItemDelegate(parent), m_loader(converter, kDecodeSide) {
    m_repaint.setSingleShot(true);
    m_repaint.setInterval(30);
    connect(&m_loader, &ThumbnailLoader::Loaded, this, [this] {
        if (!m_repaint.isActive())
            m_repaint.start();
    });
    connect(&m_repaint, &QTimer::timeout, this, [this] {
        if (m_view)
            m_view->viewport()->update();
    });
}

void ThumbnailDelegate::Attach(QListView* view) {
    m_view = view;
    // Rows scrolled past are not decoded any more; those in view ask again
    // when they are drawn.
    for (QScrollBar* bar : {view->verticalScrollBar(), view->horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] { m_loader.DropQueued(); });
}

bool ThumbnailDelegate::InGrid() const {
    return m_view && m_view->viewMode() == QListView::IconMode;
}

int ThumbnailDelegate::Side() const {
    const QFontMetrics metrics(m_view ? m_view->font() : QApplication::font());
    return std::max(64, metrics.height() * 6);
}

QSize ThumbnailDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    if (!InGrid())
        return QStyledItemDelegate::sizeHint(option, index);
    const int side = Side();
    return {side + 2 * kPadding, side + option.fontMetrics.height() + 3 * kPadding};
}

void ThumbnailDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    if (!InGrid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The cell's background and selection as the style draws them.
    opt.text.clear();
    opt.icon = {};
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    const int side = Side();
    const QRect box(opt.rect.left() + (opt.rect.width() - side) / 2, opt.rect.top() + kPadding,
                    side, side);
    const QString path = index.data(PictureListModel::PathRole).toString();
    const int turns = index.data(PictureListModel::TurnRole).toInt();
    const std::optional<PreviewPicture> picture = m_loader.Request(path);
    painter->save();
    if (picture && !picture->pixels.isNull()) {
        const QImage& pixels = picture->pixels;
        const int orientation = TurnedOrientation(picture->geometry.orientation, turns);
        const QTransform upright = UprightTransform(pixels.size(), orientation);
        const QSizeF shown = upright.mapRect(QRectF(QPointF(0, 0), pixels.size())).size();
        const qreal scale = std::min(box.width() / shown.width(), box.height() / shown.height());
        const QSizeF drawn = shown * scale;
        const QPointF at(box.left() + (box.width() - drawn.width()) / 2,
                         box.top() + (box.height() - drawn.height()) / 2);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->setTransform(upright * QTransform::fromScale(scale, scale) *
                                  QTransform::fromTranslate(at.x(), at.y()),
                              true);
        painter->drawImage(QPointF(0, 0), pixels);
        painter->restore();
        painter->save();
    } else {
        // Not decoded yet, or not to be shown: a frame where it goes.
        painter->setPen(QPen(opt.palette.color(QPalette::Mid), 1, Qt::DashLine));
        painter->drawRect(box.adjusted(side / 6, side / 6, -side / 6, -side / 6));
    }
    painter->restore();

    // The status mark in the top right corner of the thumbnail's square.
    const int mark = std::max(16, side / 5);
    const QIcon status = index.data(Qt::DecorationRole).value<QIcon>();
    status.paint(painter, QRect(box.right() - mark + 1, box.top(), mark, mark));

    const QRect text(opt.rect.left() + kPadding, box.bottom() + kPadding,
                     opt.rect.width() - 2 * kPadding, opt.fontMetrics.height());
    const QString name = opt.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                                    Qt::ElideMiddle, text.width());
    painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                         : QPalette::Text));
    painter->drawText(text, Qt::AlignHCenter | Qt::AlignVCenter, name);
}

}  // namespace quirelle
