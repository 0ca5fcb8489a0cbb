// The module that carries the OCR engine and libtesseract (see page_reader.h).
#include "platform/recognise/page_reader.h"
#include "platform/recognise/tesseract_reader.h"

extern "C" __attribute__((visibility("default"))) const quirelle::OcrModule* quirelle_ocr_module() {
    static const quirelle::OcrModule module{&quirelle::OpenTesseractReader};
    return &module;
}
