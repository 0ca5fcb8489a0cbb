/*
 * Runs the command line program as a child process for the tests and collects its exit code,
 * signal and output. The CliProcess constructor prepares everything, forks and executes; Finish
 * waits for the end and reads the result, and RunCli does both in one go. Output goes to temporary
 * files, or for the error stream optionally to a pseudo-terminal, whose text DrainTerminal gathers
 * in m_seen. Once the child has been waited for, m_finished is set, and the other methods rely on
 * it not to wait for or signal that process again. The destructor kills a child still running and
 * removes the files.
 */
#include "tests/cli/cli_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace quirelle::testing {
namespace {

// The longest time that WaitForTerminalText, and Finish when it polls a terminal, will go on
// waiting.
constexpr auto kPatience = std::chrono::minutes(2);

std::string TempFileName() {
    // mkstemp replaces the X's in place and creates the file, so the name is taken from that
    // moment. Just the name is kept: the child opens the existing file by it, and the caller has
    // to unlink it.
    std::string name = "/tmp/quirelle-cli-stream-XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0)
        throw std::runtime_error("mkstemp failed");
    close(fd);
    return name;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The test's environment with `extra` laid over it.
std::vector<std::string> Environment(const std::vector<std::string>& extra) {
    // An inherited variable is dropped when `extra` has one of the same name, comparing the text
    // before "=". Keeping both would leave it to the program which of the two it finds.
    std::vector<std::string> all;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& mine : extra)
            replaced = replaced || mine.substr(0, mine.find('=')) == name;
        if (!replaced)
            all.push_back(text);
    }
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
}

// The program as another user can start it: the build folder may sit in a
// folder only its owner may enter (a clone in mktemp -d), so a copy goes to
// a folder of its own that everyone may read, once per test process.
// The folder of that copy, removed when the test process ends.
std::string& NobodyFolder() {
    static std::string folder;
    return folder;
}

std::string ProgramForNobody() {
    // A static initialiser runs once, so later calls return the same path without copying again.
    // If the folder cannot be made or opened to others, the built program is used where it is.
    static const std::string copy = [] {
        std::string folder =
            (std::filesystem::temp_directory_path() / "quirelle-cli-XXXXXX").string();
        if (!mkdtemp(folder.data()))
            return std::string(QUIRELLE_CLI);
        // Set before atexit is called, which also constructs the static string first. Exit work
        // runs in reverse order, so the handler still finds the string alive. The handler cannot
        // capture the name, as atexit takes a plain function pointer.
        NobodyFolder() = folder;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(NobodyFolder(), ignored);
        });
        // mkdtemp makes a folder that its owner alone may enter.
        if (chmod(folder.c_str(), 0755) != 0)
            return std::string(QUIRELLE_CLI);
        return CopyProgram(folder, {"converter", "decoders", "ocr"});
    }();
    return copy;
}

}  // namespace

