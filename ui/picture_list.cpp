#include "ui/picture_list.h"

#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace quirelle {

namespace {

// Rows travel with the process and the address of the list they come
// from, so rows of another window or of another Quirelle are never taken
// for this list's own.
constexpr const char* kRowsMimeType = "application/x-quirelle-rows";

}  // namespace

PictureList::PictureList(QWidget* parent) : QListWidget(parent) {
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setDropIndicatorShown(false);  // this list draws its own line
    m_scrollTimer.setInterval(40);
    connect(&m_scrollTimer, &QTimer::timeout, this, &PictureList::ScrollTowardsEdge);
}

QMimeData* PictureList::RowsMimeData(const QList<int>& rows) const {
    auto* data = new QMimeData;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << quint64(QCoreApplication::applicationPid()) << quint64(reinterpret_cast<quintptr>(this))
        << rows;
    data->setData(kRowsMimeType, bytes);
    // A file manager given the drag gets the files themselves.
    QList<QUrl> urls;
    for (int row : rows)
        if (const QListWidgetItem* it = item(row))
            urls << QUrl::fromLocalFile(it->data(Qt::UserRole).toString());
    data->setUrls(urls);
    return data;
}

QList<int> PictureList::OwnRows(const QMimeData* data) const {
    if (!data || !data->hasFormat(kRowsMimeType))
        return {};
    QDataStream in(data->data(kRowsMimeType));
    quint64 process = 0;
    quint64 list = 0;
    QList<int> rows;
    in >> process >> list >> rows;
    if (in.status() != QDataStream::Ok || process != quint64(QCoreApplication::applicationPid()) ||
        list != quint64(reinterpret_cast<quintptr>(this)))
        return {};
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [this](int row) { return row < 0 || row >= count(); }),
               rows.end());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

bool PictureList::Accepts(const QMimeData* data) const {
    if (!OwnRows(data).isEmpty())
        return true;
    if (!data || !data->hasUrls())
        return false;
    const QList<QUrl> urls = data->urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

int PictureList::DropRow(const QPoint& pos) const {
    const QModelIndex under = indexAt(pos);
    return under.isValid() ? under.row() : count();
}

void PictureList::startDrag(Qt::DropActions) {
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows << index.row();
    // A row dragged without being highlighted moves alone.
    if (rows.isEmpty() || !selectionModel()->isSelected(currentIndex())) {
        rows.clear();
        if (currentRow() >= 0)
            rows << currentRow();
    }
    if (rows.isEmpty())
        return;
    std::sort(rows.begin(), rows.end());
    auto* drag = new QDrag(this);
    drag->setMimeData(RowsMimeData(rows));
    // The drop handler has moved the rows already; whatever the target
    // says, nothing is to be removed here afterwards.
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
    const QList<int> rows = OwnRows(event->mimeData());
    if (!rows.isEmpty()) {
        // Copy, not Move: a Move would have the drag's source delete the
        // dragged items once more.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        emit RowsDropped(rows, row);
        return;
    }
    if (!Accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit UrlsDropped(row, event->mimeData()->urls());
}

void PictureList::paintEvent(QPaintEvent* event) {
    QListWidget::paintEvent(event);
    if (m_dropRow < 0 || count() == 0)
        return;
    // A line on the top edge of the row the drop goes before, or on the
    // bottom edge of the last row.
    const bool after = m_dropRow >= count();
    const QRect rect = visualItemRect(item(after ? count() - 1 : m_dropRow));
    const int y = after ? rect.bottom() : rect.top();
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawLine(rect.left(), y, rect.right(), y);
}

}  // namespace quirelle
