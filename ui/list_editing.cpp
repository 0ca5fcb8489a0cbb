// The list editing commands of the main dialog: Append, Insert, Delete,
// Clear, moving rows, and pictures dropped on the list. Each keeps the list
// and the path array in step.
#include "ui/quirelle_dlg.h"

#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QUrl>
#include <algorithm>

#include "job/picture_names.h"
#include "platform/qt_paths.h"
#include "ui/picture_list.h"
#include "ui/source_policies.h"

namespace quirelle {

std::optional<std::vector<std::filesystem::path>> CQuirelleDlg::PickPictures() {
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
    picked->erase(
        std::remove_if(picked->begin(), picked->end(), [](const auto& p) { return p.empty(); }),
        picked->end());
    // A folder picked stands for the pictures in it.
    QStringList sources;
    for (const auto& path : *picked)
        sources << FromPath(path);
    *picked = TakeSources(sources, kPickedSources);
    return picked;
}

void CQuirelleDlg::RememberFolder(const std::vector<std::filesystem::path>& picked) {
    // One file gives its own path, several their folder.
    if (picked.size() == 1) {
        m_strImageFolder = FromPath(picked.front());
    } else if (!picked.empty()) {
        m_strImageFolder = FromPath(picked.front().parent_path());
    }
}

void CQuirelleDlg::InsertPictures(int index, const std::vector<std::filesystem::path>& paths) {
    for (const auto& path : paths) {
        const QString full = FromPath(path);
        auto* item = new QListWidgetItem(FromPath(path.filename()));
        item->setData(Qt::UserRole, full);
        item->setToolTip(full);
        m_listImages->insertItem(index, item);
        m_arrImagePaths.insert(index, full);
        ++index;
    }
    if (!paths.empty())
        m_bListEdited = true;
}

void CQuirelleDlg::RemoveRows(const QList<int>& rows) {
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (*row < 0 || *row >= m_listImages->count())
            continue;
        delete m_listImages->takeItem(*row);
        m_arrImagePaths.removeAt(*row);
        m_bListEdited = true;
    }
}

void CQuirelleDlg::SetCurrent(int row) {
    const QModelIndex index = row >= 0 && row < m_listImages->count()
                                  ? m_listImages->model()->index(row, 0)
                                  : QModelIndex();
    m_listImages->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

void CQuirelleDlg::ListChanged() {
    UpdateOkButton();
}

QList<int> CQuirelleDlg::HighlightedRows() const {
    QList<int> rows;
    for (const QModelIndex& index : m_listImages->selectionModel()->selectedIndexes())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CQuirelleDlg::OnAppendImages() {
    const auto picked = PickPictures();
    if (!picked)
        return;
    RememberFolder(*picked);
    InsertPictures(m_listImages->count(), *picked);
    ListChanged();
}

void CQuirelleDlg::OnInsertImages() {
    const auto picked = PickPictures();
    if (!picked)
        return;
    // Read after the dialog: a command run from the help window meanwhile
    // may have changed the list.
    const int k = CurrentItem();
    if (k >= 0 && k < m_listImages->count()) {
        RememberFolder(*picked);
        // In picked order, all before the former item k.
        InsertPictures(k, *picked);
        m_listImages->selectionModel()->setCurrentIndex(m_listImages->model()->index(k, 0),
                                                        QItemSelectionModel::NoUpdate);
    }
    ListChanged();
}

void CQuirelleDlg::OnDeleteImage() {
    // What the user highlighted goes; without a highlight, the current item
    // alone, as it always did.
    QList<int> rows = HighlightedRows();
    if (rows.isEmpty()) {
        const int k = CurrentItem();
        if (k < 0 || k >= m_listImages->count())
            return;
        rows << k;
    }
    RemoveRows(rows);
    // The item that took the first deleted one's place becomes current;
    // after the last one there is none.
    const int k = rows.front();
    m_listImages->clearSelection();
    SetCurrent(k < m_listImages->count() ? k : -1);
    ListChanged();
}

void CQuirelleDlg::OnClearAll() {
    if (m_listImages->count() != 0)
        m_bListEdited = true;
    m_listImages->clear();
    m_arrImagePaths.clear();
    ListChanged();
}

QList<int> CQuirelleDlg::MoveRows(QList<int> rows, int row) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [this](int r) { return r < 0 || r >= m_listImages->count(); }),
               rows.end());
    if (rows.isEmpty())
        return {};
    row = std::clamp(row, 0, int(m_listImages->count()));
    // Rows taken out above the target shift it up.
    const int above =
        int(std::count_if(rows.begin(), rows.end(), [row](int r) { return r < row; }));
    QList<QListWidgetItem*> items;
    QList<bool> highlighted;
    QStringList paths;
    for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
        QListWidgetItem* item = m_listImages->item(*r);
        highlighted.prepend(item->isSelected());
        items.prepend(m_listImages->takeItem(*r));
        paths.prepend(m_arrImagePaths.takeAt(*r));
    }
    const int target = row - above;
    QList<int> moved;
    for (int i = 0; i < items.size(); ++i) {
        m_listImages->insertItem(target + i, items[i]);
        m_arrImagePaths.insert(target + i, paths[i]);
        items[i]->setSelected(highlighted[i]);
        moved << target + i;
    }
    if (moved != rows)
        m_bListEdited = true;
    SetCurrent(moved.front());
    ListChanged();
    return moved;
}

