// Colour handling that every decoded picture goes through before it is
// encoded: into sRGB, and transparency laid over white.
#pragma once

class QImage;

namespace quirelle {

// Converts `image` into sRGB from the colour space it carries (ICC profile,
// PNG gAMA/cHRM, ...), in place when its format allows. A picture without
// a colour space is taken to be sRGB already and left alone. Afterwards the
// image says it is sRGB. False when memory ran out (the image is then null).
bool ConvertToSrgb(QImage& image);

// Lays every pixel over white, so that transparent areas come out white, as
// they look on a page. A picture whose pixels are all opaque is left as it
// is, whatever its format says; a palette picture keeps its palette. False
// when memory ran out (the image is then null).
bool LayOverWhite(QImage& image);

// Whether LayOverWhite works on an image of `format` without a copy of its
// pixels (it makes a 32-bit one for the other formats with alpha).
bool LaysOverWhiteInPlace(int format);

// `image` as 8-bit grey (Format_Grayscale8), as QImage::convertToFormat
// gives it. A 1-bit image of two opaque greys (a scan) is expanded here a
// byte of pixels at a time; Qt would make a 32-bit copy on the way. A null
// image when memory ran out.
QImage GreyImage(const QImage& image);

}  // namespace quirelle
