#include "platform/decode/gif_decoder.h"

#include <QIODevice>
#include <QImage>

#include <gif_lib.h>
#include <memory>
#include <new>
#include <vector>

#include "platform/decode/decode_support.h"

namespace quirelle::decode {
namespace {

// Frames past this many are not looked at: no animation people make has
// them, and each one costs its predecessors' decoding again.
constexpr int kMaxFrames = 10'000;

int ReadFromDevice(GifFileType* gif, GifByteType* bytes, int count) {
    auto* device = static_cast<QIODevice*>(gif->UserData);
    const qint64 got = device->read(reinterpret_cast<char*>(bytes), count);
    return got < 0 ? 0 : static_cast<int>(got);
}

struct GifClose {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifPtr = std::unique_ptr<GifFileType, GifClose>;

GifPtr Open(QIODevice& device) {
    if (!device.seek(0))
        return nullptr;
    int error = 0;
    return GifPtr(DGifOpen(&device, ReadFromDevice, &error));
}

enum class Next { Frame, End, Damaged };

// Reads the records up to the next frame's descriptor, and the graphics
// control extension (transparent index, disposal) that comes before it.
Next NextFrame(GifFileType* gif, GraphicsControlBlock& control) {
    control = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            return Next::Damaged;
        switch (type) {
            case IMAGE_DESC_RECORD_TYPE:
                if (DGifGetImageDesc(gif) == GIF_ERROR)
                    return Next::Damaged;
                // The low-level reader still keeps a copy of every
                // descriptor read; only the current one (gif->Image) is
                // used, so the copies go at once and a file of many small
                // frames takes no memory for them.
                GifFreeSavedImages(gif);
                gif->ImageCount = 0;
                return Next::Frame;
            case EXTENSION_RECORD_TYPE: {
                int code = 0;
                GifByteType* block = nullptr;
                if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
                    return Next::Damaged;
                if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                    DGifExtensionToGCB(block[0], block + 1, &control);
                while (block) {
                    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                        return Next::Damaged;
                }
                break;
            }
            case TERMINATE_RECORD_TYPE:
                return Next::End;
            default:
                return Next::Damaged;
        }
    }
}

// Steps over the current frame's coded pixels without decoding them.
bool SkipFrameData(GifFileType* gif) {
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR)
        return false;
    while (block) {
        if (DGifGetCodeNext(gif, &block) == GIF_ERROR)
            return false;
    }
    return true;
}

// The canvas row of the i-th row stored in an interlaced frame: every 8th
// row from 0, every 8th from 4, every 4th from 2, then every 2nd from 1.
int InterlacedRow(int i, int height) {
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        const int rows =
            height > kStart[pass] ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
        if (i < rows)
            return kStart[pass] + i * kStep[pass];
        i -= rows;
    }
    return height - 1;
}

// Draws the current frame's pixels that are not transparent; the parts
// outside the canvas are left out. False when its data ends early (the
// rows read so far stay drawn).
bool DrawFrame(GifFileType* gif, int transparent, QImage& canvas) {
    const GifImageDesc& frame = gif->Image;
    if (frame.Width <= 0 || frame.Height <= 0)
        return SkipFrameData(gif);
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    for (int i = 0; i < frame.Height; ++i) {
        if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR)
            return false;
        const int y = frame.Top + (frame.Interlace ? InterlacedRow(i, frame.Height) : i);
        if (y < 0 || y >= canvas.height())
            continue;
        auto* out = reinterpret_cast<QRgb*>(canvas.scanLine(y));
        for (int x = 0; x < frame.Width && frame.Left + x < canvas.width(); ++x) {
            const int index = line[static_cast<std::size_t>(x)];
            if (index == transparent || !colours || index >= colours->ColorCount)
                continue;
            const GifColorType& colour = colours->Colors[index];
            out[frame.Left + x] = qRgb(colour.Red, colour.Green, colour.Blue);
        }
    }
    return true;
}

// What a frame leaves when the next one comes: "to the background" gives
// its place back to the transparent canvas, "to the previous" restores
// what was there before it; the others leave it drawn.
void Dispose(QImage& canvas, const GifImageDesc& frame, int disposal, const QImage& before) {
    if (disposal == DISPOSE_PREVIOUS && !before.isNull()) {
        canvas = before;
    } else if (disposal == DISPOSE_BACKGROUND) {
        for (int y = std::max(0, frame.Top);
             y < std::min(canvas.height(), frame.Top + frame.Height); ++y) {
            auto* row = reinterpret_cast<QRgb*>(canvas.scanLine(y));
            for (int x = std::max(0, frame.Left);
                 x < std::min(canvas.width(), frame.Left + frame.Width); ++x)
                row[x] = 0;
        }
    }
}

// The canvas: the logical screen, or where the screen states no size,
// what the first frame covers.
QSize CanvasSize(const GifFileType* gif) {
    if (gif->SWidth > 0 && gif->SHeight > 0)
        return QSize(gif->SWidth, gif->SHeight);
    return QSize(gif->Image.Left + gif->Image.Width, gif->Image.Top + gif->Image.Height);
}

bool AnyTransparent(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) != 255)
                return true;
    }
    return false;
}

