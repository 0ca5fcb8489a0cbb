// Makes a file's data last a power cut while it is still being written,
// a step at a time, on a thread of its own, so that the flush once the
// whole file is written has only the last step and the journal's commit
// left to wait for.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace quirelle {

class BackgroundSync {
public:
    // Bytes written between two syncs: the less is left unsynced when the
    // file is complete, the shorter its final flush, but each sync costs a
    // commit of the file system's journal.
    static constexpr std::uint64_t kDefaultStep = 2 * 1024 * 1024;

    explicit BackgroundSync(std::uint64_t step = kDefaultStep) : m_step(step) {}
    // Stops the thread.
    ~BackgroundSync();
    BackgroundSync(const BackgroundSync&) = delete;
    BackgroundSync& operator=(const BackgroundSync&) = delete;

    // The file to sync; -1 (the default): none, and Written does nothing.
    // Only while no thread runs.
    void Attach(int fd) { m_fd = fd; }

    // The writer has `total` bytes in the file now (fewer than before
    // after a truncation). Costs a comparison until a step more than at
    // the last sync is written; the first step starts the thread, so a
    // file smaller than a step never has one.
    void Written(std::uint64_t total) {
        if (total < m_requested)
            m_requested = total;
        else if (total - m_requested >= m_step)
            Request(total);
    }

    // Ends the thread, waiting for a sync under way but starting no other,
    // and detaches the file. The errno of the first sync that failed, or
    // 0: the kernel may report a write-back error only once, so the
    // writer's own final sync could then pass.
    int Stop();

    // Whether the thread was started (for tests).
    bool started() const { return m_thread.joinable(); }

private:
    void Request(std::uint64_t total);
    void Run();

    const std::uint64_t m_step;
    int m_fd = -1;
    std::uint64_t m_requested = 0;  // the writer's side: total at the last request

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_pending = false;  // a sync asked for and not yet begun
    bool m_stopping = false;
    int m_error = 0;
    std::thread m_thread;
};

// Tests only: `sync` is called instead of fdatasync by the threads of
// BackgroundSync, returning 0 or -1 with errno set. Null: fdatasync.
using DataSyncFunction = int (*)(int fd);
void SetBackgroundDataSync(DataSyncFunction sync);

}  // namespace quirelle
