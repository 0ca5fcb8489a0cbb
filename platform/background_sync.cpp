/*
 * Syncs a growing file's data on one worker thread. Request raises m_pending and wakes Run, which
 * clears the flag, syncs with the mutex released and waits again; Stop ends the loop, joins the
 * thread and hands back the stored error. The mutex guards m_pending, m_stopping and m_error,
 * while m_fd is read without it and so must change only when no thread runs.
 */
#include "platform/background_sync.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

namespace quirelle {
namespace {

std::atomic<DataSyncFunction> g_dataSync{nullptr};

int DataSync(int fd) {
    const DataSyncFunction sync = g_dataSync.load();
    for (;;) {
        if ((sync ? sync(fd) : ::fdatasync(fd)) == 0)
            return 0;
        if (errno != EINTR)
            return errno;
    }
}

}  // namespace

void SetBackgroundDataSync(DataSyncFunction sync) {
    g_dataSync.store(sync);
}

BackgroundSync::~BackgroundSync() {
    Stop();
}

void BackgroundSync::Request(std::uint64_t total) {
    if (m_fd < 0)
        return;
    m_requested = total;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping || m_error != 0)
            return;
        // A flag, not a count: requests at 4 and 6 MiB during the sync begun at 2 MiB lead to one
        // more sync, not two.
        m_pending = true;
    }
    if (m_thread.joinable()) {
        m_wake.notify_one();
        return;
    }
    try {
        m_thread = std::thread(&BackgroundSync::Run, this);
    } catch (const std::system_error&) {
        // No thread to spare: the writer's final sync does all the work,
        // as it would without this.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending = false;
        // Stays set, so later requests return early instead of trying to start a thread again.
        m_stopping = true;
    }
}

void BackgroundSync::Run() {
    pthread_setname_np(pthread_self(), "quirelle-sync");
    // Stop signals go to the threads that act on them.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_pending || m_stopping; });
        if (m_stopping)
            return;
        m_pending = false;
        lock.unlock();
        const int error = DataSync(m_fd);
        lock.lock();
        if (error != 0) {
            // Kept for Stop: nothing more is worth syncing.
            m_error = error;
            return;
        }
    }
}

int BackgroundSync::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    // A thread that left Run after an error is still joinable, and destroying it unjoined would
    // end the program.
    if (m_thread.joinable())
        m_thread.join();
    m_fd = -1;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

}  // namespace quirelle
