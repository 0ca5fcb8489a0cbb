# The picture decoders and the libraries they need, shared by the platform
# library and the fuzz build. Every library is required: a build without
# one would quietly lose a format.
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET GLOBAL zlib)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET GLOBAL libpng)
pkg_check_modules(DEFLATE REQUIRED IMPORTED_TARGET GLOBAL libdeflate)
# ISA-L's inflate, for the image data of the common PNGs.
pkg_check_modules(ISAL REQUIRED IMPORTED_TARGET GLOBAL libisal)
pkg_check_modules(HEIF REQUIRED IMPORTED_TARGET GLOBAL libheif)
pkg_check_modules(DAV1D REQUIRED IMPORTED_TARGET GLOBAL dav1d)
pkg_check_modules(JXL REQUIRED IMPORTED_TARGET GLOBAL libjxl)
pkg_check_modules(TIFF REQUIRED IMPORTED_TARGET GLOBAL libtiff-4)
pkg_check_modules(OPENJP2 REQUIRED IMPORTED_TARGET GLOBAL libopenjp2)
# giflib has no pkg-config file before 5.2.2; CMake's own module finds it.
find_package(GIF 5 REQUIRED)

set(quirelle_decode_dir ${CMAKE_CURRENT_LIST_DIR})
set(quirelle_decode_sources
  ${quirelle_decode_dir}/bmp_decoder.cpp
  ${quirelle_decode_dir}/decoder_modules.cpp
  ${quirelle_decode_dir}/format_decoders.cpp
  ${quirelle_decode_dir}/gif_decoder.cpp
  ${quirelle_decode_dir}/jpeg2000_decoder.cpp
  ${quirelle_decode_dir}/picture_decoder.cpp
  ${quirelle_decode_dir}/png_decoder.cpp
  ${quirelle_decode_dir}/png_inflate.cpp
  ${quirelle_decode_dir}/qt_decoder.cpp
  ${quirelle_decode_dir}/tiff_decoder.cpp
)
set(quirelle_decode_libraries quirelle_decode_support PkgConfig::PNG PkgConfig::DEFLATE
                              PkgConfig::ISAL PkgConfig::TIFF PkgConfig::OPENJP2 GIF::GIF ${CMAKE_DL_LIBS})

# What every decoder shares, in the programs and in the modules alike.
add_library(quirelle_decode_support STATIC ${quirelle_decode_dir}/decode_support.cpp)
set_target_properties(quirelle_decode_support PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(quirelle_decode_support PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(quirelle_decode_support PUBLIC Qt6::Gui)

# The decoders of the large codec libraries, each in a module loaded on
# first use (decoder_modules.h): libheif with its HEVC and AV1 decoders,
# libjxl with highway. The static libraries let tests and fuzz targets call
# them directly.
add_library(quirelle_heif_decoder STATIC ${quirelle_decode_dir}/heif_av1_plugin.cpp
                                         ${quirelle_decode_dir}/heif_coded_size.cpp
                                         ${quirelle_decode_dir}/heif_decoder.cpp)
add_library(quirelle_jxl_decoder STATIC ${quirelle_decode_dir}/jxl_decoder.cpp)
target_link_libraries(quirelle_heif_decoder PUBLIC quirelle_decode_support PkgConfig::HEIF
                                            PkgConfig::DAV1D)
target_link_libraries(quirelle_jxl_decoder PUBLIC quirelle_decode_support PkgConfig::JXL)
add_library(quirelle-heif MODULE ${quirelle_decode_dir}/heif_module.cpp)
add_library(quirelle-jxl MODULE ${quirelle_decode_dir}/jxl_module.cpp)
target_link_libraries(quirelle-heif PRIVATE quirelle_heif_decoder)
target_link_libraries(quirelle-jxl PRIVATE quirelle_jxl_decoder)
foreach(target quirelle_heif_decoder quirelle_jxl_decoder quirelle-heif quirelle-jxl)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON
                                             CXX_VISIBILITY_PRESET hidden
                                             VISIBILITY_INLINES_HIDDEN ON)
endforeach()
# Beside the programs' bin/ folder, where ModuleFolder("decoders") looks.
set_target_properties(quirelle-heif quirelle-jxl PROPERTIES
  PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/quirelle/decoders)
include(GNUInstallDirs)
# Not in lib/ itself: private modules need no ldconfig run.
install(TARGETS quirelle-heif quirelle-jxl LIBRARY DESTINATION lib/quirelle/decoders)
