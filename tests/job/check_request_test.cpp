// What the job refuses before it does anything, and a run cancelled on
// the way: in every case nothing is written and nothing is left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <future>

#include "job/memory_budget.h"
#include "tests/job/job_fixture.h"

namespace quirelle::testing {
namespace {

namespace fs = std::filesystem;

// Each case spoils one thing in a request that otherwise works, then puts it both to CheckRequest
// and to a full run. The two must name the same problem, and the run must report it once and leave
// no scratch folder.
TEST_F(JobTest, RequestsThatCannotWorkAreRefusedBeforeAnythingIsStaged) {
    fs::path picture = Jpeg("a.jpg", 8, 8);
    fs::path hardLink = pictures() / "same.pdf";
    // A hard link has a path of its own but is the same file, so comparing names would not show
    // that writing the output destroys the picture.
    fs::create_hard_link(picture, hardLink);
    fs::path symbolic = pictures() / "link.pdf";
    fs::create_symlink(picture, symbolic);
    fs::path plainFile = dir() / "plain file";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is used.
    std::ofstream(plainFile) << "x";

    struct Case {
        const char* what;
        std::function<void(CreatePdfRequest&)> change;
        MessageId id;
        const char* says;
    };
    const Case cases[] = {
        {"no output", [&](auto& r) { r.output.clear(); }, MessageId::NoOutput, "Name the PDF"},
        {"output is a folder", [&](auto& r) { r.output = pictures(); }, MessageId::OutputIsFolder,
         "is a folder"},
        {"output is a picture", [&](auto& r) { r.output = picture; }, MessageId::OutputIsPicture,
         "over the picture"},
        {"same file by hard link", [&](auto& r) { r.output = hardLink; },
         MessageId::OutputIsPicture, "over the picture"},
        {"same file by link", [&](auto& r) { r.output = symbolic; }, MessageId::OutputIsPicture,
         "over the picture"},
        {"folder missing", [&](auto& r) { r.output = dir() / "nowhere" / "x.pdf"; },
         MessageId::OutputFolderMissing, "does not exist"},
        {"folder is a file", [&](auto& r) { r.output = plainFile / "x.pdf"; },
         MessageId::OutputNotInFolder, "not a folder"},
        {"paper too small",
         [](auto& r) {
             // One side is enough to refuse the paper: the width of 1 pt is below the minimum of
             // 3, while the height of 100 is in range.
             r.layout.paper = Paper::Custom;
             r.layout.customWidthPt = 1;
             r.layout.customHeightPt = 100;
         },
         MessageId::LayoutRefused,
         "the paper 1 x 100 pt cannot be used: each side must be 3 to 14400 pt"},
        {"quality", [](auto& r) { r.quality = 0; }, MessageId::BadQuality, "from 1 to 100, not 0"},
    };
    for (const Case& c : cases) {
        // The prompts object collects across runs, so it is emptied before each case; otherwise
        // the checks on the first entry would read an earlier case's message.
        prompts.messages.clear();
        prompts.reports.clear();
        CreatePdfRequest request = Request({picture});
        c.change(request);

        EXPECT_EQ(CheckRequest(request).id, c.id) << c.what;
        CreatePdfResult result = RunRequest(request);

        EXPECT_EQ(result.status, CreatePdfStatus::BadRequest) << c.what;
        EXPECT_EQ(result.error.id, c.id) << c.what;
        ASSERT_EQ(prompts.reports.size(), 1u) << c.what;
        EXPECT_EQ(prompts.reports[0].id, c.id) << c.what;
        EXPECT_EQ(prompts.messages[0].kind, MessageKind::Error);
        EXPECT_NE(prompts.messages[0].text.find(c.says), std::string::npos)
            << c.what << ": " << prompts.messages[0].text;
        EXPECT_TRUE(converter.Sources().empty()) << c.what;
        EXPECT_TRUE(ScratchGone()) << c.what;
    }
    // Several cases aimed the output at this picture or at a link to it, so unchanged bytes show
    // that none of them wrote through.
    EXPECT_EQ(ReadFileBytes(picture), MakeJfifJpeg(8, 8));
    // The unspoiled request raises no objection, so the refusals above come from the changes made.
    EXPECT_FALSE(CheckRequest(Request({picture})));
}

TEST_F(JobTest, AReadOnlyOutputFolderIsNoticedBeforeStaging) {
    // Permission bits do not stop root, so the folder would be writable after all.
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write anywhere";
    fs::path locked = dir() / "locked";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    CreatePdfRequest request = Request({Fake("a.png", 8, 8)});
    request.output = locked / "out.pdf";

    CreatePdfResult result = RunRequest(request);

    // Restored ahead of the checks, so the folder can be removed again whatever they find.
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(result.status, CreatePdfStatus::BadRequest);
    // The fake PNG needs the converter, so an empty list of sources means that staging had not
    // begun.
    EXPECT_TRUE(converter.Sources().empty());
}

TEST_F(JobTest, TheFolderTriedForScratchIsNamedWhenItIsMissing) {
    CreatePdfRequest request = Request({Jpeg("a.jpg", 8, 8)});
    // With no root named in the request, the job takes the folder from TMPDIR.
    request.tempRoot.clear();
    const char* old = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    setenv("TMPDIR", "/nonexistent", 1);
    CreatePdfResult result = RunRequest(request);
    // The environment belongs to the whole process, so it is put back before the checks; a
    // variable that was not set is removed, not set to an empty string.
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");

    EXPECT_EQ(result.status, CreatePdfStatus::ScratchFailed);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text,
              "Can't Create\nQuirelle-XXXXXX\n\nNo working folder could be made in /nonexistent "
              "(No such file or directory).\nCheck that this folder exists and that you may write "
              "to it, then try again.");
    EXPECT_FALSE(fs::exists(output()));
}

TEST_F(JobTest, CancellingStopsTheRunAndKeepsTheOldOutput) {
    std::vector<fs::path> list;
    // Odd numbers are JPEGs and even ones fake PNGs, 20 of each, so both kinds of picture are in
    // the list when the run is stopped.
    for (int i = 0; i < 40; ++i)
        list.push_back(i % 2 ? Jpeg(std::to_string(i) + ".jpg", 8, 8)
                             : Fake(std::to_string(i) + ".png", 8, 8));
    fs::create_directories(output().parent_path());
    const Bytes old = {'o', 'l', 'd'};
    for (ProgressPass when : {ProgressPass::Staging, ProgressPass::Pages}) {
        WriteFileBytes(output(), old);
        prompts.messages.clear();
        // A new token for each round, since the previous one has already been cancelled.
        CancelToken cancel;
        CreatePdfRequest request = Request(list);
        request.cancel = &cancel;
        CreatePdfResult result =
            CreatePdf(request, prompts, converter, [&](ProgressPass pass, int position, int) {
                // Position 5 of 40 is well inside the pass, with work both done and outstanding.
                if (pass == when && position == 5)
                    cancel.Cancel();
            });

        EXPECT_EQ(result.status, CreatePdfStatus::Cancelled);
        EXPECT_EQ(ReadFileBytes(output()), old);
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].text, "Cancelled: nothing was written.");
        EXPECT_TRUE(ScratchGone());
        // The old output must be the sole entry, so a leftover temporary file would fail here.
        for (const auto& entry : fs::directory_iterator(output().parent_path()))
            EXPECT_EQ(entry.path(), output());
    }
}

TEST(MemoryBudget, ASecondShareWaitsUntilTheFirstIsGiven) {
    MemoryBudget budget(100);
    const std::uint64_t first = budget.Acquire(60);
    // 60 + 60 is more than 100, so this call must block, and it needs a thread of its own to do
    // so.
    auto second = std::async(std::launch::async, [&] { return budget.Acquire(60); });
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    budget.Release(first);
    EXPECT_EQ(second.get(), 60u);
    // A need larger than the whole budget runs alone with all of it.
    budget.Release(60);
    // Both shares are back by now, so the need of 500 is cut to 100 and granted at once.
    EXPECT_EQ(budget.Acquire(500), 100u);
    // 1 GiB of memory gives half of it, 24 GiB gives 1280 MiB, far less than half, and a size of 0
    // still gives 256 MiB.
    EXPECT_EQ(DefaultMemoryBudget(1ull << 30), 512ull << 20);
    EXPECT_EQ(DefaultMemoryBudget(24ull << 30), 1280ull << 20);
    EXPECT_EQ(DefaultMemoryBudget(0), 256ull << 20);
}

}  // namespace
}  // namespace quirelle::testing
