#include "platform/recognise/tesseract_reader.h"

#include <dlfcn.h>
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>

#include "platform/recognise/ocr_languages.h"

namespace quirelle {
namespace {

// Orientation detection's confidence below which a page is left as it is:
// Tesseract calls 15 reasonably sure; a short page of clean text scores
// far above 5 when it is turned, and a page read right way up rarely
// reaches 2 for another turn.
constexpr float kOrientationConfidence = 5.0f;
// The mean word confidence (0..100) of a page read the right way up: clean
// print scores above 85, a photographed page above 70; text read sideways
// or upside down scores far below.
constexpr int kUprightConfidence = 70;

using SetLevels = void (*)(int);
// OpenMP's omp_set_max_active_levels when Tesseract was built with
// OpenMP (Debian's is), else null. Looked up, not linked: a build without
// OpenMP simply has no such call.
SetLevels g_setActiveLevels = nullptr;

void Quiet();

// Where this code's own libraries are found. Loaded as a module, its
// libraries (libtesseract, and the OpenMP runtime under it) are its own,
// out of the process's global scope: they are looked for from its handle.
// Linked into a program, the global scope holds them.
void* OwnScope() {
    Dl_info info;
    if (::dladdr(reinterpret_cast<void*>(&Quiet), &info) != 0 && info.dli_fname) {
        if (void* handle = ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD))
            return handle;
    }
    return RTLD_DEFAULT;
}

void Quiet() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Leptonica writes its warnings to stderr, Tesseract its own to the
        // debug file: neither is the user's business here.
        setMsgSeverity(L_SEVERITY_NONE);
        tesseract::TessBaseAPI settings;
        settings.SetVariable("debug_file", "/dev/null");
        g_setActiveLevels =
            reinterpret_cast<SetLevels>(::dlsym(OwnScope(), "omp_set_max_active_levels"));
    });
}

// Every parallel region of Tesseract's runs on the calling thread alone:
// the pages run side by side instead. The setting is the calling
// thread's own, so each thread that recognises makes it. (Left on, OpenMP
// starts threads of its own for every engine and spins them while they
// wait: eight times the processor time for the same page.)
void Sequential() {
    if (g_setActiveLevels)
        g_setActiveLevels(0);
}

// The picture turned clockwise by `turns` quarter turns, into `rows`.
GreyPicture Turned(const GreyPicture& picture, int turns, std::vector<unsigned char>& rows) {
    turns = ((turns % 4) + 4) % 4;
    if (turns == 0)
        return picture;
    GreyPicture turned = picture;
    const int w = picture.width, h = picture.height;
    if (turns % 2 == 1)
        std::swap(turned.width, turned.height);
    turned.bytesPerLine = turned.width;
    rows.assign(std::size_t(w) * std::size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = picture.bits + std::size_t(y) * picture.bytesPerLine;
        for (int x = 0; x < w; ++x) {
            // Where (x, y) lands, y growing downwards.
            int tx = x, ty = y;
            if (turns == 1)
                tx = h - 1 - y, ty = x;
            else if (turns == 2)
                tx = w - 1 - x, ty = h - 1 - y;
            else
                tx = y, ty = w - 1 - x;
            rows[std::size_t(ty) * turned.bytesPerLine + tx] = row[x];
        }
    }
    turned.bits = rows.data();
    return turned;
}

void Show(tesseract::TessBaseAPI& api, const GreyPicture& picture) {
    api.SetImage(picture.bits, picture.width, picture.height, 1, picture.bytesPerLine);
    api.SetSourceResolution(picture.dpi);
}

struct Vector {
    double x, y;
};

double Dot(Vector a, Vector b) {
    return a.x * b.x + a.y * b.y;
}

