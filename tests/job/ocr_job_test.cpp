// The job with a text recogniser: what it finds reaches each page, turns
// it, is left out where nothing was found, and a refusal or a cancel
// leaves nothing written. The recogniser here is scripted; the real one
// runs in the platform and command-line suites.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "job/create_pdf.h"
#include "tests/job/job_fixture.h"
#include "tests/support/pdf_tools.h"

namespace quirelle::testing {
namespace {

class ScriptedRecogniser : public TextRecogniser {
public:
    Message problem;
    std::map<std::string, int> turns;      // by file name: upright turns found
    std::map<std::string, bool> failures;  // by file name: recognition fails
    std::string cancelAt;                  // recognising this file cancels the run
    CancelToken* cancel = nullptr;
    std::atomic<int> calls{0};
    // Recognising waits (for ten seconds at most) until this many threads
    // help.
    int waitForHelpers = 0;
    std::atomic<int> helping{0};  // threads in Help now
    std::atomic<int> helped{0};   // calls of Help that found a recognition running
    // What an engine holds; a helper asks for it while it helps, and
    // recognising waits until helpers have asked this many times.
    std::uint64_t engineBytes = 0;
    int waitForAsks = 0;
    std::atomic<int> asks{0};
    std::atomic<int> recognising{0};
    std::atomic<int> helperEngines{0};  // engines helpers were let take during a recognition

