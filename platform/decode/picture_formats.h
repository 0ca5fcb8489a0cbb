// The one table of the picture formats the program reads. Every list of
// formats is made from it: the decoder chosen for a file (by its content),
// the names a folder is searched for, the open dialog's filters, the
// command line's --help, and, at build time, the bash completion, the
// desktop entry's MimeType and the AppStream and package descriptions
// (tools/format_lists.cpp). A new format is one decoder file, one row here
// and one row naming its decoder in format_decoders.cpp.
//
// The table is names and signatures only, so that quirelle-cli can list
// and tell the formats without the converter module; the decoders are
// reached through format_decoders.h.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <span>
#include <string_view>

namespace quirelle {

// How a format numbers the pictures in one file.
enum class Frames {
    One,      // one picture; any frame but 0 is refused without decoding
    Several,  // numbered by its reader: TIFF pages, the frames of an animation
};

struct PictureFormat {
    std::string_view name;  // as people call it: "JPEG XL", "WebP"
    // Lower case, without the dot; the usual one first.
    std::span<const std::string_view> extensions;
    // The shared MIME database's names; the main one first.
    std::span<const std::string_view> mimeTypes;
    // True when the file's first bytes (up to kSniffBytes, fewer for a
    // shorter file) are this format's. Null for a format without a
    // signature of its own: such files are found by Qt's own detection,
    // after every signature has been tried.
    bool (*sniff)(const QByteArray& head);
    Frames frames;
};

// As many of a file's first bytes as tell every format apart, and a BMP's
// kind by its headers and masks.
inline constexpr std::int64_t kSniffBytes = 160;

// Every row, in the order signatures are tried.
std::span<const PictureFormat> PictureFormats();

// The row whose signature `head` carries, or null when none does (a
// format without a signature, or no picture at all).
const PictureFormat* SniffPictureFormat(const QByteArray& head);

}  // namespace quirelle