// The current frame as it is stored, palette indices and all, when it is
// the whole picture: it covers the canvas and leaves nothing transparent.
// Null otherwise, or when its data ends early.
QImage StoredFrame(GifFileType* gif, const GraphicsControlBlock& control, QSize canvas) {
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (frame.Left != 0 || frame.Top != 0 || frame.Width != canvas.width() ||
        frame.Height != canvas.height() || control.TransparentColor != NO_TRANSPARENT_COLOR ||
        !colours || colours->ColorCount > 256)
        return {};
    QImage image;
    try {
        image = QImage(canvas, QImage::Format_Indexed8);
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (image.isNull())
        return {};
    // Every index a damaged file may use has a colour: black past the map.
    QList<QRgb> table(256, qRgb(0, 0, 0));
    for (int i = 0; i < colours->ColorCount; ++i)
        table[i] = qRgb(colours->Colors[i].Red, colours->Colors[i].Green, colours->Colors[i].Blue);
    image.setColorTable(table);
    for (int i = 0; i < frame.Height; ++i) {
        const int y = frame.Interlace ? InterlacedRow(i, frame.Height) : i;
        if (DGifGetLine(gif, image.scanLine(y), frame.Width) == GIF_ERROR)
            return {};
    }
    return image;
}

// `counted` and the frames after the current one, whose data is stepped
// over; a frame whose data is damaged still counts.
int FramesAfter(GifFileType* gif, int counted) {
    GraphicsControlBlock control;
    int count = counted;
    while (count < kMaxFrames && NextFrame(gif, control) == Next::Frame) {
        ++count;
        if (!SkipFrameData(gif))
            break;
    }
    return count;
}

// Frame `frame` drawn on the canvas after those before it, each disposed
// of in turn; the canvas size already checked.
DecodeResult DecodeOnCanvas(QIODevice& device, int frame, std::uint64_t pixelLimit) {
    const GifPtr gif = Open(device);
    GraphicsControlBlock control;
    if (!gif || NextFrame(gif.get(), control) != Next::Frame)
        return Damaged();
    const QSize size = CanvasSize(gif.get());
    DecodeResult result;
    result.ok = true;
    QImage& canvas = result.picture.image;
    try {
        canvas = QImage(size, QImage::Format_ARGB32);
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    }
    if (canvas.isNull())
        return OutOfMemory();
    canvas.fill(0);

    QImage before;  // the canvas before a frame that restores it
    GifImageDesc previous{};
    int previousDisposal = DISPOSAL_UNSPECIFIED;
    int count = 0;
    for (Next next = Next::Frame; next == Next::Frame && count < kMaxFrames;
         next = NextFrame(gif.get(), control)) {
        const GifImageDesc& current = gif->Image;
        if (count <= frame) {
            // Each frame's pixels are decoded: one past the limit is too
            // large even where the canvas shows only a part of it.
            const std::uint64_t pixels = std::uint64_t(std::max(0, current.Width)) *
                                         std::uint64_t(std::max(0, current.Height));
            if (pixels > pixelLimit)
                return Refused(TooLargeReason(current.Width, current.Height, pixelLimit));
            if (count > 0)
                Dispose(canvas, previous, previousDisposal, before);
            before = control.DisposalMode == DISPOSE_PREVIOUS ? canvas.copy() : QImage();
            previous = current;
            previousDisposal = control.DisposalMode;
            if (!DrawFrame(gif.get(), control.TransparentColor, canvas)) {
                // Cut inside the frame asked for: what came is shown, as
                // Qt's reader does; cut before it, the frame is not there.
                if (count < frame)
                    return Damaged();
                ++count;
                break;
            }
        } else if (!SkipFrameData(gif.get())) {
            ++count;
            break;
        }
        ++count;
    }
    if (frame >= count)
        return NoSuchFrame(frame);
    if (!AnyTransparent(canvas))
        canvas.reinterpretAsFormat(QImage::Format_RGB32);
    result.picture.frameCount = count;
    result.picture.palette = true;
    return result;
}

}  // namespace

HeaderInfo ProbeGif(QIODevice& device) {
    const GifPtr gif = Open(device);
    GraphicsControlBlock control;
    if (!gif || NextFrame(gif.get(), control) != Next::Frame)
        return HeaderRefused(kDamaged);
    HeaderInfo info;
    info.ok = true;
    const QSize size = CanvasSize(gif.get());
    info.width = static_cast<std::uint32_t>(size.width());
    info.height = static_cast<std::uint32_t>(size.height());
    info.frameCount = 1;
    while (info.frameCount < kMaxFrames && SkipFrameData(gif.get()) &&
           NextFrame(gif.get(), control) == Next::Frame)
        ++info.frameCount;
    return info;
}

DecodeResult DecodeGif(QIODevice& device, int frame, std::uint64_t pixelLimit) {
    const auto fileBytes = static_cast<std::uint64_t>(device.size());
    const GifPtr gif = Open(device);
    GraphicsControlBlock control;
    if (!gif || NextFrame(gif.get(), control) != Next::Frame)
        return Damaged();
    if (frame < 0)
        return NoSuchFrame(frame);
    const QSize size = CanvasSize(gif.get());
    // A canvas needs no data of its own: a huge one is too large, however
    // short the file.
    DecodeResult result =
        CheckSize(static_cast<std::uint64_t>(size.width()),
                  static_cast<std::uint64_t>(size.height()), pixelLimit, fileBytes, 0);
    if (!result.ok)
        return result;
    result.picture.palette = true;
    if (frame == 0) {
        // A picture of one frame over the whole canvas keeps its palette, so
        // that its page can hold the indices; any other goes through the
        // canvas below.
        QImage stored = StoredFrame(gif.get(), control, size);
        if (!stored.isNull()) {
            result.picture.image = std::move(stored);
            result.picture.frameCount = FramesAfter(gif.get(), 1);
            return result;
        }
    }
    return DecodeOnCanvas(device, frame, pixelLimit);
}

}  // namespace quirelle::decode
