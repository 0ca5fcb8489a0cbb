#include "platform/decode/heif_av1_plugin.h"

#include <dav1d/dav1d.h>
#include <libheif/heif_plugin.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace quirelle::decode {
namespace {

// Above libheif's own AV1 decoders (dav1d 150, libaom 100 and below).
constexpr int kPriority = 200;
// A 12-megapixel phone photo's (4032 x 3024): 18 MB of 4:2:0 frame.
constexpr std::int64_t kKeptPixels = 4032 * 3024;

heif_error Ok() {
    return {heif_error_Ok, heif_suberror_Unspecified, "Success"};
}
heif_error Failed(const char* message) {
    return {heif_error_Decoder_plugin_error, heif_suberror_Unspecified, message};
}
heif_error NoMemory() {
    return {heif_error_Memory_allocation_error, heif_suberror_Unspecified, "Out of memory"};
}

// Pictures being decoded now, across the process.
std::atomic<int> g_decoding{0};

class DecodingNow {
public:
    DecodingNow() : m_count(g_decoding.fetch_add(1) + 1) {}
    ~DecodingNow() { g_decoding.fetch_sub(1); }
    DecodingNow(const DecodingNow&) = delete;
    DecodingNow& operator=(const DecodingNow&) = delete;
    int count() const { return m_count; }

private:
    int m_count;
};

struct ContextClose {
    void operator()(Dav1dContext* context) const { dav1d_close(&context); }
};

struct PictureUnref {
    void operator()(Dav1dPicture* picture) const { dav1d_picture_unref(picture); }
};

struct ImageRelease {
    void operator()(heif_image* image) const { heif_image_release(image); }
};

// What libheif pushes: the configuration OBUs and the item's data.
struct Decoder {
    std::vector<std::uint8_t> stream;
};

const char* Name() {
    return "dav1d (one frame in flight)";
}

int SupportsFormat(heif_compression_format format) {
    return format == heif_compression_AV1 ? kPriority : 0;
}

heif_error NewDecoder(void** decoder) {
    *decoder = new (std::nothrow) Decoder;
    return *decoder ? Ok() : NoMemory();
}

void FreeDecoder(void* decoder) {
    delete static_cast<Decoder*>(decoder);
}

heif_error PushData(void* raw, const void* data, size_t size) {
    auto* decoder = static_cast<Decoder*>(raw);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    try {
        decoder->stream.insert(decoder->stream.end(), bytes, bytes + size);
    } catch (const std::bad_alloc&) {
        return NoMemory();
    }
    return Ok();
}

void KeepStream(const std::uint8_t*, void*) {}

// Sends the whole stream and takes the one picture it codes.
int DecodeFrame(Dav1dContext* context, Dav1dData& data, Dav1dPicture& picture) {
    for (;;) {
        int rc = dav1d_send_data(context, &data);
        if (rc < 0 && rc != DAV1D_ERR(EAGAIN))
            return rc;
        rc = dav1d_get_picture(context, &picture);
        if (rc != DAV1D_ERR(EAGAIN))
            return rc;
        // Nothing left to send and still no picture: dav1d has had all
        // there is, and EAGAIN again means the stream holds none.
        if (data.sz == 0)
            return dav1d_get_picture(context, &picture);
    }
}

void SetColourProfile(heif_image* image, const Dav1dSequenceHeader& header) {
    heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
    if (!nclx)
        return;
    heif_nclx_color_profile_set_color_primaries(nclx, static_cast<uint16_t>(header.pri));
    heif_nclx_color_profile_set_transfer_characteristics(nclx, static_cast<uint16_t>(header.trc));
    heif_nclx_color_profile_set_matrix_coefficients(nclx, static_cast<uint16_t>(header.mtrx));
    nclx->full_range_flag = header.color_range != 0;
    heif_image_set_nclx_color_profile(image, nclx);
    heif_nclx_color_profile_free(nclx);
}

heif_error DecodeImage(void* raw, heif_image** out) {
    auto* decoder = static_cast<Decoder*>(raw);
    *out = nullptr;
    Dav1dPicture frame{};
    const int rc = DecodeAv1Frame(decoder->stream.data(), decoder->stream.size(), frame);
    if (rc == DAV1D_ERR(ENOMEM))
        return NoMemory();
    if (rc < 0)
        return Failed("The AV1 stream could not be decoded");
    const std::unique_ptr<Dav1dPicture, PictureUnref> picture(&frame);

    heif_colorspace colourspace = heif_colorspace_YCbCr;
    heif_chroma chroma;
    int shiftX = 1;
    int shiftY = 1;
    switch (frame.p.layout) {
        case DAV1D_PIXEL_LAYOUT_I420:
            chroma = heif_chroma_420;
            break;
        case DAV1D_PIXEL_LAYOUT_I422:
            chroma = heif_chroma_422;
            shiftY = 0;
            break;
        case DAV1D_PIXEL_LAYOUT_I444:
            chroma = heif_chroma_444;
            shiftX = shiftY = 0;
            break;
        case DAV1D_PIXEL_LAYOUT_I400:
            chroma = heif_chroma_monochrome;
            colourspace = heif_colorspace_monochrome;
            break;
        default:
            return Failed("The AV1 stream has an unknown pixel layout");
    }
    heif_image* created = nullptr;
    heif_error error = heif_image_create(frame.p.w, frame.p.h, colourspace, chroma, &created);
    if (error.code != heif_error_Ok)
        return error;
    std::unique_ptr<heif_image, ImageRelease> image(created);
    SetColourProfile(image.get(), *frame.seq_hdr);

    const heif_channel channels[] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    const int planes = chroma == heif_chroma_monochrome ? 1 : 3;
    const std::size_t sampleBytes = frame.p.bpc > 8 ? 2 : 1;
    for (int c = 0; c < planes; ++c) {
        const int width = c == 0 ? frame.p.w : (frame.p.w + shiftX) >> shiftX;
        const int height = c == 0 ? frame.p.h : (frame.p.h + shiftY) >> shiftY;
        error = heif_image_add_plane(image.get(), channels[c], width, height, frame.p.bpc);
        if (error.code != heif_error_Ok)
            return error;
        int stride = 0;
        std::uint8_t* target = heif_image_get_plane(image.get(), channels[c], &stride);
        if (!target)
            return NoMemory();
        const auto* source = static_cast<const std::uint8_t*>(frame.data[c]);
        const ptrdiff_t sourceStride = frame.stride[c == 0 ? 0 : 1];
        for (int y = 0; y < height; ++y) {
            std::memcpy(target + static_cast<ptrdiff_t>(y) * stride, source + y * sourceStride,
                        static_cast<std::size_t>(width) * sampleBytes);
        }
    }
    *out = image.release();
    return Ok();
}

void SetStrictDecoding(void*, int) {}

const heif_decoder_plugin kPlugin{
    3,       Name,       nullptr,  nullptr,     SupportsFormat,    NewDecoder,
    FreeDecoder, PushData, DecodeImage, SetStrictDecoding, "quirelle-dav1d",
};

}  // namespace

