/*
 * Measures a font in dialog base units and enlarges a form laid out for 6 by 13 pixels to match
 * it. Call ScaleFormToFont once and before WidenToFit, because it multiplies whatever geometry the
 * controls have at that moment.
 */
#include "ui/dialog_units.h"

#include <QFontMetrics>
#include <QWidget>
#include <cmath>

namespace quirelle {

BaseUnits DialogBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // The average over the Latin letters, rounded as the dialog manager does.
    const int width =
        metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Halves the average of a letter pair, rounding up: an advance of 338 gives 338 / 26 = 13,
    // then 14 / 2 = 7.
    return {(width / 26 + 1) / 2, metrics.height()};
}

double ScaleFormToFont(QWidget* form) {
    const BaseUnits units = DialogBaseUnits(form->font());
    // At least 1, so a smaller font never shrinks the form.
    const double sx = std::max(1.0, double(units.x) / kFormBaseUnits.x);
    const double sy = std::max(1.0, double(units.y) / kFormBaseUnits.y);
    auto scaled = [&](const QRect& r) {
        return QRect(int(std::lround(r.x() * sx)), int(std::lround(r.y() * sy)),
                     int(std::lround(r.width() * sx)), int(std::lround(r.height() * sy)));
    };
    for (QWidget* child : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Dialogs owned by the form are also its children, but are placed on their own.
        if (child->isWindow())
            continue;
        child->setGeometry(scaled(child->geometry()));
    }
    form->resize(scaled(QRect(QPoint(), form->size())).size());
    return sx;
}

void WidenToFit(QWidget* control) {
    const int needed = control->sizeHint().width();
    if (needed > control->width())
        control->resize(needed, control->height());
}

}  // namespace quirelle
