#include "platform/recognise/tesseract_reader.h"

#include <dlfcn.h>
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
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

// What an engine found on one band of a picture: its words, how many of
// them lie which way, and their confidences.
struct BandWords {
    bool ok = false;
    bool noMemory = false;
    std::vector<PdfTextLine> lines;
    std::size_t wordsLying[4] = {0, 0, 0, 0};  // by where their tops point: up, right, down, left
    long confidenceSum = 0;
    long confidenceCount = 0;
    std::size_t parts = 1;  // the bands read
    bool noEngine = false;  // no engine started to read it
};

// The words of the recognised band, line by line in reading order, each
// laid on its line's baseline, in the pixels of the picture the band
// begins `bandTop` rows down. Tesseract's layout analysis finds lines that run
// sideways, even a whole page of them, and reads them turned; the tally
// of how they lie tells what would show most words upright (only text
// upside down escapes it).
void Words(tesseract::TessBaseAPI& api, int bandTop, BandWords& found) {
    std::vector<PdfTextLine>& lines = found.lines;
    std::size_t* wordsLying = found.wordsLying;
    if (std::unique_ptr<int[]> confidences{api.AllWordConfidences()}) {
        for (const int* c = confidences.get(); *c >= 0; ++c) {
            found.confidenceSum += *c;
            ++found.confidenceCount;
        }
    }
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it)
        return;
    constexpr auto kLine = tesseract::RIL_TEXTLINE;
    constexpr auto kWord = tesseract::RIL_WORD;
    Vector origin{0, 0}, along{1, 0}, up{0, -1};
    double ascent = 0;
    it->Begin();
    do {
        if (it->Empty(kWord))
            continue;
        if (it->IsAtBeginningOf(kLine) || lines.empty()) {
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
            lines.emplace_back();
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
        word.y0 = origin.y + along.y * from + bandTop;
        word.x1 = origin.x + along.x * to;
        word.y1 = origin.y + along.y * to + bandTop;
        word.ascent = ascent > 0 ? ascent : bottom - top;
        lines.back().words.push_back(std::move(word));
        // The line's direction tells how it lies: along +x upright, along
        // +y turned clockwise (its tops point right), and so on. (Tesseract
        // reports a page it read turned as a whole as upright.)
        const long quarter = std::lround(std::atan2(along.y, along.x) / (M_PI / 2));
        ++wordsLying[((quarter % 4) + 4) % 4];
    } while (it->Next(kWord));
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const PdfTextLine& line) { return line.words.empty(); }),
                lines.end());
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

// A page is read in horizontal bands cut at white gaps between its lines
// of text, so that the engines of threads that have no page left take
// part of a page that is still being read: bands of this many pixels at
// least, and at most kMostBands of them. Where the cuts fall depends on the
// picture alone, never on how many threads help, so that one thread and
// many give the same words. (Tesseract reads a band as it reads the page:
// an A4 page at 300 dpi in 1 to 8 bands gave the same words in the same
// time.)
constexpr std::uint64_t kBandPixels = 1'000'000;
constexpr int kMostBands = 8;
// Rows of white that a cut may fall in the middle of.
constexpr int kLeastGap = 2;
// How often a thread waiting to help asks whether any page may still come.
constexpr std::chrono::milliseconds kHelperPoll{10};

struct Band {
    int top = 0;
    int height = 0;
};

// Whether `rows` of `picture` hold text side by side: between their
// leftmost and rightmost ink a run of `gutter` columns without ink, as
// between the columns of a newspaper or a table. Cut apart, such text
// would be read column by column within each band instead of down each
// column in turn.
bool SideBySide(const GreyPicture& picture, Band rows, int ink, int gutter) {
    std::vector<char> inked(std::size_t(picture.width), 0);
    for (int y = rows.top; y < rows.top + rows.height; ++y) {
        const unsigned char* row = picture.bits + std::size_t(y) * picture.bytesPerLine;
        for (int x = 0; x < picture.width; ++x)
            inked[std::size_t(x)] |= row[x] < ink;
    }
    const auto first = std::find(inked.begin(), inked.end(), 1);
    if (first == inked.end())
        return false;
    const auto last = std::find(inked.rbegin(), inked.rend(), 1).base();
    int run = 0;
    for (auto at = first; at != last; ++at) {
        run = *at ? 0 : run + 1;
        if (run >= gutter)
            return true;
    }
    return false;
}

