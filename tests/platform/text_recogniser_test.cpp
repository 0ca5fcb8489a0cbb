/*
 * Runs the Tesseract recogniser on pages drawn for each test and compares what it reads with the
 * lines drawn. The text comes back as a layer of lines and words, which the helpers flatten so
 * that spelling and order can be checked together; positions, page size and turns are checked on
 * the layer itself. Several tests share one recogniser between threads, either each reading a page
 * or helping one reader with its parts. The language tests need the English and German data and
 * the orientation data installed.
 */
#include "platform/recognise/tesseract_recogniser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/qt_image_converter.h"
#include "platform/recognise/ocr_languages.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/text_pages.h"

namespace quirelle {
namespace {

// Keeps the layer's own order, line by line, so comparing the result with a list also tests the
// reading order.
std::vector<std::string> Words(const PdfTextLayer& layer) {
    std::vector<std::string> words;
    for (const PdfTextLine& line : layer.lines) {
        for (const PdfTextWord& word : line.words)
            words.push_back(word.text);
    }
    return words;
}

// The space after each line keeps its last word apart from the first word of the next before
// WordsOf splits the whole.
std::vector<std::string> Expected(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines)
        all += line + " ";
    return testing::WordsOf(all);
}

// The threads of this process that carry its main thread's name: those it
// started itself, OpenMP's among them (Qt's pool names its own).
int ThreadsNamedAsMain() {
    // A thread that ends before its file is opened leaves the name empty, so it is not counted.
    const auto nameOf = [](const std::filesystem::path& comm) {
        std::ifstream in(comm);
        std::string name;
        std::getline(in, name);
        return name;
    };
    // On Linux a new thread takes over the name of the thread that creates it, which is how
    // unnamed pool threads are found. The main thread is counted too, so only a difference between
    // two counts means anything.
    const std::string main = nameOf("/proc/self/comm");
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        count += nameOf(task.path() / "comm") == main;
    return count;
}

TesseractRecogniser English() {
    return TesseractRecogniser({"eng"}, TessdataFolder(), QtImageConverter::kDefaultPixelLimit);
}

TEST(OcrLanguages, ListsParsesAndNamesPackages) {
    const std::vector<std::string> installed = InstalledLanguages();
    for (const char* language : {"eng", "deu"})
        EXPECT_NE(std::find(installed.begin(), installed.end(), language), installed.end())
            << language << " (scripts/deps.sh installs it)";
    // Tesseract's osd data serves to find orientation, not to read a language: the list leaves it
    // out, OrientationDataInstalled reports it, and ParseLanguages refuses it below.
    EXPECT_EQ(std::find(installed.begin(), installed.end(), "osd"), installed.end());
    EXPECT_TRUE(std::is_sorted(installed.begin(), installed.end()));
    EXPECT_TRUE(OrientationDataInstalled());

    std::vector<std::string> languages;
    std::string error;
    // A language named twice is kept once, at its first place: deu+eng+deu gives deu, eng.
    EXPECT_TRUE(ParseLanguages("deu+eng+deu", languages, error));
    EXPECT_EQ(languages, (std::vector<std::string>{"deu", "eng"}));
    // The list still holds deu and eng when the first bad text is parsed, so finding it empty
    // shows that a failed parse clears it. The error has to mention eng even for a text such as
    // \"+\" that does not contain it.
    for (const char* bad : {"", "+", "eng+", "../eng", "eng deu", "e/n", "osd"}) {
        EXPECT_FALSE(ParseLanguages(bad, languages, error)) << bad;
        EXPECT_TRUE(languages.empty());
        EXPECT_NE(error.find("eng"), std::string::npos) << error;
    }
    // The package name has a hyphen where the language code has an underscore.
    EXPECT_EQ(LanguagePackage("chi_sim"), "tesseract-ocr-chi-sim");
    EXPECT_FALSE(MissingLanguage({"eng", "deu"}));
    // Eng is installed, so the message must pass over it and name xqz, with the package as its
    // file and the data folder searched.
    const Message missing = MissingLanguage({"eng", "xqz"});
    EXPECT_EQ(missing.id, MessageId::OcrLanguageMissing);
    EXPECT_EQ(missing.word, "xqz");
    EXPECT_EQ(missing.file, "tesseract-ocr-xqz");
    EXPECT_EQ(missing.folder, TessdataFolder());
    // A missing language shows up in Problem() without any page being read.
    EXPECT_EQ(TesseractRecogniser({"xqz"}, TessdataFolder(), 1000).Problem().word, "xqz");
    EXPECT_FALSE(English().Problem());
}

TEST(TesseractRecogniser, ReadsTheWordsInOrderOnTheirBaselines) {
    testing::TempDir dir;
    const auto page = dir / "page.png";
    const std::vector<std::string>& lines = testing::KnownLines();
    ASSERT_TRUE(testing::MakeTextPage(page, lines, 1400, 700));
    TesseractRecogniser recogniser = English();
    // Counted after the recogniser is built and before it reads, so that only threads started by
    // the reading would raise the number.
    const int threads = ThreadsNamedAsMain();
    const Recognition result = recogniser.Recognise(page, {});
    ASSERT_TRUE(result.ok) << result.reason;
    // Tesseract's OpenMP loops stay on the calling thread (the engine is
    // the module's, whose OpenMP runtime is its own): no pool was started.
    EXPECT_EQ(ThreadsNamedAsMain(), threads);
    EXPECT_EQ(result.uprightTurns, 0);
    EXPECT_EQ(result.text.widthPx, 1400);
    EXPECT_EQ(result.text.heightPx, 700);
    EXPECT_GE(testing::Recall(Expected(lines), Words(result.text)), 0.97);
    ASSERT_EQ(result.text.lines.size(), lines.size());
    // The first line has to match exactly, which is stricter than the recall above, where a few
    // misread words are let through.
    std::string first;
    for (const PdfTextWord& word : result.text.lines[0].words)
        first += (first.empty() ? "" : " ") + word.text;
    EXPECT_EQ(first, lines[0]);
    // Level baselines, one below the other, words left to right; the
    // ascent of 12 pt text at 300 dpi is some 36 pixels.
    double below = 0;
    for (const PdfTextLine& line : result.text.lines) {
        // Starts afresh for each line; within a line a word must begin to the right of where the
        // one before it ended.
        double right = 0;
        for (const PdfTextWord& word : line.words) {
            EXPECT_NEAR(word.y0, word.y1, 2);
            EXPECT_GT(word.y0, below);
            EXPECT_GT(word.x0, right);
            EXPECT_GT(word.x1, word.x0);
            EXPECT_NEAR(word.ascent, 36, 10);
            right = word.x1;
        }
        // Lines must be more than 20 pixels apart, with y growing downwards: after a line whose
        // first word sits at 100, the words of the next must lie below 120.
        below = line.words.front().y0 + 20;
    }
}

TEST(TesseractRecogniser, TurnsSidewaysAndUpsideDownTextUpright) {
    testing::TempDir dir;
    const std::vector<std::string> lines(testing::KnownLines().begin(),
                                         testing::KnownLines().begin() + 4);
    // ImageMagick turns clockwise; the page turns back.
    const std::pair<int, int> cases[] = {{90, 3}, {180, 2}, {270, 1}};
    TesseractRecogniser recogniser = English();
    // Each pair adds up to a full circle: 90 degrees plus three quarter turns is 360, and so is
    // 180 plus two.
    for (const auto& [degrees, turns] : cases) {
        SCOPED_TRACE(degrees);
        const auto page = dir / ("turned" + std::to_string(degrees) + ".png");
        ASSERT_TRUE(testing::MakeTextPage(page, lines, 1400, 500, 300, 12,
                                          "-rotate " + std::to_string(degrees)));
        const Recognition result = recogniser.Recognise(page, {});
        ASSERT_TRUE(result.ok) << result.reason;
        EXPECT_EQ(result.uprightTurns, turns);
        // The words as they lie on the page turned upright.
        EXPECT_EQ(result.text.widthPx, 1400);
        // The size is that of the page after turning: a picture turned by 90 degrees is 500 wide
        // and 1400 high, yet 1400 by 500 is reported.
        EXPECT_EQ(result.text.heightPx, 500);
        EXPECT_GE(testing::Recall(Expected(lines), Words(result.text)), 0.97);
        ASSERT_FALSE(result.text.lines.empty());
        EXPECT_NEAR(result.text.lines[0].words[0].y0, result.text.lines[0].words[0].y1, 2);
        // A turn that is wrong by half a circle would give the same page size and level baselines,
        // but would put the first word at the right edge.
        EXPECT_LT(result.text.lines[0].words[0].x0, 200);

        // Asked to leave it: no turn, and the words along their sideways lines.
        RecognitionRequest asIs;
        asIs.turnUpright = false;
        const Recognition left = recogniser.Recognise(page, asIs);
        ASSERT_TRUE(left.ok) << left.reason;
        EXPECT_EQ(left.uprightTurns, 0);
        // Left as it is, a page on its side keeps its width of 500; one upside down is still 1400
        // wide.
        EXPECT_EQ(left.text.widthPx, degrees == 180 ? 1400 : 500);
    }
    // A turn asked for comes first: a page turned a quarter clockwise and
    // asked to turn a quarter back needs nothing more.
    const auto page = dir / "turned90.png";
    // The picture was made by the first case of the loop above.
    RecognitionRequest back;
    back.quarterTurns = 3;
    const Recognition result = recogniser.Recognise(page, back);
    ASSERT_TRUE(result.ok) << result.reason;
    // Only turns found beyond the three asked for are counted here.
    EXPECT_EQ(result.uprightTurns, 0);
    EXPECT_EQ(result.text.widthPx, 1400);
}

TEST(TesseractRecogniser, GermanLettersAndSeveralThreadsAtOnce) {
    testing::TempDir dir;
    const std::vector<std::string> lines = {"Grüße aus Köln über die Straße", "Größe Maß ähnlich"};
    const auto page = dir / "deu.png";
    ASSERT_TRUE(testing::MakeTextPage(page, lines, 1200, 300));
    TesseractRecogniser recogniser({"deu"}, TessdataFolder(), QtImageConverter::kDefaultPixelLimit);
    // Sized before the threads start and never grown after, so each thread writes through a
    // reference to its own element and needs no lock.
    std::vector<Recognition> results(3);
    std::vector<std::thread> threads;
    for (Recognition& result : results)
        threads.emplace_back([&] { result = recogniser.Recognise(page, {}); });
    for (std::thread& thread : threads)
        thread.join();
    for (const Recognition& result : results) {
        ASSERT_TRUE(result.ok) << result.reason;
        EXPECT_GE(testing::Recall(Expected(lines), Words(result.text)), 0.97);
    }
}

// Lines no two alike, each ending in a word of its own.
std::vector<std::string> NumberedLines(std::size_t count) {
    static const char* const tags[] = {
        "alpha",  "bravo",  "charlie", "delta", "echo",    "foxtrot",  "golf",    "hotel",
        "india",  "juliet", "kilo",    "lima",  "mike",    "november", "oscar",   "papa",
        "quebec", "romeo",  "sierra",  "tango", "uniform", "victor",   "whiskey", "yankee"};
    std::vector<std::string> lines;
    // The known lines repeat when they run out, and the tag keeps the repeats apart. There are 24
    // tags, so a larger count still gives 24 lines.
    for (std::size_t i = 0; i < count && i < std::size(tags); ++i)
        lines.push_back(testing::KnownLines()[i % testing::KnownLines().size()] + " " + tags[i]);
    return lines;
}

// The words of `recogniser`'s reading of `page` while `helpers` threads
// help, and how many parts of it they read.
std::pair<Recognition, std::size_t> ReadHelped(TesseractRecogniser& recogniser,
                                               const std::filesystem::path& page, int helpers) {
    std::atomic<bool> done{false};
    std::atomic<std::size_t> helped{0};
    std::vector<std::thread> threads;
    // Helpers start before the page is read and go on as long as their condition holds; each adds
    // the number of parts it read to the shared total.
    for (int i = 0; i < helpers; ++i)
        threads.emplace_back([&] { helped += recogniser.Help([&] { return !done.load(); }, {}); });
    Recognition result = recogniser.Recognise(page, {});
    // Must come before the joins: until it is set the helpers' condition stays true, and a join
    // could wait for ever.
    done = true;
    for (std::thread& thread : threads)
        thread.join();
    return {std::move(result), helped.load()};
}

TEST(TesseractRecogniser, ATallPageIsReadInPartsBySeveralThreadsAndASidewaysOneWhole) {
    testing::TempDir dir;
    const std::vector<std::string> lines = NumberedLines(24);
    const auto page = dir / "tall.png";
    ASSERT_TRUE(testing::MakeTextPage(page, lines, 1700, 2600));
    TesseractRecogniser recogniser = English();
    // The reading without helpers is the yardstick for the helped one below.
    const Recognition alone = recogniser.Recognise(page, {});
    ASSERT_TRUE(alone.ok) << alone.reason;
    const auto [helped, parts] = ReadHelped(recogniser, page, 3);
    ASSERT_TRUE(helped.ok) << helped.reason;
    EXPECT_GT(parts, 0u) << "the helpers read none of the page";

    EXPECT_GE(testing::Recall(Expected(lines), Words(alone.text)), 0.97);
    ASSERT_EQ(alone.text.lines.size(), lines.size());
    double above = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<PdfTextWord>& words = alone.text.lines[i].words;
        ASSERT_FALSE(words.empty());
        // The tag at the end of each line is unique, so this shows that no line was lost, doubled
        // or swapped where the page was cut into parts.
        EXPECT_EQ(words.back().text, testing::WordsOf(lines[i]).back()) << i;
        EXPECT_GT(words.front().y0, above) << i;
        above = words.front().y0;
    }
    // Word for word and pixel for pixel the same, however many helped.
    ASSERT_EQ(helped.text.lines.size(), alone.text.lines.size());
    for (std::size_t i = 0; i < alone.text.lines.size(); ++i) {
        const auto& a = alone.text.lines[i].words;
        const auto& b = helped.text.lines[i].words;
        ASSERT_EQ(a.size(), b.size()) << i;
        for (std::size_t w = 0; w < a.size(); ++w) {
            EXPECT_EQ(a[w].text, b[w].text);
            EXPECT_EQ(a[w].x0, b[w].x0);
            EXPECT_EQ(a[w].y0, b[w].y0);
            EXPECT_EQ(a[w].x1, b[w].x1);
            EXPECT_EQ(a[w].ascent, b[w].ascent);
        }
    }
    // Lines lying on their side cross every band; a band cut across them
    // would cut words in two between their letters.
    const std::vector<std::string> three(lines.begin(), lines.begin() + 3);
    const auto side = dir / "side.png";
    ASSERT_TRUE(testing::MakeTextPage(side, three, 2600, 1400, 300, 12, "-rotate 90"));
    const auto [upright, sideParts] = ReadHelped(recogniser, side, 3);
    ASSERT_TRUE(upright.ok) << upright.reason;
    // The picture was turned 90 degrees clockwise, so three more quarter turns set it upright.
    EXPECT_EQ(upright.uprightTurns, 3);
    EXPECT_EQ(Words(upright.text), Expected(three));
}

