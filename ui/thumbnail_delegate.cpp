/*
 * Draws and measures the picture list's cells while the attached view is in icon mode, and leaves
 * the rows to QStyledItemDelegate otherwise, also before Attach. Side sets the scale from the
 * font; sizeHint and PictureBox both build on it, so the room reserved and the place drawn in must
 * change together. paint goes from the background through the picture and status mark to the name.
 */
#include "ui/thumbnail_delegate.h"

#include <QApplication>
#include <QListView>
#include <QPainter>

#include "ui/picture_list_model.h"

namespace quirelle {

namespace {

constexpr int kPadding = 4;

}  // namespace

ThumbnailDelegate::ThumbnailDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void ThumbnailDelegate::Attach(QListView* view) {
    m_view = view;
}

bool ThumbnailDelegate::InGrid() const {
    return m_view && m_view->viewMode() == QListView::IconMode;
}

QRect ThumbnailDelegate::PictureBox(const QRect& cell) const {
    const int side = Side();
    // The square is centred across but pinned to the top, which leaves the rest of the height to
    // the name.
    return {cell.left() + (cell.width() - side) / 2, cell.top() + kPadding, side, side};
}

int ThumbnailDelegate::Side() const {
    const QFontMetrics metrics(m_view ? m_view->font() : QApplication::font());
    // The square grows with the font: a height of 16 gives 96, while 10 or less stays at the floor
    // of 64.
    return std::max(64, metrics.height() * 6);
}

QSize ThumbnailDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    if (!InGrid())
        return QStyledItemDelegate::sizeHint(option, index);
    const int side = Side();
    // With a side of 96 and a font height of 16 the cell is 104 by 124; the three paddings go
    // above the square, between it and the name, and below the name.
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
    // The cell's background and selection as the style draws them, over
    // the whole cell: the name below is drawn in the selection's colour.
    opt.text.clear();
    opt.icon = {};
    opt.showDecorationSelected = true;
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    const int side = Side();
    const QRect box = PictureBox(opt.rect);
    const QImage picture = index.data(PictureListModel::ThumbnailRole).value<QImage>();
    painter->save();
    if (!picture.isNull()) {
        // Small pictures are enlarged too. A 400 by 300 picture in a square of 96 becomes 96 by 72
        // and starts 12 below the top.
        const QSize drawn = picture.size().scaled(box.size(), Qt::KeepAspectRatio);
        const QRect at(box.left() + (box.width() - drawn.width()) / 2,
                       box.top() + (box.height() - drawn.height()) / 2, drawn.width(),
                       drawn.height());
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(at, picture);
    } else {
        // Not decoded yet, or not to be shown: a frame where it goes.
        painter->setPen(QPen(opt.palette.color(QPalette::Mid), 1, Qt::DashLine));
        painter->drawRect(box.adjusted(side / 6, side / 6, -side / 6, -side / 6));
    }
    painter->restore();

    // The status mark in the top right corner of the thumbnail's square.
    const int mark = std::max(16, side / 5);
    const QIcon status = index.data(Qt::DecorationRole).value<QIcon>();
    // QRect's right() is the last column inside the box, so the + 1 makes the mark end flush with
    // it. A null icon paints nothing.
    status.paint(painter, QRect(box.right() - mark + 1, box.top(), mark, mark));

    const QRect text(opt.rect.left() + kPadding, box.bottom() + kPadding,
                     opt.rect.width() - 2 * kPadding, opt.fontMetrics.height());
    // Cutting in the middle keeps both the start of a long name and its extension readable.
    const QString name = opt.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                                    Qt::ElideMiddle, text.width());
    painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                         : QPalette::Text));
    painter->drawText(text, Qt::AlignHCenter | Qt::AlignVCenter, name);
}

}  // namespace quirelle
