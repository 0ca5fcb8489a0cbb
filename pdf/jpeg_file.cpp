#include "pdf/jpeg_file.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "pdf/utf8_text.h"

namespace quirelle {
namespace {

constexpr unsigned char kMarkerStart = 0xFF;
constexpr unsigned char kSof0 = 0xC0;
constexpr unsigned char kApp14 = 0xEE;
constexpr char kAdobe[] = "Adobe";
constexpr std::int64_t kAdobeLength = sizeof kAdobe - 1;

bool IsEmbeddableComponentCount(int components) {
    return components == 1 || components == 3 || components == 4;
}

// Messages are cut to 255 bytes like every formatted text of the program;
// never in the middle of a UTF-8 sequence.
constexpr std::size_t kMessageSize = 256;

std::string CutMessage(const char* text, int written) {
    std::size_t length = written < 0 ? 0 : static_cast<std::size_t>(written);
    if (length >= kMessageSize)
        length = WholeUtf8Prefix(text, kMessageSize - 1);
    return std::string(text, length);
}

std::string ShortReadMessage(const std::string& name, std::uint32_t expected, std::size_t read) {
    char text[kMessageSize];
    const int written = std::snprintf(
        text, sizeof text, "Warning: File %s should be %u Bytes. But only read in %u Bytes.\n",
        name.c_str(), static_cast<unsigned>(expected), static_cast<unsigned>(read));
    return CutMessage(text, written);
}

std::string NoDimensionMessage(const std::string& name) {
    char text[kMessageSize];
    const int written =
        std::snprintf(text, sizeof text,
                      "Warning: Can't obtain image dimension from %s. Skipped.\n", name.c_str());
    return CutMessage(text, written);
}

std::string FileNameText(const std::filesystem::path& file) {
    const std::u8string name = file.filename().u8string();
    return std::string(name.begin(), name.end());
}

struct FileCloser {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};

// The bytes of one read of at most `limit` bytes, in a buffer the document
// can take over. A file that cannot be opened or a buffer that cannot be
// had reads as nothing.
struct ReadBytes {
    std::unique_ptr<unsigned char[]> data;
    std::size_t count = 0;
};

ReadBytes ReadAtMost(const std::filesystem::path& file, std::uint32_t limit) {
    ReadBytes bytes;
    std::unique_ptr<std::FILE, FileCloser> stream(std::fopen(file.c_str(), "rb"));
    if (!stream)
        return bytes;
    // Not zero-filled: every byte that counts is overwritten by the read.
    bytes.data.reset(new (std::nothrow) unsigned char[limit > 0 ? limit : 1]);
    if (!bytes.data)
        return bytes;
    bytes.count = limit > 0 ? std::fread(bytes.data.get(), 1, limit, stream.get()) : 0;
    return bytes;
}

}  // namespace

int JpegReadDimensions(const unsigned char* bytes, std::int32_t count, std::uint16_t& width,
                       std::uint16_t& height, JpegFrameInfo* info) {
    if (!bytes || count < 11)
        return 0;
    if (bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF || bytes[3] != 0xE0 ||
        std::memcmp(bytes + 6, "JFIF", 5) != 0)
        return 0;

    // 64-bit positions: a step of up to 0xFFFF can never wrap them.
    const std::int64_t size = count;
    const auto read16 = [bytes](std::int64_t at) {
        return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
    };
    std::int64_t position = 4;
    std::int64_t step = read16(position);
    bool adobe = false;
    // Each round moves on by at least the two bytes of a length field.
    while (position < size) {
        position += step;
        if (position + 1 >= size || bytes[position] != kMarkerStart)
            return 0;
        const unsigned char marker = bytes[position + 1];
        if (marker == kSof0) {
            if (position + 9 >= size)
                return 0;
            const std::uint16_t lines = read16(position + 5);
            const std::uint16_t samples = read16(position + 7);
            const int components = bytes[position + 9];
            if (lines == 0 || samples == 0 || !IsEmbeddableComponentCount(components))
                return 0;
            height = lines;
            width = samples;
            if (info) {
                info->components = components;
                info->adobeApp14 = adobe;
            }
            return 1;
        }
        if (position + 3 >= size)
            return 0;
        step = read16(position + 2);
        if (marker == kApp14 && step >= 2 + kAdobeLength && position + 4 + kAdobeLength <= size &&
            std::memcmp(bytes + position + 4, kAdobe, kAdobeLength) == 0)
            adobe = true;
        position += 2;
    }
    return 0;
}

JpegAddResult PdfAddJpegFile(const std::filesystem::path& file, std::uint32_t expectedSize,
                             PdfBuilder* doc, MessageSink& messages) {
    const std::string name = FileNameText(file);
    ReadBytes bytes = ReadAtMost(file, expectedSize);
    if (bytes.count != expectedSize)
        messages.Warn(ShortReadMessage(name, expectedSize, bytes.count));

    // The frame header sits near the start; the probe needs no more than
    // its signed count can say.
    const std::int32_t probed =
        bytes.count > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(bytes.count);
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    JpegFrameInfo info;
    if (!JpegReadDimensions(bytes.data.get(), probed, width, height, &info)) {
        messages.Warn(NoDimensionMessage(name));
        return JpegAddResult::NotUsable;
    }
    const PdfImageColor color{info.components, info.components == 4 && info.adobeApp14};
    // The page-limit line goes where this file's warnings go, unless the
    // document was given a sink of its own.
    const bool borrow = doc && !doc->messages;
    if (borrow)
        PdfBuilderSetMessageSink(doc, &messages);
    const int added = PdfBuilderAdoptImage(doc, width, height, bytes.data,
                                           static_cast<std::uint32_t>(bytes.count), color);
    if (borrow)
        PdfBuilderSetMessageSink(doc, nullptr);
    return added ? JpegAddResult::Added : JpegAddResult::Refused;
}

}  // namespace quirelle