// The words of the recognised page, line by line in reading order, each
// laid on its line's baseline; `turns` gets the clockwise quarter turns
// that would show most of the words upright (Tesseract's layout analysis
// finds lines that run sideways, even a whole page of them, and reads them
// turned; only text upside down escapes it).
PdfTextLayer Words(tesseract::TessBaseAPI& api, int width, int height, int& turns) {
    turns = 0;
    std::size_t wordsLying[4] = {0, 0, 0, 0};  // by where their tops point: up, right, down, left
    PdfTextLayer layer;
    layer.widthPx = width;
    layer.heightPx = height;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it)
        return layer;
    constexpr auto kLine = tesseract::RIL_TEXTLINE;
    constexpr auto kWord = tesseract::RIL_WORD;
    Vector origin{0, 0}, along{1, 0}, up{0, -1};
    double ascent = 0;
    it->Begin();
    do {
        if (it->Empty(kWord))
            continue;
        if (it->IsAtBeginningOf(kLine) || layer.lines.empty()) {
            int left = 0, top = 0, right = 0, bottom = 0;
            it->BoundingBox(kLine, &left, &top, &right, &bottom);
            int x1 = left, y1 = bottom, x2 = right, y2 = bottom;
            if (!it->Baseline(kLine, &x1, &y1, &x2, &y2) || (x1 == x2 && y1 == y2)) {
                x1 = left, y1 = bottom, x2 = right, y2 = bottom;
            }
            const double length = std::hypot(double(x2 - x1), double(y2 - y1));
            origin = {double(x1), double(y1)};
            along = length > 0 ? Vector{(x2 - x1) / length, (y2 - y1) / length} : Vector{1, 0};
            // A quarter turn from the baseline, towards the top of the text.
            up = {along.y, -along.x};
            ascent = 0;
            for (Vector corner :
                 {Vector{double(left), double(top)}, Vector{double(right), double(top)},
                  Vector{double(left), double(bottom)}, Vector{double(right), double(bottom)}})
                ascent = std::max(ascent, Dot({corner.x - origin.x, corner.y - origin.y}, up));
            layer.lines.emplace_back();
        }
        std::unique_ptr<char[]> text(it->GetUTF8Text(kWord));
        int left = 0, top = 0, right = 0, bottom = 0;
        if (!text || !it->BoundingBox(kWord, &left, &top, &right, &bottom))
            continue;
        // Where the word's box begins and ends along its line's baseline.
        double from = INFINITY, to = -INFINITY;
        for (Vector corner :
             {Vector{double(left), double(top)}, Vector{double(right), double(top)},
              Vector{double(left), double(bottom)}, Vector{double(right), double(bottom)}}) {
            const double at = Dot({corner.x - origin.x, corner.y - origin.y}, along);
            from = std::min(from, at);
            to = std::max(to, at);
        }
        PdfTextWord word;
        word.text = text.get();
        // Speckles come back as words of white space.
        const std::size_t first = word.text.find_first_not_of(" \t\r\n");
        if (first == std::string::npos)
            continue;
        word.text = word.text.substr(first, word.text.find_last_not_of(" \t\r\n") + 1 - first);
        word.x0 = origin.x + along.x * from;
        word.y0 = origin.y + along.y * from;
        word.x1 = origin.x + along.x * to;
        word.y1 = origin.y + along.y * to;
        word.ascent = ascent > 0 ? ascent : bottom - top;
        layer.lines.back().words.push_back(std::move(word));
        // The line's direction tells how it lies: along +x upright, along
        // +y turned clockwise (its tops point right), and so on. (Tesseract
        // reports a page it read turned as a whole as upright.)
        const long quarter = std::lround(std::atan2(along.y, along.x) / (M_PI / 2));
        ++wordsLying[((quarter % 4) + 4) % 4];
    } while (it->Next(kWord));
    const int most = static_cast<int>(std::max_element(wordsLying, wordsLying + 4) - wordsLying);
    if (wordsLying[most] > wordsLying[0])
        turns = (4 - most) % 4;
    layer.lines.erase(std::remove_if(layer.lines.begin(), layer.lines.end(),
                                     [](const PdfTextLine& line) { return line.words.empty(); }),
                      layer.lines.end());
    return layer;
}

// The layer as it lies on the picture turned clockwise by `turns`.
void Turn(PdfTextLayer& layer, int turns) {
    const double width = layer.widthPx, height = layer.heightPx;
    const auto turned = [&](double& x, double& y) {
        const double x0 = x, y0 = y;
        switch (turns) {
            case 1:
                x = height - y0, y = x0;
                break;
            case 2:
                x = width - x0, y = height - y0;
                break;
            case 3:
                x = y0, y = width - x0;
                break;
            default:
                break;
        }
    };
    for (PdfTextLine& line : layer.lines) {
        for (PdfTextWord& word : line.words) {
            turned(word.x0, word.y0);
            turned(word.x1, word.y1);
        }
    }
    if (turns % 2 == 1)
        std::swap(layer.widthPx, layer.heightPx);
}

Recognition Failed(Reason reason) {
    Recognition result;
    result.noMemory = reason.id == ReasonId::NoMemory;
    result.reason = std::move(reason);
    return result;
}

Recognition NotRecognised(const char* detail) {
    Reason reason(ReasonId::NotRecognised);
    reason.detail = detail;
    return Failed(std::move(reason));
}

struct Engine {
    tesseract::TessBaseAPI text;
    std::unique_ptr<tesseract::TessBaseAPI> orientation;
};

