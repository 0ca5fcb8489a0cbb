// What the job leaves behind: nothing when no page could be made, the old
// output when writing fails, and never a trace of its private folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "tests/job/job_fixture.h"
#include "tests/support/pdf_tools.h"

namespace quirelle::testing {
namespace {

namespace fs = std::filesystem;

// Seven bytes that are no PDF, so an output that was replaced or partly written cannot be mistaken
// for the old one.
const Bytes kOldOutput = {'o', 'l', 'd', ' ', 'P', 'D', 'F'};

// No temporary file of the atomic write is left in the folder.
bool NoTemporaryLeft(const fs::path& folder) {
    std::error_code ec;
    // The error code keeps the iteration from throwing; a folder that cannot be listed ends the
    // loop at once and counts as holding no temporary file.
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        if (it->path().filename().string().rfind(".Quirelle-", 0) == 0)
            return false;
    return true;
}

TEST_F(JobTest, AnEmptyListWritesNothingAndSaysSo) {
    fs::create_directories(output().parent_path());
    WriteFileBytes(output(), kOldOutput);

    CreatePdfResult result = Run({});

    EXPECT_EQ(result.status, CreatePdfStatus::NoPage);
    EXPECT_EQ(ReadFileBytes(output()), kOldOutput);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].kind, MessageKind::Error);
    EXPECT_NE(prompts.messages[0].text.find("no PDF was written"), std::string::npos);
    // The prompts keep both the wording and the structured report, so the text and the id are
    // checked separately.
    ASSERT_EQ(prompts.reports.size(), 1u);
    EXPECT_EQ(prompts.reports[0].id, MessageId::NoPictures);
    EXPECT_EQ(result.error.id, MessageId::NoPictures);
    EXPECT_TRUE(ScratchGone());
}

TEST_F(JobTest, NoUsablePictureLeavesTheOutputAsItWas) {
    fs::create_directories(output().parent_path());
    WriteFileBytes(output(), kOldOutput);
    fs::path text = pictures() / "notes.png";
    std::ofstream(text) << "just text";

    // Two kinds of failure in one run: a file that exists but holds no picture, and a path with no
    // file behind it. Neither gives a page, and the error must list both with their own reasons.
    CreatePdfResult result = Run({text, pictures() / "missing.tif"});

    EXPECT_EQ(result.status, CreatePdfStatus::NoPage);
    EXPECT_EQ(result.pageCount, 0u);
    EXPECT_EQ(ReadFileBytes(output()), kOldOutput);
    ASSERT_EQ(prompts.messages.size(), 1u);
    const RecordedMessage& error = prompts.messages[0];
    EXPECT_EQ(error.kind, MessageKind::Error);
    // Searching backwards from position 0 can match at the very start alone, so this checks that
    // the text begins with the sentence.
    EXPECT_EQ(error.text.rfind("No page could be made", 0), 0u) << error.text;
    EXPECT_NE(error.text.find(text.string() + " " + ReasonText(kFakeUnreadable)), std::string::npos)
        << error.text;
    EXPECT_NE(error.text.find("missing.tif cannot be read: the file is missing"), std::string::npos)
        << error.text;
    ASSERT_EQ(prompts.reports.size(), 1u);
    EXPECT_EQ(prompts.reports[0].id, MessageId::NoPage);
    EXPECT_EQ(prompts.reports[0].file, output());
    EXPECT_EQ(prompts.reports[0].items.size(), 2u);
    EXPECT_TRUE(NoTemporaryLeft(output().parent_path()));
    EXPECT_TRUE(ScratchGone());
}

// Sees the scratch folder while the job runs.
class WatchingConverter : public FakeConverter {
public:
    // Each call notes what it sees and then hands over to the fake converter, so the job carries
    // on as usual. The lists are filled without a lock, so the run that uses this class must
    // convert on one thread.
    ConversionResult Convert(const fs::path& source, const FileAt& target,
                             const ConversionOptions& options) override {
        struct stat info {};
        // Asks the open folder handle and not the path, so the mode is that of the folder the job
        // really writes into. The mask 07777 keeps the set-id and sticky bits too, so these would
        // show up as well.
        if (fstat(target.folder, &info) == 0)
            modes.push_back(info.st_mode & 07777);
        folders.push_back(target.shown.parent_path());
        workingDirectories.push_back(fs::current_path());
        return FakeConverter::Convert(source, target, options);
    }
    std::vector<unsigned> modes;
    std::vector<fs::path> folders;
    std::vector<fs::path> workingDirectories;
};

