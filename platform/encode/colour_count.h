// How many colours a decoded picture shows, for choosing its encoding:
// black and white only, two other colours, a few (a palette's worth), or
// more. Counting stops as soon as the answer is "more", so a photograph
// costs a few hundred pixels, not a pass.
#pragma once

#include <QImage>
#include <QRgb>

#include <vector>

#include "platform/decode/picture_decoder.h"

namespace quirelle {

enum class ColourKind {
    BlackAndWhite,  // every pixel is pure black or pure white (or the picture is one of them)
    TwoColours,     // one or two colours, not both from black and white
    Few,            // at most `limit` colours
    Many,
};

struct ColourCount {
    ColourKind kind = ColourKind::Many;
    // The colours seen, opaque, in the order first met: all of them unless
    // the kind is Many.
    std::vector<QRgb> colours;
    bool grey = false;  // every colour seen is a grey (r = g = b)
};

// Counts the colours of `image` as they show: alpha is ignored (lay the
// picture over its background first), and a palette picture counts the
// entries its pixels use. `limit` is at most 256.
ColourCount CountColours(const QImage& image, int limit = 256);

// Whether the planes of a picture hold more than `limit` (at most 256)
// colours, each pixel's colour being its luma sample with the chroma
// samples it is subsampled from. Different triples make different RGB
// colours, but for the few outside sRGB that the turn into RGB clamps to
// one; so a picture of more triples than `limit` shows more colours than
// that in all but contrived cases. Stops at the first colour past the limit.
bool HasMoreColoursThan(const JpegPlanes& planes, int limit);

}  // namespace quirelle
