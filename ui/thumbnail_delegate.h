// How the picture list draws its rows in the thumbnail grid: each picture
// small, upright as its page will show it (its EXIF orientation and the
// row's turn), its name below and its status mark in the corner. The small
// copies are decoded off the interface thread, only for the rows that are
// drawn, and kept in a cache of bounded size; a JPEG kept as it is is
// decoded at a reduced size straight from its DCT data. In the list of
// names the rows are drawn as usual.
#pragma once

#include <QStyledItemDelegate>
#include <QTimer>

#include "platform/image_converter.h"
#include "ui/thumbnail_loader.h"

class QListView;

namespace quirelle {

class ThumbnailDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // The converter stays owned by the caller and must outlive the
    // delegate.
    ThumbnailDelegate(ImageConverter& converter, QObject* parent = nullptr);

    // Follows `view`: its grid is sized for the thumbnails, and it is
    // repainted as they arrive.
    void Attach(QListView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The side of the square a thumbnail is drawn in, in logical pixels.
    int Side() const;
    ThumbnailLoader& loader() { return m_loader; }

private:
    bool InGrid() const;

    mutable ThumbnailLoader m_loader;
    QListView* m_view = nullptr;
    QTimer m_repaint;  // thumbnails that arrive together are drawn together
};

// The transform that shows a picture of `size` (as stored) upright under
// EXIF `orientation`: it maps the stored pixels onto [0, w) x [0, h) of
// the upright picture.
QTransform UprightTransform(QSize size, int orientation);

}  // namespace quirelle
