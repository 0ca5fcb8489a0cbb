/*
 * Keeps the rows of the picture list and makes nearly every change to them a step that can be
 * undone. Editing methods such as Insert, Move and Sort only clean up their arguments, work out
 * row numbers or a new order, and push a step on m_undo; InsertRows, TakeRows, Permute and
 * AddTurns are what alter m_rows and tell the views. Fill and SetStatuses write the rows directly,
 * outside the undo history. Drops end in Move for this list's own rows and in Insert for files.
 * Thumbnails come from the loader, are turned upright on request and kept in a bounded cache, and
 * their arrivals are gathered by a timer into one update.
 */
#include "ui/picture_list_model.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <algorithm>
#include <numeric>

#include "job/picture_names.h"
#include "pdf/page_layout.h"
#include "platform/qt_paths.h"
#include "ui/list_steps.h"
#include "ui/picture_dates.h"
#include "ui/picture_status.h"
#include "ui/source_policies.h"
#include "ui/thumbnail_loader.h"
#include "ui/upright_picture.h"

namespace quirelle {

namespace {

// Rows travel with the process and the address of the model they come
// from, so rows of another window or of another Quirelle are never taken
// for this list's own.
constexpr const char* kRowsMimeType = "application/x-quirelle-rows";
constexpr const char* kUrlsMimeType = "text/uri-list";

PictureRow RowOf(const QString& path) {
    PictureRow row;
    row.path = path;
    return row;
}

QString FileName(const QString& path) {
    return FromPath(ToPath(path).filename());
}

}  // namespace

PictureListModel::PictureListModel(QObject* parent) : QAbstractListModel(parent) {
    // Kilobytes of pixels: a few pages of the grid.
    m_upright.setMaxCost(24 * 1024);
    // The first arrival starts the timer and later ones leave it running, so a batch waits about
    // 30 ms and a steady stream of pictures cannot put the update off.
    m_arrivals.setSingleShot(true);
    m_arrivals.setInterval(30);
    connect(&m_arrivals, &QTimer::timeout, this, &PictureListModel::ThumbnailsArrived);
}

// A null loader is allowed and leaves the list without thumbnails. The connection below has this
// model as its context object, which is what lets the disconnect here find it.
void PictureListModel::SetThumbnailLoader(ThumbnailLoader* loader) {
    if (m_thumbnails)
        m_thumbnails->disconnect(this);
    m_thumbnails = loader;
    // Cache keys hold only orientation and path, so pictures from the former loader could
    // otherwise be taken for those of the new one.
    m_upright.clear();
    if (!m_thumbnails)
        return;
    connect(m_thumbnails, &ThumbnailLoader::Loaded, this, [this](const QString& path) {
        m_arrived.insert(path);
        if (!m_arrivals.isActive())
            m_arrivals.start();
    });
}

// The same path may stand in several rows, so the walk does not stop at the first match. Arrivals
// for rows 3 and 9 give one signal for 3 to 9; the rows between are merely read again.
void PictureListModel::ThumbnailsArrived() {
    // One walk of the rows for all that came together.
    int first = -1, last = -1;
    for (int r = 0; r < count(); ++r) {
        if (!m_arrived.contains(m_rows[std::size_t(r)].path))
            continue;
        if (first < 0)
            first = r;
        last = r;
    }
    m_arrived.clear();
    if (first >= 0)
        emit dataChanged(index(first), index(last), {ThumbnailRole});
}

// Gives a null image while the loader has no pixels for the path. The loader's Loaded signal later
// leads to ThumbnailsArrived, whose dataChanged makes the view ask again.
QImage PictureListModel::Thumbnail(const PictureRow& row) const {
    if (!m_thumbnails)
        return {};
    const std::optional<PreviewPicture> picture = m_thumbnails->Request(row.path);
    if (!picture || picture->pixels.isNull())
        return {};
    const int orientation = TurnedOrientation(picture->geometry.orientation, row.quarterTurns);
    // The orientation combines the picture's own with the row's turns, so two rows of one file
    // turned differently get separate entries, such as "1:a.jpg" and "6:a.jpg".
    const QString key = QString::number(orientation) + ':' + row.path;
    // The size check rejects an entry made from pixels of another size than the loader now gives
    // for this path.
    if (const QImage* upright = m_upright.object(key);
        upright && upright->size() == UprightSize(picture->pixels.size(), orientation))
        return *upright;
    const QImage upright =
        picture->pixels.transformed(UprightTransform(picture->pixels.size(), orientation));
    // The cache owns the inserted copy and may delete it at once if it is too costly, so the local
    // image is returned, not the pointer. The added 1 keeps tiny images from being free: 160 x 120
    // pixels at 4 bytes are 75 KB and cost 76, so about 320 of them fit.
    m_upright.insert(key, new QImage(upright), int(upright.sizeInBytes() / 1024) + 1);
    return upright;
}

int PictureListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant PictureListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    const PictureRow& row = Row(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return FileName(row.path);
        case Qt::ToolTipRole:
            return row.status ? row.path + '\n' + StatusText(*row.status) : row.path;
        case Qt::DecorationRole:
            return StatusMark(row.status);
        case PathRole:
            return row.path;
        case TurnRole:
            return row.quarterTurns;
        case KnownRole:
            return row.status.has_value();
        case ThumbnailRole:
            return Thumbnail(row);
        default:
            return {};
    }
}

