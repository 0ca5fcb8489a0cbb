#include "platform/decode/tiff_decoder.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFileDevice>
#include <QIODevice>
#include <QTransform>

#include <tiffio.h>
#include <cstdarg>
#include <memory>
#include <new>
#include <vector>

#include "platform/decode/decode_support.h"

namespace quirelle::decode {
namespace {

// No single buffer libtiff takes for a strip or tile of a page within the
// pixel limit comes near this; a damaged header asking for more is refused.
constexpr tmsize_t kMaxTiffBuffer = tmsize_t{1} << 30;

// The file as libtiff sees it. Mapped in memory where the device allows:
// libtiff reads a mapped file leniently (a tile or strip whose byte count
// is larger than its pixels need is read, as other programs do), and refuses
// such a file when it must read it piecemeal.
struct Source {
    QIODevice* device = nullptr;
    const uchar* mapped = nullptr;
    qint64 size = 0;
};

QIODevice* DeviceOf(thandle_t handle) {
    return static_cast<Source*>(handle)->device;
}

void Map(Source& source) {
    source.size = source.device->size();
    if (auto* file = qobject_cast<QFileDevice*>(source.device)) {
        source.mapped = source.size > 0 ? file->map(0, source.size) : nullptr;
    } else if (auto* buffer = qobject_cast<QBuffer*>(source.device)) {
        source.mapped = reinterpret_cast<const uchar*>(buffer->data().constData());
    }
}

int MapProc(thandle_t handle, tdata_t* base, toff_t* size) {
    const auto* source = static_cast<Source*>(handle);
    if (source->mapped == nullptr)
        return 0;
    *base = const_cast<uchar*>(source->mapped);
    *size = static_cast<toff_t>(source->size);
    return 1;
}

tsize_t DeviceRead(thandle_t handle, tdata_t data, tsize_t size) {
    return static_cast<tsize_t>(DeviceOf(handle)->read(static_cast<char*>(data), size));
}

tsize_t DeviceWrite(thandle_t, tdata_t, tsize_t) {
    return -1;
}

toff_t DeviceSeek(thandle_t handle, toff_t offset, int whence) {
    QIODevice* device = DeviceOf(handle);
    qint64 target = static_cast<qint64>(offset);
    if (whence == SEEK_CUR)
        target += device->pos();
    else if (whence == SEEK_END)
        target += device->size();
    if (target < 0 || !device->seek(target))
        return static_cast<toff_t>(-1);
    return static_cast<toff_t>(target);
}

int DeviceClose(thandle_t) {
    return 0;
}

toff_t DeviceSize(thandle_t handle) {
    return static_cast<toff_t>(DeviceOf(handle)->size());
}

// The mapping goes with the device (QFile unmaps when it closes).
void UnmapProc(thandle_t, tdata_t, toff_t) {}

// libtiff's messages would go to standard error from every thread; the
// reason the user sees comes from the result instead.
int Quiet(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct TiffClose {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffClose>;

TiffPtr Open(Source& source) {
    if (!source.device->seek(0))
        return nullptr;
    Map(source);
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxTiffBuffer);
    TiffPtr tiff(TIFFClientOpenExt("picture", "r", &source, DeviceRead, DeviceWrite, DeviceSeek,
                                   DeviceClose, DeviceSize, MapProc, UnmapProc, options));
    TIFFOpenOptionsFree(options);
    return tiff;
}

double Dpi(TIFF* tiff, ttag_t tag) {
    float value = 0;
    uint16_t unit = RESUNIT_INCH;
    if (!TIFFGetField(tiff, tag, &value) || value <= 0)
        return 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (unit == RESUNIT_CENTIMETER)
        return value * 2.54;
    return unit == RESUNIT_INCH ? value : 0;
}

QColorSpace ColourSpace(TIFF* tiff) {
    uint32_t length = 0;
    void* profile = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &length, &profile) || length == 0)
        return {};
    return QColorSpace::fromIccProfile(
        QByteArray(static_cast<const char*>(profile), static_cast<qsizetype>(length)));
}

int PageCount(TIFF* tiff) {
    const tdir_t count = TIFFNumberOfDirectories(tiff);
    return count > 0 ? static_cast<int>(count) : 1;
}

// A first extra sample left unspecified is what writers put for an alpha
// they did not describe (scientific tools, ImageMagick's "unspecified");
// libtiff's reader takes it for premultiplied, which such alpha rarely is,
// and the picture comes out far too light. Read as straight alpha, as
// ImageMagick and GIMP read it. Only the directory in memory changes.
void UnspecifiedAsStraightAlpha(TIFF* tiff) {
    uint16_t count = 0;
    uint16_t* kinds = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds) || count == 0 ||
        kinds[0] != EXTRASAMPLE_UNSPECIFIED)
        return;
    std::vector<uint16_t> described(kinds, kinds + count);
    described[0] = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, count, described.data());
}