TEST(TesseractRecogniser, TextInColumnsIsReadDownEachColumnInTurn) {
    testing::TempDir dir;
    const std::vector<std::string> all = NumberedLines(24);
    const std::vector<std::string> left(all.begin(), all.begin() + 12);
    // The right column is one text with line breaks, drawn at its own offset by an extra
    // ImageMagick option; it is quoted because it passes through a shell.
    std::string right;
    for (auto line = all.begin() + 12; line != all.end(); ++line)
        right += *line + "\n";
    const auto page = dir / "columns.png";
    ASSERT_TRUE(testing::MakeTextPage(page, left, 2800, 1600, 300, 10,
                                      "-annotate +1500+274 " + testing::ShellQuote(right)));
    TesseractRecogniser recogniser = English();
    const auto [result, parts] = ReadHelped(recogniser, page, 3);
    ASSERT_TRUE(result.ok) << result.reason;
    const std::vector<std::string> words = Words(result.text);
    EXPECT_GE(testing::Recall(Expected(all), words), 0.97);
    // The left column's last word before the right column's first.
    const auto leftEnd = std::find(words.begin(), words.end(), "lima");
    // Lima is the twelfth tag and ends the left column; mike is the thirteenth and ends the first
    // line of the right one. Read straight across both columns, mike would come first.
    const auto rightStart = std::find(words.begin(), words.end(), "mike");
    ASSERT_NE(leftEnd, words.end());
    // Were mike missing, its position would be the end of the list and the order check below would
    // pass for no reason.
    ASSERT_NE(rightStart, words.end());
    EXPECT_LT(leftEnd - words.begin(), rightStart - words.begin());
    EXPECT_EQ(parts, 0u) << "a page in columns is read whole";
}

