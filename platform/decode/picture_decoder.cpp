#include "platform/decode/picture_decoder.h"

#include <QIODevice>

#include "platform/decode/bmp_decoder.h"
#include "platform/decode/decode_support.h"
#include "platform/decode/heif_decoder.h"
#include "platform/decode/jxl_decoder.h"
#include "platform/decode/png_decoder.h"
#include "platform/decode/qt_decoder.h"
#include "platform/decode/tiff_decoder.h"

namespace quirelle {
namespace {

// Enough to tell every format apart by its signature, and a BMP's kind by
// its headers and masks.
constexpr qint64 kSignatureBytes = 160;

enum class Reader { Png, Heif, Jxl, BitFieldBmp, Tiff, Qt };

Reader ReaderFor(QIODevice& device) {
    const QByteArray head = decode::Head(device, kSignatureBytes);
    if (decode::IsPng(head))
        return Reader::Png;
    if (decode::IsHeif(head))
        return Reader::Heif;
    if (decode::IsJxl(head))
        return Reader::Jxl;
    if (decode::IsBitFieldBmp(head))
        return Reader::BitFieldBmp;
    if (decode::IsTiff(head))
        return Reader::Tiff;
    return Reader::Qt;
}

}  // namespace

HeaderInfo ProbePictureHeader(QIODevice& device) {
    switch (ReaderFor(device)) {
        case Reader::Png:
            return decode::ProbePng(device);
        case Reader::Heif:
            return decode::ProbeHeif(device);
        case Reader::Jxl:
            return decode::ProbeJxl(device);
        case Reader::BitFieldBmp:
            return decode::ProbeBitFieldBmp(device);
        case Reader::Tiff:
            return decode::ProbeTiff(device);
        case Reader::Qt:
            break;
    }
    return decode::ProbeWithQt(device);
}

DecodeResult DecodePicture(QIODevice& device, int frame, std::uint64_t pixelLimit) {
    const Reader reader = ReaderFor(device);
    // Only TIFF pages and the frames of Qt's animated formats are numbered;
    // the others give one picture each (the primary image of a HEIF file,
    // the first frame of a JPEG XL animation).
    if (frame != 0 && reader != Reader::Tiff && reader != Reader::Qt)
        return decode::NoSuchFrame(frame);
    switch (reader) {
        case Reader::Png:
            return decode::DecodePng(device, pixelLimit);
        case Reader::Heif:
            return decode::DecodeHeif(device, pixelLimit);
        case Reader::Jxl:
            return decode::DecodeJxl(device, pixelLimit);
        case Reader::BitFieldBmp:
            return decode::DecodeBitFieldBmp(device, pixelLimit);
        case Reader::Tiff:
            return decode::DecodeTiff(device, frame, pixelLimit);
        case Reader::Qt:
            break;
    }
    return decode::DecodeWithQt(device, frame, pixelLimit);
}

}  // namespace quirelle
