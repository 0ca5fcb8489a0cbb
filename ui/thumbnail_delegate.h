// How the picture list draws its rows in the thumbnail grid: each picture
// small, as the model's ThumbnailRole gives it (upright as its page will
// show it), its name below and its status mark in the corner; a frame
// stands where a picture is not decoded yet. In the list of names the rows
// are drawn as usual.
#pragma once

#include <QStyledItemDelegate>

class QListView;

namespace quirelle {

class ThumbnailDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit ThumbnailDelegate(QObject* parent = nullptr);

    // The view it draws for: its mode and font decide the cells.
    void Attach(QListView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The side of the square a thumbnail is drawn in, in logical pixels.
    int Side() const;
    // The square of the cell `cell` a thumbnail is fitted in.
    QRect PictureBox(const QRect& cell) const;

private:
    bool InGrid() const;

    QListView* m_view = nullptr;
};

}  // namespace quirelle