int DecodeAv1Frame(const std::uint8_t* data, std::size_t size, Dav1dPicture& picture) {
    const DecodingNow decoding;
    Dav1dSettings settings;
    dav1d_default_settings(&settings);
    // A still picture: one frame in flight, not several frames' contexts.
    settings.max_frame_delay = 1;
    // Alone, it takes every core the process may use (dav1d's own count);
    // beside others, one each, as the conversions already fill the cores.
    const bool alone = decoding.count() == 1;
    settings.n_threads = alone ? 0 : 1;
    settings.all_layers = 0;
    settings.logger.callback = nullptr;
    // Each conversion thread keeps its single-threaded decoder, and with it
    // dav1d's frame buffers, for its next picture: fresh ones each time
    // cost as much in the kernel's clearing of their pages as in decoding.
    // It keeps them only after a frame of at most kKeptPixels, so that what
    // a thread holds between pictures stays small.
    thread_local std::unique_ptr<Dav1dContext, ContextClose> kept;
    std::unique_ptr<Dav1dContext, ContextClose> own;
    std::unique_ptr<Dav1dContext, ContextClose>& context = alone ? own : kept;
    if (!context) {
        Dav1dContext* opened = nullptr;
        if (dav1d_open(&opened, &settings) != 0)
            return DAV1D_ERR(ENOMEM);
        context.reset(opened);
    }
    Dav1dData wrapped{};
    if (size == 0 || dav1d_data_wrap(&wrapped, data, size, KeepStream, nullptr) != 0)
        return DAV1D_ERR(EINVAL);
    const int rc = DecodeFrame(context.get(), wrapped, picture);
    if (wrapped.sz > 0)
        dav1d_data_unref(&wrapped);
    if (rc < 0 || std::int64_t{picture.p.w} * picture.p.h > kKeptPixels)
        context.reset();
    else
        dav1d_flush(context.get());
    return rc;
}

heif_error RegisterAv1Decoder() {
    static const heif_error registered = heif_register_decoder_plugin(&kPlugin);
    return registered;
}

}  // namespace quirelle::decode