TEST_F(JobTest, EachRunMakesItsOwnPrivateFolderAndLeavesOthersAlone) {
    // An earlier run's folder, and a link that someone planted under the
    // temporary folder, both with the scratch folder's stem.
    fs::path stale = tempRoot() / "Quirelle-abc123";
    fs::create_directory(stale);
    // Bears a name like that of a staged page, with a size of 64 x 64 that neither picture has, so
    // it would be noticed if it got into the document.
    WriteFileBytes(stale / "001.jpg", MakeJfifJpeg(64, 64));
    fs::path victim = dir() / "victim";
    fs::create_directory(victim);
    std::ofstream(victim / "keep.txt") << "mine";
    // The link has the literal name of the folder template and leads to a folder with a file in
    // it. A run that used the name as it stands, or cleaned up through the link, would touch that
    // file.
    fs::create_directory_symlink(victim, tempRoot() / "Quirelle-XXXXXX");

    WatchingConverter watching;
    CreatePdfRequest request;
    request.pictures = {Fake("one.png", 12, 12), Fake("two.png", 14, 14)};
    request.output = dir() / "out.pdf";
    request.tempRoot = tempRoot();
    // One thread keeps the watching converter's lists free of concurrent writes.
    request.threads = 1;
    fs::path before = fs::current_path();
    CreatePdfResult result = CreatePdf(request, prompts, watching);

    ASSERT_EQ(result.status, CreatePdfStatus::Written) << result.error;
    // The different sizes, 12 and 14, also show that the pages follow the order of the list.
    EXPECT_EQ(ImageSizes(request.output), (std::vector<std::pair<int, int>>{{12, 12}, {14, 14}}));
    EXPECT_TRUE(QpdfCheckPasses(request.output));
    ASSERT_EQ(watching.folders.size(), 2u);
    EXPECT_EQ(watching.folders[0], watching.folders[1]);
    EXPECT_EQ(watching.folders[0].parent_path(), tempRoot());
    EXPECT_NE(watching.folders[0], stale);
    // Access is for the owner alone, at the time of both conversions.
    EXPECT_EQ(watching.modes, (std::vector<unsigned>{0700, 0700}));
    // The working directory is shared by the whole process, so the job must not move it even for a
    // while.
    EXPECT_EQ(watching.workingDirectories, (std::vector<fs::path>{before, before}));
    EXPECT_EQ(fs::current_path(), before);
    // Only what was there before is left.
    EXPECT_FALSE(fs::exists(watching.folders[0]));
    EXPECT_EQ(ReadFileBytes(stale / "001.jpg").size(), MakeJfifJpeg(64, 64).size());
    EXPECT_TRUE(fs::exists(victim / "keep.txt"));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(tempRoot()))
        ++entries;
    // The two entries are the earlier folder and the planted link.
    EXPECT_EQ(entries, 2u);
}

TEST_F(JobTest, AScratchFolderThatCannotBeMadeStopsTheJob) {
    fs::path notAFolder = dir() / "plain file";
    std::ofstream(notAFolder) << "x";
    CreatePdfRequest request;
    request.pictures = {Jpeg("a.jpg", 8, 8)};
    request.output = dir() / "out.pdf";
    // The root exists but is a plain file, so making a folder inside it fails with the system's
    // "Not a directory", which the message has to pass on.
    request.tempRoot = notAFolder;

    CreatePdfResult result = CreatePdf(request, prompts, converter);

    EXPECT_EQ(result.status, CreatePdfStatus::ScratchFailed);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(prompts.messages[0].text.rfind("Can't Create\nQuirelle-XXXXXX", 0), 0u)
        << prompts.messages[0].text;
    EXPECT_NE(prompts.messages[0].text.find("Not a directory"), std::string::npos);
    EXPECT_FALSE(fs::exists(request.output));
    EXPECT_TRUE(converter.Sources().empty());
}

// Files of the process may grow to `bytes` only while it lives; a larger
// write fails with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        // Lowers the soft limit and leaves the hard one alone, because a process without
        // privileges may raise its soft limit again but not a hard limit it has lowered. The
        // destructor depends on this.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The old limit returns first, and the signal is ignored until that is done.
        setrlimit(RLIMIT_FSIZE, &m_old);
        signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    sighandler_t m_oldHandler;
};

