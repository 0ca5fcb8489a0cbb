// The main dialog's view of the picture list, as names or as thumbnails:
// a list view over the PictureListModel with extended selection, that
// takes pictures and folders dropped from a file manager and lets the user
// drag its own rows to another place. The model does every change; the
// view draws the line where a drop would go and scrolls near its edges
// while a drag is over it.
#pragma once

#include <QList>
#include <QListView>
#include <QPoint>
#include <QTimer>

class QMimeData;

namespace quirelle {

class PictureListModel;

class PictureList : public QListView {
    Q_OBJECT

public:
    explicit PictureList(QWidget* parent = nullptr);

    PictureListModel* pictures() const;

    // The list's current row (the focused one), -1 when there is none.
    int currentRow() const;
    // Makes `row` current and the only row selected (-1: none current).
    void setCurrentRow(int row);
    // The selected rows in list order.
    QList<int> selectedRows() const;
    // Selects exactly `rows`, the first of them current.
    void selectRows(const QList<int>& rows);

    // The drag data of rows of this list (what a drag of them carries).
    QMimeData* RowsMimeData(const QList<int>& rows) const;

    // The row a drop at `pos` (viewport coordinates) goes before: the row
    // under the pointer (in the thumbnail grid, the one after it past its
    // middle), or count past the last row.
    int DropRow(const QPoint& pos) const;

    // Thumbnails in a grid, or names.
    void ShowThumbnails(bool thumbnails);
    bool ShowsThumbnails() const { return viewMode() == QListView::IconMode; }

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool Accepts(const QMimeData* data) const;
    // While a drag is over the list: scrolls when it is near an edge.
    void ScrollTowardsEdge();

    int m_dropRow = -1;  // where the drop line is drawn; -1: no drag over the list
    QPoint m_dragPos;    // the drag's last place over the viewport
    QTimer m_scrollTimer;
};

}  // namespace quirelle
