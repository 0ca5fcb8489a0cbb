// The job's passes running together: pages written while later pictures
// still convert, the writer's own core, the threads the process may
// use, and the memory budget that a picture retried alone must not wait
// on for ever.
#include <gtest/gtest.h>
#include <sched.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <future>
#include <thread>

#include "job/memory_budget.h"
#include "tests/job/job_fixture.h"
#include "tests/support/pdf_tools.h"

namespace quirelle::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Holds the conversion of one picture until the test opens the gate, and
// notes what it saw of the output meanwhile.
class GatedConverter : public FakeConverter {
public:
    explicit GatedConverter(fs::path held, fs::path outputFolder)
        : m_held(std::move(held)), m_outputFolder(std::move(outputFolder)) {}

    ConversionResult Convert(const fs::path& source, const FileAt& target,
                             const ConversionOptions& options) override {
        if (source == m_held) {
            for (const auto& entry : fs::directory_iterator(m_outputFolder))
                outputOpenMeanwhile |= entry.path().filename().string().starts_with(".Quirelle-");
            openedInTime = m_gate.get_future().wait_for(20s) == std::future_status::ready;
        }
        return FakeConverter::Convert(source, target, options);
    }
    void Open() { m_gate.set_value(); }

    bool openedInTime = false;
    bool outputOpenMeanwhile = false;

private:
    fs::path m_held;
    fs::path m_outputFolder;
    std::promise<void> m_gate;
};

TEST_F(JobTest, APageIsWrittenWhileLaterPicturesStillConvert) {
    const fs::path slow = Fake("slow.png", 12, 12);
    CreatePdfRequest request =
        Request({Jpeg("a.jpg", 10, 10), Fake("b.png", 8, 8), slow, Fake("d.png", 9, 9)});
    request.threads = 4;
    GatedConverter gated(slow, output().parent_path());
    bool opened = false;
    // The gate opens once the first two pages are in: a job that wrote no
    // page before every conversion ended would hold it shut.
    const CreatePdfResult result =
        CreatePdf(request, prompts, gated, [&](ProgressPass pass, int position, int) {
            if (pass == ProgressPass::Pages && position == 2 && !opened) {
                opened = true;
                gated.Open();
            }
        });

    ASSERT_EQ(result.status, CreatePdfStatus::Written) << result.error;
    EXPECT_TRUE(gated.openedInTime);
    EXPECT_TRUE(gated.outputOpenMeanwhile);
    EXPECT_EQ(ImageSizes(output()),
              (std::vector<std::pair<int, int>>{{10, 10}, {8, 8}, {12, 12}, {9, 9}}));
    EXPECT_TRUE(QpdfCheckPasses(output()));
    EXPECT_TRUE(ScratchGone());
}

// Counts the conversions under way. The first picture goes through once
// `threads` conversions have begun; every other waits until the test
// opens the gate.
class CountingConverter : public FakeConverter {
public:
    CountingConverter(fs::path first, int threads) : m_first(std::move(first)), m_threads(threads) {}

    ConversionResult Convert(const fs::path& source, const FileAt& target,
                             const ConversionOptions& options) override {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            ++m_running;
            m_changed.notify_all();
            if (source == m_first)
                m_changed.wait_for(lock, 20s, [&] { return m_running >= m_threads; });
            else
                m_changed.wait_for(lock, 20s, [&] { return m_open; });
            --m_running;
        }
        return FakeConverter::Convert(source, target, options);
    }

    int Running() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_running;
    }
    void Open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    fs::path m_first;
    int m_threads;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_running = 0;
    bool m_open = false;
};

TEST_F(JobTest, WhileAPageIsWrittenNoMoreThanHalfTheThreadsBeginAPicture) {
    std::vector<fs::path> list;
    for (int i = 0; i < 8; ++i)
        list.push_back(Fake("f" + std::to_string(i) + ".png", 8, 8 + i));
    CreatePdfRequest request = Request(list);
    request.threads = 4;
    CountingConverter counting(list[0], 4);
    bool held = false;
    int runningWhileWriting = -1;
    // The progress of the first page comes from the writer between two
    // pages: the writer is at work there, and the three conversions still
    // held are more than half the threads, so no other may begin. Given
    // time, the thread that converted the first would have begun one.
    const CreatePdfResult result =
        CreatePdf(request, prompts, counting, [&](ProgressPass pass, int position, int) {
            if (pass == ProgressPass::Pages && position == 1 && !held) {
                held = true;
                std::this_thread::sleep_for(200ms);
                runningWhileWriting = counting.Running();
                counting.Open();
            }
        });

    ASSERT_EQ(result.status, CreatePdfStatus::Written) << result.error;
    EXPECT_EQ(runningWhileWriting, 3);
    EXPECT_EQ(ImageSizes(output()).size(), 8u);
}

TEST_F(JobTest, ConversionsUseOnlyTheCoresTheProcessMayRunOn) {
    std::vector<fs::path> list;
    for (int i = 0; i < 16; ++i)
        list.push_back(Fake("f" + std::to_string(i) + ".png", 8, 8 + i));
    // One core, as `taskset -c N` gives: its threads inherit the mask.
    CreatePdfResult result;
    std::thread pinned([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        result = Run(list);
    });
    pinned.join();

    ASSERT_EQ(result.status, CreatePdfStatus::Written) << result.error;
    EXPECT_EQ(converter.ThreadCount(), 1u);
    EXPECT_EQ(ImageSizes(output()).size(), 16u);
}

TEST(MemoryBudget, AShareOfTheWholeBudgetIsNotPassedOverBySmallerOnes) {
    MemoryBudget budget(100);
    const std::uint64_t first = budget.Acquire(60);
    auto whole = std::async(std::launch::async, [&] { return budget.Acquire(100); });
    ASSERT_EQ(whole.wait_for(100ms), std::future_status::timeout);
    // 60 + 30 would fit, but the whole budget asked first.
    auto small = std::async(std::launch::async, [&] { return budget.Acquire(30); });
    EXPECT_EQ(small.wait_for(100ms), std::future_status::timeout);
    budget.Release(first);
    EXPECT_EQ(whole.get(), 100u);
    EXPECT_EQ(small.wait_for(100ms), std::future_status::timeout);
    budget.Release(100);
    EXPECT_EQ(small.get(), 30u);
}

}  // namespace
}  // namespace quirelle::testing