// Only the empty area has the drop flag. Drops over a row still work because PictureList replaces
// the drag handlers and asks canDropMimeData instead of these flags.
Qt::ItemFlags PictureListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
           Qt::ItemNeverHasChildren;
}

QStringList PictureListModel::Paths() const {
    QStringList paths;
    paths.reserve(count());
    for (const PictureRow& row : m_rows)
        paths << row.path;
    return paths;
}

std::vector<RequestPicture> PictureListModel::RequestPictures() const {
    std::vector<RequestPicture> pictures;
    pictures.reserve(m_rows.size());
    for (const PictureRow& row : m_rows)
        pictures.emplace_back(ToPath(row.path), row.quarterTurns);
    return pictures;
}

// Not undoable: the steps on the stack hold row numbers of the former list, so they are cleared,
// and the new content counts as the clean state.
void PictureListModel::Fill(const QStringList& paths) {
    beginResetModel();
    m_rows.clear();
    for (const QString& path : paths)
        m_rows.push_back(RowOf(path));
    endResetModel();
    m_undo.clear();
    m_undo.setClean();
}

// Sorting comes first because std::unique drops only neighbouring duplicates. In a list of 5 rows,
// {7, 2, 2, -1} becomes {2}. Move, Step and TakeRows depend on this ascending order without
// repeats.
QList<int> PictureListModel::ExistingRows(QList<int> rows) const {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [this](int row) { return row < 0 || row >= count(); }),
               rows.end());
    return rows;
}

// The undo stack takes ownership and runs the step's redo() at once, so the change is done on
// return and callers can give back the new row numbers.
void PictureListModel::Push(QUndoCommand* step) {
    m_undo.push(step);
}

// The numbers are those the rows have after the insertion. With 5 rows, three paths at row 9 are
// clamped to row 5 and land at 5, 6 and 7.
QList<int> PictureListModel::Insert(int row, const QStringList& paths) {
    if (paths.isEmpty())
        return {};
    row = std::clamp(row, 0, count());
    PlacedRows placed;
    for (const QString& path : paths) {
        placed.push_back({row, RowOf(path)});
        ++row;
    }
    QList<int> rows;
    for (const auto& [index, picture] : placed)
        rows << index;
    Push(new InsertStep(
        *this, std::move(placed),
        paths.size() == 1 ? tr("Add a picture") : tr("Add %1 pictures").arg(paths.size())));
    return rows;
}

void PictureListModel::Remove(QList<int> rows) {
    rows = ExistingRows(std::move(rows));
    if (rows.isEmpty())
        return;
    Push(new RemoveStep(
        *this, rows,
        rows.size() == 1 ? tr("Delete a picture") : tr("Delete %1 pictures").arg(rows.size())));
}

void PictureListModel::Clear() {
    if (count() == 0)
        return;
    QList<int> all(count());
    std::iota(all.begin(), all.end(), 0);
    Push(new RemoveStep(*this, all, tr("Clear the list")));
}

