/*
 * Turns a JPEG XL file into header facts or an 8-bit QImage by driving libjxl from one event to
 * the next. Both entry points work on a Session, which holds the decoder, the file's bytes and a
 * flag for failed allocations that Failed reads to choose the reason. The probe stops at the basic
 * information. The decode goes on to the first full frame, each event using what earlier ones
 * left: the basic information gives the size and channels, from which the image is made that
 * libjxl then writes into.
 */
#include "platform/decode/jxl_decoder.h"

#include <QColorSpace>
#include <QIODevice>

#include <jxl/decode.h>
#include <cstdlib>
#include <memory>
#include <new>

#include "platform/decode/decode_support.h"

namespace quirelle::decode {
namespace {

// libjxl takes its memory through this, so that a failed allocation is told
// from a damaged file.
struct MemoryWatch {
    // Nothing clears this, so one failed allocation marks the whole session.
    bool failed = false;
};

// `opaque` is the first member of the JxlMemoryManager, here the session's own MemoryWatch. The
// null still goes back to libjxl, which then fails in its own way.
void* Allocate(void* opaque, size_t size) {
    void* memory = std::malloc(size);
    if (memory == nullptr)
        static_cast<MemoryWatch*>(opaque)->failed = true;
    return memory;
}

void Release(void*, void* address) {
    std::free(address);
}

struct DecoderDestroy {
    void operator()(JxlDecoder* decoder) const { JxlDecoderDestroy(decoder); }
};

// Grey has no primaries, so white point and transfer function settle it alone.
bool IsSrgb(const JxlColorEncoding& encoding) {
    return encoding.white_point == JXL_WHITE_POINT_D65 &&
           encoding.transfer_function == JXL_TRANSFER_FUNCTION_SRGB &&
           (encoding.color_space == JXL_COLOR_SPACE_GRAY ||
            (encoding.color_space == JXL_COLOR_SPACE_RGB &&
             encoding.primaries == JXL_PRIMARIES_SRGB));
}

JxlColorEncoding Srgb(bool gray) {
    JxlColorEncoding encoding{};
    encoding.color_space = gray ? JXL_COLOR_SPACE_GRAY : JXL_COLOR_SPACE_RGB;
    encoding.white_point = JXL_WHITE_POINT_D65;
    encoding.primaries = JXL_PRIMARIES_SRGB;
    encoding.transfer_function = JXL_TRANSFER_FUNCTION_SRGB;
    encoding.rendering_intent = JXL_RENDERING_INTENT_PERCEPTUAL;
    return encoding;
}

// The colour space of the decoded pixels; invalid when they are sRGB.
QColorSpace DataColourSpace(const JxlDecoder* decoder) {
    // A profile that cannot be put as an encoding makes this call fail, and the ICC profile is
    // tried instead. An invalid result can therefore also mean that no usable profile was found.
    JxlColorEncoding encoding{};
    if (JxlDecoderGetColorAsEncodedProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                           &encoding) == JXL_DEC_SUCCESS &&
        IsSrgb(encoding))
        return {};
    size_t size = 0;
    if (JxlDecoderGetICCProfileSize(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) !=
            JXL_DEC_SUCCESS ||
        size == 0)
        return {};
    QByteArray icc(static_cast<qsizetype>(size), '\0');
    if (JxlDecoderGetColorAsICCProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                       reinterpret_cast<uint8_t*>(icc.data()),
                                       size) != JXL_DEC_SUCCESS)
        return {};
    return QColorSpace::fromIccProfile(icc);
}

// The order of the members matters: `manager` takes the address of `memory`, and `decoder` is
// created from `manager`. In destruction the decoder goes before both, while Release can still
// serve it. A Session must stay where it was built, since a moved one would leave the manager
// pointing at the old `memory`.
struct Session {
    MemoryWatch memory;
    JxlMemoryManager manager{&memory, Allocate, Release};
    std::unique_ptr<JxlDecoder, DecoderDestroy> decoder{JxlDecoderCreate(&manager)};
    QByteArray bytes;
};

// Feeds the whole file and subscribes to `events`; the decoder applies the
// file's orientation (its default).
DecodeResult Start(QIODevice& device, Session& session, int events) {
    if (!session.decoder)
        return OutOfMemory();
    DecodeResult read = ReadAll(device, session.bytes);
    if (!read.ok)
        return read;
    JxlDecoder* decoder = session.decoder.get();
    // libjxl does not copy the input: `session.bytes` must stay unchanged for as long as the
    // decoder reads. Events have to be subscribed to before the first JxlDecoderProcessInput.
    if (JxlDecoderSubscribeEvents(decoder, events) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(decoder, reinterpret_cast<const uint8_t*>(session.bytes.constData()),
                           static_cast<size_t>(session.bytes.size())) != JXL_DEC_SUCCESS)
        return Damaged();
    // Says that these bytes are the whole file, so that libjxl expects no more.
    JxlDecoderCloseInput(decoder);
    return read;
}

DecodeResult Failed(const Session& session) {
    return session.memory.failed ? OutOfMemory() : Damaged();
}

// Grey with alpha becomes RGBA8888 too, and deeper samples are brought to 8 bits. The probe and
// the decode both ask here, so the format foretold is the one delivered.
QImage::Format FormatFor(const JxlBasicInfo& info) {
    if (info.alpha_bits > 0)
        return QImage::Format_RGBA8888;
    return info.num_color_channels == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888;
}

HeaderInfo Header(const JxlBasicInfo& info) {
    HeaderInfo header;
    header.ok = true;
    header.width = info.xsize;
    header.height = info.ysize;
    header.format = FormatFor(info);
    header.bytesPerPixel = QImage::toPixelFormat(header.format).bitsPerPixel() / 8;
    // libjxl's own frame, in planes of its own, beside the image it fills.
    header.workingBytesPerPixel = 3;
    return header;
}

}  // namespace

