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

// How an AV1 sequence header codes its pixels (matrix and range as
// ITU-T H.273 numbers them). Not known for HEVC streams, whose colour
// description lies past what is read of their parameter sets, nor for a
// grid's canvas.
struct CodedColour {
    bool known = false;
    bool monochrome = false;
    int bitDepth = 8;
    int matrix = 2;  // matrix_coefficients; 2 is unspecified
    bool fullRange = false;
    // Chroma planes are this many times halved across and down: 1, 1 for
    // 4:2:0; 1, 0 for 4:2:2; 0, 0 for 4:4:4.
    int chromaShiftX = 1;
    int chromaShiftY = 1;
};

// One picture the decoders will allocate: a codec's coded frame (from an
// HEVC sequence parameter set or an AV1 sequence header, in the item's
// configuration property or in its own stream) or a grid's canvas, with
// the size the items using it declare (ispe; 0 x 0 where none does).
struct CodedPicture {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t declaredWidth = 0;
    std::uint64_t declaredHeight = 0;
    bool canvas = false;  // a grid's, which its tiles' streams fill
    CodedColour colour;
};

// Every coded picture the meta box describes, whether or not the primary
// image uses it; nullopt when the boxes or parameter sets are damaged.
// Only the item data is read besides the meta box, one item at a time;
// data an item builds from other items' is not walked.
std::optional<std::vector<CodedPicture>> ReadCodedPictures(QIODevice& device);

// The AV1 stream of item `item` (its av1C configuration's OBUs, then its
// data), where it is an AV1 item the container neither turns, mirrors nor
// crops and whose layers it does not choose among: then the stream's
// frame is the picture as it is shown. Nullopt otherwise, or when the
// boxes are damaged.
std::optional<QByteArray> UntransformedAv1Stream(QIODevice& device, std::uint32_t item);

}  // namespace quirelle::decode
