/*
 * Builds the refusals the decoders return and does their common reading of a QIODevice. A result
 * or header counts as refused until `ok` is set, so the refusal builders only fill in a reason,
 * and the checks that succeed set `ok` themselves. The readers that start from the beginning seek
 * there first, since an earlier probe may have moved the device.
 */
#include "platform/decode/decode_support.h"

#include <QIODevice>
#include <QTransform>

#include <new>

namespace quirelle::decode {

DecodeResult Refused(Reason reason, DecodeFailure failure) {
    DecodeResult result;
    result.reason = std::move(reason);
    result.failure = failure;
    return result;
}

HeaderInfo HeaderRefused(Reason reason) {
    HeaderInfo info;
    info.reason = std::move(reason);
    return info;
}

DecodeResult NoSuchFrame(int frame) {
    Reason reason(ReasonId::NoSuchFrame);
    // Frames are counted from 0 in code and from 1 in the reason: frame 2 is reported as 3.
    reason.number = frame + 1;
    return Refused(reason);
}

Reason TooLargeReason(std::uint64_t width, std::uint64_t height, std::uint64_t limit) {
    Reason reason(ReasonId::TooLarge);
    reason.width = width;
    reason.height = height;
    reason.limit = limit;
    return reason;
}

DecodeResult CheckSize(std::uint64_t width, std::uint64_t height, std::uint64_t limit,
                       std::uint64_t fileBytes, std::uint64_t leastFileBytes) {
    // Tested before the limit, so a short file with a huge header is damaged, not too large. A
    // `leastFileBytes` of 0 turns this test off; a size exactly at the limit passes.
    if (fileBytes < leastFileBytes)
        return Damaged();
    // Both sides come from 32-bit header fields, so the product fits.
    if (width * height > limit)
        return Refused(TooLargeReason(width, height, limit));
    DecodeResult result;
    result.ok = true;
    return result;
}

std::uint64_t LeastFileBytes(std::uint64_t width, std::uint64_t height) {
    // The product is taken first, then divided by 1,048,576 and rounded down: 4096 x 4096 gives
    // 16, and anything under 1,048,576 pixels gives 0, which no file fails.
    return width * height >> 20;
}

bool ReadExactly(QIODevice& device, void* into, std::size_t count) {
    auto* bytes = static_cast<char*>(into);
    while (count > 0) {
        // One read may give less than was asked for, hence the loop. Stopping at 0 as well as at
        // an error keeps it from spinning at the end of the data; what came before stays in
        // `into`.
        const qint64 got = device.read(bytes, static_cast<qint64>(count));
        if (got <= 0)
            return false;
        bytes += got;
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

QByteArray Head(QIODevice& device, qint64 count) {
    if (!device.seek(0))
        return {};
    return device.read(count);
}

DecodeResult ReadAll(QIODevice& device, QByteArray& bytes) {
    const qint64 size = device.size();
    if (!device.seek(0) || size < 0)
        return Refused(kUnreadable);
    // QByteArray holds less than 2 GB; no picture file this program reads
    // is that long.
    if (size >= qint64{1} << 31)
        return Damaged();
    try {
        bytes.resize(size);
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    }
    // On failure `bytes` keeps its full size though only partly filled, so callers must go by the
    // result. An empty device succeeds with no bytes.
    if (!ReadExactly(device, bytes.data(), static_cast<std::size_t>(size)))
        return Refused(kUnreadable);
    DecodeResult result;
    result.ok = true;
    return result;
}

QImage Upright(const QImage& stored, int orientation) {
    switch (orientation) {
        case 2:  // mirrored
            return stored.mirrored(true, false);
        case 3:  // half a turn
            return stored.mirrored(true, true);
        case 4:  // flipped
            return stored.mirrored(false, true);
        case 5:  // mirrored along the main diagonal
            // QTransform turns clockwise, as y runs downwards: (x, y) goes to (height - 1 - y, x),
            // and mirroring that gives (y, x). Orientations 5 to 8 swap width and height.
            return stored.transformed(QTransform().rotate(90)).mirrored(true, false);
        case 6:  // to be turned a quarter clockwise
            return stored.transformed(QTransform().rotate(90));
        case 7:  // mirrored along the other diagonal
            return stored.transformed(QTransform().rotate(270)).mirrored(true, false);
        case 8:  // to be turned a quarter counter-clockwise
            return stored.transformed(QTransform().rotate(270));
        default:
            return stored;
    }
}

double DotsPerInch(int dotsPerMetre) {
    // An inch is 0.0254 m; nothing is rounded, so 11811 gives 299.9994.
    return dotsPerMetre * 0.0254;
}

}  // namespace quirelle::decode
