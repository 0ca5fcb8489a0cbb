// quirelle-cli meeting its environment: outputs that are not files,
// links, signals, runs that died, owners, a full disk and little memory.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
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
        EXPECT_EQ(run.err.find("quirelle-cli: "), run.err.rfind("quirelle-cli: ")) << "one line";
        EXPECT_EQ(testing::ReadFileBytes(pdf), old);
        EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"out.pdf", "pics", "tmp"}));
        EXPECT_TRUE(std::filesystem::is_empty(scratchRoot));
    }
}

TEST_F(CliTest, AStopSignalEndsTheWaitForAPipeNobodyReads) {
    const auto a = Png("a.png", 30, 20);
    const auto pipe = dir / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    CliSetup setup;
    setup.err = StreamMode::Terminal;
    setup.environment = {"TMPDIR=" + S(Folder("tmp"))};
    testing::CliProcess process({"-o", S(pipe), S(a)}, setup);
    ASSERT_TRUE(process.WaitForTerminalText("writing [")) << process.Finish().err;
    process.Signal(SIGTERM);
    const CliOutcome run = process.Finish();
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.code, 128 + SIGTERM) << run.err;
    EXPECT_NE(run.err.find("Stopped by SIGTERM"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("quirelle-cli: "), run.err.rfind("quirelle-cli: ")) << "one line";
    struct stat after {};
    ASSERT_EQ(lstat(pipe.c_str(), &after), 0);
    EXPECT_TRUE(S_ISFIFO(after.st_mode));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp"));
}

// Reads everything written to the named pipe or socket at `path` on a
// thread of its own, as a program at the other end would.
class Receiver {
public:
    Receiver(const std::filesystem::path& path, bool socket) {
        if (socket) {
            m_listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
            EXPECT_EQ(bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            EXPECT_EQ(listen(m_listener, 1), 0);
        }
        m_thread = std::thread([this, path, socket] {
            if (socket) {
                const int fd = accept(m_listener, nullptr, nullptr);
                char buffer[65536];
                for (ssize_t got; fd >= 0 && (got = read(fd, buffer, sizeof buffer)) > 0;)
                    m_bytes.append(buffer, static_cast<std::size_t>(got));
                if (fd >= 0)
                    close(fd);
                return;
            }
            // Open at once and without waiting, so that a writer that never
            // comes (the pipe replaced by a file) cannot hold the test.
            const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
            char buffer[65536];
            bool seen = false;
            while (fd >= 0) {
                const ssize_t got = read(fd, buffer, sizeof buffer);
                if (got > 0) {
                    m_bytes.append(buffer, static_cast<std::size_t>(got));
                    seen = true;
                    continue;
                }
                // 0: no writer now; after one wrote, the end.
                if ((got == 0 && seen) || (got < 0 && errno != EAGAIN) || m_stop.load())
                    break;
                pollfd ready{fd, POLLIN, 0};
                poll(&ready, 1, 10);
            }
            if (fd >= 0)
                close(fd);
        });
    }
    ~Receiver() {
        if (m_thread.joinable())
            Bytes();
        if (m_listener >= 0)
            close(m_listener);
    }
    // What arrived, once the writer is gone. A reader still waiting for a
    // writer that never came is let go with nothing.
    std::string Bytes() {
        if (m_listener >= 0)
            shutdown(m_listener, SHUT_RDWR);
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
        return m_bytes;
    }

private:
    std::atomic<bool> m_stop{false};
    int m_listener = -1;
    std::string m_bytes;
    std::thread m_thread;
};

void ExpectPdfBytes(const std::string& bytes, const std::filesystem::path& scratch, int pages) {
    ASSERT_EQ(bytes.rfind("%PDF-", 0), 0u) << bytes.substr(0, 40);
    testing::WriteFileBytes(scratch, Bytes(bytes.begin(), bytes.end()));
    ExpectSoundPdf(scratch, pages);
}

TEST_F(CliTest, AnOutputThatIsNoFileIsWrittenThroughAndStays) {
    const auto a = Png("a.png", 30, 20), b = Jpeg("b.jpg", 20, 20);
    const auto copy = dir / "received.pdf";
    const auto tmp = Folder("tmp");
    CliSetup setup;
    setup.environment = {"TMPDIR=" + S(tmp)};

    // Standard output, by the dash and by name: it carries the PDF alone.
    for (const char* name : {"-", "/dev/stdout"}) {
        SCOPED_TRACE(name);
        const CliOutcome run = Cli({"-o", name, S(a), S(b)}, setup);
        EXPECT_EQ(run.code, 0) << run.err;
        ExpectPdfBytes(run.out, copy, 2);
        EXPECT_NE(run.err.find("PDF Saved in File: /dev/stdout"), std::string::npos) << run.err;
    }

    // A named pipe and a socket: someone reads at the other end.
    for (bool socket : {false, true}) {
        SCOPED_TRACE(socket ? "socket" : "named pipe");
        const auto node = dir / (socket ? "socket" : "pipe");
        if (!socket) {
            ASSERT_EQ(mkfifo(node.c_str(), 0600), 0);
        }
        Receiver receiver(node, socket);
        const CliOutcome run = Cli({"-q", "-o", S(node), S(a), S(b)}, setup);
        EXPECT_EQ(run.code, 0) << run.err;
        ExpectPdfBytes(receiver.Bytes(), copy, 2);
        struct stat after {};
        ASSERT_EQ(lstat(node.c_str(), &after), 0);
        EXPECT_TRUE(socket ? S_ISSOCK(after.st_mode) : S_ISFIFO(after.st_mode));
    }

    // A character device (a null device of our own, as root may make it).
    const auto device = dir / "null";
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        const CliOutcome run = Cli({"-q", "-o", S(device), S(a)}, setup);
        EXPECT_EQ(run.code, 0) << run.err;
        struct stat after {};
        ASSERT_EQ(lstat(device.c_str(), &after), 0);
        EXPECT_TRUE(S_ISCHR(after.st_mode)) << "the device was replaced by a file";
        std::filesystem::remove(device);
    }
    std::filesystem::remove(dir / "pipe");
    std::filesystem::remove(dir / "socket");
    EXPECT_EQ(Entries(dir.path()),
              (std::vector<std::string>{"a.png", "b.jpg", "received.pdf", "tmp"}))
        << "no temporary file beside any output";
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
}