class TesseractReader : public PageReader {
public:
    TesseractReader(const std::vector<std::string>& languages, std::filesystem::path tessdata,
                    bool orientation)
        : m_tessdata(std::move(tessdata)), m_orientation(orientation) {
        for (const std::string& language : languages)
            m_languages += (m_languages.empty() ? "" : "+") + language;
        Quiet();
    }

    Recognition Read(const GreyPicture& picture, bool turnUpright) override;

private:
    // An idle engine, or a new one; null when none starts.
    std::unique_ptr<Engine> Take(bool orientation);
    void GiveBack(std::unique_ptr<Engine> engine);

    std::string m_languages;  // "deu+eng", as Tesseract takes them
    const std::filesystem::path m_tessdata;
    const bool m_orientation;  // its data is installed
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Engine>> m_idle;
};

std::unique_ptr<Engine> TesseractReader::Take(bool orientation) {
    std::unique_ptr<Engine> engine;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_idle.empty()) {
            engine = std::move(m_idle.back());
            m_idle.pop_back();
        }
    }
    if (!engine) {
        engine = std::make_unique<Engine>();
        if (engine->text.Init(m_tessdata.c_str(), m_languages.c_str(), tesseract::OEM_LSTM_ONLY) !=
            0)
            return nullptr;
        engine->text.SetPageSegMode(tesseract::PSM_AUTO);
    }
    if (orientation && m_orientation && !engine->orientation) {
        auto osd = std::make_unique<tesseract::TessBaseAPI>();
        if (osd->Init(m_tessdata.c_str(), kOrientationLanguage, tesseract::OEM_TESSERACT_ONLY) ==
            0) {
            osd->SetPageSegMode(tesseract::PSM_OSD_ONLY);
            engine->orientation = std::move(osd);
        }
    }
    return engine;
}

void TesseractReader::GiveBack(std::unique_ptr<Engine> engine) {
    engine->text.Clear();
    if (engine->orientation)
        engine->orientation->Clear();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_idle.push_back(std::move(engine));
}

Recognition TesseractReader::Read(const GreyPicture& picture, bool turnUpright) {
    Sequential();
    try {
        std::unique_ptr<Engine> engine = Take(turnUpright);
        if (!engine)
            return NotRecognised("the OCR engine did not start with the installed language data");
        Recognition result;
        Show(engine->text, picture);
        if (engine->text.Recognize(nullptr) != 0) {
            GiveBack(std::move(engine));
            return NotRecognised("the OCR engine gave up on it");
        }
        int lying = 0;
        result.text = Words(engine->text, picture.width, picture.height, lying);
        // Text read the right way up comes back with high confidence. Most
        // of it running sideways, and read so: the page turns, and the
        // words with it. A page read with low confidence is asked how its
        // text lies (which costs a quarter of a recognition), and read
        // again when it is upside down or turned (Tesseract reads a page
        // turned anticlockwise as one turned clockwise, upside down).
        const bool confident = engine->text.MeanTextConf() >= kUprightConfidence;
        if (turnUpright && confident && lying != 0) {
            result.uprightTurns = lying;
            Turn(result.text, lying);
        } else if (turnUpright && engine->orientation && !confident) {
            Show(*engine->orientation, picture);
            int degrees = 0;
            float confidence = 0, scriptConfidence = 0;
            const char* script = nullptr;
            // Too little text to tell leaves the page as it is.
            if (engine->orientation->DetectOrientationScript(&degrees, &confidence, &script,
                                                             &scriptConfidence) &&
                confidence >= kOrientationConfidence && degrees % 90 == 0) {
                // Tesseract says how far the text is turned clockwise; the
                // page turns it back.
                result.uprightTurns = ((360 - degrees) / 90) % 4;
            }
            engine->orientation->Clear();
            if (result.uprightTurns != 0) {
                std::vector<unsigned char> rows;
                const GreyPicture turned = Turned(picture, result.uprightTurns, rows);
                Show(engine->text, turned);
                if (engine->text.Recognize(nullptr) != 0) {
                    GiveBack(std::move(engine));
                    return NotRecognised("the OCR engine gave up on it");
                }
                result.text = Words(engine->text, turned.width, turned.height, lying);
            }
        }
        GiveBack(std::move(engine));
        result.ok = true;
        return result;
    } catch (const std::bad_alloc&) {
        return Failed(ReasonId::NoMemory);
    }
}

}  // namespace

std::unique_ptr<PageReader> OpenTesseractReader(const std::vector<std::string>& languages,
                                                const std::filesystem::path& tessdata,
                                                bool orientation) {
    try {
        return std::make_unique<TesseractReader>(languages, tessdata, orientation);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace quirelle
