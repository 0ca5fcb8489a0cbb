#include "ui/picture_list.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "ui/picture_list_model.h"

namespace quirelle {

PictureList::PictureList(QWidget* parent) : QListView(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setDropIndicatorShown(false);  // this list draws its own line
    setUniformItemSizes(true);     // thousands of rows are laid out at once
    m_scrollTimer.setInterval(40);
    connect(&m_scrollTimer, &QTimer::timeout, this, &PictureList::ScrollTowardsEdge);
}

PictureListModel* PictureList::pictures() const {
    return qobject_cast<PictureListModel*>(model());
}

int PictureList::currentRow() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void PictureList::setCurrentRow(int row) {
    if (!model() || row < 0 || row >= model()->rowCount()) {
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
        return;
    }
    selectionModel()->setCurrentIndex(model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
}

QList<int> PictureList::selectedRows() const {
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void PictureList::selectRows(const QList<int>& rows) {
    QItemSelection selection;
    for (int row : rows) {
        const QModelIndex index = model()->index(row, 0);
        selection.select(index, index);
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!rows.isEmpty()) {
        selectionModel()->setCurrentIndex(model()->index(rows.front(), 0),
                                          QItemSelectionModel::NoUpdate);
        scrollTo(currentIndex());
    }
}

QMimeData* PictureList::RowsMimeData(const QList<int>& rows) const {
    QModelIndexList indexes;
    for (int row : rows)
        indexes << model()->index(row, 0);
    return model()->mimeData(indexes);
}

bool PictureList::Accepts(const QMimeData* data) const {
    return model() && model()->canDropMimeData(data, Qt::CopyAction, -1, 0, {});
}

int PictureList::DropRow(const QPoint& pos) const {
    const QModelIndex under = indexAt(pos);
    if (!under.isValid())
        return model()->rowCount();
    // In the grid a picture's right half takes the drop after it.
    if (ShowsThumbnails() && pos.x() > visualRect(under).center().x())
        return under.row() + 1;
    return under.row();
}

void PictureList::ShowThumbnails(bool thumbnails) {
    if (thumbnails == ShowsThumbnails() && viewMode() == QListView::IconMode)
        return;
    if (thumbnails) {
        setViewMode(QListView::IconMode);
        setFlow(QListView::LeftToRight);
        setMovement(QListView::Static);  // rows move through the model, not on a free canvas
        setWrapping(true);
        setResizeMode(QListView::Adjust);
        setSpacing(4);
    } else {
        setViewMode(QListView::ListMode);
        // Names run down and wrap into columns, as they always did.
        setFlow(QListView::TopToBottom);
        setMovement(QListView::Static);
        setWrapping(true);
        setResizeMode(QListView::Adjust);
        setSpacing(0);
        setGridSize({});
    }
    // A change of mode resets what the view takes; this list takes drops
    // in either.
    setDragDropMode(QAbstractItemView::DragDrop);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
}

void PictureList::startDrag(Qt::DropActions) {
    QList<int> rows = selectedRows();
    // A row dragged without being selected moves alone.
    if (rows.isEmpty() || !selectionModel()->isSelected(currentIndex())) {
        rows.clear();
        if (currentRow() >= 0)
            rows << currentRow();
    }
    if (rows.isEmpty())
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(RowsMimeData(rows));
    // The drop has moved the rows already; whatever the target says,
    // nothing is to be removed here afterwards.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

void PictureList::dragEnterEvent(QDragEnterEvent* event) {
    if (!Accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    m_dropRow = DropRow(event->position().toPoint());
    viewport()->update();
    event->acceptProposedAction();
}

void PictureList::dragMoveEvent(QDragMoveEvent* event) {
    if (!Accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    const QPoint pos = event->position().toPoint();
    const int row = DropRow(pos);
    if (row != m_dropRow) {
        m_dropRow = row;
        viewport()->update();
    }
    // Near an edge the list scrolls, so a row can be taken to a place far
    // along a long list. Qt's own scrolling follows only the drag moves its
    // handler saw, which this list replaces.
    m_dragPos = pos;
    if (!m_scrollTimer.isActive())
        m_scrollTimer.start();
    event->acceptProposedAction();
}

void PictureList::ScrollTowardsEdge() {
    const int margin = autoScrollMargin();
    const QRect area = viewport()->rect();
    auto step = [&](QScrollBar* bar, int low, int high) {
        if (low < margin)
            bar->setValue(bar->value() - bar->singleStep());
        else if (high < margin)
            bar->setValue(bar->value() + bar->singleStep());
    };
    step(verticalScrollBar(), m_dragPos.y() - area.top(), area.bottom() - m_dragPos.y());
    step(horizontalScrollBar(), m_dragPos.x() - area.left(), area.right() - m_dragPos.x());
    m_dropRow = DropRow(m_dragPos);
    viewport()->update();
}

void PictureList::dragLeaveEvent(QDragLeaveEvent* event) {
    m_scrollTimer.stop();
    m_dropRow = -1;
    viewport()->update();
    event->accept();
}

void PictureList::dropEvent(QDropEvent* event) {
    m_scrollTimer.stop();
    const int row = DropRow(event->position().toPoint());
    m_dropRow = -1;
    viewport()->update();
    if (!Accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    // Copy, not Move: a Move would have the drag's source delete the
    // dragged rows once more.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    model()->dropMimeData(event->mimeData(), Qt::CopyAction, row, 0, {});
}

void PictureList::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    const int count = model() ? model()->rowCount() : 0;
    if (m_dropRow < 0 || count == 0)
        return;
    // A line on the leading edge of the row the drop goes before, or on
    // the trailing edge of the last row: across the row in the list, down
    // its side in the grid.
    const bool after = m_dropRow >= count;
    const QRect rect = visualRect(model()->index(after ? count - 1 : m_dropRow, 0));
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    if (ShowsThumbnails()) {
        const int x = after ? rect.right() : rect.left();
        painter.drawLine(x, rect.top(), x, rect.bottom());
    } else {
        const int y = after ? rect.bottom() : rect.top();
        painter.drawLine(rect.left(), y, rect.right(), y);
    }
}

}  // namespace quirelle
