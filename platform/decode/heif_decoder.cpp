#include "platform/decode/heif_decoder.h"

#include <QColorSpace>
#include <QIODevice>
#include <QPointF>

#include <dav1d/dav1d.h>
#include <libheif/heif.h>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "platform/decode/decode_support.h"
#include "platform/decode/heif_av1_plugin.h"
#include "platform/decode/heif_coded_size.h"

namespace quirelle::decode {
namespace {

struct ContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleRelease {
    void operator()(const heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};
struct NclxFree {
    void operator()(heif_color_profile_nclx* nclx) const { heif_nclx_color_profile_free(nclx); }
};

// libheif reads the file through the device as it needs it, so that a probe
// does not load the whole picture.
struct DeviceReader {
    QIODevice* device;
    qint64 size;
};

int64_t ReaderPosition(void* user) {
    return static_cast<DeviceReader*>(user)->device->pos();
}

int ReaderRead(void* data, size_t size, void* user) {
    auto* reader = static_cast<DeviceReader*>(user);
    const qint64 got = reader->device->read(static_cast<char*>(data), static_cast<qint64>(size));
    return got == static_cast<qint64>(size) ? 0 : -1;
}

int ReaderSeek(int64_t position, void* user) {
    return static_cast<DeviceReader*>(user)->device->seek(position) ? 0 : -1;
}

heif_reader_grow_status ReaderWait(int64_t target, void* user) {
    return target <= static_cast<DeviceReader*>(user)->size
               ? heif_reader_grow_status_size_reached
               : heif_reader_grow_status_size_beyond_eof;
}

constexpr heif_reader kDeviceReader = {1, ReaderPosition, ReaderRead, ReaderSeek, ReaderWait};

Reason ReasonOf(const heif_error& error) {
    if (error.code == heif_error_Memory_allocation_error &&
        error.subcode != heif_suberror_Security_limit_exceeded)
        return kNoMemory;
    if (error.code == heif_error_Unsupported_filetype ||
        (error.code == heif_error_Unsupported_feature &&
         error.subcode == heif_suberror_Unsupported_codec))
        return kUnreadableFormat;
    return kDamaged;
}

// libheif refuses a file whose pictures pass its own size limit before
// it tells their size.
bool IsPastLibheifsLimit(const heif_error& error) {
    return error.code != heif_error_Ok && error.subcode == heif_suberror_Security_limit_exceeded;
}

// The largest size the container's boxes declare for a picture (ispe, or
// the coded size where none is declared); 0 x 0 when they tell none.
CodedPicture LargestDeclared(QIODevice& device) {
    CodedPicture largest;
    const std::optional<std::vector<CodedPicture>> pictures = ReadCodedPictures(device);
    for (const CodedPicture& picture : pictures.value_or(std::vector<CodedPicture>{})) {
        CodedPicture size = picture;
        if (size.declaredWidth > 0 && size.declaredHeight > 0) {
            size.width = size.declaredWidth;
            size.height = size.declaredHeight;
        }
        if (size.width * size.height > largest.width * largest.height)
            largest = size;
    }
    return largest;
}

DecodeResult FromError(const heif_error& error) {
    const Reason reason = ReasonOf(error);
    if (reason == kNoMemory)
        return OutOfMemory();
    return Refused(reason);
}

class PrimaryImage {
public:
    heif_error Open(QIODevice& device) {
        // The decoders register once, whichever thread first opens a file;
        // they stay for the life of the process.
        static const heif_error initialised = [] {
            const heif_error error = heif_init(nullptr);
            return error.code == heif_error_Ok ? RegisterAv1Decoder() : error;
        }();
        if (initialised.code != heif_error_Ok)
            return initialised;
        m_reader = {&device, device.size()};
        m_context.reset(heif_context_alloc());
        if (!m_context || !device.seek(0))
            return {heif_error_Memory_allocation_error, heif_suberror_Unspecified, ""};
        heif_error error =
            heif_context_read_from_reader(m_context.get(), &kDeviceReader, &m_reader, nullptr);
        if (error.code != heif_error_Ok)
            return error;
        heif_image_handle* handle = nullptr;
        error = heif_context_get_primary_image_handle(m_context.get(), &handle);
        m_handle.reset(handle);
        return error;
    }
    const heif_image_handle* handle() const { return m_handle.get(); }
    heif_item_id id() const {
        heif_item_id id = 0;
        return heif_context_get_primary_image_ID(m_context.get(), &id).code == heif_error_Ok ? id
                                                                                          : 0;
    }

private:
    DeviceReader m_reader{};
    std::unique_ptr<heif_context, ContextFree> m_context;
    std::unique_ptr<const heif_image_handle, HandleRelease> m_handle;
};

// The colour space the file states: an ICC profile, or the coded
// primaries and transfer (nclx) where they name a space Qt knows. BT.709
// with the sRGB curve, the usual case, is sRGB and left unstated.
QColorSpace ColourSpace(const heif_image_handle* handle) {
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
    if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
        QByteArray icc(static_cast<qsizetype>(heif_image_handle_get_raw_color_profile_size(handle)),
                       '\0');
        if (!icc.isEmpty() &&
            heif_image_handle_get_raw_color_profile(handle, icc.data()).code == heif_error_Ok)
            return QColorSpace::fromIccProfile(icc);
        return {};
    }
    heif_color_profile_nclx* raw = nullptr;
    const heif_error error = heif_image_handle_get_nclx_color_profile(handle, &raw);
    // Freed even when libheif reports an error after allocating it.
    const std::unique_ptr<heif_color_profile_nclx, NclxFree> nclx(raw);
    if (error.code != heif_error_Ok || !nclx)
        return {};
    QColorSpace::TransferFunction transfer;
    switch (nclx->transfer_characteristics) {
        case heif_transfer_characteristic_linear:
            transfer = QColorSpace::TransferFunction::Linear;
            break;
        case heif_transfer_characteristic_ITU_R_BT_470_6_System_M:
            transfer = QColorSpace::TransferFunction::Gamma;
            break;
        default:
            // The BT.709 family of curves is shown like sRGB's by viewers.
            transfer = QColorSpace::TransferFunction::SRgb;
            break;
    }
    QColorSpace::Primaries primaries;
    switch (nclx->color_primaries) {
        case heif_color_primaries_SMPTE_EG_432_1:
            primaries = QColorSpace::Primaries::DciP3D65;
            break;
        case heif_color_primaries_ITU_R_BT_709_5:
        case heif_color_primaries_unspecified:
            primaries = QColorSpace::Primaries::SRgb;
            break;
        default:
            return QColorSpace(QPointF(nclx->color_primary_white_x, nclx->color_primary_white_y),
                               QPointF(nclx->color_primary_red_x, nclx->color_primary_red_y),
                               QPointF(nclx->color_primary_green_x, nclx->color_primary_green_y),
                               QPointF(nclx->color_primary_blue_x, nclx->color_primary_blue_y),
                               transfer, 2.2f);
    }
    if (primaries == QColorSpace::Primaries::SRgb &&
        transfer == QColorSpace::TransferFunction::SRgb)
        return {};
    return QColorSpace(primaries, transfer, 2.2f);
}

// The codecs size their frames by the stream's own parameters, not by the
// size the container declares, so a file declaring a few pixels can make
// them take gigabytes. A coded picture far larger than what its items
// declare is damage; the limit holds for every one of them. Coded HEVC
// frames round up to whole coding blocks, so the comparison allows for
// that before the factor.
DecodeResult CheckCodedPictures(const std::optional<std::vector<CodedPicture>>& pictures,
                                std::uint64_t pixelLimit, std::uint64_t fileBytes) {
    constexpr std::uint64_t kBlock = 64;
    constexpr std::uint64_t kLeeway = 4;
    if (!pictures)
        return Damaged();
    for (const CodedPicture& picture : *pictures) {
        const std::uint64_t declared = ((picture.declaredWidth + kBlock - 1) / kBlock * kBlock) *
                                       ((picture.declaredHeight + kBlock - 1) / kBlock * kBlock);
        if (declared > 0 && picture.width * picture.height > kLeeway * declared)
            return Damaged();
        const DecodeResult checked =
            CheckSize(picture.width, picture.height, pixelLimit, fileBytes, 0);
        if (!checked.ok)
            return checked;
    }
    DecodeResult result;
    result.ok = true;
    return result;
}

void ReleaseImage(void* image) {
    heif_image_release(static_cast<heif_image*>(image));
}

// The matrices a JFIF JPEG's YCbCr is: BT.601 as BT.470 System B/G and
// SMPTE 170M number it, and none stated, which libheif takes for BT.601.
bool IsBt601(int matrix) {
    return matrix == heif_matrix_coefficients_unspecified ||
           matrix == heif_matrix_coefficients_ITU_R_BT_470_6_System_B_G ||
           matrix == heif_matrix_coefficients_ITU_R_BT_601_6;
}

// The chroma of the planes DecodeInto::JpegPlanes gives (see DecodeHeif),
// or heif_chroma_undefined when the picture has to be turned into RGB.
// Libheif, which makes the RGB, takes the matrix and range from the
// container where it states them and from the stream otherwise, and a file
// may state both: both must be BT.601 at full range.
heif_chroma JpegPlanesChroma(const heif_image_handle* handle,
                             const std::vector<CodedPicture>& pictures) {
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
    if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC ||
        ColourSpace(handle).isValid() || heif_image_handle_get_luma_bits_per_pixel(handle) != 8 ||
        heif_image_handle_get_chroma_bits_per_pixel(handle) != 8)
        return heif_chroma_undefined;
    heif_color_profile_nclx* raw = nullptr;
    const heif_error error = heif_image_handle_get_nclx_color_profile(handle, &raw);
    const std::unique_ptr<heif_color_profile_nclx, NclxFree> nclx(raw);
    if (error.code == heif_error_Ok && nclx &&
        (!IsBt601(nclx->matrix_coefficients) || !nclx->full_range_flag))
        return heif_chroma_undefined;
    const CodedColour* coded = nullptr;
    for (const CodedPicture& picture : pictures) {
        const CodedColour& colour = picture.colour;
        if (picture.canvas)
            continue;
        if (!colour.known)
            return heif_chroma_undefined;  // an HEVC stream
        if (colour.monochrome)
            continue;  // an alpha plane's stream
        if (colour.bitDepth != 8 || !IsBt601(colour.matrix) || !colour.fullRange ||
            (coded && (colour.chromaShiftX != coded->chromaShiftX ||
                       colour.chromaShiftY != coded->chromaShiftY)))
            return heif_chroma_undefined;
        coded = &colour;
    }
    if (!coded)
        return heif_chroma_undefined;
    if (coded->chromaShiftX == 0)
        return coded->chromaShiftY == 0 ? heif_chroma_444 : heif_chroma_undefined;
    return coded->chromaShiftY == 1 ? heif_chroma_420 : heif_chroma_422;
}

// The primary image as the planes of dav1d's frame, decoded from the
// item's stream here rather than through libheif, which turns every
// picture into RGB on its way (and back into YCbCr when asked for that).
// Nullopt when the container changes what the stream shows, or the frame
// is not what its headers promised: then it is decoded as an image.
std::optional<DecodeResult> DecodeJpegPlanes(QIODevice& device, const PrimaryImage& primary,
                                             heif_chroma chroma, std::uint64_t pixelLimit,
                                             std::uint64_t fileBytes) {
    const std::optional<QByteArray> stream = UntransformedAv1Stream(device, primary.id());
    const heif_image_handle* handle = primary.handle();
    if (!stream)
        return std::nullopt;
    const int width = heif_image_handle_get_width(handle);
    const int height = heif_image_handle_get_height(handle);
    auto frame = std::make_shared<Dav1dPicture>();
    const int rc = DecodeAv1Frame(reinterpret_cast<const std::uint8_t*>(stream->constData()),
                                  static_cast<std::size_t>(stream->size()), *frame);
    if (rc == DAV1D_ERR(ENOMEM))
        return OutOfMemory();
    if (rc < 0)
        return Damaged();
    const std::shared_ptr<Dav1dPicture> picture(frame.get(), [frame](Dav1dPicture* p) mutable {
        dav1d_picture_unref(p);
        frame.reset();
    });
    const Dav1dPixelLayout layout = chroma == heif_chroma_444   ? DAV1D_PIXEL_LAYOUT_I444
                                    : chroma == heif_chroma_422 ? DAV1D_PIXEL_LAYOUT_I422
                                                                : DAV1D_PIXEL_LAYOUT_I420;
    if (picture->p.layout != layout || picture->p.bpc != 8 || picture->p.w != width ||
        picture->p.h != height || !picture->seq_hdr || !IsBt601(picture->seq_hdr->mtrx) ||
        picture->seq_hdr->color_range == 0)
        return std::nullopt;
    DecodeResult result = CheckSize(width, height, pixelLimit, fileBytes, 0);
    if (!result.ok)
        return result;
    JpegPlanes& planes = result.picture.planes;
    planes.width = width;
    planes.height = height;
    planes.chromaShiftX = layout == DAV1D_PIXEL_LAYOUT_I444 ? 0 : 1;
    planes.chromaShiftY = layout == DAV1D_PIXEL_LAYOUT_I420 ? 1 : 0;
    for (int c = 0; c < 3; ++c) {
        planes.data[c] = static_cast<const std::uint8_t*>(picture->data[c]);
        planes.stride[c] = picture->stride[c == 0 ? 0 : 1];
    }
    planes.owner = picture;
    return result;
}

// dav1d's frame and what it decodes with beside it (a frame's worth of
// loop filter and prediction buffers, at most), in bytes a pixel.
double JpegPlanesBytesPerPixel(heif_chroma chroma) {
    const double planes = chroma == heif_chroma_444 ? 3 : chroma == heif_chroma_422 ? 2 : 1.5;
    return 2 * planes;
}

}  // namespace

