#include "platform/decode/picture_decoder.h"

#include <QIODevice>

#include "platform/decode/decode_support.h"
#include "platform/decode/png_decoder.h"
#include "platform/decode/qt_decoder.h"

namespace quirelle {

namespace {

// Enough to tell every format apart by its signature.
constexpr qint64 kSignatureBytes = 32;

}  // namespace

HeaderInfo ProbePictureHeader(QIODevice& device) {
    const QByteArray head = decode::Head(device, kSignatureBytes);
    if (decode::IsPng(head))
        return decode::ProbePng(device);
    return decode::ProbeWithQt(device);
}

DecodeResult DecodePicture(QIODevice& device, int frame, std::uint64_t pixelLimit) {
    const QByteArray head = decode::Head(device, kSignatureBytes);
    if (decode::IsPng(head)) {
        if (frame != 0)
            return decode::NoSuchFrame(frame);
        return decode::DecodePng(device, pixelLimit);
    }
    return decode::DecodeWithQt(device, frame, pixelLimit);
}

}  // namespace quirelle
