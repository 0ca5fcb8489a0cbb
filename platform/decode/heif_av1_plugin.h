// AV1 (the codec of AVIF) for libheif through dav1d, in place of the dav1d
// plugin libheif carries. Libheif's opens every decoder with dav1d's
// defaults, which start a thread a core and several frames' worth of
// buffers for each picture, however many pictures are decoded at once:
// with a conversion on every core that is a core's count of threads per
// picture fighting for the same cores, and most of the memory and kernel
// time a picture costs. This one decodes a still picture as such (one
// frame in flight) and spreads only a picture decoded alone over the
// cores. Its output is dav1d's, whatever the threads: the same pixels for
// 1 and N conversions at once.
#pragma once

#include <dav1d/dav1d.h>
#include <libheif/heif.h>

#include <cstddef>
#include <cstdint>

namespace quirelle::decode {

// Registers the decoder with libheif, ahead of libheif's own, once for the
// process; libheif must be initialised (heif_init). Safe from any thread.
heif_error RegisterAv1Decoder();

// Decodes the one frame of an AV1 stream (OBUs, a sequence header first)
// into `picture`, as the registered decoder does: 0, with the picture to
// be released with dav1d_picture_unref, or a negative DAV1D_ERR code
// (DAV1D_ERR(ENOMEM) when memory ran out).
int DecodeAv1Frame(const std::uint8_t* data, std::size_t size, Dav1dPicture& picture);

}  // namespace quirelle::decode