HeaderInfo ProbeHeif(QIODevice& device) {
    PrimaryImage primary;
    const heif_error error = primary.Open(device);
    if (IsPastLibheifsLimit(error)) {
        // Its size, so that the conversion refuses it as too large.
        const CodedPicture declared = LargestDeclared(device);
        if (declared.width == 0)
            return HeaderRefused(kDamaged);
        HeaderInfo info;
        info.ok = true;
        info.width = static_cast<std::uint32_t>(declared.width);
        info.height = static_cast<std::uint32_t>(declared.height);
        return info;
    }
    if (error.code != heif_error_Ok)
        return HeaderRefused(ReasonOf(error));
    HeaderInfo info;
    info.ok = true;
    info.width = static_cast<std::uint32_t>(heif_image_handle_get_width(primary.handle()));
    info.height = static_cast<std::uint32_t>(heif_image_handle_get_height(primary.handle()));
    const bool alpha = heif_image_handle_has_alpha_channel(primary.handle()) != 0;
    info.bytesPerPixel = alpha ? 4 : 3;
    info.format = alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
    // The decoded YCbCr planes (up to 3 bytes a pixel at 4:4:4) and the
    // codec's own frames, beside libheif's RGB image. Deeper than 8 bits,
    // each plane holds 2 bytes a sample, in the codec's frames, libheif's
    // copy and the 16-bit RGB it turns to 8 bits. libde265 keeps more frames
    // than dav1d: at 12 megapixels an 8-bit HEIC holds 10.2 bytes a pixel,
    // a 10-bit one 18.2; an AVIF 6.4 to 6.7 at 8 bits, 12.2 to 12.4 at 12.
    // A stream whose coding is not read (HEVC's) counts as HEVC's.
    const std::optional<std::vector<CodedPicture>> pictures = ReadCodedPictures(device);
    bool hevc = !pictures;
    for (const CodedPicture& picture : pictures.value_or(std::vector<CodedPicture>{}))
        hevc = hevc || (!picture.canvas && !picture.colour.known);
    const bool deep = heif_image_handle_get_luma_bits_per_pixel(primary.handle()) > 8 ||
                      heif_image_handle_get_chroma_bits_per_pixel(primary.handle()) > 8;
    info.workingBytesPerPixel = hevc ? (deep ? 16 : 8) : (deep ? 10 : 5);
    // A picture with alpha is laid over white from its RGB.
    if (!alpha) {
        const heif_chroma chroma =
            pictures ? JpegPlanesChroma(primary.handle(), *pictures) : heif_chroma_undefined;
        info.jpegPlanes =
            chroma != heif_chroma_undefined &&
            UntransformedAv1Stream(device, primary.id()).has_value();
        if (info.jpegPlanes)
            info.jpegPlanesBytesPerPixel = JpegPlanesBytesPerPixel(chroma);
    }
    return info;
}

