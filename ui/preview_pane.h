// The pane beside the picture list that shows the current picture as its
// page will look in the PDF: the page's shape under the current layout,
// the picture placed, turned and clipped by the same matrix the document
// writer prints.
#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>
#include <optional>

#include "pdf/page_layout.h"
#include "ui/thumbnail_loader.h"

class QPainter;

namespace quirelle {

class PreviewPane : public QWidget {
    Q_OBJECT

public:
    // The loader is not owned and must outlive the pane.
    explicit PreviewPane(ThumbnailLoader* loader, QWidget* parent = nullptr);

    void SetPageLayout(const PageLayout& layout);
    const PageLayout& pageLayout() const { return m_layout; }
    // The picture to show, turned by `quarterTurns` clockwise on top of
    // its own orientation; empty for none.
    void ShowPicture(const QString& path, int quarterTurns = 0);
    int quarterTurns() const { return m_turns; }
    const QString& picture() const { return m_path; }

    // The picture is decoded and drawn (or known not to be drawable).
    bool IsReady() const { return m_path.isEmpty() || m_picture.has_value(); }
    // Where the page was drawn last, in the pane's coordinates; empty while
    // no page is shown.
    QRectF PageRect() const { return m_pageRect; }
    // What the pane says instead of a page (no picture, loading, cannot be
    // read, a layout that cannot be used); empty while a page is shown.
    QString Notice() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PictureLoaded(const QString& path);

    ThumbnailLoader* m_loader;
    PageLayout m_layout;
    QString m_path;
    int m_turns = 0;
    std::optional<PreviewPicture> m_picture;
    QRectF m_pageRect;
};

// Draws the page of `picture` under `layout` as large as fits in `area`,
// centred, turned by `quarterTurns` on top of the picture's orientation,
// and gives the page's rectangle. The layout must have passed CheckLayout
// and the picture must have pixels.
QRectF DrawPreviewPage(QPainter& painter, const QRectF& area, const PageLayout& layout,
                       const PreviewPicture& picture, int quarterTurns = 0);

}  // namespace quirelle
