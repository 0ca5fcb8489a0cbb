/*
 * Redo and undo first change the rows through the model and then emit StepDone with the affected
 * rows, numbered as they stand after the change, or an empty list when there are none to name.
 * QUndoStack calls redo as soon as a step is pushed, so the constructors leave the model
 * untouched.
 */
#include "ui/list_steps.h"

namespace quirelle {

namespace {

QList<int> IndexesOf(const PictureListModel::PlacedRows& rows) {
    QList<int> indexes;
    for (const auto& [index, row] : rows)
        indexes << index;
    return indexes;
}

}  // namespace

InsertStep::InsertStep(PictureListModel& model, PictureListModel::PlacedRows rows,
                       const QString& text)
    : QUndoCommand(text), m_model(model), m_rows(std::move(rows)) {}

void InsertStep::redo() {
    m_model.InsertRows(m_rows);
    emit m_model.StepDone(IndexesOf(m_rows));
}

void InsertStep::undo() {
    // The indexes are places in the finished list, so the same ones take the rows out again.
    m_model.TakeRows(IndexesOf(m_rows));
    emit m_model.StepDone({});
}

RemoveStep::RemoveStep(PictureListModel& model, QList<int> rows, const QString& text)
    : QUndoCommand(text), m_model(model), m_indexes(std::move(rows)) {}

void RemoveStep::redo() {
    // Kept for undo, which puts these very rows back at their old places.
    m_taken = m_model.TakeRows(m_indexes);
    emit m_model.StepDone({});
}

void RemoveStep::undo() {
    m_model.InsertRows(m_taken);
    emit m_model.StepDone(IndexesOf(m_taken));
}

PermuteStep::PermuteStep(PictureListModel& model, std::vector<int> order, QList<int> moved,
                         const QString& text)
    : QUndoCommand(text),
      m_model(model),
      m_order(std::move(order)),
      m_inverse(m_order.size()),
      m_moved(std::move(moved)) {
    // m_order[i] is the old row that lands at place i, and the inverse answers where an old row
    // went: {2, 0, 1} gives {1, 2, 0}. Each row must occur exactly once.
    for (std::size_t i = 0; i < m_order.size(); ++i)
        m_inverse[std::size_t(m_order[i])] = int(i);
}

void PermuteStep::redo() {
    m_model.Permute(m_order);
    QList<int> now;
    for (int row : m_moved)
        now << m_inverse[std::size_t(row)];
    // Mapping can upset the order: with {2, 0, 1}, moved rows 0 and 2 land at 1 and 0.
    std::sort(now.begin(), now.end());
    emit m_model.StepDone(now);
}

void PermuteStep::undo() {
    m_model.Permute(m_inverse);
    emit m_model.StepDone(m_moved);
}

TurnStep::TurnStep(PictureListModel& model, QList<int> rows, int quarterTurns, const QString& text)
    : QUndoCommand(text), m_model(model), m_rows(std::move(rows)), m_turns(quarterTurns) {}

void TurnStep::redo() {
    m_model.AddTurns(m_rows, m_turns);
    emit m_model.StepDone(m_rows);
}

void TurnStep::undo() {
    m_model.AddTurns(m_rows, -m_turns);
    emit m_model.StepDone(m_rows);
}

}  // namespace quirelle
