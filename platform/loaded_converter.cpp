/*
 * Stands in for the converter module until it is needed. Convert and Probe ask Converter() for the
 * module's own converter and pass the call on, or answer with a DecoderMissing reason when there
 * is none. Recogniser goes to the module directly and falls back on a recogniser that only reports
 * the problem. All of them share the one module object that Module() holds.
 */
#include "platform/loaded_converter.h"

#include "platform/readable_formats.h"
#include "platform/recognise/ocr_languages.h"

namespace quirelle {
namespace {

// A local static, so the object is made on the first call, once even when several threads race for
// it.
LoadedModule<ConverterModule>& Module() {
    static LoadedModule<ConverterModule> module(kConverterModule);
    return module;
}

Reason Missing() {
    Reason reason{ReasonId::DecoderMissing};
    reason.detail = Module().failure();
    return reason;
}

// The recogniser of a run whose converter module cannot be loaded: it
// refuses to run, so that nothing is staged for a document that would
// lack its text.
class MissingRecogniser : public TextRecogniser {
public:
    MissingRecogniser(std::vector<std::string> languages, std::filesystem::path tessdata)
        : m_languages(std::move(languages)), m_tessdata(std::move(tessdata)) {}

    Message Problem() const override {
        if (Message missing = MissingLanguage(m_languages, m_tessdata))
            return missing;
        // The text of OcrModuleMissing shows `file` as the module and `word` in brackets as the
        // cause, so the path is kept out of `word`.
        Message message(MessageId::OcrModuleMissing, MessageKind::Error);
        message.file = Module().path();
        message.word = Module().failureAfterPath();
        return message;
    }
    Recognition Recognise(const std::filesystem::path&, const RecognitionRequest&) override {
        Recognition result;
        result.reason = Reason(ReasonId::NotRecognised);
        result.reason.detail = Module().failure();
        return result;
    }
    std::uint64_t MemoryNeeded(std::uint64_t) const override { return 0; }

private:
    const std::vector<std::string> m_languages;
    const std::filesystem::path m_tessdata;
};

}  // namespace

LoadedConverter::LoadedConverter(std::uint64_t pixelLimit) : m_pixelLimit(pixelLimit) {}

LoadedConverter::~LoadedConverter() = default;

ImageConverter* LoadedConverter::Converter() {
    // The flag is spent even when the module gives nothing, so this object does not ask again and
    // m_converter stays null. Once call_once has returned nobody writes the pointer, so it is read
    // without a lock.
    std::call_once(m_made, [this] {
        if (const ConverterModule* module = Module().Get())
            m_converter = module->converter(m_pixelLimit);
    });
    return m_converter.get();
}

ConversionResult LoadedConverter::Convert(const std::filesystem::path& source,
                                          const FileAt& target, const ConversionOptions& options) {
    if (ImageConverter* converter = Converter())
        return converter->Convert(source, target, options);
    ConversionResult result;
    result.reason = Missing();
    result.failure = ConversionFailure::Picture;
    return result;
}

PictureProbe LoadedConverter::Probe(const std::filesystem::path& source) {
    if (ImageConverter* converter = Converter())
        return converter->Probe(source);
    PictureProbe probe;
    probe.reason = Missing();
    return probe;
}

std::vector<FileFilter> LoadedConverter::ReadableFormats() {
    return ReadableFormatFilters();
}

std::unique_ptr<TextRecogniser> LoadedConverter::Recogniser(
    const std::vector<std::string>& languages, const std::filesystem::path& tessdata) {
    if (const ConverterModule* module = Module().Get())
        return module->recogniser(languages, tessdata, m_pixelLimit);
    return std::make_unique<MissingRecogniser>(languages, tessdata);
}

}  // namespace quirelle