CliProcess::CliProcess(const std::vector<std::string>& arguments, const CliSetup& setup) {
    // An explicit program comes first, then the copy for another user, then the built program.
    std::vector<std::string> argv = {!setup.program.empty() ? setup.program
                                     : setup.asNobody       ? ProgramForNobody()
                                                            : QUIRELLE_CLI};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The pointers are taken after argv has its final size, since growing the vector could move
    // the strings and leave them dangling.
    std::vector<char*> argvPointers;
    for (auto& argument : argv)
        argvPointers.push_back(argument.data());
    argvPointers.push_back(nullptr);
    std::vector<std::string> environment = Environment(setup.environment);
    std::vector<char*> envPointers;
    for (auto& entry : environment)
        envPointers.push_back(entry.data());
    envPointers.push_back(nullptr);

    m_outFile = TempFileName();
    m_errFile = TempFileName();
    if (setup.input) {
        m_inFile = TempFileName();
        // The temporary stream is closed at the end of this statement, so the whole input is in
        // the file before the child opens it.
        std::ofstream(m_inFile, std::ios::binary) << *setup.input;
    }
    // -1 marks an end that was never opened; the closing loop after the fork skips it.
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    if (setup.out == StreamMode::ClosedPipe && pipe(outPipe) != 0)
        throw std::runtime_error("pipe failed");
    if (setup.err == StreamMode::ClosedPipe && pipe(errPipe) != 0)
        throw std::runtime_error("pipe failed");
    std::string terminalName;
    if (setup.err == StreamMode::Terminal) {
        // O_NOCTTY keeps this from becoming the test's own controlling terminal, and O_CLOEXEC
        // keeps the master side out of the executed program.
        m_terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_terminal < 0 || grantpt(m_terminal) != 0 || unlockpt(m_terminal) != 0)
            throw std::runtime_error("no pseudo-terminal");
        terminalName = ptsname(m_terminal);
    }
    // Everything the child needs is ready: after fork it only makes
    // system calls.
    const std::string& outFile = m_outFile;
    const std::string& errFile = m_errFile;
    const char* inFile = m_inFile.empty() ? "/dev/null" : m_inFile.c_str();
    m_pid = fork();
    if (m_pid < 0)
        throw std::runtime_error("fork failed");
    if (m_pid == 0) {
        // Puts an open descriptor in the place of a standard stream. Failure leaves through _exit,
        // not exit, because exit would run the parent's atexit handlers in the child and could
        // delete the shared program copy.
        const auto place = [](int fd, int at) {
            if (fd < 0 || dup2(fd, at) < 0)
                _exit(126);
        };
        place(open(inFile, O_RDONLY), 0);
        if (setup.out == StreamMode::ClosedPipe) {
            // The child must not hold the reading end itself, or its writes would still have a
            // reader after the parent closes its own.
            close(outPipe[0]);
            place(outPipe[1], 1);
        } else if (setup.out == StreamMode::Closed) {
            // Closed below, once no other open can take its number.
        } else {
            place(open(outFile.c_str(), O_WRONLY | O_TRUNC), 1);
        }
        if (setup.err == StreamMode::ClosedPipe) {
            close(errPipe[0]);
            place(errPipe[1], 2);
        } else if (setup.err == StreamMode::Terminal) {
            // A new session has no controlling terminal, so on Linux the terminal opened next
            // becomes it.
            setsid();
            place(open(terminalName.c_str(), O_RDWR), 2);
        } else {
            place(open(errFile.c_str(), O_WRONLY | O_TRUNC), 2);
        }
        if (setup.out == StreamMode::Closed)
            close(1);
        if (setup.fileSizeLimit > 0) {
            // With the signal ignored, a write past the limit fails with an error instead of
            // killing the program. An ignored signal stays ignored across execve.
            const rlimit limit{setup.fileSizeLimit, setup.fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
            signal(SIGXFSZ, SIG_IGN);
        }
        // The test's own handlers and mask must not leak into the program.
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
            signal(s, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // Comes after the streams are opened, because mkstemp files belong to the test's user and
        // are closed to others. The groups go before the user, since setuid gives up the right to
        // change them.
        if (setup.asNobody &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(126);
        }
        execve(argvPointers[0], argvPointers.data(), envPointers.data());
        // Reached only if execve failed. 127 sets this apart from the 126 used for a failed setup.
        _exit(127);
    }
    // The readers go at once, so the program's writes meet a closed pipe.
    for (int* ends : {outPipe, errPipe}) {
        for (int i = 0; i < 2; ++i) {
            if (ends[i] >= 0)
                close(ends[i]);
        }
    }
}

CliProcess::~CliProcess() {
    // A child already waited for is left alone, as its number may belong to another process by
    // now. Otherwise it is killed and then waited for, so that no zombie remains.
    if (!m_finished && m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_terminal >= 0)
        close(m_terminal);
    unlink(m_outFile.c_str());
    unlink(m_errFile.c_str());
    if (!m_inFile.empty())
        unlink(m_inFile.c_str());
}

// Waits up to timeoutMs for terminal output and makes one read of at most 4096 bytes, so longer
// output takes several calls. A timeout or failed read leaves m_seen unchanged.
void CliProcess::DrainTerminal(int timeoutMs) {
    if (m_terminal < 0)
        return;
    pollfd ready{m_terminal, POLLIN, 0};
    if (poll(&ready, 1, timeoutMs) <= 0)
        return;
    char buffer[4096];
    const ssize_t got = read(m_terminal, buffer, sizeof buffer);
    if (got > 0)
        m_seen.append(buffer, static_cast<std::size_t>(got));
}

bool CliProcess::WaitForTerminalText(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // m_seen keeps everything since the start, so text that arrived before this call counts too.
    while (m_seen.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // The exit status can be collected once only, so it is stored here for Finish, which
            // then skips its waiting loop.
            m_finished = true;
            m_outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            m_outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            DrainTerminal(0);
            return m_seen.find(text) != std::string::npos;
        }
        DrainTerminal(20);
    }
    return true;
}

