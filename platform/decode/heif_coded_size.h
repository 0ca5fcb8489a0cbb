// The picture sizes a HEIF file's coded streams will decode to, read from
// the container's own boxes. libheif passes the parameter sets to the
// codec as they are, and the codec sizes its frames by them, not by the
// sizes the container declares, so the pixel limit must be held against
// these before anything is decoded.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

class QIODevice;

namespace quirelle::decode {

// One picture the decoders will allocate: a codec's coded frame (from an
// HEVC sequence parameter set or an AV1 sequence header, in the item's
// configuration property or in its own stream) or a grid's canvas, with
// the size the items using it declare (ispe; 0 x 0 where none does).
struct CodedPicture {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t declaredWidth = 0;
    std::uint64_t declaredHeight = 0;
};

// Every coded picture the meta box describes, whether or not the primary
// image uses it; nullopt when the boxes or parameter sets are damaged.
// Only the item data is read besides the meta box, one item at a time;
// data an item builds from other items' is not walked.
std::optional<std::vector<CodedPicture>> ReadCodedPictures(QIODevice& device);

}  // namespace quirelle::decode
