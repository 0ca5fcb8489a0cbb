# The picture decoders and the libraries they need, shared by the platform
# library and the fuzz build. Every library is required: a build without
# one would quietly lose a format.
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET GLOBAL zlib)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET GLOBAL libpng)
pkg_check_modules(DEFLATE REQUIRED IMPORTED_TARGET GLOBAL libdeflate)
pkg_check_modules(HEIF REQUIRED IMPORTED_TARGET GLOBAL libheif)
pkg_check_modules(JXL REQUIRED IMPORTED_TARGET GLOBAL libjxl)
pkg_check_modules(TIFF REQUIRED IMPORTED_TARGET GLOBAL libtiff-4)
# giflib has no pkg-config file before 5.2.2; CMake's own module finds it.
find_package(GIF 5 REQUIRED)

set(quirelle_decode_dir ${CMAKE_CURRENT_LIST_DIR})
set(quirelle_decode_sources
  ${quirelle_decode_dir}/bmp_decoder.cpp
  ${quirelle_decode_dir}/decode_support.cpp
  ${quirelle_decode_dir}/gif_decoder.cpp
  ${quirelle_decode_dir}/heif_coded_size.cpp
  ${quirelle_decode_dir}/heif_decoder.cpp
  ${quirelle_decode_dir}/jxl_decoder.cpp
  ${quirelle_decode_dir}/picture_decoder.cpp
  ${quirelle_decode_dir}/picture_formats.cpp
  ${quirelle_decode_dir}/png_decoder.cpp
  ${quirelle_decode_dir}/png_inflate.cpp
  ${quirelle_decode_dir}/qt_decoder.cpp
  ${quirelle_decode_dir}/tiff_decoder.cpp
)
set(quirelle_decode_libraries PkgConfig::PNG PkgConfig::DEFLATE PkgConfig::HEIF PkgConfig::JXL PkgConfig::TIFF
                               GIF::GIF)
