// Starting the real quirelle-cli the way a shell would: arguments as raw
// bytes, its streams captured, closed or on a terminal, an environment of
// our choosing, and signals sent while it runs.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace quirelle::testing {

struct CliOutcome {
    int code = -1;    // the exit code; -1 when it did not exit by itself
    int signal = 0;   // the signal that ended it, if one did
    std::string out;  // standard output (empty when not captured)
    std::string err;  // standard error, or what it wrote to the terminal
};

enum class StreamMode {
    Capture,     // a file read back afterwards
    ClosedPipe,  // a pipe whose reader has gone: writes fail with EPIPE
    Terminal,    // a pseudo-terminal (standard error only), read as it comes
    Closed,      // no descriptor at all: the program's first open gets its number
};

struct CliSetup {
    std::vector<std::string> environment;  // "NAME=value", over the test's own
    StreamMode out = StreamMode::Capture;
    StreamMode err = StreamMode::Capture;
    rlim_t fileSizeLimit = 0;  // RLIMIT_FSIZE with SIGXFSZ ignored; 0: none
    bool asNobody = false;     // drop root to user and group 65534 first
    // Standard input: a file holding these bytes; none: the null device.
    std::optional<std::string> input = std::nullopt;
    std::string program = {};  // another copy of quirelle-cli to run; empty: the built one
};

class CliProcess {
public:
    CliProcess(const std::vector<std::string>& arguments, const CliSetup& setup = {});
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    // Reads the terminal until `text` has appeared on it; false when the
    // program ended first (or after two minutes).
    bool WaitForTerminalText(const std::string& text);
    void Signal(int signal);
    // Waits for the end (two minutes at most, then kills it).
    CliOutcome Finish();

private:
    void DrainTerminal(int timeoutMs);

    pid_t m_pid = -1;
    int m_terminal = -1;
    std::string m_outFile;
    std::string m_errFile;
    std::string m_inFile;
    std::string m_seen;  // what came from the terminal so far
    bool m_finished = false;
    CliOutcome m_outcome;
};

// Starts the program with `arguments` (after its name) and waits for it.
CliOutcome RunCli(const std::vector<std::string>& arguments, const CliSetup& setup = {});

// A copy of the built quirelle-cli in `top`/bin/ with only the module
// folders named ("converter", "decoders", "ocr") beside it in
// `top`/lib/quirelle/, as an installation that lacks the others; the
// program's path, for CliSetup::program.
std::string CopyProgram(const std::filesystem::path& top,
                        std::initializer_list<const char*> modules);

// The libraries the dynamic loader mapped for the runs whose LD_DEBUG=libs
// notes went to files `prefix`.PID.
std::string LoadedLibraries(const std::filesystem::path& prefix);

}  // namespace quirelle::testing