void CQuirelleDlg::OnUpdateMove(CCmdUI& cmdUi) const {
    cmdUi.Enable(m_listImages->count() > 1 && (CurrentItem() >= 0 || !HighlightedRows().isEmpty()));
}

namespace {

// Each row moves one place towards `step`, unless the edge or a row of
// the same set that could not move stops it; the rows keep their order.
QList<int> Stepped(const QList<int>& rows, int step, int count) {
    QList<int> result = rows;
    if (step < 0) {
        int limit = 0;
        for (int& row : result) {
            if (row > limit)
                --row;
            limit = row + 1;
        }
    } else {
        int limit = count - 1;
        for (auto row = result.rbegin(); row != result.rend(); ++row) {
            if (*row < limit)
                ++*row;
            limit = *row - 1;
        }
    }
    return result;
}

}  // namespace

void CQuirelleDlg::OnMoveUp() {
    MoveByOne(-1);
}

void CQuirelleDlg::OnMoveDown() {
    MoveByOne(+1);
}

void CQuirelleDlg::MoveByOne(int step) {
    QList<int> rows = HighlightedRows();
    if (rows.isEmpty() && CurrentItem() >= 0)
        rows << CurrentItem();
    if (rows.isEmpty())
        return;
    const QList<int> target = Stepped(rows, step, m_listImages->count());
    // One row at a time, the leading row first, so that no move disturbs a
    // row already in its place.
    if (step < 0) {
        for (int i = 0; i < rows.size(); ++i)
            if (target[i] != rows[i])
                MoveRows({rows[i]}, target[i]);
    } else {
        for (int i = int(rows.size()) - 1; i >= 0; --i)
            if (target[i] != rows[i])
                MoveRows({rows[i]}, target[i] + 1);
    }
    SetCurrent(step < 0 ? target.front() : target.back());
}

namespace {

// "name: why", named as the user knows it: the file's or the folder's name.
std::string RefusalLine(const RefusedSource& refusal) {
    const std::filesystem::path& source = refusal.path;
    const std::filesystem::path shown =
        source.has_filename() ? source.filename() : source.parent_path().filename();
    const std::string name = shown.empty() ? source.string() : shown.string();
    switch (refusal.problem) {
        case SourceProblem::Missing:
            return name + ": does not exist";
        case SourceProblem::NotAFile:
            return name + ": is not a file";
        case SourceProblem::NotPictureName:
            return name + ": is not a picture format this program reads";
        case SourceProblem::FolderUnreadable:
            return name + ": the folder cannot be read";
        case SourceProblem::FolderEmpty:
            return name + ": the folder holds no picture this program reads";
    }
    return name;
}

}  // namespace

std::vector<std::filesystem::path> CQuirelleDlg::TakeSources(const QStringList& sources,
                                                             const SourcePolicy& policy,
                                                             std::vector<std::string> refused) {
    std::vector<std::filesystem::path> given;
    for (const QString& source : sources)
        given.push_back(ToPath(source));
    // Picked paths are full ones, kept exactly as the open dialog gave them.
    const std::filesystem::path base =
        policy.checkNamedFiles ? ToPath(QDir::currentPath()) : std::filesystem::path();
    const PictureSources found = ExpandPictureSources(given, policy, base);
    for (const RefusedSource& refusal : found.refused)
        refused.push_back(RefusalLine(refusal));
    if (!refused.empty()) {
        std::string text = "These were not added to the list:";
        for (const std::string& line : refused)
            text += "\n" + line;
        m_prompts.Tell(text, MessageKind::Warning);
    }
    return found.pictures;
}

void CQuirelleDlg::DropUrls(int row, const QList<QUrl>& urls) {
    if (m_bCreatingPdf)
        return;
    QStringList sources;
    std::vector<std::string> remote;
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            sources << url.toLocalFile();
        else
            remote.push_back(url.toDisplayString().toStdString() +
                             ": is not a file on this computer");
    }
    const std::vector<std::filesystem::path> pictures =
        TakeSources(sources, kNamedSources, std::move(remote));
    if (pictures.empty())
        return;
    row = std::clamp(row, 0, int(m_listImages->count()));
    InsertPictures(row, pictures);
    SetCurrent(row);
    ListChanged();
}

}  // namespace quirelle
