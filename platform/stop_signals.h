// Stopping a run from outside: SIGINT, SIGTERM and SIGHUP ask the running
// job to stop instead of killing it, so that it removes its scratch folder
// and temporary output and keeps the existing output.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace quirelle {

class StopSignals {
public:
    // Installs the handlers until the object goes. The handler only writes
    // the signal's number to a pipe; a watcher thread reads it and calls
    // `onStop` (once, on that thread), so nothing but a write happens in
    // signal context. A second signal ends the process at once, as if no
    // handler were there. One object at a time per process.
    explicit StopSignals(std::function<void()> onStop);
    // Puts the previous handlers back.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The first signal that arrived, or 0.
    int caught() const;

private:
    void Watch();

    std::function<void()> m_onStop;
    std::atomic<bool> m_called{false};
    int m_pipe[2] = {-1, -1};
    std::thread m_watcher;
};

// True once a stop signal arrived while a StopSignals lived: for waits
// below the job (an output pipe nobody reads yet) that no cancel token
// reaches.
bool StopRequested();

// A closed pipe on standard output or error must not kill a run: writes
// then fail with EPIPE instead, and the program stops printing.
void IgnoreBrokenPipe();

}  // namespace quirelle
