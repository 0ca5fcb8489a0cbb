#include "platform/stop_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace quirelle {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The handler's only state; set while a StopSignals lives.
std::atomic<int> g_writeEnd{-1};
volatile std::sig_atomic_t g_stopping = 0;
struct sigaction g_previous[sizeof kStopSignals / sizeof kStopSignals[0]];

void OnStopSignal(int signal) {
    if (g_stopping) {
        // The user insists: die as the default action would.
        ::signal(signal, SIG_DFL);
        raise(signal);
        return;
    }
    // Kept here too, so that the signal is known the moment it arrives,
    // before the watcher has read it.
    g_stopping = signal;
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    const int fd = g_writeEnd.load();
    if (fd >= 0)
        (void)!write(fd, &number, 1);
    errno = saved;
}

}  // namespace

StopSignals::StopSignals(std::function<void()> onStop) : m_onStop(std::move(onStop)) {
    if (pipe2(m_pipe, O_CLOEXEC) != 0) {
        m_pipe[0] = m_pipe[1] = -1;
        return;
    }
    g_stopping = 0;
    g_writeEnd.store(m_pipe[1]);
    m_watcher = std::thread([this] { Watch(); });
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        sigaction(kStopSignals[i], &action, &g_previous[i]);
}

StopSignals::~StopSignals() {
    if (m_pipe[1] < 0)
        return;
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        sigaction(kStopSignals[i], &g_previous[i], nullptr);
    g_writeEnd.store(-1);
    // A zero byte is no signal: it tells the watcher to finish.
    const unsigned char quit = 0;
    while (write(m_pipe[1], &quit, 1) < 0 && errno == EINTR) {
    }
    m_watcher.join();
    close(m_pipe[0]);
    close(m_pipe[1]);
}

void StopSignals::Watch() {
    pthread_setname_np(pthread_self(), "quirelle-signal");
    for (;;) {
        unsigned char number = 0;
        const ssize_t got = read(m_pipe[0], &number, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || number == 0)
            return;
        if (!m_called.exchange(true) && m_onStop)
            m_onStop();
    }
}

int StopSignals::caught() const {
    return g_stopping;
}

bool StopRequested() {
    return g_stopping != 0;
}

void IgnoreBrokenPipe() {
    ::signal(SIGPIPE, SIG_IGN);
}

}  // namespace quirelle
