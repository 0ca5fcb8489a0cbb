#include "platform/decode/jpeg2000_decoder.h"

#include <QColorSpace>
#include <QIODevice>
#include <QImage>

#include <openjpeg.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "pdf/jpeg2000_file.h"
#include "platform/decode/decode_support.h"

namespace quirelle::decode {
namespace {

constexpr std::uint64_t kStreamChunk = 1 << 16;
// Components are counted against the pixel limit as if up to this many
// were a pixel's: openjpeg holds every one of them, whether shown or not.
constexpr std::uint64_t kComponentsPerPixel = 4;

// openjpeg's reads from the device; -1 at its end, as openjpeg wants it.
OPJ_SIZE_T ReadDevice(void* buffer, OPJ_SIZE_T size, void* data) {
    const qint64 got = static_cast<QIODevice*>(data)->read(static_cast<char*>(buffer),
                                                           static_cast<qint64>(size));
    return got <= 0 ? static_cast<OPJ_SIZE_T>(-1) : static_cast<OPJ_SIZE_T>(got);
}
OPJ_OFF_T SkipDevice(OPJ_OFF_T count, void* data) {
    auto* device = static_cast<QIODevice*>(data);
    const qint64 target = device->pos() + count;
    return target >= 0 && device->seek(target) ? count : -1;
}
OPJ_BOOL SeekDevice(OPJ_OFF_T at, void* data) {
    return at >= 0 && static_cast<QIODevice*>(data)->seek(at) ? OPJ_TRUE : OPJ_FALSE;
}
// The reason the user sees comes from the result, not from openjpeg's
// messages.
void Quiet(const char*, void*) {}

struct CodecClose {
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamClose {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct ImageFree {
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};

// A codestream read up to its image header.
struct Opened {
    std::unique_ptr<opj_codec_t, CodecClose> codec;
    std::unique_ptr<opj_stream_t, StreamClose> stream;
    std::unique_ptr<opj_image_t, ImageFree> image;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

bool IsJp2File(const QByteArray& head) {
    return head.size() >= 12 && head.startsWith(QByteArray("\x00\x00\x00\x0CjP  \r\n\x87\n", 12));
}

// What the file's boxes and main header say, as far as they can be read.
Jpeg2000Image ReadBoxes(QIODevice& device) {
    const FileReadAt read = [&device](std::uint64_t offset, void* buffer, std::size_t count) {
        if (!device.seek(static_cast<qint64>(offset)))
            return std::int64_t{-1};
        return static_cast<std::int64_t>(
            device.read(static_cast<char*>(buffer), static_cast<qint64>(count)));
    };
    Jpeg2000Image found;
    ReadJpeg2000(read, static_cast<std::uint64_t>(device.size()), found);
    return found;
}

// The codestream's tiles and components; 0 when its header cannot be read.
std::uint64_t TileComponents(QIODevice& device) {
    const Jpeg2000Image found = ReadBoxes(device);
    return std::uint64_t{found.tiles} * static_cast<std::uint64_t>(found.components);
}

bool Open(QIODevice& device, Opened& opened) {
    // openjpeg's header holds about a kilobyte for every component of every
    // tile before it reads any of them. Each of them codes a packet of a
    // byte at least: a header that declares more of them than the file has
    // bytes, which would have a small file take gigabytes, is damage.
    if (TileComponents(device) > static_cast<std::uint64_t>(device.size()))
        return false;
    const bool jp2 = IsJp2File(Head(device, 12));
    if (!device.seek(0))
        return false;
    opened.stream.reset(opj_stream_create(kStreamChunk, OPJ_TRUE));
    opened.codec.reset(opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    if (!opened.stream || !opened.codec)
        return false;
    opj_stream_t* stream = opened.stream.get();
    opj_stream_set_read_function(stream, ReadDevice);
    opj_stream_set_skip_function(stream, SkipDevice);
    opj_stream_set_seek_function(stream, SeekDevice);
    opj_stream_set_user_data(stream, &device, nullptr);
    opj_stream_set_user_data_length(stream, static_cast<OPJ_UINT64>(device.size()));
    opj_codec_t* codec = opened.codec.get();
    opj_set_info_handler(codec, Quiet, nullptr);
    opj_set_warning_handler(codec, Quiet, nullptr);
    opj_set_error_handler(codec, Quiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_image_t* image = nullptr;
    const bool read = opj_setup_decoder(codec, &parameters) && opj_read_header(stream, codec, &image);
    opened.image.reset(image);
    if (!read || !image || image->numcomps == 0 || image->x1 <= image->x0 || image->y1 <= image->y0)
        return false;
    opened.width = image->x1 - image->x0;
    opened.height = image->y1 - image->y0;
    return true;
}

// How the decoded components make the picture's colours.
enum class Model { Grey, Rgb, Ycc, Cmyk };

struct Layout {
    Model model = Model::Grey;
    std::vector<int> colours;  // the components that give the colours, in order
    int alpha = -1;            // the component of opacity, or -1
    bool premultiplied = false;
    bool wide = false;  // more than 8 bits: 16-bit samples
};

// What PDF readers make of the same components: the colour space the
// file names, else grey, RGB or (four of them) CMYK by their count.
Layout LayoutOf(const opj_image_t& image) {
    Layout layout;
    for (OPJ_UINT32 k = 0; k < image.numcomps; ++k) {
        const opj_image_comp_t& c = image.comps[k];
        layout.wide = layout.wide || c.prec > 8;
        if (c.alpha != 0) {
            if (layout.alpha < 0) {
                layout.alpha = static_cast<int>(k);
                layout.premultiplied = c.alpha == 2;
            }
        } else {
            layout.colours.push_back(static_cast<int>(k));
        }
    }
    const std::size_t count = layout.colours.size();
    const OPJ_COLOR_SPACE space = image.color_space;
    const bool unnamed = space != OPJ_CLRSPC_SRGB && space != OPJ_CLRSPC_GRAY &&
                         space != OPJ_CLRSPC_SYCC && space != OPJ_CLRSPC_EYCC &&
                         space != OPJ_CLRSPC_CMYK;
    if (count >= 4 && (space == OPJ_CLRSPC_CMYK || (unnamed && count == 4 && layout.alpha < 0)))
        layout.model = Model::Cmyk;
    else if (count >= 3 && (space == OPJ_CLRSPC_SYCC || space == OPJ_CLRSPC_EYCC))
        layout.model = Model::Ycc;
    else if (count >= 3 && space != OPJ_CLRSPC_GRAY)
        layout.model = Model::Rgb;
    const std::size_t used = layout.model == Model::Grey ? 1 : layout.model == Model::Cmyk ? 4 : 3;
    if (count == 0) {
        // Alpha alone: it is what shows.
        layout.colours.push_back(layout.alpha);
        layout.alpha = -1;
    }
    layout.colours.resize(std::min(layout.colours.size(), used));
    return layout;
}

// A coordinate of the reference grid once the picture is halved `factor`
// times, rounded up as the codestream's resolution levels are.
std::uint32_t Reduced(std::uint32_t v, OPJ_UINT32 factor) {
    return static_cast<std::uint32_t>((std::uint64_t{v} + (std::uint64_t{1} << factor) - 1) >>
                                      factor);
}

// Depths up to this many bits are scaled through a table.
constexpr OPJ_UINT32 kMostTableBits = 16;

// One component's samples on the reference grid, scaled to `maximum`
// (255 or 65535).
class Sampler {
public:
    // The grid starts at (x0, y0): the image's, reduced as the components
    // are. A component's own origin stays that of the whole picture in
    // openjpeg's header; it is reduced here alike.
    Sampler(std::uint32_t x0, std::uint32_t y0, const opj_image_comp_t& c, std::uint32_t maximum)
        : m_c(c),
          m_x0(x0),
          m_y0(y0),
          m_first_x(Reduced(c.x0, c.factor)),
          m_first_y(Reduced(c.y0, c.factor)),
          m_maximum(maximum) {
        m_top = (std::uint64_t{1} << c.prec) - 1;
        m_offset = c.sgnd ? std::int64_t{1} << (c.prec - 1) : 0;
        m_low = -m_offset;
        m_high = static_cast<std::int64_t>(m_top) - m_offset;
        if (c.prec <= kMostTableBits) {
            m_table.resize(static_cast<std::size_t>(m_top) + 1);
            for (std::uint64_t v = 0; v <= m_top; ++v)
                m_table[static_cast<std::size_t>(v)] = Scaled(v);
        }
    }

    // The row of the component that reference row `y` (from the image's
    // top) lies in.
    const OPJ_INT32* Row(std::uint32_t y) const {
        return m_c.data + static_cast<std::size_t>(Index(m_y0, y, m_c.dy, m_first_y, m_c.h)) * m_c.w;
    }
    std::uint16_t At(const OPJ_INT32* row, std::uint32_t x) const {
        const OPJ_INT32 raw = m_c.dx == 1 && m_x0 == m_first_x && x < m_c.w
                                  ? row[x]
                                  : row[Index(m_x0, x, m_c.dx, m_first_x, m_c.w)];
        const auto v =
            static_cast<std::uint64_t>(std::clamp<std::int64_t>(raw, m_low, m_high) + m_offset);
        return m_table.empty() ? Scaled(v) : m_table[static_cast<std::size_t>(v)];
    }

private:
    std::uint16_t Scaled(std::uint64_t v) const {
        return static_cast<std::uint16_t>((v * m_maximum + m_top / 2) / m_top);
    }

    static std::uint32_t Index(std::uint32_t origin, std::uint32_t at, std::uint32_t step,
                               std::uint32_t first, std::uint32_t count) {
        const std::uint64_t grid = (std::uint64_t{origin} + at) / step;
        const std::uint64_t index = grid > first ? grid - first : 0;
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(index, count - 1));
    }

    const opj_image_comp_t& m_c;
    std::uint32_t m_x0;
    std::uint32_t m_y0;
    std::uint32_t m_first_x;  // the component's origin at the decoded resolution
    std::uint32_t m_first_y;
    std::uint32_t m_maximum;
    std::uint64_t m_top = 1;
    std::int64_t m_low = 0;
    std::int64_t m_high = 0;
    std::int64_t m_offset = 0;
    std::vector<std::uint16_t> m_table;
};

template <typename T>
T Clamp(double value, double maximum) {
    return static_cast<T>(std::lround(std::clamp(value, 0.0, maximum)));
}

// The picture's grid once decoded `factor` times at half the size.
struct Grid {
    std::uint32_t x0 = 0;
    std::uint32_t y0 = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

Grid GridOf(const opj_image_t& image, OPJ_UINT32 factor) {
    Grid grid;
    grid.x0 = Reduced(image.x0, factor);
    grid.y0 = Reduced(image.y0, factor);
    grid.width = Reduced(image.x1, factor) - grid.x0;
    grid.height = Reduced(image.y1, factor) - grid.y0;
    return grid;
}

// The pixels of rows of T (uchar or quint16).
template <typename T>
void Fill(const opj_image_t& image, const Grid& grid, const Layout& layout, QImage& picture) {
    const std::uint32_t maximum = sizeof(T) == 1 ? 255 : 65535;
    const double top = maximum;
    std::vector<Sampler> samplers;
    samplers.reserve(5);
    for (int k : layout.colours)
        samplers.emplace_back(grid.x0, grid.y0, image.comps[k], maximum);
    if (layout.alpha >= 0)
        samplers.emplace_back(grid.x0, grid.y0, image.comps[layout.alpha], maximum);
    const int channels = picture.depth() / (8 * static_cast<int>(sizeof(T)));
    const std::size_t used = layout.colours.size();
    std::array<const OPJ_INT32*, 5> rows{};
    std::array<double, 4> v{};
    const double half = (maximum + 1) / 2.0;
    for (int y = 0; y < picture.height(); ++y) {
        for (std::size_t s = 0; s < samplers.size(); ++s)
            rows[s] = samplers[s].Row(static_cast<std::uint32_t>(y));
        T* out = reinterpret_cast<T*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x, out += channels) {
            const auto ux = static_cast<std::uint32_t>(x);
            for (std::size_t s = 0; s < used; ++s)
                v[s] = samplers[s].At(rows[s], ux);
            switch (layout.model) {
                case Model::Grey:
                    out[0] = static_cast<T>(v[0]);
                    if (channels >= 3)
                        out[1] = out[2] = out[0];
                    break;
                case Model::Rgb:
                    out[0] = static_cast<T>(v[0]);
                    out[1] = static_cast<T>(v[1]);
                    out[2] = static_cast<T>(v[2]);
                    break;
                case Model::Ycc: {
                    // Full-range BT.601, as sYCC is.
                    const double cb = v[1] - half, cr = v[2] - half;
                    out[0] = Clamp<T>(v[0] + 1.402 * cr, top);
                    out[1] = Clamp<T>(v[0] - 0.344136 * cb - 0.714136 * cr, top);
                    out[2] = Clamp<T>(v[0] + 1.772 * cb, top);
                    break;
                }
                case Model::Cmyk: {
                    const double white = top - v[3];
                    out[0] = Clamp<T>((top - v[0]) * white / top, top);
                    out[1] = Clamp<T>((top - v[1]) * white / top, top);
                    out[2] = Clamp<T>((top - v[2]) * white / top, top);
                    break;
                }
            }
            if (channels == 4)
                out[3] = layout.alpha >= 0 ? static_cast<T>(samplers.back().At(rows[used], ux))
                                           : static_cast<T>(maximum);
        }
    }
}

QImage::Format FormatOf(const Layout& layout) {
    const bool grey = layout.model == Model::Grey && layout.alpha < 0;
    if (layout.wide)
        return grey ? QImage::Format_Grayscale16
               : layout.alpha < 0  ? QImage::Format_RGBX64
               : layout.premultiplied ? QImage::Format_RGBA64_Premultiplied
                                      : QImage::Format_RGBA64;
    return grey                   ? QImage::Format_Grayscale8
           : layout.alpha < 0     ? QImage::Format_RGB888
           : layout.premultiplied ? QImage::Format_RGBA8888_Premultiplied
                                  : QImage::Format_RGBA8888;
}

int BytesPerPixel(QImage::Format format) {
    switch (format) {
        case QImage::Format_Grayscale8:
            return 1;
        case QImage::Format_Grayscale16:
            return 2;
        case QImage::Format_RGB888:
            return 3;
        case QImage::Format_RGBA8888:
        case QImage::Format_RGBA8888_Premultiplied:
            return 4;
        default:
            return 8;
    }
}

// The layout the header foresees (before any palette is applied).
HeaderInfo HeaderOf(const Opened& opened) {
    const opj_image_t& image = *opened.image;
    HeaderInfo info;
    info.ok = true;
    info.width = opened.width;
    info.height = opened.height;
    info.format = FormatOf(LayoutOf(image));
    info.bytesPerPixel = BytesPerPixel(info.format);
    info.oneBit = image.numcomps == 1 && image.comps[0].prec == 1;
    // Every component as 32-bit samples, and a tile's worth again while
    // it is decoded.
    info.workingBytesPerPixel = 8.0 * image.numcomps;
    return info;
}

// The JP2's resolution box, which openjpeg does not read.
void ReadResolution(QIODevice& device, DecodedPicture& picture) {
    const Jpeg2000Image found = ReadBoxes(device);
    picture.dpiX = found.dpiX;
    picture.dpiY = found.dpiY;
}

}  // namespace

HeaderInfo ProbeJpeg2000(QIODevice& device) {
    Opened opened;
    if (!Open(device, opened))
        return HeaderRefused(kDamaged);
    return HeaderOf(opened);
}

namespace {

// How many times the picture can be halved with its longer side keeping
// at least `leastSide` pixels: no more often than every component's
// coding style in the main header has resolution levels below its full
// one.
OPJ_UINT32 ReductionFor(const Opened& opened, int leastSide) {
    opj_codestream_info_v2_t* info = opj_get_cstr_info(opened.codec.get());
    if (!info)
        return 0;
    OPJ_UINT32 levels = 0;
    if (info->m_default_tile_info.tccp_info && info->nbcomps > 0) {
        levels = info->m_default_tile_info.tccp_info[0].numresolutions;
        for (OPJ_UINT32 k = 1; k < info->nbcomps; ++k)
            levels = std::min(levels, info->m_default_tile_info.tccp_info[k].numresolutions);
    }
    opj_destroy_cstr_info(&info);
    const std::uint32_t longer = std::max(opened.width, opened.height);
    const auto least = static_cast<std::uint32_t>(std::max(leastSide, 1));
    OPJ_UINT32 factor = 0;
    while (factor + 1 < levels && factor < 31 && (longer >> (factor + 1)) >= least)
        ++factor;
    return factor;
}

// Decodes the picture whole (`leastSide` 0) or at the coarsest resolution
// whose longer side keeps `leastSide` pixels. A reduced decode that fails
// (a tile coded with fewer levels than the main header says) is done
// again whole.
DecodeResult Decode(QIODevice& device, std::uint64_t pixelLimit, int leastSide) {
    Opened opened;
    if (!Open(device, opened))
        return Damaged();
    OPJ_UINT32 factor = leastSide > 0 ? ReductionFor(opened, leastSide) : 0;
    if (factor > 0 && !opj_set_decoded_resolution_factor(opened.codec.get(), factor)) {
        // openjpeg keeps a refused factor; the whole picture is asked for
        // again.
        factor = 0;
        if (!opj_set_decoded_resolution_factor(opened.codec.get(), 0))
            return Damaged();
    }
    const std::uint32_t width = Reduced(opened.width, factor);
    const std::uint32_t height = Reduced(opened.height, factor);
    // The file must be able to hold the whole picture; the limit is on
    // what is decoded, as openjpeg allocates no more than that.
    DecodeResult checked = CheckSize(opened.width, opened.height, std::numeric_limits<std::uint64_t>::max(),
                                     static_cast<std::uint64_t>(device.size()),
                                     LeastFileBytes(opened.width, opened.height));
    if (!checked.ok)
        return checked;
    const std::uint64_t samples = std::uint64_t{width} * height * opened.image->numcomps;
    if (std::uint64_t{width} * height > pixelLimit || samples / kComponentsPerPixel > pixelLimit)
        return Refused(TooLargeReason(opened.width, opened.height, pixelLimit));
    opj_image_t* image = opened.image.get();
    if (!opj_decode(opened.codec.get(), opened.stream.get(), image))
        return factor > 0 ? Decode(device, pixelLimit, 0) : Damaged();
    // What follows the codestream (XML, metadata boxes) is of no account.
    opj_end_decompress(opened.codec.get(), opened.stream.get());
    for (OPJ_UINT32 k = 0; k < image->numcomps; ++k) {
        const opj_image_comp_t& c = image->comps[k];
        if (!c.data || c.w == 0 || c.h == 0 || c.prec == 0 || c.prec > 31 || c.dx == 0 ||
            c.dy == 0 || c.factor != factor)
            return Damaged();
    }
    const Layout layout = LayoutOf(*image);
    const Grid grid = GridOf(*image, factor);
    DecodeResult result;
    QImage& picture = result.picture.image;
    picture = QImage(static_cast<int>(grid.width), static_cast<int>(grid.height),
                     FormatOf(layout));
    if (picture.isNull())
        return OutOfMemory();
    try {
        if (layout.wide)
            Fill<quint16>(*image, grid, layout, picture);
        else
            Fill<uchar>(*image, grid, layout, picture);
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    }
    if (image->icc_profile_buf && image->icc_profile_len > 0 && layout.model != Model::Cmyk &&
        layout.model != Model::Ycc) {
        const QColorSpace space = QColorSpace::fromIccProfile(
            QByteArray(reinterpret_cast<const char*>(image->icc_profile_buf),
                       static_cast<qsizetype>(image->icc_profile_len)));
        if (space.isValid())
            picture.setColorSpace(space);
    }
    ReadResolution(device, result.picture);
    result.picture.width = opened.width;
    result.picture.height = opened.height;
    result.ok = true;
    return result;
}

}  // namespace

DecodeResult DecodeJpeg2000(QIODevice& device, std::uint64_t pixelLimit) {
    return Decode(device, pixelLimit, 0);
}

DecodeResult DecodeJpeg2000Reduced(QIODevice& device, int leastSide, std::uint64_t pixelLimit) {
    return Decode(device, pixelLimit, std::max(leastSide, 1));
}

}  // namespace quirelle::decode
