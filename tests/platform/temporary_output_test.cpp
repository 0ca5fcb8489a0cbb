// Two runs writing into one folder: each starts by removing the temporary
// outputs that dead runs left there, and must never take the one another
// live run is just making. The other run's clean-up is run at the worst
// moment, right when the new file first has its name.
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>

#include "platform/output_file.h"
#include "platform/stale_files.h"
#include "tests/support/jpeg_fixtures.h"

namespace quirelle {
namespace {

namespace fs = std::filesystem;

int g_cleanUps = 0;
int g_takenByCleanUp = 0;

// The other run starting in the same folder.
void OtherRunCleansUp(const fs::path& path) {
    if (g_cleanUps++ == 0)
        g_takenByCleanUp += RemoveStaleTemporaryOutputs(path.parent_path());
}

// Writes a document to `target` with the other run's clean-up hooked in;
// 0 when it ended in place with its bytes.
int WriteWhileAnotherRunCleansUp(const fs::path& target) {
    g_cleanUps = 0;
    g_takenByCleanUp = 0;
    SetTemporaryNamedHook(&OtherRunCleansUp);
    FileFailure failure;
    std::unique_ptr<OutputFile> output = OutputFile::Create(target, failure);
    SetTemporaryNamedHook(nullptr);
    if (!output)
        return 1;
    if (!output->Write("%PDF", 4) || !output->Commit())
        return 2;
    return testing::ReadFileBytes(target) == testing::Bytes{'%', 'P', 'D', 'F'} ? 0 : 3;
}

// Makes open(O_TMPFILE) fail as on a file system without nameless files
// (NFS before 4.2, FUSE, vfat), for this process from now on.
bool RefuseNamelessFiles() {
#if defined(__x86_64__)
    constexpr std::uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr std::uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
        // The flags' low word (little-endian).
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_TMPFILE & ~O_DIRECTORY, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
}

TEST(TemporaryOutput, IsLockedBeforeAnotherRunCanSeeItsName) {
    testing::TempDir dir;
    EXPECT_EQ(WriteWhileAnotherRunCleansUp(dir / "out.pdf"), 0);
    EXPECT_EQ(g_cleanUps, 1);
    EXPECT_EQ(g_takenByCleanUp, 0);
}

TEST(TemporaryOutput, WithoutNamelessFilesARunWhoseFileWasTakenMakesAnother) {
    testing::TempDir dir;
    const pid_t child = fork();
    if (child == 0) {
        if (!RefuseNamelessFiles())
            _exit(100);
        const int written = WriteWhileAnotherRunCleansUp(dir / "out.pdf");
        // The clean-up came before the lock and took the first file; the
        // run noticed and made a second.
        _exit(written != 0 ? 10 + written : g_takenByCleanUp == 1 && g_cleanUps == 2 ? 0 : 20);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 100)
        GTEST_SKIP() << "no seccomp filter here to stand in for such a file system";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace quirelle