// The bands `picture` is read in, top to bottom: the whole picture when it
// is small, when its text stands in columns, or when no row of it is free
// of ink (a dark or noisy photograph).
std::vector<Band> Bands(const GreyPicture& picture) {
    const int width = picture.width, height = picture.height;
    const std::vector<Band> whole{{0, height}};
    const auto wanted = static_cast<int>(std::min<std::uint64_t>(
        kMostBands, std::uint64_t(width) * std::uint64_t(height) / kBandPixels));
    if (wanted < 2)
        return whole;
    // The paper is the median grey (text covers far less than half a
    // page); ink is what is clearly darker, faint edges of letters
    // included.
    std::uint64_t histogram[256] = {};
    std::vector<unsigned char> darkest(std::size_t(height), 255);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = picture.bits + std::size_t(y) * picture.bytesPerLine;
        darkest[std::size_t(y)] = *std::min_element(row, row + width);
        for (int x = 0; x < width; x += 8)
            ++histogram[row[x]];
    }
    std::uint64_t below = 0, half = 0;
    for (const std::uint64_t count : histogram)
        half += count;
    half /= 2;
    int paper = 0;
    while (paper < 255 && (below += histogram[paper]) <= half)
        ++paper;
    const int ink = paper * 3 / 4;
    const auto blank = [&](int y) { return darkest[std::size_t(y)] >= ink; };
    int firstInk = 0, lastInk = height - 1;
    while (firstInk < height && blank(firstInk))
        ++firstInk;
    while (lastInk > firstInk && blank(lastInk))
        --lastInk;
    if (lastInk - firstInk < wanted * kLeastGap * 4)
        return whole;
    // The middle of each white gap between the first ink and the last.
    std::vector<int> gaps;
    for (int y = firstInk; y <= lastInk;) {
        if (!blank(y)) {
            ++y;
            continue;
        }
        const int from = y;
        while (y <= lastInk && blank(y))
            ++y;
        if (y - from >= kLeastGap)
            gaps.push_back((from + y) / 2);
    }
    // Near each of the even cuts, the gap closest to it, no two bands much
    // shorter than the even ones.
    const int even = (lastInk - firstInk) / wanted;
    std::vector<Band> bands;
    int top = 0;
    for (int k = 1; k < wanted; ++k) {
        const int target = firstInk + even * k;
        int best = -1;
        for (const int gap : gaps) {
            if (gap - top >= even / 2 &&
                (best < 0 || std::abs(gap - target) < std::abs(best - target)))
                best = gap;
        }
        if (best < 0 || std::abs(best - target) > even / 2)
            continue;
        bands.push_back({top, best - top});
        top = best;
    }
    bands.push_back({top, height - top});
    if (bands.size() < 2)
        return whole;
    const int gutter = std::max(8, picture.dpi > 0 ? picture.dpi / 6 : width / 50);
    for (const Band& band : bands) {
        if (SideBySide(picture, band, ink, gutter))
            return whole;
    }
    return bands;
}

// Reads one band of `picture` on `api`, into `found`.
void ReadBand(tesseract::TessBaseAPI& api, const GreyPicture& picture, Band band,
              BandWords& found) {
    try {
        GreyPicture part = picture;
        part.bits = picture.bits + std::size_t(band.top) * picture.bytesPerLine;
        part.height = band.height;
        Show(api, part);
        if (api.Recognize(nullptr) == 0) {
            Words(api, band.top, found);
            found.ok = true;
        }
    } catch (const std::bad_alloc&) {
        found = BandWords{};
        found.noMemory = true;
    }
    api.Clear();
}

// A picture whose bands are being read, by the thread that reads the
// picture and by those that help it.
struct BandedPicture {
    GreyPicture picture;
    std::vector<Band> bands;
    std::vector<BandWords> found;  // one for each band
    std::size_t next = 0;          // the first band no engine has taken
    std::size_t unfinished = 0;    // bands not yet read
};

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
    std::size_t Help(const std::function<bool()>& stillNeeded,
                     const HelperMemory& memory) override;

