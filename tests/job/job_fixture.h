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

class JobTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(pictures());
        std::filesystem::create_directory(tempRoot());
    }

    std::filesystem::path pictures() const { return m_dir / "pictures"; }
    std::filesystem::path tempRoot() const { return m_dir / "temp"; }
    std::filesystem::path output() const { return m_dir / "out folder" / "My 100% PDF.pdf"; }
    const TempDir& dir() const { return m_dir; }

    std::filesystem::path Jpeg(const std::string& name, int width, int height) {
        std::filesystem::path file = pictures() / name;
        WriteFileBytes(file, MakeJfifJpeg(width, height));
        return file;
    }
    std::filesystem::path Fake(const std::string& name, int width, int height) {
        std::filesystem::path file = pictures() / name;
        WriteFakePicture(file, width, height);
        return file;
    }

    CreatePdfResult Run(std::vector<std::filesystem::path> list,
                        Orientation orientation = Orientation::Portrait, unsigned threads = 0,
                        std::filesystem::path out = {}) {
        if (out.empty()) {
            out = output();
            std::filesystem::create_directories(out.parent_path());
        }
        CreatePdfRequest request;
        request.pictures = std::move(list);
        request.orientation = orientation;
        request.output = out;
        request.tempRoot = tempRoot();
        request.threads = threads;
        return CreatePdf(request, prompts, converter, [this](int position, int range) {
            progress.emplace_back(position, range);
        });
    }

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
    std::vector<std::pair<int, int>> progress;

private:
    TempDir m_dir;
};

}  // namespace quirelle::testing
