// What the main dialog shows about its pictures beyond their names: the
// status mark of each row and the preview pane beside the list, which the
// user shows or hides (remembered in the settings). The dialog creates it
// once its form is laid out, tells it the page choices, and calls Place
// whenever it has laid out the list.
#pragma once

#include <QObject>
#include <QRect>
#include <memory>

#include "platform/image_converter.h"
#include "ui/page_settings.h"

class QSettings;
class QWidget;

namespace quirelle {

class PictureList;
class PictureListModel;
class PictureStatusCache;
class PreviewPane;
class StatusMarks;
class ThumbnailLoader;

class PicturePreview : public QObject {
    Q_OBJECT

public:
    // The list shows `model`. Nothing passed is owned; all must outlive
    // this object. The pane is made a child of `window`, which grows wider
    // for it when it shows.
    PicturePreview(PictureList* list, PictureListModel* model, QWidget* window,
                   ImageConverter& converter, QSettings& settings);
    ~PicturePreview() override;

    void SetPage(const PageSettings& page);

    // Show Preview: shows or hides the pane and remembers the choice.
    void Toggle();
    bool IsShown() const { return m_shown; }

    // Takes the pane's room off the right of the list as the window laid
    // it out; call after every layout of the list.
    void Place();

    PreviewPane* pane() const { return m_pane; }
    // The row whose picture stands for the page: the current row, or the
    // first while none is current; -1 for an empty list.
    int PictureRow() const;
    PictureStatusCache* statuses() const { return m_statuses.get(); }

protected:
    // Once the window shows, its frame is known: it is fitted to its
    // screen again.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows PictureRow()'s picture.
    void FollowCurrent();
    void FitWindow(int change);
    int PaneRoom() const;

    PictureList* m_list;
    PictureListModel* m_model;
    QWidget* m_window;
    QSettings& m_settings;
    std::unique_ptr<PictureStatusCache> m_statuses;
    std::unique_ptr<StatusMarks> m_marks;
    std::unique_ptr<ThumbnailLoader> m_loader;
    PreviewPane* m_pane;  // a child of the window
    bool m_shown = true;
    int m_baseMinimumWidth = 0;
    // The list's rectangle as the window laid it out, and as Place left it,
    // so a second Place without a new layout takes nothing more.
    QRect m_listLaidOut;
    QRect m_listPlaced;
};

}  // namespace quirelle
