// The forms hold pixel geometry converted from dialog units for the 8-point
// font they were laid out for (6 x 13 pixel base units). A desktop whose
// default font is larger would clip every text, so each form is scaled to
// the base units of the font it is actually shown with.
#pragma once

class QFont;
class QWidget;

namespace quirelle {

struct BaseUnits {
    int x;  // average character width
    int y;  // character height
};

inline constexpr BaseUnits kFormBaseUnits{6, 13};

BaseUnits DialogBaseUnits(const QFont& font);

// Scales the form's size and every child control's geometry from
// kFormBaseUnits to the form's font. Returns the horizontal factor.
double ScaleFormToFont(QWidget* form);

// Widens a control whose text would not fit its width (a radio button's
// label, a button's caption), keeping its left edge.
void WidenToFit(QWidget* control);

}  // namespace quirelle
