// The page choices of Page Setup (and of the main dialog's Portrait and
// Landscape buttons), kept in the program's settings between runs. With
// nothing saved they are the defaults of the request, which make the PDF
// the program always made.
#pragma once

#include "job/create_pdf.h"
#include "pdf/page_layout.h"

class QSettings;

namespace quirelle {

struct PageSettings {
    PageLayout layout;
    Compression compression = Compression::Auto;
    ColourMode colour = ColourMode::Keep;
    int quality = 75;
    bool allFrames = false;
    // Make text searchable: recognise each page's text in `ocrLanguage`
    // (Tesseract's name, "eng", "deu", ...) and lay it under the picture.
    bool ocr = false;
    std::string ocrLanguage = "eng";
    // The document's title and author (UTF-8). The author is remembered
    // between runs; a title belongs to one document and is not.
    std::string title;
    std::string author;

    bool operator==(const PageSettings&) const = default;
};

// What `settings` holds; a value that is missing or no longer understood
// keeps its default.
PageSettings LoadPageSettings(QSettings& settings);
void SavePageSettings(QSettings& settings, const PageSettings& page);

// The request's page and conversion options from the settings.
void ApplyPageSettings(const PageSettings& page, CreatePdfRequest& request);

}  // namespace quirelle
