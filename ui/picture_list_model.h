// The ordered list of pictures that become the pages of the PDF: one row
// per picture with its full path, the user's quarter turns, and what
// Create PDF will do with it once that is known. The list view, the
// thumbnail view, the preview and the job's request all read it.
//
// Everything a user can do to the list is a method here and one step of
// the model's undo stack: insert, remove, clear, move, drop, turn, sort.
// Undo runs the same step backwards. The list the program filled at start
// (Fill) is no step: undo never goes past it.
//
// No widget is needed: tests drive the model on its own.
#pragma once

#include <QAbstractListModel>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUndoStack>
#include <QUrl>
#include <optional>
#include <vector>

#include "job/create_pdf.h"
#include "job/picture_class.h"

class QMimeData;

namespace quirelle {
class ThumbnailLoader;
}

namespace quirelle {

struct PictureRow {
    QString path;
    int quarterTurns = 0;  // clockwise, 0..3, on top of the picture's EXIF orientation
    // What Create PDF will do with the picture; empty until it is known.
    std::optional<PictureClass> status;
};

// How Sort orders the rows. Rows that compare equal keep their order.
enum class SortKey {
    Name,       // natural order of the file names ("2.png" before "10.png")
    DateTaken,  // when the photo was taken (EXIF), else the file's time
    FileTime,   // the file's modification time
};

class PictureListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        PathRole = Qt::UserRole,  // QString, the full path
        TurnRole,                 // int, clockwise quarter turns 0..3
        KnownRole,                // bool, whether the status is known
        // QImage, the picture small and upright as its page shows it (its
        // EXIF orientation and the row's turn); null while it is decoded
        // in the background or when it cannot be shown.
        ThumbnailRole,
    };

    explicit PictureListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    // Display: the file name; tool tip: the path and, once known, what
    // Create PDF will do with the picture; decoration: its status mark.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Drag and drop: rows of this model carry their rows (and their files,
    // for a file manager); a drop of own rows moves them, a drop of local
    // files and folders inserts their pictures. Each is one undo step.
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;

    int count() const { return int(m_rows.size()); }
    const PictureRow& Row(int row) const { return m_rows[std::size_t(row)]; }
    QString Path(int row) const { return Row(row).path; }
    QStringList Paths() const;
    // The pictures in page order, as Create PDF takes them.
    std::vector<RequestPicture> RequestPictures() const;

    // The rows the program starts with: no undo step, and the list counts
    // as not edited.
    void Fill(const QStringList& paths);
    // Whether the list differs from what Fill gave, by the undo history.
    bool Edited() const { return !m_undo.isClean(); }
    QUndoStack& UndoStack() { return m_undo; }

    // Inserts `paths` in order before `row` (clamped to 0..count()); gives
    // the rows they have now. Nothing to insert: no step.
    QList<int> Insert(int row, const QStringList& paths);
    // Removes the rows that exist among `rows`.
    void Remove(QList<int> rows);
    void Clear();
    // Moves `rows` (in list order) before `row` of the list as it is now
    // (count(): to the end); gives where they are now.
    QList<int> Move(QList<int> rows, int row);
    // Each of `rows` one place towards `step` (-1 up, +1 down), unless the
    // edge or a row of the same set that could not move stops it; gives
    // where they are now.
    QList<int> Step(QList<int> rows, int step);
    // Turns the rows' pictures by `quarterTurns` clockwise (negative:
    // anticlockwise).
    void Turn(const QList<int>& rows, int quarterTurns);
    void Sort(SortKey key);
    void Reverse();

    // Local files and folders dropped before `row`: the pictures they stand
    // for are inserted as one step (a folder as its readable pictures in
    // natural name order). Gives one line per source that gave nothing,
    // which the caller tells the user.
    std::vector<std::string> DropUrls(int row, const QList<QUrl>& urls);

    // Where ThumbnailRole's pictures come from: decoded by `loader` (not
    // owned; it must outlive the model, or be unset first) when a view asks
    // for them, and kept in the loader's bounded cache; the rows of a path
    // change when its picture arrives. Null: no thumbnails.
    void SetThumbnailLoader(ThumbnailLoader* loader);

    // What the status source found for each of `paths`, for every row of
    // it (one walk of the rows for many results).
    void SetStatuses(const QHash<QString, std::optional<PictureClass>>& found);

    // The rows of a drag that came from this very model; empty for any
    // other drag (another window, another program).
    QList<int> OwnRows(const QMimeData* data) const;

signals:
    // A step was done, undone or redone; `rows` are the rows it left in
    // place (to select), in list order.
    void StepDone(const QList<int>& rows);
    // A drop of files gave these refusals (one line each).
    void DropRefused(const std::vector<std::string>& lines);

public:
    // The primitives the undo steps are made of; each tells the views.
    // Rows as (index, row) in ascending index order.
    using PlacedRows = std::vector<std::pair<int, PictureRow>>;
    void InsertRows(const PlacedRows& rows);
    PlacedRows TakeRows(const QList<int>& rows);
    // Row i becomes what row order[i] was; the views' selection follows.
    void Permute(const std::vector<int>& order);
    void AddTurns(const QList<int>& rows, int quarterTurns);

private:
    void Push(QUndoCommand* step);
    QList<int> ExistingRows(QList<int> rows) const;
    // Reorders by `order` as one step named `text`, unless it changes nothing.
    void PushPermutation(std::vector<int> order, const QString& text, const QList<int>& rows);

    QImage Thumbnail(const PictureRow& row) const;
    void ThumbnailsArrived();

    std::vector<PictureRow> m_rows;
    QUndoStack m_undo;
    ThumbnailLoader* m_thumbnails = nullptr;
    // The upright copies of the thumbnails last drawn, by path and turn
    // (cost: kilobytes).
    mutable QCache<QString, QImage> m_upright;
    QSet<QString> m_arrived;  // thumbnails that came since the views were told
    QTimer m_arrivals;
};

}  // namespace quirelle