// order[i] is the present row that goes to place i. An order that changes nothing pushes no step,
// so sorting a sorted list leaves the undo history alone.
void PictureListModel::PushPermutation(std::vector<int> order, const QString& text,
                                       const QList<int>& rows) {
    std::vector<int> same(order.size());
    std::iota(same.begin(), same.end(), 0);
    if (order == same)
        return;
    Push(new PermuteStep(*this, std::move(order), rows, text));
}

// `row` counts in the list as it is before the move, and may itself be a moved row. With 5 rows,
// moving {1, 3} to 5 gives the order 0, 2, 4, 1, 3 and returns {3, 4}.
QList<int> PictureListModel::Move(QList<int> rows, int row) {
    rows = ExistingRows(std::move(rows));
    if (rows.isEmpty())
        return {};
    row = std::clamp(row, 0, count());
    // The rest in their order, with the moved rows before `row`.
    std::vector<int> order;
    order.reserve(m_rows.size());
    std::vector<bool> moving(m_rows.size());
    for (int r : rows)
        moving[std::size_t(r)] = true;
    // Runs one past the last row so that a move to the end, where `row` equals count(), is still
    // placed.
    for (int r = 0; r <= count(); ++r) {
        if (r == row)
            order.insert(order.end(), rows.begin(), rows.end());
        if (r < count() && !moving[std::size_t(r)])
            order.push_back(r);
    }
    PushPermutation(
        order, rows.size() == 1 ? tr("Move a picture") : tr("Move %1 pictures").arg(rows.size()),
        rows);
    QList<int> now;
    for (std::size_t i = 0; i < order.size(); ++i)
        if (moving[std::size_t(order[i])])
            now << int(i);
    return now;
}

// Only the sign of `step` counts. The result is where the rows stand afterwards, also when none
// could move.
QList<int> PictureListModel::Step(QList<int> rows, int step) {
    rows = ExistingRows(std::move(rows));
    if (rows.isEmpty() || step == 0)
        return rows;
    // Where each row goes: one place on, unless the edge or a row of the
    // set that could not move stops it.
    QList<int> target = rows;
    // `limit` is the nearest place still open to the next row. Stepping {0, 1, 3} up leaves 0 and
    // 1 at the edge and takes 3 to 2. Going down, the rows are walked from the bottom for the same
    // reason.
    if (step < 0) {
        int limit = 0;
        for (int& r : target) {
            if (r > limit)
                --r;
            limit = r + 1;
        }
    } else {
        int limit = count() - 1;
        for (auto r = target.rbegin(); r != target.rend(); ++r) {
            if (*r < limit)
                ++*r;
            limit = *r - 1;
        }
    }
    // The new order: the stepped rows at their targets, the rest in order
    // in the places left.
    std::vector<int> order(m_rows.size(), -1);
    std::vector<bool> moving(m_rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        order[std::size_t(target[i])] = rows[i];
        moving[std::size_t(rows[i])] = true;
    }
    // Targets are distinct, so there are as many free places as rows left over and the search
    // cannot run off the end. In the example above, with 5 rows, the order becomes 0, 1, 3, 2, 4.
    std::size_t free = 0;
    for (int r = 0; r < count(); ++r) {
        if (moving[std::size_t(r)])
            continue;
        while (order[free] >= 0)
            ++free;
        order[free] = r;
    }
    PushPermutation(
        order, rows.size() == 1 ? tr("Move a picture") : tr("Move %1 pictures").arg(rows.size()),
        rows);
    return target;
}

// Whole turns, multiples of four, would change nothing and push no step.
void PictureListModel::Turn(const QList<int>& rows, int quarterTurns) {
    const QList<int> existing = ExistingRows(rows);
    if (existing.isEmpty() || quarterTurns % 4 == 0)
        return;
    Push(new TurnStep(*this, existing, quarterTurns,
                      quarterTurns > 0 ? tr("Turn right") : tr("Turn left")));
}