TEST_F(CliTest, ALinkThatLoopsOrLeadsNowhereIsRefusedAndKept) {
    const auto a = Png("a.png", 30, 20);
    std::filesystem::create_symlink("loop", dir / "loop");
    std::filesystem::create_symlink(dir / "missing" / "out.pdf", dir / "nowhere.pdf");
    // A link to a file not there yet, in a folder that is, is an output.
    std::filesystem::create_symlink("made.pdf", dir / "new.pdf");
    struct Case {
        const char* link;
        const char* said;
    } cases[] = {
        {"loop", "is a symbolic link that loops"},
        {"nowhere.pdf", "is a symbolic link into the folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const auto link = dir / c.link;
        const auto before = std::filesystem::read_symlink(link);
        CliSetup setup;
        setup.err = StreamMode::Terminal;
        const CliOutcome run = Cli({"-o", S(link), S(a)}, setup);
        EXPECT_EQ(run.code, 2);
        EXPECT_NE(run.err.find(S(link) + " " + c.said), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("converting ["), std::string::npos) << "refused before staging";
        EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(link)));
        EXPECT_EQ(std::filesystem::read_symlink(link), before);
    }
    const CliOutcome made = Cli({"-q", "-o", S(dir / "new.pdf"), S(a)});
    EXPECT_EQ(made.code, 0) << made.err;
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(dir / "new.pdf")));
    ExpectSoundPdf(dir / "made.pdf", 1);
}

// Makes `path` look `hours` old.
void Age(const std::filesystem::path& path, int hours) {
    std::filesystem::last_write_time(
        path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(hours));
}

