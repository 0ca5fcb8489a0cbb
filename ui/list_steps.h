// The undo steps of the picture list: each holds what it needs to do its
// change again and to take it back, and runs the model's primitives.
#pragma once

#include <QList>
#include <QUndoCommand>
#include <vector>

#include "ui/picture_list_model.h"

namespace quirelle {

// Rows put into the list (Append, Insert, a drop of files).
class InsertStep : public QUndoCommand {
public:
    InsertStep(PictureListModel& model, PictureListModel::PlacedRows rows, const QString& text);
    void redo() override;
    void undo() override;

private:
    PictureListModel& m_model;
    PictureListModel::PlacedRows m_rows;
};

// Rows taken out (Delete, Clear).
class RemoveStep : public QUndoCommand {
public:
    RemoveStep(PictureListModel& model, QList<int> rows, const QString& text);
    void redo() override;
    void undo() override;

private:
    PictureListModel& m_model;
    QList<int> m_indexes;
    PictureListModel::PlacedRows m_taken;
};

// A new order of the rows (a move, a drop of own rows, a sort); `moved`
// are the rows the user moved, selected afterwards (empty: the selection
// just follows its rows).
class PermuteStep : public QUndoCommand {
public:
    PermuteStep(PictureListModel& model, std::vector<int> order, QList<int> moved,
                const QString& text);
    void redo() override;
    void undo() override;

private:
    PictureListModel& m_model;
    std::vector<int> m_order;
    std::vector<int> m_inverse;
    QList<int> m_moved;  // as rows before the step
};

// Quarter turns added to rows.
class TurnStep : public QUndoCommand {
public:
    TurnStep(PictureListModel& model, QList<int> rows, int quarterTurns, const QString& text);
    void redo() override;
    void undo() override;

private:
    PictureListModel& m_model;
    QList<int> m_rows;
    int m_turns;
};

}  // namespace quirelle