void PictureListModel::Sort(SortKey key) {
    std::vector<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    QString text;
    switch (key) {
        case SortKey::Name:
            text = tr("Sort by name");
            // Compares file names without their folders; the stable sort leaves equal names in
            // their present order.
            std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
                return NaturalNameLess(ToPath(Path(a)).filename().string(),
                                       ToPath(Path(b)).filename().string());
            });
            break;
        case SortKey::DateTaken:
        case SortKey::FileTime: {
            text = key == SortKey::DateTaken ? tr("Sort by date taken") : tr("Sort by file time");
            // Each file is read once, whatever the sort asks.
            std::vector<QDateTime> when(m_rows.size());
            for (std::size_t i = 0; i < m_rows.size(); ++i)
                when[i] = key == SortKey::DateTaken ? DateTaken(m_rows[i].path)
                                                    : FileTime(m_rows[i].path);
            std::stable_sort(order.begin(), order.end(), [&when](int a, int b) {
                return when[std::size_t(a)] < when[std::size_t(b)];
            });
            break;
        }
    }
    PushPermutation(order, text, {});
}

void PictureListModel::Reverse() {
    std::vector<int> order(m_rows.size());
    std::iota(order.rbegin(), order.rend(), 0);
    PushPermutation(order, tr("Reverse the order"), {});
}

std::vector<std::string> PictureListModel::DropUrls(int row, const QList<QUrl>& urls) {
    std::vector<std::filesystem::path> sources;
    std::vector<std::string> refused;
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            sources.push_back(ToPath(url.toLocalFile()));
        else
            refused.push_back(url.toDisplayString().toStdString() +
                              ": is not a file on this computer");
    }
    QStringList paths;
    for (const auto& picture :
         ExpandWithRefusals(sources, kNamedSources, ToPath(QDir::currentPath()), refused))
        paths << FromPath(picture);
    Insert(row, paths);
    return refused;
}

// Results are matched by path, not row, so they stay right if the list was reordered meanwhile,
// and each row of a repeated file gets them. An empty status makes a row unknown again.
void PictureListModel::SetStatuses(const QHash<QString, std::optional<PictureClass>>& found) {
    if (found.isEmpty())
        return;
    int first = -1, last = -1;
    for (int r = 0; r < count(); ++r) {
        const auto it = found.constFind(m_rows[std::size_t(r)].path);
        if (it == found.constEnd())
            continue;
        m_rows[std::size_t(r)].status = *it;
        if (first < 0)
            first = r;
        last = r;
    }
    if (first >= 0)
        emit dataChanged(index(first), index(last),
                         {Qt::DecorationRole, Qt::ToolTipRole, KnownRole});
}

void PictureListModel::InsertRows(const PlacedRows& rows) {
    // Ascending: each index is where the row stands once the ones before
    // it are in.
    for (std::size_t i = 0; i < rows.size();) {
        // beginInsertRows announces one unbroken range, so neighbours are grouped: rows 2, 3 and 7
        // are inserted as 2 to 3, then 7.
        std::size_t end = i + 1;
        while (end < rows.size() && rows[end].first == rows[end - 1].first + 1)
            ++end;
        const int first = rows[i].first;
        beginInsertRows({}, first, first + int(end - i) - 1);
        for (std::size_t k = i; k < end; ++k)
            m_rows.insert(m_rows.begin() + rows[k].first, rows[k].second);
        endInsertRows();
        i = end;
    }
}

// Expects ascending, existing rows without repeats. Working upwards keeps the smaller numbers
// valid: for {1, 2, 5}, row 5 goes first, then 1 to 2. The result is still ascending, as
// InsertRows needs it to put the rows back.
PictureListModel::PlacedRows PictureListModel::TakeRows(const QList<int>& rows) {
    PlacedRows taken(std::size_t(rows.size()));
    // From the bottom, a run of neighbours at a time.
    for (int i = int(rows.size()) - 1; i >= 0;) {
        int start = i;
        while (start > 0 && rows[start - 1] == rows[start] - 1)
            --start;
        const int first = rows[start], last = rows[i];
        beginRemoveRows({}, first, last);
        for (int k = start; k <= i; ++k)
            taken[std::size_t(k)] = {rows[k], m_rows[std::size_t(rows[k])]};
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
        endRemoveRows();
        i = start - 1;
    }
    return taken;
}

