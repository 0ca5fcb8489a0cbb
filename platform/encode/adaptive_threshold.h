// Black and white from a photograph of a page: each pixel is compared with
// a threshold made from the mean and the spread of the grey levels around
// it (Sauvola's method), so that a page lit unevenly keeps its text and
// loses its shadows.
#pragma once

#include <QImage>

namespace quirelle {

// The side of the square window the threshold looks at, in pixels, for a
// picture of `width` x `height` at `dpi` (0 when the file states none):
// about an eighth of an inch, which holds a few strokes of body text. A
// picture without a believable resolution (a phone's 72 dpi) is taken to
// be a page, its longer side some 11 inches.
int ThresholdWindow(int width, int height, double dpi);

// `grey` (Format_Grayscale8) as Format_Mono with index 0 white and index
// 1 black; a null image when memory ran out. `window` is odd, at least 3.
QImage AdaptiveThreshold(const QImage& grey, int window);

}  // namespace quirelle
