/*
 * Shares one window's width between the picture list and the preview pane, and keeps the pane on
 * the list's current picture. Selection and model changes all lead to FollowCurrent, which hands
 * the pane one path with its turns. Showing or hiding the pane goes through FitWindow, which sizes
 * the window before Place cuts the pane's room from the list. Both read m_shown, so it is set
 * before they run.
 */
#include "ui/picture_preview.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>

#include "ui/picture_list.h"
#include "ui/picture_list_model.h"
#include "ui/picture_status.h"
#include "ui/preview_pane.h"
#include "ui/quirelle_dlg.h"
#include "ui/thumbnail_loader.h"

namespace quirelle {

namespace {

constexpr int kGap = 6;

}  // namespace

// Members are built in the order the header declares them: the marks need the status cache, the
// pane needs the loader. The base minimum width is read before FitWindow changes the window's
// minimum.
PicturePreview::PicturePreview(PictureList* list, PictureListModel* model, QWidget* window,
                               ImageConverter& converter, QSettings& settings)
    : m_list(list),
      m_model(model),
      m_window(window),
      m_settings(settings),
      m_statuses(std::make_unique<PictureStatusCache>(converter)),
      m_marks(std::make_unique<StatusMarks>(model, m_statuses.get())),
      m_loader(std::make_unique<ThumbnailLoader>(converter)),
      m_pane(new PreviewPane(m_loader.get(), window)),
      m_shown(settings.value(kKeyPreview, true).toBool()),
      m_baseMinimumWidth(window->minimumWidth()) {
    m_pane->setVisible(m_shown);
    FitWindow(m_shown ? PaneRoom() : 0);
    m_window->installEventFilter(this);

    connect(m_loader.get(), &ThumbnailLoader::FoundUnreadable, m_statuses.get(),
            &PictureStatusCache::LearnUnreadable);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &PicturePreview::FollowCurrent);
    connect(model, &QAbstractItemModel::dataChanged, this, &PicturePreview::FollowCurrent);
    connect(model, &QAbstractItemModel::layoutChanged, this, &PicturePreview::FollowCurrent);
    connect(model, &QAbstractItemModel::rowsInserted, this, &PicturePreview::FollowCurrent);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &PicturePreview::FollowCurrent);
    connect(model, &QAbstractItemModel::rowsMoved, this, &PicturePreview::FollowCurrent);
    connect(model, &QAbstractItemModel::modelReset, this, &PicturePreview::FollowCurrent);
    FollowCurrent();
}

PicturePreview::~PicturePreview() {
    // The pane draws from the loader: it goes first.
    delete m_pane;
}

// An average character of 7 pixels gives 224 + 6 = 230; one of 5 gives 160, so the floor of 200
// applies and the result is 206.
int PicturePreview::PaneRoom() const {
    return std::max(200, m_window->fontMetrics().averageCharWidth() * 32) + kGap;
}

bool PicturePreview::eventFilter(QObject* watched, QEvent* event) {
    // Queued, so the fit runs once the show event has been handled; a change of 0 asks for no
    // extra width.
    if (watched == m_window && event->type() == QEvent::Show)
        QMetaObject::invokeMethod(
            this, [this] { FitWindow(0); }, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void PicturePreview::FitWindow(int change) {
    // The window grows for the pane as far as its screen lets it; on a
    // narrow screen (large fonts, a scale factor) the pane takes its room
    // from the list instead.
    int room = m_window->width() + std::max(change, 0);
    if (const QScreen* screen = m_window->screen()) {
        const int frame = m_window->frameGeometry().width() - m_window->width();
        room = std::max(m_baseMinimumWidth, screen->availableGeometry().width() - frame);
    }
    // With a base of 500, a pane room of 230 and a screen room of 640, the minimum is 640, not
    // 730. When the pane goes, the minimum must drop before the resize, which cannot go below it.
    m_window->setMinimumWidth(std::min(m_baseMinimumWidth + (m_shown ? PaneRoom() : 0), room));
    if (m_window->isMaximized() || m_window->isFullScreen())
        return;
    const QSize old = m_window->size();
    m_window->resize(std::min(std::max(old.width() + change, m_window->minimumWidth()), room),
                     old.height());
    // Grown past the screen's right edge: back inside it.
    if (const QScreen* screen = m_window->screen(); screen && m_window->isVisible()) {
        const QRect available = screen->availableGeometry();
        const QRect frame = m_window->frameGeometry();
        if (frame.right() > available.right())
            m_window->move(
                std::max(available.left(), m_window->x() - (frame.right() - available.right())),
                m_window->y());
    }
    // A hidden window lays itself out only when it shows; until then its
    // controls would stand where the form put them, the pane over them.
    if (!m_window->isVisible() && m_window->size() != old) {
        // Sent, not posted, so the window's resize handler has run before Place reads the list's
        // rectangle.
        QResizeEvent resized(m_window->size(), old);
        QCoreApplication::sendEvent(m_window, &resized);
    }
    Place();
}

void PicturePreview::SetPage(const PageSettings& page) {
    m_pane->SetPageLayout(page.layout);
    // SetConversion forgets the classes that came from headers, so the rows must be asked for
    // again after it; a change of layout alone skips that work.
    if (page.compression != m_statuses->compression() || page.colour != m_statuses->colour()) {
        m_statuses->SetConversion(page.compression, page.colour);
        m_marks->RefreshAll();
    }
}

void PicturePreview::Toggle() {
    m_shown = !m_shown;
    m_settings.setValue(kKeyPreview, m_shown);
    m_pane->setVisible(m_shown);
    // Showing the list its full width again when the pane goes.
    if (!m_shown && m_list->geometry() == m_listPlaced)
        m_list->setGeometry(m_listLaidOut);
    // Forgetting the placed rectangle makes the next Place take the list's present geometry as a
    // new layout.
    m_listPlaced = {};
    FitWindow(m_shown ? PaneRoom() : -PaneRoom());
    FollowCurrent();
}

void PicturePreview::Place() {
    if (!m_shown)
        return;
    // Any geometry other than the one Place left counts as a new layout by the window.
    if (m_list->geometry() != m_listPlaced)
        m_listLaidOut = m_list->geometry();
    QRect list = m_listLaidOut;
    // A list at x 10, 400 wide, gives up 200 rather than 230: it keeps 10 to 209, and the pane,
    // 194 wide, covers 216 to 409, the old right edge.
    const int room = std::min(PaneRoom(), list.width() / 2);
    list.setWidth(list.width() - room);
    m_list->setGeometry(list);
    m_listPlaced = list;
    m_pane->setGeometry(list.right() + 1 + kGap, list.top(), room - kGap, list.height());
}

int PicturePreview::PictureRow() const {
    const int row = m_list->currentRow();
    if (row >= 0 && row < m_model->count())
        return row;
    return m_model->count() > 0 ? 0 : -1;
}

void PicturePreview::FollowCurrent() {
    if (!m_shown) {
        m_pane->ShowPicture({});
        return;
    }
    const int row = PictureRow();
    if (row < 0)
        m_pane->ShowPicture({});
    else
        m_pane->ShowPicture(m_model->Path(row), m_model->Row(row).quarterTurns);
}

}  // namespace quirelle
