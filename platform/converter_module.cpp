// The module that carries the picture converter, the recogniser's
// decoding and QtGui (see converter_module.h).
#include "platform/converter_module.h"
#include "platform/qt_image_converter.h"
#include "platform/recognise/tesseract_recogniser.h"

// kConverterModule holds this function's name as a string, so the two must match: C linkage keeps
// the name unmangled, and default visibility keeps it exported when the build hides symbols.
extern "C" __attribute__((visibility("default"))) const quirelle::ConverterModule*
quirelle_converter_module() {
    // Lambdas without captures convert to the struct's plain function pointers, and must follow
    // its member order.
    static const quirelle::ConverterModule module{
        [](std::uint64_t pixelLimit) -> std::unique_ptr<quirelle::ImageConverter> {
            return std::make_unique<quirelle::QtImageConverter>(pixelLimit);
        },
        [](const std::vector<std::string>& languages, const std::filesystem::path& tessdata,
           std::uint64_t pixelLimit) -> std::unique_ptr<quirelle::TextRecogniser> {
            return std::make_unique<quirelle::TesseractRecogniser>(languages, tessdata,
                                                                   pixelLimit);
        }};
    return &module;
}