TEST(TesseractRecogniser, BlankPagesAndPicturesThatCannotBeRead) {
    testing::TempDir dir;
    TesseractRecogniser recogniser = English();
    const auto blank = dir / "blank.png";
    // There is no text, but a grey box, so the page is not quite empty. Finding no words still
    // counts as a successful reading.
    ASSERT_TRUE(testing::MakeTextPage(blank, {}, 600, 400, 300, 12,
                                      "-fill gray70 -draw 'rectangle 100,100 300,250'"));
    const Recognition nothing = recogniser.Recognise(blank, {});
    ASSERT_TRUE(nothing.ok) << nothing.reason;
    EXPECT_TRUE(Words(nothing.text).empty());

    const auto garbage = dir / "garbage.png";
    testing::WriteFileBytes(garbage, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'});
    const Recognition unreadable = recogniser.Recognise(garbage, {});
    EXPECT_FALSE(unreadable.ok);
    // The name ends in .png, but the content decides: bytes of no known picture format are told
    // apart from a file that is not there.
    EXPECT_EQ(unreadable.reason.id, ReasonId::UnknownFormat);
    const Recognition missing = recogniser.Recognise(dir / "missing.png", {});
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.reason.id, ReasonId::Missing);
    EXPECT_GT(recogniser.MemoryNeeded(10'000'000), recogniser.MemoryNeeded(1'000'000));
}

}  // namespace
}  // namespace quirelle