    Message Problem() const override { return problem; }
    Recognition Recognise(const std::filesystem::path& source,
                          const RecognitionRequest& request) override {
        ++calls;
        ++recognising;
        struct Done {
            std::atomic<int>& count;
            ~Done() { --count; }
        } done{recognising};
        for (int wait = 0; (helping < waitForHelpers || asks < waitForAsks) && wait < 10'000;
             ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::string name = source.filename().string();
        if (name == cancelAt && cancel)
            cancel->Cancel();
        Recognition result;
        if (failures.count(name)) {
            result.reason = Reason(ReasonId::NotRecognised);
            return result;
        }
        result.ok = true;
        result.uprightTurns = turns.count(name) ? turns.at(name) : 0;
        if (name.rfind("blank", 0) == 0)
            return result;  // no text
        const bool across = (request.quarterTurns + result.uprightTurns) % 2 == 0;
        result.text.widthPx = across ? 40 : 30;
        result.text.heightPx = across ? 30 : 40;
        result.text.lines.push_back(
            {{{"word-" + name.substr(0, name.find('.')), 2, 20, 30, 20, 8}}});
        return result;
    }
    std::size_t Help(const std::function<bool()>& stillNeeded,
                     const HelperMemory& memory) override {
        ++helping;
        bool needed = false;
        while (stillNeeded()) {
            needed = true;
            if (memory.take) {
                const bool during = recognising > 0;
                if (memory.take()) {
                    helperEngines += during && recognising > 0;
                    memory.give();
                }
                asks += during;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        helped += needed;
        --helping;
        return 0;
    }
    std::uint64_t MemoryNeeded(std::uint64_t pixels) const override {
        return engineBytes + pixels;
    }
};

class OcrJobTest : public JobTest {};

TEST_F(OcrJobTest, TextReachesEveryPageThatHasSomeAndTurnsIt) {
    ScriptedRecogniser recogniser;
    recogniser.turns["b.jpg"] = 1;
    CreatePdfRequest request = Request({Jpeg("a.jpg", 40, 30), Jpeg("b.jpg", 40, 30),
                                        Jpeg("blank.jpg", 40, 30), Fake("c.png", 40, 30)});
    request.recogniser = &recogniser;
    const CreatePdfResult result = RunRequest(request);
    ASSERT_EQ(result.status, CreatePdfStatus::Written);
    EXPECT_EQ(recogniser.calls, 4);
    EXPECT_EQ(result.pictures[0].words, 1u);
    EXPECT_EQ(result.pictures[1].uprightTurns, 1);
    EXPECT_EQ(result.pictures[2].words, 0u);
    EXPECT_EQ(result.pictures[3].words, 1u);
    for (const PictureOutcome& picture : result.pictures)
        EXPECT_FALSE(picture.textReason) << picture.source;
    // The pages wait for their text: that is the pass shown.
    EXPECT_EQ(progress.back().pass, ProgressPass::Writing);
    EXPECT_NE(std::find(progress.begin(), progress.end(), Step{ProgressPass::Recognising, 4, 4}),
              progress.end());

    const std::string text = ExtractedText(output());
    EXPECT_NE(text.find("word-a"), std::string::npos) << text;
    EXPECT_NE(text.find("word-b"), std::string::npos) << text;
    EXPECT_NE(text.find("word-c"), std::string::npos) << text;
    std::string report;
    EXPECT_TRUE(QpdfCheckPasses(output(), &report)) << report;
    // The kept JPEG keeps its bytes; the turned one is turned by its matrix.
    EXPECT_EQ(EmbeddedJpeg(output(), 1, dir().path()), ReadFileBytes(pictures() / "a.jpg"));
    const Bytes pdf = ReadFileBytes(output());
    const std::string bytes(pdf.begin(), pdf.end());
    const auto count = [&bytes](const std::string& part) {
        std::size_t found = 0;
        for (std::size_t at = bytes.find(part); at != std::string::npos;
             at = bytes.find(part, at + 1))
            ++found;
        return found;
    };
    EXPECT_EQ(count("619.00 0 0 813.00 0 0 cm"), 3u);
    // The page without text names no font.
    EXPECT_EQ(count("/Font<<"), 3u);
}

TEST_F(OcrJobTest, WorkersWithoutAPictureHelpUntilTheLastTextIsFound) {
    // Four threads, two pictures: two workers are left without one.
    ScriptedRecogniser recogniser;
    recogniser.waitForHelpers = 2;
    CreatePdfRequest request = Request({Jpeg("a.jpg", 40, 30), Fake("c.png", 40, 30)});
    request.recogniser = &recogniser;
    request.threads = 4;
    const CreatePdfResult result = RunRequest(request);
    ASSERT_EQ(result.status, CreatePdfStatus::Written);
    EXPECT_EQ(result.pictures[0].words, 1u);
    EXPECT_EQ(result.pictures[1].words, 1u);
    // The two without a picture, and the first to finish its own while the
    // other still ran; all of them are gone once the last text is found.
    EXPECT_GE(recogniser.helped, 2);
    EXPECT_EQ(recogniser.helping, 0);
}

TEST_F(OcrJobTest, HelpersTakeAnEngineOnlyWhenTheMemoryBudgetHasRoomForIt) {
    // Two pictures of 40 x 30, each read holding an engine and its pixels;
    // two threads help meanwhile.
    constexpr std::uint64_t kEngine = 5000, kPicture = kEngine + 40 * 30;
    const struct {
        std::uint64_t budget;
        bool helpersGetEngines;
    } cases[] = {
        {kPicture + kEngine - 1, false},
        {kPicture + kEngine, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.budget);
        ScriptedRecogniser recogniser;
        recogniser.waitForHelpers = 2;
        recogniser.waitForAsks = 2;
        recogniser.engineBytes = kEngine;
        CreatePdfRequest request = Request({Jpeg("a.jpg", 40, 30), Jpeg("b.jpg", 40, 30)});
        request.recogniser = &recogniser;
        request.threads = 4;
        request.memoryBudget = c.budget;
        const CreatePdfResult result = RunRequest(request);
        ASSERT_EQ(result.status, CreatePdfStatus::Written);
        EXPECT_EQ(result.pictures[0].words, 1u);
        EXPECT_EQ(result.pictures[1].words, 1u);
        EXPECT_EQ(recogniser.helperEngines > 0, c.helpersGetEngines);
        EXPECT_EQ(recogniser.helping, 0);
    }
}

TEST_F(OcrJobTest, APageWithoutItsTextIsNamedAndKeepsItsPicture) {
    ScriptedRecogniser recogniser;
    recogniser.failures["b.jpg"] = true;
    CreatePdfRequest request = Request({Jpeg("a.jpg", 40, 30), Jpeg("b.jpg", 40, 30)});
    request.recogniser = &recogniser;
    const CreatePdfResult result = RunRequest(request);
    ASSERT_EQ(result.status, CreatePdfStatus::Written);
    EXPECT_EQ(result.pageCount, 2u);
    EXPECT_TRUE(result.pictures[1].hasPage);
    EXPECT_EQ(result.pictures[1].textReason.id, ReasonId::NotRecognised);
    const auto warnings = MessagesOf(MessageKind::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    // The text of one picture could not be recognised: it is named.
    const std::string& text = warnings[0].text;
    EXPECT_NE(text.find("could not be recognised"), std::string::npos) << text;
    EXPECT_NE(text.find((pictures() / "b.jpg").string()), std::string::npos) << text;
    EXPECT_EQ(text.find((pictures() / "a.jpg").string()), std::string::npos) << text;
}

TEST_F(OcrJobTest, AMissingLanguageOrACancelLeavesNothingWritten) {
    ScriptedRecogniser missing;
    missing.problem = Message(MessageId::OcrLanguageMissing, MessageKind::Error);
    missing.problem.word = "xqz";
    CreatePdfRequest request = Request({Jpeg("a.jpg", 40, 30), Fake("c.png", 40, 30)});
    request.recogniser = &missing;
    EXPECT_EQ(RunRequest(request).status, CreatePdfStatus::BadRequest);
    EXPECT_EQ(missing.calls, 0);
    EXPECT_TRUE(converter.Sources().empty());
    EXPECT_FALSE(std::filesystem::exists(output()));

    CancelToken cancel;
    ScriptedRecogniser cancelling;
    cancelling.cancel = &cancel;
    cancelling.cancelAt = "b.jpg";
    CreatePdfRequest stopped =
        Request({Jpeg("a.jpg", 40, 30), Jpeg("b.jpg", 40, 30), Jpeg("d.jpg", 40, 30)});
    stopped.recogniser = &cancelling;
    stopped.cancel = &cancel;
    stopped.threads = 1;
    EXPECT_EQ(RunRequest(stopped).status, CreatePdfStatus::Cancelled);
    EXPECT_FALSE(std::filesystem::exists(output()));
    EXPECT_TRUE(ScratchGone());
}

}  // namespace
}  // namespace quirelle::testing
