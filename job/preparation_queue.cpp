#include "job/preparation_queue.h"

#include <pthread.h>

#include <algorithm>
#include <system_error>

#include "platform/system_memory.h"

namespace quirelle {
namespace {

// How far the workers may run ahead of the writer: enough that a slow
// picture does not leave the other workers idle, little enough that the
// headers and profiles of kept JPEGs waiting to be copied stay small.
constexpr std::size_t kAheadPerThread = 4;
constexpr std::size_t kLeastAhead = 32;

// How many pictures are prepared at once while the writer is at work on a
// page. Where the pages are copied (PNGs as they are, kept JPEGs) the
// writer is the slowest step: a worker sharing its core halves its speed,
// and every worker reading and inflating beside it slows its copying
// through the caches they share. Half the threads still check pictures
// faster than one writer copies them (40 PNGs --lossless on 8 cores:
// 415 ms with all but one preparing, 357 ms with half), and where
// pictures are converted the writer is at work too seldom for it to show.
std::size_t WhileWriting(std::size_t threads) {
    return std::max<std::size_t>(1, threads / 2);
}

}  // namespace

PreparationQueue::PreparationQueue(PicturePreparer& preparer, std::size_t count, unsigned threads)
    : m_preparer(preparer), m_count(count), m_slots(count), m_done(count, 0) {
    if (threads == 0)
        threads = UsableCores();
    // With OCR every thread has work while a page is still being read: a
    // thread without a picture of its own reads part of another's.
    const std::size_t workers =
        preparer.Recognises() && count > 0 ? threads : std::min<std::size_t>(threads, count);
    m_window = std::max(kLeastAhead, workers * kAheadPerThread);
    if (workers <= 1)
        return;
    m_threads = workers;
    m_workers.reserve(workers);
    for (std::size_t t = 0; t < workers; ++t) {
        try {
            m_workers.emplace_back([this] {
                // Named, for `top -H` and the benchmarks' count of workers.
                pthread_setname_np(pthread_self(), "quirelle-work");
                Work();
            });
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the ones running do it all
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_threads = std::max<std::size_t>(m_workers.size(), 1);
}

PreparationQueue::~PreparationQueue() {
    Finish();
}

void PreparationQueue::Work() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_room.wait(lock, [this] {
            return m_stopping || m_next >= m_count ||
                   (m_next < m_taken + m_window &&
                    m_preparing < (m_writerBusy ? WhileWriting(m_threads) : m_threads));
        });
        if (m_stopping || m_next >= m_count) {
            if (!m_stopping && m_preparing > 0) {
                lock.unlock();
                m_preparer.HelpRecognise([this] {
                    std::lock_guard<std::mutex> held(m_mutex);
                    return !m_stopping && m_preparing > 0;
                });
            }
            return;
        }
        const std::size_t index = m_next++;
        ++m_preparing;
        lock.unlock();
        Preparation prepared;
        if (!m_preparer.Stopped())
            prepared = m_preparer.Prepare(index, false);
        if (prepared.environment)
            m_preparer.Stop();
        lock.lock();
        m_slots[index] = std::move(prepared);
        m_done[index] = 1;
        --m_preparing;
        // The writer waits for this one: it is at work as soon as it wakes,
        // before this thread would look for its next picture.
        if (index == m_taken)
            m_writerBusy = true;
        m_ready.notify_all();
    }
}

Preparation PreparationQueue::Take(std::size_t index) {
    if (m_workers.empty()) {
        Preparation prepared;
        if (!m_finished && !m_preparer.Stopped())
            prepared = m_preparer.Prepare(index, false);
        if (prepared.environment)
            m_preparer.Stop();
        return prepared;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    m_taken = index;
    m_writerBusy = false;
    m_room.notify_all();
    // Once the workers are gone nobody fills a slot any more.
    m_ready.wait(lock, [&] { return m_done[index] != 0 || m_finished; });
    m_writerBusy = true;
    return m_done[index] ? std::move(m_slots[index]) : Preparation{};
}

void PreparationQueue::Finish() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_room.notify_all();
    for (auto& worker : m_workers) {
        if (worker.joinable())
            worker.join();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_finished = true;
}

const Preparation* PreparationQueue::EnvironmentFailureAfter(std::size_t index) const {
    for (std::size_t i = index + 1; i < m_count; ++i) {
        if (m_done[i] && m_slots[i].environment)
            return &m_slots[i];
    }
    return nullptr;
}

}  // namespace quirelle
