#include "platform/decode/picture_decoder.h"

#include <QIODevice>

#include "platform/decode/decode_support.h"
#include "platform/decode/qt_decoder.h"

namespace quirelle {

HeaderInfo ProbePictureHeader(QIODevice& device) {
    return decode::ProbeWithQt(device);
}

DecodeResult DecodePicture(QIODevice& device, int frame, std::uint64_t pixelLimit) {
    return decode::DecodeWithQt(device, frame, pixelLimit);
}

}  // namespace quirelle
