// The list editing commands of the main dialog: Append, Insert, Delete and
// Clear. Each keeps the list and the path array in step.
#include "ui/quirelle_dlg.h"

#include <QItemSelectionModel>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

#include "job/picture_names.h"
#include "platform/qt_paths.h"

namespace quirelle {

std::optional<std::vector<std::filesystem::path>> CQuirelleDlg::PickPictures() {
    OpenDialogOptions options;
    options.filters = m_converter.ReadableFormats();
    auto picked = m_prompts.AskOpenPaths(options);
    if (!picked)
        return std::nullopt;
    // The order in which files were clicked means nothing to the user; the
    // dialog shows them in natural name order, and so they are added.
    std::stable_sort(picked->begin(), picked->end(), [](const auto& a, const auto& b) {
        return NaturalNameLess(a.filename().string(), b.filename().string());
    });
    picked->erase(
        std::remove_if(picked->begin(), picked->end(), [](const auto& p) { return p.empty(); }),
        picked->end());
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
        m_listImages->insertItem(index, FromPath(path.filename()));
        m_arrImagePaths.insert(index, FromPath(path));
        ++index;
    }
}

void CQuirelleDlg::OnAppendImages() {
    const auto picked = PickPictures();
    if (!picked)
        return;
    RememberFolder(*picked);
    InsertPictures(m_listImages->count(), *picked);
    UpdateOkButton();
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
    UpdateOkButton();
}

void CQuirelleDlg::OnDeleteImage() {
    const int k = CurrentItem();
    if (k < 0 || k >= m_listImages->count())
        return;
    delete m_listImages->takeItem(k);
    m_arrImagePaths.removeAt(k);
    // The item that took the deleted one's place becomes current; after
    // the last one there is none.
    const QModelIndex next =
        k < m_listImages->count() ? m_listImages->model()->index(k, 0) : QModelIndex();
    m_listImages->selectionModel()->setCurrentIndex(next, QItemSelectionModel::NoUpdate);
    UpdateOkButton();
}

void CQuirelleDlg::OnClearAll() {
    m_listImages->clear();
    m_arrImagePaths.clear();
    UpdateOkButton();
}

}  // namespace quirelle
