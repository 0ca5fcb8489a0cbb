#include "platform/decode/picture_decoder.h"

#include <QIODevice>

#include "platform/decode/decode_support.h"
#include "platform/decode/heif_decoder.h"
#include "platform/decode/jxl_decoder.h"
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
    if (decode::IsHeif(head))
        return decode::ProbeHeif(device);
    if (decode::IsJxl(head))
        return decode::ProbeJxl(device);
    return decode::ProbeWithQt(device);
}

DecodeResult DecodePicture(QIODevice& device, int frame, std::uint64_t pixelLimit) {
    const QByteArray head = decode::Head(device, kSignatureBytes);
    // These formats give one picture: the primary image of a HEIF file,
    // the first frame of a JPEG XL animation.
    const bool png = decode::IsPng(head);
    const bool heif = !png && decode::IsHeif(head);
    const bool jxl = !png && !heif && decode::IsJxl(head);
    if ((png || heif || jxl) && frame != 0)
        return decode::NoSuchFrame(frame);
    if (png)
        return decode::DecodePng(device, pixelLimit);
    if (heif)
        return decode::DecodeHeif(device, pixelLimit);
    if (jxl)
        return decode::DecodeJxl(device, pixelLimit);
    return decode::DecodeWithQt(device, frame, pixelLimit);
}

}  // namespace quirelle