private:
    // An idle engine, or a new one; null when none starts.
    std::unique_ptr<Engine> Take();
    // Gives `engine` its orientation engine, unless it has one, its data
    // is not installed or it does not start. Only pages read with low
    // confidence need one: made for them alone, it costs the others
    // neither the time to load it nor its memory.
    void AddOrientation(Engine& engine);
    void GiveBack(std::unique_ptr<Engine> engine);
    // The words of `picture`, its bands read on `engine` and on the
    // engines of threads that help meanwhile, in the order of the bands;
    // unless `inBands`, the picture read whole on `engine`. Without an
    // engine yet, the bands are offered to the helpers first and `engine`
    // started meanwhile, so that both start at once.
    BandWords ReadInBands(std::unique_ptr<Engine>& engine, const GreyPicture& picture,
                          bool inBands);

    std::string m_languages;  // "deu+eng", as Tesseract takes them
    const std::filesystem::path m_tessdata;
    const bool m_orientation;  // its data is installed
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Engine>> m_idle;

    std::mutex m_bandsMutex;
    std::deque<BandedPicture*> m_waiting;  // pictures with bands no engine has taken, oldest first
    std::condition_variable m_bandsWaiting;
    std::condition_variable m_bandRead;
};

std::unique_ptr<Engine> TesseractReader::Take() {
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
    return engine;
}

void TesseractReader::AddOrientation(Engine& engine) {
    if (engine.orientation || !m_orientation)
        return;
    auto osd = std::make_unique<tesseract::TessBaseAPI>();
    if (osd->Init(m_tessdata.c_str(), kOrientationLanguage, tesseract::OEM_TESSERACT_ONLY) == 0) {
        osd->SetPageSegMode(tesseract::PSM_OSD_ONLY);
        engine.orientation = std::move(osd);
    }
}

void TesseractReader::GiveBack(std::unique_ptr<Engine> engine) {
    engine->text.Clear();
    if (engine->orientation)
        engine->orientation->Clear();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_idle.push_back(std::move(engine));
}

BandWords TesseractReader::ReadInBands(std::unique_ptr<Engine>& engine,
                                      const GreyPicture& picture, bool inBands) {
    BandedPicture page;
    page.picture = picture;
    page.bands = inBands ? Bands(picture) : std::vector<Band>{{0, picture.height}};
    page.found.resize(page.bands.size());
    page.unfinished = page.bands.size();
    const bool shared = page.bands.size() > 1;
    if (shared) {
        std::lock_guard<std::mutex> lock(m_bandsMutex);
        m_waiting.push_back(&page);
        m_bandsWaiting.notify_all();
    }
    if (!engine) {
        try {
            engine = Take();
        } catch (const std::bad_alloc&) {
        }
    }
    if (!engine) {
        // The bands no helper has taken are left unread; those taken are
        // waited for below, as the page lives here.
        std::lock_guard<std::mutex> lock(m_bandsMutex);
        if (shared && page.next < page.bands.size())
            m_waiting.erase(std::find(m_waiting.begin(), m_waiting.end(), &page));
        page.unfinished -= page.bands.size() - page.next;
        page.next = page.bands.size();
    }
    for (;;) {
        std::size_t band = 0;
        {
            std::lock_guard<std::mutex> lock(m_bandsMutex);
            if (page.next == page.bands.size())
                break;
            band = page.next++;
            if (shared && page.next == page.bands.size())
                m_waiting.erase(std::find(m_waiting.begin(), m_waiting.end(), &page));
        }
        ReadBand(engine->text, picture, page.bands[band], page.found[band]);
        std::lock_guard<std::mutex> lock(m_bandsMutex);
        --page.unfinished;
    }
    {
        std::unique_lock<std::mutex> lock(m_bandsMutex);
        m_bandRead.wait(lock, [&] { return page.unfinished == 0; });
    }
    BandWords all;
    if (!engine) {
        all.noEngine = true;
        return all;
    }
    all.ok = true;
    all.parts = page.bands.size();
    for (BandWords& found : page.found) {
        all.ok = all.ok && found.ok;
        all.noMemory = all.noMemory || found.noMemory;
        std::move(found.lines.begin(), found.lines.end(), std::back_inserter(all.lines));
        for (int side = 0; side < 4; ++side)
            all.wordsLying[side] += found.wordsLying[side];
        all.confidenceSum += found.confidenceSum;
        all.confidenceCount += found.confidenceCount;
    }
    return all;
}

