/*
 * Raises SIGINT, SIGTERM and SIGHUP in turn while a StopSignals object lives, then checks that its
 * callback ran once, that caught() gives the signal, and that the earlier handler returns with the
 * end of the scope.
 */
#include "platform/stop_signals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace quirelle {
namespace {

void Ignore(int) {}

TEST(StopSignals, EachSignalReachesTheCallbackOffTheHandlerAndHandlersComeBack) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        struct sigaction before {};
        before.sa_handler = Ignore;
        sigemptyset(&before.sa_mask);
        ASSERT_EQ(sigaction(signal, &before, nullptr), 0);
        std::atomic<int> calls{0};
        {
            StopSignals signals([&] { ++calls; });
            EXPECT_EQ(signals.caught(), 0);
            raise(signal);
            // The callback may come after raise() has returned, so wait up to 500 × 10 ms.
            for (int i = 0; i < 500 && calls.load() == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_EQ(calls.load(), 1);
            EXPECT_EQ(signals.caught(), signal);
        }
        struct sigaction after {};
        ASSERT_EQ(sigaction(signal, nullptr, &after), 0);
        EXPECT_EQ(after.sa_handler, &Ignore);
        std::signal(signal, SIG_DFL);
    }
}

}  // namespace
}  // namespace quirelle
