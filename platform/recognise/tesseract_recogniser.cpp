#include "platform/recognise/tesseract_recogniser.h"

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "platform/colour.h"
#include "platform/decode/picture_decoder.h"
#include "platform/picture_file.h"
#include "platform/recognise/ocr_languages.h"

namespace quirelle {
namespace {

// The resolutions Tesseract takes from a file; outside them it estimates
// one from the size of the text.
constexpr double kLeastCredibleDpi = 70;
constexpr double kMostCredibleDpi = 2400;

// What an engine holds besides the picture: the language model and its
// dictionaries, and the orientation model once a page needed it (measured
// on eng: about 20 MB and 25 MB).
constexpr std::uint64_t kEngineBytes = 48ull * 1024 * 1024;
// Per pixel: the decoded picture (up to 4 bytes), its grey copy (1), and
// what Tesseract builds from it (thresholded copies, connected components,
// line images: 3.7 bytes a pixel measured on pages of text at 300 dpi).
// A page turned upright by its text holds one more grey copy meanwhile.
constexpr std::uint64_t kBytesPerPixel = 9;

LoadedModule<OcrModule>& Module() {
    static LoadedModule<OcrModule> module(kOcrModule);
    return module;
}

QImage GreyOverWhite(QImage image) {
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        if (flat.isNull())
            return {};
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        image = std::move(flat);
    }
    return GreyImage(image);
}

QImage Turned(const QImage& image, int quarterTurns) {
    const int turns = ((quarterTurns % 4) + 4) % 4;
    if (turns == 0)
        return image;
    // Clockwise on the screen, as y grows downwards.
    return image.transformed(QTransform().rotate(90.0 * turns));
}

Recognition Failed(Reason reason) {
    Recognition result;
    result.noMemory = reason.id == ReasonId::NoMemory;
    result.reason = std::move(reason);
    return result;
}

}  // namespace

TesseractRecogniser::TesseractRecogniser(std::vector<std::string> languages,
                                         std::filesystem::path tessdata, std::uint64_t pixelLimit)
    : m_languages(std::move(languages)),
      m_tessdata(std::move(tessdata)),
      m_pixelLimit(pixelLimit) {}

TesseractRecogniser::~TesseractRecogniser() = default;

PageReader* TesseractRecogniser::Reader() const {
    std::call_once(m_opened, [this] {
        if (const OcrModule* module = Module().Get())
            m_reader = module->open(m_languages, m_tessdata, OrientationDataInstalled(m_tessdata));
    });
    return m_reader.get();
}

Message TesseractRecogniser::Problem() const {
    // The languages first: naming a missing package helps more than a
    // missing module, and needs no library.
    if (Message missing = MissingLanguage(m_languages, m_tessdata))
        return missing;
    if (!Reader()) {
        Message message(MessageId::OcrModuleMissing, MessageKind::Error);
        message.file = Module().path();
        // The loader's words; the system's for memory that ran out while
        // the reader was made.
        message.word =
            !Module().failure().empty() ? Module().failureAfterPath() : std::strerror(ENOMEM);
        return message;
    }
    return {};
}

std::size_t TesseractRecogniser::Help(const std::function<bool()>& stillNeeded,
                                      const HelperMemory& memory) {
    PageReader* reader = Reader();
    return reader ? reader->Help(stillNeeded, memory) : 0;
}

std::uint64_t TesseractRecogniser::MemoryNeeded(std::uint64_t pixels) const {
    return kEngineBytes + pixels * kBytesPerPixel;
}

Recognition TesseractRecogniser::Recognise(const std::filesystem::path& source,
                                           const RecognitionRequest& request) {
    PageReader* reader = Reader();
    if (!reader) {
        Reason reason(ReasonId::NotRecognised);
        reason.detail = Module().failure();
        return Failed(std::move(reason));
    }
    try {
        OpenedPicture opened = OpenPicture(source);
        if (!opened.file)
            return Failed(opened.failure.reason);
        DecodeResult decoded = DecodePicture(*opened.file, request.frame, m_pixelLimit);
        opened.file.reset();
        if (!decoded.ok)
            return Failed(decoded.reason);
        const double dpi = decoded.picture.dpiY;
        QImage grey = GreyOverWhite(std::move(decoded.picture.image));
        if (grey.isNull())
            return Failed(ReasonId::NoMemory);
        grey = Turned(grey, request.quarterTurns);
        if (grey.isNull())
            return Failed(ReasonId::NoMemory);
        GreyPicture picture;
        picture.bits = grey.constBits();
        picture.width = grey.width();
        picture.height = grey.height();
        picture.bytesPerLine = static_cast<int>(grey.bytesPerLine());
        picture.dpi =
            dpi >= kLeastCredibleDpi && dpi <= kMostCredibleDpi ? static_cast<int>(dpi) : 0;
        return reader->Read(picture, request.turnUpright);
    } catch (const std::bad_alloc&) {
        return Failed(ReasonId::NoMemory);
    }
}

}  // namespace quirelle
