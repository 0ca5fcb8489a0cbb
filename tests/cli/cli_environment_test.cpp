// quirelle-cli meeting its environment: outputs that are not files,
// links, signals, runs that died, owners, a full disk and little memory.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <thread>

#include "tests/cli/cli_fixture.h"

namespace quirelle {
namespace {

TEST_F(CliTest, AStopSignalRemovesEveryLeftoverAndKeepsTheOldOutput) {
    const Arguments pictures = SlowRun(dir / "pics");
    const auto scratchRoot = Folder("tmp");
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        testing::WriteFileBytes(pdf, old);
        CliSetup setup;
        setup.err = StreamMode::Terminal;
        setup.environment = {"TMPDIR=" + S(scratchRoot)};
        Arguments arguments = {"-o", S(pdf)};
        arguments.insert(arguments.end(), pictures.begin(), pictures.end());
        testing::CliProcess process(arguments, setup);
        ASSERT_TRUE(process.WaitForTerminalText("converting [")) << process.Finish().err;
        process.Signal(signal);
        const CliOutcome run = process.Finish();
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.code, 128 + signal) << run.err;
        EXPECT_NE(run.err.find("nothing was written"), std::string::npos) << run.err;
        EXPECT_EQ(testing::ReadFileBytes(pdf), old);
        EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"out.pdf", "pics", "tmp"}));
        EXPECT_TRUE(std::filesystem::is_empty(scratchRoot));
    }
}

}  // namespace
}  // namespace quirelle