bool IsQuarterTurn(int orientation) {
    return orientation >= ORIENTATION_LEFTTOP;
}

}  // namespace

HeaderInfo ProbeTiff(QIODevice& device) {
    Source source{&device};
    const TiffPtr tiff = Open(source);
    if (!tiff)
        return HeaderRefused(kDamaged);
    uint32_t width = 0, height = 0;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ORIENTATION, &orientation);
    HeaderInfo info;
    info.ok = true;
    info.width = IsQuarterTurn(orientation) ? height : width;
    info.height = IsQuarterTurn(orientation) ? width : height;
    info.frameCount = PageCount(tiff.get());
    uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISWHITE;
    uint16_t extra = 0;
    uint16_t* extraTypes = nullptr;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
    TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    info.oneBit = bits == 1 && samples == 1;
    info.palette = photometric == PHOTOMETRIC_PALETTE;
    // Read as RGBA words, then turned into a copy (or made grey) when the
    // page is not stored upright.
    info.format = extra > 0 ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBX8888;
    info.bytesPerPixel = 4;
    info.workingBytesPerPixel = 1 + (orientation != ORIENTATION_TOPLEFT || samples == 1 ? 4 : 0);
    return info;
}

DecodeResult DecodeTiff(QIODevice& device, int page, std::uint64_t pixelLimit) {
    const auto fileBytes = static_cast<std::uint64_t>(device.size());
    Source source{&device};
    const TiffPtr tiff = Open(source);
    if (!tiff)
        return Damaged();
    const int pages = PageCount(tiff.get());
    if (page < 0 || page >= pages)
        return NoSuchFrame(page);
    if (!TIFFSetDirectory(tiff.get(), static_cast<tdir_t>(page)))
        return Damaged();

    UnspecifiedAsStraightAlpha(tiff.get());
    char message[1024] = {};
    TIFFRGBAImage rgba{};
    if (!TIFFRGBAImageOK(tiff.get(), message) || !TIFFRGBAImageBegin(&rgba, tiff.get(), 0, message))
        return Damaged();
    const std::unique_ptr<TIFFRGBAImage, void (*)(TIFFRGBAImage*)> end(&rgba, TIFFRGBAImageEnd);
    const int orientation = rgba.orientation;
    DecodeResult result = CheckSize(rgba.width, rgba.height, pixelLimit, fileBytes,
                                    LeastFileBytes(rgba.width, rgba.height));
    if (!result.ok)
        return result;

    QImage stored;
    try {
        stored =
            QImage(static_cast<int>(rgba.width), static_cast<int>(rgba.height),
                   rgba.alpha ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBX8888);
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    }
    if (stored.isNull())
        return OutOfMemory();
    // Rows as stored; the turn is applied below for all eight orientations
    // (libtiff's own covers only the flips). Each pixel is R, G, B, A in
    // memory on a little-endian machine, as RGBA8888 keeps them.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "TIFF pixels are packed for little-endian");
    rgba.req_orientation = rgba.orientation;
    if (!TIFFRGBAImageGet(&rgba, reinterpret_cast<uint32_t*>(stored.bits()), rgba.width,
                          rgba.height))
        return Damaged();

    // A grey page stays grey, so that it is encoded with one component.
    const bool grey = (rgba.photometric == PHOTOMETRIC_MINISBLACK ||
                       rgba.photometric == PHOTOMETRIC_MINISWHITE) &&
                      rgba.samplesperpixel == 1;
    if (grey)
        stored = stored.convertToFormat(QImage::Format_Grayscale8);
    result.picture.image = Upright(stored, orientation);
    if (result.picture.image.isNull())
        return OutOfMemory();
    result.picture.image.setColorSpace(ColourSpace(tiff.get()));
    result.picture.dpiX = Dpi(tiff.get(), TIFFTAG_XRESOLUTION);
    result.picture.dpiY = Dpi(tiff.get(), TIFFTAG_YRESOLUTION);
    if (IsQuarterTurn(orientation))
        std::swap(result.picture.dpiX, result.picture.dpiY);
    result.picture.frameCount = pages;
    result.picture.palette = rgba.photometric == PHOTOMETRIC_PALETTE;
    return result;
}

}  // namespace quirelle::decode