// `order` must name every row exactly once, since each is moved out of m_rows. For {2, 0, 1},
// newRowOf becomes {1, 2, 0}.
void PictureListModel::Permute(const std::vector<int>& order) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRowOf(order.size());
    std::vector<PictureRow> rows;
    rows.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        rows.push_back(std::move(m_rows[std::size_t(order[i])]));
        newRowOf[std::size_t(order[i])] = int(i);
    }
    m_rows = std::move(rows);
    // Read only after layoutAboutToBeChanged, because selection models may create persistent
    // indexes in answer to it. Without the remapping, selection and current row would stick to the
    // place instead of the picture.
    const QModelIndexList old = persistentIndexList();
    QModelIndexList now;
    now.reserve(old.size());
    for (const QModelIndex& index : old)
        now << this->index(newRowOf[std::size_t(index.row())]);
    changePersistentIndexList(old, now);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void PictureListModel::AddTurns(const QList<int>& rows, int quarterTurns) {
    for (int r : rows) {
        int& turns = m_rows[std::size_t(r)].quarterTurns;
        // In C++ the remainder of a negative number is negative, hence the second step: 0 turns
        // and -1 give -1, then 3. The stored value stays within 0 to 3.
        turns = (((turns + quarterTurns) % 4) + 4) % 4;
        const QModelIndex at = index(r);
        emit dataChanged(at, at, {TurnRole, Qt::DecorationRole, ThumbnailRole});
    }
}

QStringList PictureListModel::mimeTypes() const {
    return {kRowsMimeType, kUrlsMimeType};
}

QMimeData* PictureListModel::mimeData(const QModelIndexList& indexes) const {
    QList<int> rows;
    for (const QModelIndex& index : indexes)
        rows << index.row();
    rows = ExistingRows(rows);
    auto* data = new QMimeData;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << quint64(QCoreApplication::applicationPid()) << quint64(reinterpret_cast<quintptr>(this))
        << rows;
    data->setData(kRowsMimeType, bytes);
    // A file manager given the drag gets the files themselves.
    QList<QUrl> urls;
    for (int row : rows)
        urls << QUrl::fromLocalFile(Path(row));
    data->setUrls(urls);
    return data;
}

// Returns nothing for foreign or incomplete data. The address alone would not do, as another
// process can have a model at the same one. Rows that no longer exist are dropped.
QList<int> PictureListModel::OwnRows(const QMimeData* data) const {
    if (!data || !data->hasFormat(kRowsMimeType))
        return {};
    QDataStream in(data->data(kRowsMimeType));
    quint64 process = 0;
    quint64 model = 0;
    QList<int> rows;
    in >> process >> model >> rows;
    if (in.status() != QDataStream::Ok || process != quint64(QCoreApplication::applicationPid()) ||
        model != quint64(reinterpret_cast<quintptr>(this)))
        return {};
    return ExistingRows(rows);
}

// One local file among the URLs is enough; DropUrls reports the others as refused.
bool PictureListModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                       const QModelIndex&) const {
    if (!OwnRows(data).isEmpty())
        return true;
    if (!data || !data->hasUrls())
        return false;
    const QList<QUrl> urls = data->urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

bool PictureListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                    int column, const QModelIndex& parent) {
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    // A drop on a row goes before it; on no row, at the end.
    if (row < 0)
        row = parent.isValid() ? parent.row() : count();
    // Own rows are tested first because mimeData adds file URLs to them too; read as URLs, a drag
    // within the list would insert the pictures a second time.
    if (const QList<int> own = OwnRows(data); !own.isEmpty()) {
        Move(own, row);
        return true;
    }
    const std::vector<std::string> refused = DropUrls(row, data->urls());
    if (!refused.empty())
        emit DropRefused(refused);
    return true;
}

Qt::DropActions PictureListModel::supportedDropActions() const {
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::DropActions PictureListModel::supportedDragActions() const {
    return Qt::CopyAction | Qt::MoveAction;
}

}  // namespace quirelle