void CliProcess::Signal(int signal) {
    if (!m_finished)
        kill(m_pid, signal);
}

CliOutcome CliProcess::Finish() {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!m_finished) {
        int status = 0;
        // Without a terminal there is nothing to read meanwhile, so waitpid may block. With one
        // the loop must keep draining, or the program could stall on a full terminal buffer and
        // never end.
        const pid_t done = waitpid(m_pid, &status, m_terminal >= 0 ? WNOHANG : 0);
        if (done == m_pid) {
            m_finished = true;
            m_outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            m_outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            m_finished = true;
            break;
        }
        DrainTerminal(20);
    }
    // Output can still sit in the terminal after the program has ended. Reading stops at the first
    // round that brings nothing, or after 100.
    for (int i = 0; i < 100 && m_terminal >= 0; ++i) {
        const std::size_t before = m_seen.size();
        DrainTerminal(10);
        if (m_seen.size() == before)
            break;
    }
    m_outcome.out = ReadAll(m_outFile);
    m_outcome.err = m_terminal >= 0 ? m_seen : ReadAll(m_errFile);
    return m_outcome;
}

CliOutcome RunCli(const std::vector<std::string>& arguments, const CliSetup& setup) {
    // The result is returned by value, so it outlives the process object and its temporary files.
    CliProcess process(arguments, setup);
    return process.Finish();
}

std::string CopyProgram(const std::filesystem::path& top,
                        std::initializer_list<const char*> modules) {
    namespace fs = std::filesystem;
    // The copy repeats the layout of the build, bin beside lib/quirelle, so for a program at
    // build/bin/quirelle-cli the modules are taken from build/lib/quirelle.
    const fs::path built(QUIRELLE_CLI);
    const fs::path program = top / "bin" / "quirelle-cli";
    // Everyone may enter and read what is made here (copies keep the
    // built files' modes).
    const auto everyone = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec;
    fs::create_directories(program.parent_path());
    fs::permissions(program.parent_path(), everyone);
    fs::copy_file(built, program, fs::copy_options::overwrite_existing);
    for (const char* module : modules) {
        const fs::path folder = top / "lib" / "quirelle" / module;
        fs::create_directories(folder);
        // Climbs from the module's folder up to top, which keeps its own mode. For /tmp/x this
        // opens lib/quirelle/ocr, lib/quirelle and lib. The loop ends when step equals top, so top
        // must be given without a trailing slash.
        for (fs::path step = folder; step != top; step = step.parent_path())
            fs::permissions(step, everyone);
        fs::copy(built.parent_path().parent_path() / "lib" / "quirelle" / module, folder,
                 fs::copy_options::overwrite_existing | fs::copy_options::recursive);
    }
    return program.string();
}

std::string LoadedLibraries(const std::filesystem::path& prefix) {
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator(prefix.parent_path())) {
        // rfind from position 0 tests for a beginning. With the prefix /tmp/ld, the file ld.12 is
        // read and ldx.12 is not. The folder is listed in no particular order, so the joined text
        // is fit for searching, not for comparing as a whole.
        if (entry.path().filename().string().rfind(prefix.filename().string() + ".", 0) == 0) {
            std::ifstream in(entry.path());
            all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    return all;
}

}  // namespace quirelle::testing
