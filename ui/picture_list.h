// The main dialog's picture list: a list widget that takes pictures and
// folders dropped from a file manager and lets the user drag its own rows
// to another place. It changes no rows itself; it says what was dropped
// where and the dialog edits the list and the path array together.
#pragma once

#include <QList>
#include <QListWidget>
#include <QPoint>
#include <QTimer>
#include <QUrl>

class QMimeData;

namespace quirelle {

class PictureList : public QListWidget {
    Q_OBJECT

public:
    explicit PictureList(QWidget* parent = nullptr);

    // The drag data of rows of this list (what a drag of them carries).
    QMimeData* RowsMimeData(const QList<int>& rows) const;

    // The row a drop at `pos` (viewport coordinates) goes before: the row
    // under the pointer, or count() past the last row.
    int DropRow(const QPoint& pos) const;

signals:
    // Local files or folders dropped from outside, to go before `row`.
    void UrlsDropped(int row, const QList<QUrl>& urls);
    // Rows of this list dragged to go before `row` (a row of the list as
    // it was before the move), in list order.
    void RowsDropped(const QList<int>& rows, int row);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The rows a drop carries when it came from this list; empty otherwise.
    QList<int> OwnRows(const QMimeData* data) const;
    bool Accepts(const QMimeData* data) const;
    // While a drag is over the list: scrolls when it is near an edge.
    void ScrollTowardsEdge();

    int m_dropRow = -1;  // where the drop line is drawn; -1: no drag over the list
    QPoint m_dragPos;    // the drag's last place over the viewport
    QTimer m_scrollTimer;
};

}  // namespace quirelle
