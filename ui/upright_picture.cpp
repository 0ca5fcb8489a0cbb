/*
 * Gives the matrix that puts stored pixels upright and the size that results; both must agree that
 * 5 to 8 swap the sides.
 */
#include "ui/upright_picture.h"

namespace quirelle {

QTransform UprightTransform(QSize size, int orientation) {
    const qreal w = size.width(), h = size.height();
    switch (orientation) {
        case 2:
            return QTransform(-1, 0, 0, 1, w, 0);
        case 3:
            return QTransform(-1, 0, 0, -1, w, h);
        case 4:
            return QTransform(1, 0, 0, -1, 0, h);
        case 5:
            return QTransform(0, 1, 1, 0, 0, 0);
        case 6:
            // Maps (x, y) to (h - y, x): for 400 by 300 the stored bottom left corner (0, 300)
            // lands on (0, 0).
            return QTransform(0, 1, -1, 0, h, 0);
        case 7:
            return QTransform(0, -1, -1, 0, h, w);
        case 8:
            return QTransform(0, -1, 1, 0, 0, w);
        default:
            return {};
    }
}

QSize UprightSize(QSize size, int orientation) {
    return orientation >= 5 && orientation <= 8 ? size.transposed() : size;
}

}  // namespace quirelle
