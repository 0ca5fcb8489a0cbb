/*
 * Moves the page choices between QSettings, PageSettings and the request for a PDF. Loading starts
 * from the defaults and replaces a value only when the saved one passes its test, so a damaged
 * entry does not stop the rest from being read. The layout is the exception: its parts are
 * gathered in a copy and taken over together or not at all. Saving writes the same keys and words
 * that loading reads, so a change to one side needs the same change to the other.
 */
#include "ui/page_settings.h"
#include "platform/qt_paths.h"
#include "platform/recognise/ocr_languages.h"

#include <QSettings>
#include <algorithm>
#include <utility>

namespace quirelle {

namespace {

constexpr const char* kPaper = "page/paper";
constexpr const char* kOrientation = "page/orientation";
constexpr const char* kFit = "page/fit";
constexpr const char* kMargin = "page/margin";
constexpr const char* kCompression = "page/compression";
constexpr const char* kColour = "page/colour";
// Before the choice of compression: lossless or not.
constexpr const char* kLossless = "page/lossless";
constexpr const char* kOcr = "page/ocr";
constexpr const char* kOcrLanguage = "page/ocrLanguage";

// These words are what the settings file holds: renaming one makes files already saved fall back
// to the default.
constexpr std::pair<const char*, Compression> kCompressionWords[] = {
    {"auto", Compression::Auto}, {"jpeg", Compression::Jpeg}, {"lossless", Compression::Lossless}};
constexpr std::pair<const char*, ColourMode> kColourWords[] = {
    {"keep", ColourMode::Keep}, {"grey", ColourMode::Grey}, {"bw", ColourMode::BlackAndWhite}};

// The value whose word `settings` holds under `key`, or `value` as it was.
template <typename Value, std::size_t N>
void ReadWord(QSettings& settings, const char* key, const std::pair<const char*, Value> (&words)[N],
              Value& value) {
    const QString saved = settings.value(key).toString();
    for (const auto& [word, meant] : words) {
        // The match is exact, case included: "JPEG" is not "jpeg" and leaves `value` alone.
        if (saved == QLatin1String(word))
            value = meant;
    }
}

// The reverse of ReadWord. A value missing from the table gives a null string, so a new enum value
// needs its word here to survive a save.
template <typename Value, std::size_t N>
QString WordOf(const std::pair<const char*, Value> (&words)[N], Value value) {
    for (const auto& [word, meant] : words) {
        if (meant == value)
            return QLatin1String(word);
    }
    return {};
}
constexpr const char* kQuality = "page/quality";
constexpr const char* kAllFrames = "page/allFrames";
constexpr const char* kAuthor = "document/author";

std::string Text(QSettings& settings, const char* key) {
    return settings.value(key).toString().toStdString();
}

}  // namespace

PageSettings LoadPageSettings(QSettings& settings) {
    PageSettings page;
    // Saved as the command line's words, so that a file edited by hand or
    // written by another version is read with the same rules.
    PageLayout layout = page.layout;
    // If the paper is not understood, the copy is reset, so that nothing a failed parse may have
    // written stays in it. Paper is read first, so no other choice is lost by this.
    if (settings.contains(kPaper) && !ParsePaper(Text(settings, kPaper), layout))
        layout = page.layout;
    if (settings.contains(kOrientation))
        ParseOrientation(Text(settings, kOrientation), layout.orientation);
    if (settings.contains(kFit))
        ParseFit(Text(settings, kFit), layout.fit);
    bool ok = false;
    const double margin = settings.value(kMargin).toDouble(&ok);
    // A missing key or text that is no number leaves `ok` false; a negative margin or NaN fails
    // the comparison.
    if (ok && margin >= 0)
        layout.marginPt = margin;
    // Parts that are fine alone may not fit together, such as a margin too wide for the paper. If
    // the whole is refused, the saved paper, orientation, fit and margin all give way to the
    // defaults.
    if (CheckLayout(layout).ok())
        page.layout = layout;
    // The older key counts only while the newer one is absent. An unknown word under the newer key
    // keeps the default and does not fall back to the older one.
    if (settings.contains(kCompression))
        ReadWord(settings, kCompression, kCompressionWords, page.compression);
    else if (settings.value(kLossless, false).toBool())
        page.compression = Compression::Lossless;
    ReadWord(settings, kColour, kColourWords, page.colour);
    // A number out of range is dropped, not clamped: a saved 0 or 101 leaves the default of 75.
    const int quality = settings.value(kQuality, page.quality).toInt(&ok);
    if (ok && quality >= 1 && quality <= 100)
        page.quality = quality;
    page.allFrames = settings.value(kAllFrames, page.allFrames).toBool();
    page.ocr = settings.value(kOcr, page.ocr).toBool();
    std::vector<std::string> languages;
    std::string unused;
    const std::string language = settings.value(kOcrLanguage).toString().toStdString();
    // Parsed only to test the text; the string is kept as saved, and the parsed list is not used.
    if (ParseLanguages(language, languages, unused))
        page.ocrLanguage = language;
    page.author = settings.value(kAuthor).toString().toStdString();
    return page;
}

void SavePageSettings(QSettings& settings, const PageSettings& page) {
    settings.setValue(kPaper, QString::fromStdString(PaperWord(page.layout)));
    settings.setValue(kOrientation, FromUtf8(OrientationWord(page.layout.orientation)));
    settings.setValue(kFit, FromUtf8(FitWord(page.layout.fit)));
    settings.setValue(kMargin, page.layout.marginPt);
    settings.setValue(kCompression, WordOf(kCompressionWords, page.compression));
    settings.setValue(kColour, WordOf(kColourWords, page.colour));
    // The compression word written above replaces this key, and loading no longer needs it.
    settings.remove(kLossless);
    settings.setValue(kQuality, page.quality);
    settings.setValue(kAllFrames, page.allFrames);
    settings.setValue(kOcr, page.ocr);
    settings.setValue(kOcrLanguage, QString::fromStdString(page.ocrLanguage));
    settings.setValue(kAuthor, QString::fromStdString(page.author));
}

// Copies the layout, conversion options, title and author. The OCR choice and its language are not
// passed on here, so they have to be taken from `page` itself.
void ApplyPageSettings(const PageSettings& page, CreatePdfRequest& request) {
    request.layout = page.layout;
    request.compression = page.compression;
    request.colour = page.colour;
    // The page need not come from LoadPageSettings, which checks the range, so it is enforced
    // here: 0 becomes 1 and 250 becomes 100.
    request.quality = std::clamp(page.quality, 1, 100);
    request.allFrames = page.allFrames;
    request.info.title = page.title;
    request.info.author = page.author;
}

}  // namespace quirelle