TEST_F(CliTest, ANewRunRemovesWhatKilledRunsLeftBehindButNotWhatLiveOnesHold) {
    const auto tmp = Folder("tmp");
    const Arguments pictures = SlowRun(dir / "pics");
    CliSetup setup;
    setup.err = StreamMode::Terminal;
    setup.environment = {"TMPDIR=" + S(tmp)};
    {
        Arguments arguments = {"-o", S(pdf)};
        arguments.insert(arguments.end(), pictures.begin(), pictures.end());
        testing::CliProcess killed(arguments, setup);
        ASSERT_TRUE(killed.WaitForTerminalText("converting [")) << killed.Finish().err;
        killed.Signal(SIGKILL);
        EXPECT_EQ(killed.Finish().signal, SIGKILL);
    }
    std::vector<std::string> left = Entries(tmp);
    ASSERT_EQ(left.size(), 1u) << "the killed run's scratch folder";
    Age(tmp / left[0], 2);

    // Beside them: a young folder, an old one a live run holds, one that
    // is not ours by name, and temporary outputs free and held.
    std::filesystem::create_directory(tmp / "Quirelle-young1");
    std::filesystem::create_directory(tmp / "Quirelle-held01");
    std::filesystem::create_directory(tmp / "Quirelle-other-name");
    Age(tmp / "Quirelle-held01", 2);
    Age(tmp / "Quirelle-other-name", 2);
    const int heldFolder = open((tmp / "Quirelle-held01").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(flock(heldFolder, LOCK_EX), 0);
    testing::WriteFileBytes(dir / ".Quirelle-free01", old);
    testing::WriteFileBytes(dir / ".Quirelle-held01", old);
    const int heldFile = open((dir / ".Quirelle-held01").c_str(), O_RDONLY);
    ASSERT_EQ(flock(heldFile, LOCK_EX), 0);

    const auto a = Png("a.png", 30, 20);
    const CliOutcome run = Cli({"-q", "-o", S(pdf), S(a)}, {{"TMPDIR=" + S(tmp)}});
    EXPECT_EQ(run.code, 0) << run.err;
    close(heldFolder);
    close(heldFile);
    EXPECT_EQ(Entries(tmp), (std::vector<std::string>{"Quirelle-held01", "Quirelle-other-name",
                                                      "Quirelle-young1"}));
    EXPECT_FALSE(std::filesystem::exists(dir / ".Quirelle-free01"));
    EXPECT_TRUE(std::filesystem::exists(dir / ".Quirelle-held01"));
}

TEST_F(CliTest, AReplacedOutputKeepsItsOwnerGroupAndMode) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    testing::WriteFileBytes(pdf, old);
    ASSERT_EQ(chown(pdf.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(pdf.c_str(), 0640), 0);
    const auto a = Png("a.png", 30, 20);
    const CliOutcome run = Cli({"-q", "-o", S(pdf), S(a)});
    EXPECT_EQ(run.code, 0) << run.err;
    struct stat after {};
    ASSERT_EQ(stat(pdf.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, 65534u);
    EXPECT_EQ(after.st_gid, 65534u);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    ExpectSoundPdf(pdf, 1);
}

TEST_F(CliTest, AReadOnlyOutputFolderIsNoticedBeforeAnythingIsStaged) {
    const auto locked = Folder("locked");
    const auto a = Png("a.png", 30, 20);
    std::filesystem::permissions(
        locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                    std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    CliSetup setup;
    setup.err = StreamMode::Terminal;
    // Root writes in any folder: the run drops to an ordinary user for that.
    setup.asNobody = geteuid() == 0;
    if (setup.asNobody) {
        std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
        std::filesystem::permissions(a, std::filesystem::perms::all);
    }
    const CliOutcome run = Cli({"-o", S(locked / "out.pdf"), S(a)}, setup);
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("may not make files there"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("converting ["), std::string::npos) << run.err;
    EXPECT_TRUE(std::filesystem::is_empty(locked));
}

// A small file system of its own for the scratch folder, where the
// machine lets the test make one (root, and mounts allowed).
class SmallDisk {
public:
    explicit SmallDisk(const std::filesystem::path& where) : m_where(where) {
        std::filesystem::create_directories(where);
        m_mounted = mount("quirelle-test", where.c_str(), "tmpfs", 0, "size=2m") == 0;
    }
    ~SmallDisk() {
        if (m_mounted)
            umount2(m_where.c_str(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }

private:
    std::filesystem::path m_where;
    bool m_mounted = false;
};

TEST_F(CliTest, AFullDiskWhileStagingEndsTheRunAndKeepsTheOldOutput) {
    SmallDisk disk(dir / "small");
    if (!disk.mounted())
        GTEST_SKIP() << "this machine lets no test mount a small file system";
    testing::WriteFileBytes(pdf, old);
    // Each page's staged file goes once the page is written, so one
    // converted picture alone must be larger than the disk.
    QImage noise(2400, 2400, QImage::Format_RGB32);
    std::uint32_t state = 7;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            state = state * 1103515245u + 12345u;
            noise.setPixel(x, y, state >> 8);
        }
    Arguments arguments = {"-q", "-j", "1", "-o", S(pdf)};
    for (int i = 0; i < 2; ++i) {
        const auto name = dir / ("p" + std::to_string(i) + ".png");
        ASSERT_TRUE(noise.save(QString::fromStdString(S(name))));
        arguments.push_back(S(name));
    }
    const CliOutcome run = Cli(arguments, {{"TMPDIR=" + S(dir / "small")}});
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(S(dir / "small")), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("left out"), std::string::npos) << "no picture is blamed";
    EXPECT_EQ(testing::ReadFileBytes(pdf), old);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "small"));
}

TEST_F(CliTest, ALowMemoryBudgetConvertsOneAtATimeAndLosesNoPicture) {
    Arguments arguments = {"-q", "-j", "4", "--memory", "1", "-o", S(pdf)};
    for (int i = 0; i < 6; ++i)
        arguments.push_back(S(Png("p" + std::to_string(i) + ".png", 800, 600)));
    const CliOutcome run = Cli(arguments);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ExpectSoundPdf(pdf, 6);
}

// The HEIF and JPEG XL decoders are modules beside the program, loaded
// when such a picture is met: a copy of the program without them still
// makes the other pages and says what is missing.
TEST_F(CliTest, AMissingDecoderModuleLeavesOutItsPicturesAndSaysSo) {
    const auto heic = dir / "photo.heic";
    // An ISO file header with the HEIC brand and nothing after it.
    testing::WriteFileBytes(heic, {0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c',
                                   0, 0, 0, 0,    'm', 'i', 'f', '1', 'h', 'e', 'i', 'c'});
    const auto jxl = dir / "scan.jxl";
    testing::WriteFileBytes(jxl, {0xFF, 0x0A, 0x00, 0x01, 0x02});
    const auto jpeg = Jpeg("a.jpg", 16, 12);
    CliSetup alone;
    alone.program = testing::CopyProgram(dir / "alone", {"converter", "ocr"});
    const CliOutcome without = Cli({"-o", S(pdf), S(heic), S(jxl), S(jpeg)}, alone);
    EXPECT_EQ(without.code, 1) << without.err;
    ExpectSoundPdf(pdf, 1);
    for (const char* module : {"quirelle-heif.so", "quirelle-jxl.so"}) {
        EXPECT_NE(without.err.find(module), std::string::npos) << without.err;
    }
    EXPECT_NE(without.err.find("its decoder is missing"), std::string::npos) << without.err;

    // Beside its modules, the same files reach their decoders, which find
    // them damaged.
    const CliOutcome with = Cli({"-o", S(pdf), S(heic), S(jxl), S(jpeg)});
    EXPECT_EQ(with.code, 1) << with.err;
    EXPECT_EQ(with.err.find("its decoder is missing"), std::string::npos) << with.err;
}

// Conversion is a module beside the program, and QtGui with it: a run
// whose pictures all keep their bytes, --help and --version never load
// either; the first picture to convert loads both. A copy of the program
// without the module still makes the pages that need no conversion and
// names the module for the rest.
TEST_F(CliTest, OnlyAPictureToConvertLoadsTheConverterModule) {
    const auto jpeg = Jpeg("a.jpg", 16, 12);
    const auto png = Png("b.png", 10, 8);
    const auto notes = dir / "loader" / "libs";
    struct Case {
        Arguments arguments;
        bool converts;
    };
    const Case cases[] = {
        {{"--version"}, false},
        {{"--help"}, false},
        {{"-q", "-o", S(pdf), S(jpeg)}, false},
        {{"-q", "-o", S(pdf), S(jpeg), S(png)}, true},
    };
    for (const Case& run : cases) {
        SCOPED_TRACE(run.arguments.back());
        std::filesystem::remove_all(notes.parent_path());
        std::filesystem::create_directories(notes.parent_path());
        CliSetup traced;
        traced.environment = {"LD_DEBUG=libs", "LD_DEBUG_OUTPUT=" + S(notes)};
        const CliOutcome outcome = Cli(run.arguments, traced);
        ASSERT_EQ(outcome.code, 0) << outcome.err;
        const std::string libraries = testing::LoadedLibraries(notes);
        ASSERT_NE(libraries.find("libQt6Core"), std::string::npos) << libraries;
        EXPECT_EQ(libraries.find("quirelle-converter.so") != std::string::npos, run.converts);
        EXPECT_EQ(libraries.find("libQt6Gui") != std::string::npos, run.converts);
    }

    CliSetup alone;
    alone.program = testing::CopyProgram(dir / "alone", {"decoders", "ocr"});
    const CliOutcome without = Cli({"-o", S(pdf), S(png), S(jpeg)}, alone);
    EXPECT_EQ(without.code, 1) << without.err;
    ExpectSoundPdf(pdf, 1);
    EXPECT_NE(without.err.find(S(png) + " cannot be read: its decoder is missing ("),
              std::string::npos)
        << without.err;
    EXPECT_NE(without.err.find("quirelle-converter.so"), std::string::npos) << without.err;
}

}  // namespace
}  // namespace quirelle
