// The pictures of a run prepared on worker threads ahead of the page
// writer: workers take pictures in list order, each result lands in the
// slot of its picture, and the writer takes the slots in list order, so
// that page N is written as soon as its picture is ready and every page
// before it is written. Neither the staged names nor the document depend
// on which worker finishes first: one thread or many give the same bytes.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "job/staging.h"

namespace quirelle {

class PreparationQueue {
public:
    // Starts up to `threads` workers (0: one per core this process may
    // use) for `count` pictures; no more than there are pictures unless
    // their text is recognised, when a worker that has no picture left
    // helps read those of the others. With one thread, or when no thread can be
    // had, Take prepares each picture itself, on the calling thread.
    PreparationQueue(PicturePreparer& preparer, std::size_t count, unsigned threads);
    // Finish().
    ~PreparationQueue();
    PreparationQueue(const PreparationQueue&) = delete;
    PreparationQueue& operator=(const PreparationQueue&) = delete;

    // The preparation of picture `index`, once it is ready; indices are
    // taken once each, in order from 0. Workers run at most a few pictures
    // per thread ahead of the last index taken, so that what waits for the
    // writer stays small. A picture met once the preparer has stopped
    // comes back empty (left out, without a reason), and so does every
    // picture after Finish.
    Preparation Take(std::size_t index);

    // Lets the workers start no further picture and waits for those that
    // run. Afterwards the first environment failure among the pictures not
    // yet taken, or null.
    void Finish();
    const Preparation* EnvironmentFailureAfter(std::size_t index) const;

    std::size_t workerCount() const { return m_workers.size(); }

private:
    void Work();

    PicturePreparer& m_preparer;
    const std::size_t m_count;
    std::size_t m_window = 0;
    std::vector<Preparation> m_slots;
    std::vector<char> m_done;
    std::size_t m_next = 0;   // the next picture a worker takes
    std::size_t m_taken = 0;  // the picture the writer waits for
    std::size_t m_preparing = 0;  // pictures taken by workers and not yet ready
    // The workers there are, and whether the writer is at work on a page
    // (from the return of one Take to the next call): while it is, fewer
    // pictures are prepared at once, so that the writer has a core and the
    // caches mostly to itself.
    std::size_t m_threads = 1;
    bool m_writerBusy = false;
    bool m_stopping = false;
    bool m_finished = false;  // the workers are gone
    std::mutex m_mutex;
    std::condition_variable m_ready;  // a slot was filled
    std::condition_variable m_room;   // the writer moved on, or the workers are to stop
    std::vector<std::thread> m_workers;
};

}  // namespace quirelle