std::size_t TesseractReader::Help(const std::function<bool()>& stillNeeded,
                                  const HelperMemory& memory) {
    Sequential();
    std::unique_ptr<Engine> engine;
    const auto giveBack = [&] {
        GiveBack(std::move(engine));
        if (memory.give)
            memory.give();
    };
    std::size_t read = 0;
    std::unique_lock<std::mutex> lock(m_bandsMutex);
    for (;;) {
        if (m_waiting.empty() && engine) {
            // No band to read: the engine's memory goes back, for a picture
            // that waits for it.
            lock.unlock();
            giveBack();
            lock.lock();
            continue;
        }
        if (m_waiting.empty()) {
            lock.unlock();
            const bool needed = stillNeeded();
            lock.lock();
            if (!needed)
                break;
            if (m_waiting.empty())
                m_bandsWaiting.wait_for(lock, kHelperPoll);
            continue;
        }
        if (!engine) {
            // An engine of its own before it takes a band: one that does not
            // start leaves the bands to the threads that have one.
            lock.unlock();
            if (memory.take && !memory.take()) {
                // Not now: the memory is the pictures'.
                const bool needed = stillNeeded();
                lock.lock();
                if (!needed)
                    break;
                m_bandsWaiting.wait_for(lock, kHelperPoll);
                continue;
            }
            try {
                engine = Take();
            } catch (const std::bad_alloc&) {
            }
            if (!engine && memory.give)
                memory.give();
            lock.lock();
            if (!engine)
                break;
            continue;
        }
        BandedPicture& page = *m_waiting.front();
        const std::size_t band = page.next++;
        if (page.next == page.bands.size())
            m_waiting.pop_front();
        lock.unlock();
        ReadBand(engine->text, page.picture, page.bands[band], page.found[band]);
        lock.lock();
        --page.unfinished;
        ++read;
        m_bandRead.notify_all();
    }
    lock.unlock();
    if (engine)
        giveBack();
    return read;
}

// The layer of what was found on a picture of `width` x `height` pixels.
PdfTextLayer Layer(BandWords& found, int width, int height) {
    PdfTextLayer layer;
    layer.widthPx = width;
    layer.heightPx = height;
    layer.lines = std::move(found.lines);
    return layer;
}

// The clockwise quarter turns that would show most of the words found
// upright.
int UprightTurns(const BandWords& found) {
    const std::size_t* lying = found.wordsLying;
    const int most = static_cast<int>(std::max_element(lying, lying + 4) - lying);
    return lying[most] > lying[0] ? (4 - most) % 4 : 0;
}

Recognition TesseractReader::Read(const GreyPicture& picture, bool turnUpright) {
    Sequential();
    try {
        std::unique_ptr<Engine> engine;
        const auto gaveUp = [&](const BandWords& found) {
            if (engine)
                GiveBack(std::move(engine));
            if (found.noEngine)
                return NotRecognised(
                    "the OCR engine did not start with the installed language data");
            return found.noMemory ? Failed(ReasonId::NoMemory)
                                  : NotRecognised("the OCR engine gave up on it");
        };
        BandWords found = ReadInBands(engine, picture, true);
        // Bands are cut across lines that run sideways, into pieces of
        // lines that would come in the wrong order once the page is
        // turned: such a page is read again whole.
        if (found.ok && found.parts > 1 && UprightTurns(found) != 0)
            found = ReadInBands(engine, picture, false);
        if (!found.ok)
            return gaveUp(found);
        Recognition result;
        const int lying = UprightTurns(found);
        // Text read the right way up comes back with high confidence
        // (Tesseract's mean word confidence). Most of it running sideways,
        // and read so: the page turns, and the words with it. A page read
        // with low confidence is asked how its text lies (which costs a
        // quarter of a recognition), and read again when it is upside down
        // or turned (Tesseract reads a page turned anticlockwise as one
        // turned clockwise, upside down).
        const bool confident = found.confidenceCount > 0 &&
                               found.confidenceSum / found.confidenceCount >= kUprightConfidence;
        result.text = Layer(found, picture.width, picture.height);
        if (turnUpright && !confident)
            AddOrientation(*engine);
        if (turnUpright && confident && lying != 0) {
            result.uprightTurns = lying;
            Turn(result.text, lying);
        } else if (turnUpright && !confident && engine->orientation) {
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
                found = ReadInBands(engine, turned, false);
                if (!found.ok)
                    return gaveUp(found);
                result.text = Layer(found, turned.width, turned.height);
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
