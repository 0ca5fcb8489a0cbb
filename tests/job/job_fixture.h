// Shared set-up for the Create-PDF job tests: a folder of pictures, a
// private temporary root, a scripted Prompts and the fake converter.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "job/create_pdf.h"
#include "tests/job/fake_converter.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/scripted_prompts.h"

namespace quirelle::testing {

// Runs CreatePdf against scripted prompts and the fake converter and keeps what they saw for the
// checks. A test first makes its pictures with Jpeg and Fake, then calls Run or RunRequest, and
// then reads prompts, converter and progress. These three go on collecting when a test runs the
// job more than once, so clear them between runs that are looked at separately.
class JobTest : public ::testing::Test {
public:
    struct Step {
        ProgressPass pass;
        int position;
        int range;
        // Lets a test compare a whole list of steps in one check.
        bool operator==(const Step&) const = default;
    };

protected:
    // The output folder is left out here; Request makes it.
    void SetUp() override {
        std::filesystem::create_directory(pictures());
        std::filesystem::create_directory(tempRoot());
    }

    std::filesystem::path pictures() const { return m_dir / "pictures"; }
    std::filesystem::path tempRoot() const { return m_dir / "temp"; }
    // The spaces and the percent sign take awkward characters through the file handling and the
    // messages of each run that uses this path.
    std::filesystem::path output() const { return m_dir / "out folder" / "My 100% PDF.pdf"; }
    const TempDir& dir() const { return m_dir; }

    std::filesystem::path Jpeg(const std::string& name, int width, int height) {
        std::filesystem::path file = pictures() / name;
        WriteFileBytes(file, MakeJfifJpeg(width, height));
        return file;
    }
    // The file holds the fake text whatever its extension says, so it is never taken for a JPEG.
    std::filesystem::path Fake(const std::string& name, int width, int height) {
        std::filesystem::path file = pictures() / name;
        WriteFakePicture(file, width, height);
        return file;
    }

    // A request for `list` into output() (its folder made) with the
    // test's temporary root.
    CreatePdfRequest Request(std::vector<std::filesystem::path> list) {
        // Does nothing if the folder is already there, so a test may call this again or make the
        // folder itself beforehand.
        std::filesystem::create_directories(output().parent_path());
        CreatePdfRequest request;
        request.pictures.assign(list.begin(), list.end());
        request.output = output();
        request.tempRoot = tempRoot();
        return request;
    }

    CreatePdfResult RunRequest(const CreatePdfRequest& request) {
        return CreatePdf(request, prompts, converter,
                         [this](ProgressPass pass, int position, int range) {
                             // Appends without a lock, so it relies on progress being reported by
                             // one thread at a time, also when several threads convert.
                             progress.push_back({pass, position, range});
                         });
    }

    CreatePdfResult Run(std::vector<std::filesystem::path> list,
                        PageOrientation orientation = PageOrientation::Portrait,
                        unsigned threads = 0, std::filesystem::path out = {}) {
        CreatePdfRequest request = Request(std::move(list));
        request.layout.orientation = orientation;
        request.threads = threads;
        // An empty path keeps output(). For another path the caller must provide the folder, as
        // only the folder of output() is made.
        if (!out.empty())
            request.output = out;
        return RunRequest(request);
    }

    // Returns copies in the order in which the messages were shown.
    std::vector<RecordedMessage> MessagesOf(MessageKind kind) const {
        std::vector<RecordedMessage> found;
        for (const auto& m : prompts.messages)
            if (m.kind == kind)
                found.push_back(m);
        return found;
    }

    // Nothing of the run is left in the temporary root.
    bool ScratchGone() const { return std::filesystem::is_empty(tempRoot()); }

    ScriptedPrompts prompts;
    FakeConverter converter;
    std::vector<Step> progress;

private:
    TempDir m_dir;
};

}  // namespace quirelle::testing