DecodeResult DecodeHeif(QIODevice& device, std::uint64_t pixelLimit, DecodeInto into) {
    const auto fileBytes = static_cast<std::uint64_t>(device.size());
    PrimaryImage primary;
    heif_error error = primary.Open(device);
    if (IsPastLibheifsLimit(error)) {
        const CodedPicture declared = LargestDeclared(device);
        if (declared.width == 0)
            return Damaged();
        const DecodeResult refused =
            CheckSize(declared.width, declared.height, pixelLimit, fileBytes,
                      LeastFileBytes(declared.width, declared.height));
        // libheif's limit is far above any this program sets.
        return refused.ok ? Refused(TooLargeReason(declared.width, declared.height, pixelLimit))
                          : refused;
    }
    if (error.code != heif_error_Ok)
        return FromError(error);
    const heif_image_handle* handle = primary.handle();
    const int width = heif_image_handle_get_width(handle);
    const int height = heif_image_handle_get_height(handle);
    if (width <= 0 || height <= 0)
        return Damaged();
    DecodeResult result =
        CheckSize(width, height, pixelLimit, fileBytes, LeastFileBytes(width, height));
    if (!result.ok)
        return result;
    const std::optional<std::vector<CodedPicture>> pictures = ReadCodedPictures(device);
    const DecodeResult coded = CheckCodedPictures(pictures, pixelLimit, fileBytes);
    if (!coded.ok)
        return coded;
    const heif_chroma planesChroma = into == DecodeInto::JpegPlanes
                                         ? JpegPlanesChroma(handle, *pictures)
                                         : heif_chroma_undefined;
    if (planesChroma != heif_chroma_undefined &&
        heif_image_handle_has_alpha_channel(handle) == 0) {
        std::optional<DecodeResult> planes =
            DecodeJpegPlanes(device, primary, planesChroma, pixelLimit, fileBytes);
        if (planes)
            return std::move(*planes);
    }

    const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
    const std::unique_ptr<heif_decoding_options, OptionsFree> options(
        heif_decoding_options_alloc());
    if (!options)
        return OutOfMemory();
    options->convert_hdr_to_8bit = 1;
    heif_image* image = nullptr;
    error = heif_decode_image(handle, &image, heif_colorspace_RGB,
                              alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                              options.get());
    if (error.code != heif_error_Ok) {
        heif_image_release(image);
        return FromError(error);
    }
    int stride = 0;
    uint8_t* pixels = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    const int decodedWidth = heif_image_get_primary_width(image);
    const int decodedHeight = heif_image_get_primary_height(image);
    if (pixels == nullptr || decodedWidth <= 0 || decodedHeight <= 0) {
        heif_image_release(image);
        return Damaged();
    }
    // The coded stream may hold a frame of another size than the header
    // declared; the limit holds for what was decoded too.
    if (decodedWidth != width || decodedHeight != height) {
        const DecodeResult checked =
            CheckSize(decodedWidth, decodedHeight, pixelLimit, fileBytes, 0);
        if (!checked.ok) {
            heif_image_release(image);
            return checked;
        }
    }
    // The image keeps libheif's buffer and releases it when the last copy
    // goes: no copy of the pixels is made here.
    QImage::Format format = QImage::Format_RGB888;
    if (alpha) {
        format = heif_image_handle_is_premultiplied_alpha(handle)
                     ? QImage::Format_RGBA8888_Premultiplied
                     : QImage::Format_RGBA8888;
    }
    result.picture.image =
        QImage(pixels, decodedWidth, decodedHeight, stride, format, ReleaseImage, image);
    if (result.picture.image.isNull()) {
        heif_image_release(image);
        return OutOfMemory();
    }
    result.picture.image.setColorSpace(ColourSpace(handle));
    result.ok = true;
    return result;
}

}  // namespace quirelle::decode
