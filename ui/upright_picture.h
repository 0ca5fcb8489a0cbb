// A picture as it is seen: the stored pixels put upright by their EXIF
// orientation (and any turn folded into it, see TurnedOrientation).
#pragma once

#include <QSize>
#include <QTransform>

namespace quirelle {

// The transform that shows a picture of `size` (as stored) upright under
// EXIF `orientation`: it maps the stored pixels onto [0, w) x [0, h) of
// the upright picture. Anything outside 2..8 is no change.
QTransform UprightTransform(QSize size, int orientation);

// The size of the upright picture.
QSize UprightSize(QSize size, int orientation);

}  // namespace quirelle
