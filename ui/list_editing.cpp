// The list commands of the main dialog: Append, Insert, Delete, Clear,
// moving, turning and sorting rows, undo and redo. Each is one step of the
// model; the dialog only chooses the rows and what becomes current.
#include "ui/quirelle_dlg.h"

#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSettings>
#include <QUndoStack>
#include <algorithm>

#include "job/picture_names.h"
#include "platform/qt_paths.h"
#include "ui/picture_list.h"
#include "ui/picture_list_model.h"
#include "ui/source_policies.h"

namespace quirelle {

std::optional<QStringList> CQuirelleDlg::PickPictures() {
    OpenDialogOptions options;
    options.filters = m_converter.ReadableFormats();
    const QString last = m_settings->value(kKeyPictureFolder).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        options.folder = ToPath(last);
    auto picked = m_prompts.AskOpenPaths(options);
    if (!picked)
        return std::nullopt;
    if (!picked->empty() && !picked->front().empty())
        m_settings->setValue(kKeyPictureFolder, FromPath(picked->front().parent_path()));
    // The order in which files were clicked means nothing to the user; the
    // dialog shows them in natural name order, and so they are added.
    std::stable_sort(picked->begin(), picked->end(), [](const auto& a, const auto& b) {
        return NaturalNameLess(a.filename().string(), b.filename().string());
    });
    // A folder picked stands for the pictures in it.
    QStringList sources;
    for (const auto& path : *picked)
        if (!path.empty())
            sources << FromPath(path);
    return TakeSources(sources, kPickedSources);
}

void CQuirelleDlg::RememberFolder(const QStringList& picked) {
    // One file gives its own path, several their folder.
    if (picked.size() == 1)
        m_strImageFolder = picked.front();
    else if (!picked.isEmpty())
        m_strImageFolder = FromPath(ToPath(picked.front()).parent_path());
}

QList<int> CQuirelleDlg::PickedRows() const {
    QList<int> rows = SelectedRows();
    if (rows.isEmpty() && CurrentItem() >= 0)
        rows << CurrentItem();
    return rows;
}

void CQuirelleDlg::ListChanged() {
    UpdateOkButton();
    UpdateCommands();
}

void CQuirelleDlg::SelectAfterStep(const QList<int>& rows) {
    if (!rows.isEmpty())
        m_listImages->selectRows(rows);
    ListChanged();
}

void CQuirelleDlg::OnAppendImages() {
    const auto picked = PickPictures();
    if (!picked)
        return;
    RememberFolder(*picked);
    m_pictures->Insert(m_pictures->count(), *picked);
    ListChanged();
}

void CQuirelleDlg::OnInsertImages() {
    const auto picked = PickPictures();
    if (!picked)
        return;
    // Read after the dialog: a command run from the help window meanwhile
    // may have changed the list.
    const int k = CurrentItem();
    if (k >= 0 && k < m_pictures->count()) {
        RememberFolder(*picked);
        // In picked order, all before the former item k.
        m_pictures->Insert(k, *picked);
        m_listImages->selectionModel()->setCurrentIndex(m_pictures->index(k),
                                                        QItemSelectionModel::NoUpdate);
    }
    ListChanged();
}

void CQuirelleDlg::OnDeleteImage() {
    // The selected rows go; without a selection, the current item alone.
    const QList<int> rows = PickedRows();
    if (rows.isEmpty())
        return;
    m_pictures->Remove(rows);
    // The row that took the first deleted one's place becomes current and
    // selected; after the last one there is none.
    const int k = rows.front();
    m_listImages->setCurrentRow(k < m_pictures->count() ? k : -1);
    ListChanged();
}

void CQuirelleDlg::OnClearAll() {
    m_pictures->Clear();
    ListChanged();
}

void CQuirelleDlg::OnUpdateMove(CCmdUI& cmdUi) const {
    cmdUi.Enable(m_pictures->count() > 1 && !PickedRows().isEmpty());
}

void CQuirelleDlg::OnUpdateNeedsPicked(CCmdUI& cmdUi) const {
    cmdUi.Enable(!PickedRows().isEmpty());
}

void CQuirelleDlg::OnUpdateSort(CCmdUI& cmdUi) const {
    cmdUi.Enable(m_pictures->count() > 1);
}

void CQuirelleDlg::OnUpdateUndo(CCmdUI& cmdUi) const {
    cmdUi.Enable(m_pictures->UndoStack().canUndo());
}

void CQuirelleDlg::OnUpdateRedo(CCmdUI& cmdUi) const {
    cmdUi.Enable(m_pictures->UndoStack().canRedo());
}

void CQuirelleDlg::OnMoveUp() {
    MoveByOne(-1);
}

void CQuirelleDlg::OnMoveDown() {
    MoveByOne(+1);
}

void CQuirelleDlg::MoveByOne(int step) {
    const QList<int> rows = PickedRows();
    if (rows.isEmpty())
        return;
    const QList<int> now = m_pictures->Step(rows, step);
    m_listImages->selectRows(now);
    // The row in the lead of the move stays current, so the next press
    // goes on from it.
    m_listImages->selectionModel()->setCurrentIndex(
        m_pictures->index(step < 0 ? now.front() : now.back()), QItemSelectionModel::NoUpdate);
}

void CQuirelleDlg::OnTurnRight() {
    m_pictures->Turn(PickedRows(), 1);
}

void CQuirelleDlg::OnTurnLeft() {
    m_pictures->Turn(PickedRows(), -1);
}

void CQuirelleDlg::OnSortByName() {
    m_pictures->Sort(SortKey::Name);
}

void CQuirelleDlg::OnSortByDateTaken() {
    m_pictures->Sort(SortKey::DateTaken);
}

void CQuirelleDlg::OnSortByFileTime() {
    m_pictures->Sort(SortKey::FileTime);
}

void CQuirelleDlg::OnReverse() {
    m_pictures->Reverse();
}

void CQuirelleDlg::OnUndo() {
    m_pictures->UndoStack().undo();
}

void CQuirelleDlg::OnRedo() {
    m_pictures->UndoStack().redo();
}

void CQuirelleDlg::TellRefused(const std::vector<std::string>& refused) {
    if (refused.empty())
        return;
    QString text = tr("These were not added to the list:");
    for (const std::string& line : refused)
        text += '\n' + QString::fromStdString(line);
    m_prompts.Tell(text.toStdString(), MessageKind::Warning);
}

QStringList CQuirelleDlg::TakeSources(const QStringList& sources, const SourcePolicy& policy) {
    std::vector<std::filesystem::path> given;
    for (const QString& source : sources)
        given.push_back(ToPath(source));
    // Picked paths are full ones, kept exactly as the open dialog gave them.
    const std::filesystem::path base =
        policy.checkNamedFiles ? ToPath(QDir::currentPath()) : std::filesystem::path();
    std::vector<std::string> refused;
    const auto pictures = ExpandWithRefusals(given, policy, base, refused);
    TellRefused(refused);
    QStringList paths;
    for (const auto& picture : pictures)
        paths << FromPath(picture);
    return paths;
}

}  // namespace quirelle