HeaderInfo ProbeJxl(QIODevice& device) {
    // The basic information sits in the first bytes of the codestream (or
    // of the container's first codestream box); the whole file is read only
    // when it is not found there.
    constexpr qint64 kHeaderBytes = 64 * 1024;
    if (device.size() > kHeaderBytes) {
        Session head;
        head.bytes = Head(device, kHeaderBytes);
        JxlBasicInfo info{};
        // The input is not closed, as these bytes are only the beginning. Any failure here, even
        // of memory, is passed over and the full read below decides.
        if (head.decoder &&
            JxlDecoderSubscribeEvents(head.decoder.get(), JXL_DEC_BASIC_INFO) == JXL_DEC_SUCCESS &&
            JxlDecoderSetInput(head.decoder.get(),
                               reinterpret_cast<const uint8_t*>(head.bytes.constData()),
                               static_cast<size_t>(head.bytes.size())) == JXL_DEC_SUCCESS &&
            JxlDecoderProcessInput(head.decoder.get()) == JXL_DEC_BASIC_INFO &&
            JxlDecoderGetBasicInfo(head.decoder.get(), &info) == JXL_DEC_SUCCESS) {
            return Header(info);
        }
    }
    // A fresh decoder, since the first has already taken in part of the file, and a fresh
    // allocation flag with it.
    Session session;
    const DecodeResult started = Start(device, session, JXL_DEC_BASIC_INFO);
    if (!started.ok)
        return HeaderRefused(started.reason);
    JxlBasicInfo info{};
    if (JxlDecoderProcessInput(session.decoder.get()) != JXL_DEC_BASIC_INFO ||
        JxlDecoderGetBasicInfo(session.decoder.get(), &info) != JXL_DEC_SUCCESS)
        return HeaderRefused(Failed(session).reason);
    return Header(info);
}

DecodeResult DecodeJxl(QIODevice& device, std::uint64_t pixelLimit) {
    Session session;
    DecodeResult result =
        Start(device, session, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE);
    if (!result.ok)
        return result;
    JxlDecoder* decoder = session.decoder.get();
    JxlBasicInfo info{};
    JxlPixelFormat format{};
    QImage& image = result.picture.image;
    // Start returned true for the reading alone; from here only a finished frame may set it.
    result.ok = false;
    // `break` leaves just the switch, so the next event is fetched; the loop ends through a
    // return.
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(decoder);
        switch (status) {
            case JXL_DEC_BASIC_INFO: {
                if (JxlDecoderGetBasicInfo(decoder, &info) != JXL_DEC_SUCCESS)
                    return Failed(session);
                // Checked before the image is allocated and before the sizes are narrowed to int.
                DecodeResult checked = CheckSize(info.xsize, info.ysize, pixelLimit,
                                                 static_cast<std::uint64_t>(session.bytes.size()),
                                                 LeastFileBytes(info.xsize, info.ysize));
                if (!checked.ok)
                    return checked;
                break;
            }
            case JXL_DEC_COLOR_ENCODING: {
                // Pixels stored in the codec's own colour space can be
                // delivered in sRGB directly; others keep their profile.
                const JxlColorEncoding srgb = Srgb(info.num_color_channels == 1);
                // The result is not needed: DataColourSpace asks in the end which profile the
                // pixels really have.
                if (!info.uses_original_profile)
                    JxlDecoderSetPreferredColorProfile(decoder, &srgb);
                break;
            }
            case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
                const QImage::Format qtFormat = FormatFor(info);
                try {
                    image = QImage(static_cast<int>(info.xsize), static_cast<int>(info.ysize),
                                   qtFormat);
                } catch (const std::bad_alloc&) {
                    return OutOfMemory();
                }
                if (image.isNull())
                    return OutOfMemory();
                format.num_channels = qtFormat == QImage::Format_RGBA8888 ? 4
                                      : qtFormat == QImage::Format_RGB888 ? 3
                                                                          : 1;
                format.data_type = JXL_TYPE_UINT8;
                format.endianness = JXL_NATIVE_ENDIAN;
                // libjxl rounds each row up to a multiple of this, which gives Qt's row length. An
                // RGB row of 5 pixels takes 15 bytes, Qt pads it to 16, and 15 rounded up to a
                // multiple of 16 is 16.
                format.align = static_cast<size_t>(image.bytesPerLine());
                size_t needed = 0;
                // libjxl writes straight into the image's memory, so `image` must not be replaced
                // before the frame is full.
                if (JxlDecoderImageOutBufferSize(decoder, &format, &needed) != JXL_DEC_SUCCESS ||
                    needed > static_cast<size_t>(image.sizeInBytes()) ||
                    JxlDecoderSetImageOutBuffer(decoder, &format, image.bits(),
                                                static_cast<size_t>(image.sizeInBytes())) !=
                        JXL_DEC_SUCCESS)
                    return Failed(session);
                break;
            }
            // The colour space only labels the pixels; their values are not converted.
            case JXL_DEC_FULL_IMAGE:
                // The first frame is the picture; later ones of an animation
                // are not read.
                image.setColorSpace(DataColourSpace(decoder));
                result.ok = true;
                return result;
            // Even success is a failure here: it means the file ended without a full frame.
            case JXL_DEC_SUCCESS:
            case JXL_DEC_NEED_MORE_INPUT:
            case JXL_DEC_ERROR:
            default:
                return Failed(session);
        }
    }
}

}  // namespace quirelle::decode