TEST_F(JobTest, AWriteThatFailsHalfWayKeepsTheOldOutput) {
    fs::create_directories(output().parent_path());
    WriteFileBytes(output(), kOldOutput);
    std::vector<fs::path> list;
    for (int i = 0; i < 12; ++i)
        list.push_back(Jpeg(std::to_string(i) + ".jpg", 16, 16));
    const std::uintmax_t limit = 4096;
    ASSERT_LT(fs::file_size(list[0]), limit);  // staging still works under the limit

    // Declared outside the block so that the limit covers the job alone. It applies to the whole
    // process, so it would also hit files written by the checks or the test framework.
    CreatePdfResult result;
    {
        FileSizeLimit fsize(limit);
        result = Run(list);
    }

    // Each JPEG fits under 4096 bytes and can be staged, but the document holding all twelve does
    // not, so the failure comes while the output is being written.
    EXPECT_EQ(result.status, CreatePdfStatus::OutputFailed);
    EXPECT_EQ(ReadFileBytes(output()), kOldOutput);
    EXPECT_TRUE(NoTemporaryLeft(output().parent_path()));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].kind, MessageKind::Error);
    EXPECT_NE(prompts.messages[0].text.find(output().string()), std::string::npos);
    EXPECT_NE(prompts.messages[0].text.find("File too large"), std::string::npos)
        << prompts.messages[0].text;
    EXPECT_TRUE(ScratchGone());
}

TEST_F(JobTest, ReplacesAnExistingOutputAndGivesNewFilesTheUsualMode) {
    fs::path picture = Jpeg("a.jpg", 8, 8);
    // With this mask a new file asked for as 0666 ends up as 0640, the mode expected below.
    mode_t oldMask = umask(027);
    CreatePdfResult fresh = Run({picture});
    struct stat info {};
    stat(output().c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0640u);

    // 0604 differs from the 0640 that the mask gives a new file, so finding it after the second
    // run shows that the mode was taken from the replaced file.
    chmod(output().c_str(), 0604);
    WriteFileBytes(output(), kOldOutput);
    CreatePdfResult replaced = Run({picture, picture});
    // Put back before the assertions, which could leave the test early and pass the mask on to
    // later tests.
    umask(oldMask);

    ASSERT_EQ(fresh.status, CreatePdfStatus::Written);
    ASSERT_EQ(replaced.status, CreatePdfStatus::Written);
    stat(output().c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0604u);
    EXPECT_EQ(fs::file_size(output()), replaced.bytesWritten);
    EXPECT_EQ(ImageSizes(output()).size(), 2u);
    EXPECT_TRUE(QpdfCheckPasses(output()));
    EXPECT_TRUE(NoTemporaryLeft(output().parent_path()));
}

TEST_F(JobTest, AnOutputLinkStaysALinkToTheNewDocument) {
    fs::path real = dir() / "elsewhere" / "real.pdf";
    fs::create_directories(real.parent_path());
    WriteFileBytes(real, kOldOutput);
    fs::path link = dir() / "link.pdf";
    fs::create_symlink(real, link);

    ASSERT_EQ(Run({Jpeg("a.jpg", 8, 8)}, PageOrientation::Portrait, 0, link).status,
              CreatePdfStatus::Written);

    // Writing a new file over the link's own name would turn the link into a plain file and leave
    // the old bytes in the target.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(QpdfCheckPasses(real));
    // Both the target's folder and the link's are searched, as a temporary file could have been
    // made beside either.
    EXPECT_TRUE(NoTemporaryLeft(real.parent_path()));
    EXPECT_TRUE(NoTemporaryLeft(dir().path()));
}

// Notes, for every message, whether the temporary root was empty then.
class FolderWatchingPrompts : public ScriptedPrompts {
public:
    explicit FolderWatchingPrompts(fs::path root) : m_root(std::move(root)) {}
    void Report(const Message& message) override {
        // Looks at the folder before passing the message on, so the note describes the moment at
        // which the message arrives.
        rootEmpty.push_back(fs::is_empty(m_root));
        ScriptedPrompts::Report(message);
    }
    // One entry for each message, in the order in which they were reported.
    std::vector<bool> rootEmpty;

private:
    fs::path m_root;
};

TEST_F(JobTest, TheWorkingFolderIsGoneBeforeTheClosingMessages) {
    FolderWatchingPrompts watching(tempRoot());
    CreatePdfRequest request;
    // The missing picture brings a warning while the JPEG still gives a document, so one run shows
    // both kinds of closing message.
    request.pictures = {Jpeg("a.jpg", 8, 8), pictures() / "missing.png"};
    request.output = dir() / "out.pdf";
    request.tempRoot = tempRoot();

    ASSERT_EQ(CreatePdf(request, watching, converter).status, CreatePdfStatus::Written);
    ASSERT_EQ(watching.messages.size(), 2u);  // the left-out warning, then the confirmation
    EXPECT_EQ(watching.rootEmpty, (std::vector<bool>{true, true}));
    EXPECT_TRUE(QpdfCheckPasses(request.output));
}

}  // namespace
}  // namespace quirelle::testing
