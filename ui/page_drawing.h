// Page Setup's small drawing of one page as Create PDF will make it, drawn
// as the preview pane draws its page: the paper in its orientation and the
// picture placed by the page layout. Without a picture a sample landscape
// of sky and hill stands in, so that up, down and the fit show.
#pragma once

#include <QRectF>
#include <QWidget>

#include "pdf/page_layout.h"
#include "ui/thumbnail_loader.h"

namespace quirelle {

class PageDrawing : public QWidget {
    Q_OBJECT

public:
    explicit PageDrawing(QWidget* parent = nullptr);

    void SetPageLayout(const PageLayout& layout);
    // A picture without pixels draws the sample.
    void SetPicture(const PreviewPicture& picture);

    // Where the page was drawn last; empty while the layout is refused.
    QRectF PageRect() const { return m_pageRect; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PageLayout m_layout;
    PreviewPicture m_picture;
    QRectF m_pageRect;
};

}  // namespace quirelle
