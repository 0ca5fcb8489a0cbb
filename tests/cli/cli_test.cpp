// quirelle-cli end to end: the real binary, real pictures, and the PDF
// checked by qpdf and poppler's tools.
#include <gtest/gtest.h>
#include <QImage>
#include <QProcess>

#include <sys/resource.h>
#include <csignal>

#include "tests/support/jpeg_fixtures.h"
#include "tests/support/pdf_tools.h"

namespace quirelle {
namespace {

using testing::Bytes;
using testing::TempDir;

struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

// `fileSizeLimit`: the largest file the program may write (RLIMIT_FSIZE,
// with SIGXFSZ ignored so that a longer write fails instead of killing
// it); 0 for none.
Outcome Run(const QString& program, const QStringList& arguments, rlim_t fileSizeLimit = 0) {
    QProcess process;
    if (fileSizeLimit > 0) {
        process.setChildProcessModifier([fileSizeLimit] {
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
            signal(SIGXFSZ, SIG_IGN);
        });
    }
    process.start(program, arguments);
    Outcome outcome;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return outcome;
    outcome.code = process.exitCode();
    outcome.out = process.readAllStandardOutput().toStdString();
    outcome.err = process.readAllStandardError().toStdString();
    return outcome;
}

Outcome Cli(const QStringList& arguments, rlim_t fileSizeLimit = 0) {
    return Run(QUIRELLE_CLI, arguments, fileSizeLimit);
}

QString Q(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

std::string PdfInfo(const std::filesystem::path& pdf, const std::string& key) {
    return testing::InfoField(testing::PdfInfoReport(pdf), key);
}

// Width x height of each embedded picture in page order.
std::vector<std::string> ImageSizes(const std::filesystem::path& pdf) {
    std::vector<std::string> sizes;
    for (const auto& [width, height] : testing::ImageSizes(pdf))
        sizes.push_back(std::to_string(width) + "x" + std::to_string(height));
    return sizes;
}

void ExpectSoundPdf(const std::filesystem::path& pdf, int pages) {
    const Outcome check = Run("qpdf", {"--check", Q(pdf)});
    EXPECT_EQ(check.code, 0) << check.out << check.err;
    EXPECT_EQ(PdfInfo(pdf, "Pages"), std::to_string(pages));
}

class CliTest : public ::testing::Test {
protected:
    std::filesystem::path Png(const std::string& name, int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        EXPECT_TRUE(image.save(Q(dir / name), "PNG"));
        return dir / name;
    }
    std::filesystem::path Jpeg(const std::string& name, int width, int height) {
        testing::WriteFileBytes(dir / name, testing::MakeJfifJpeg(width, height));
        return dir / name;
    }
    std::filesystem::path Text(const std::string& name) {
        testing::WriteFileBytes(dir / name, Bytes{'n', 'o', 't', 'e', '\n'});
        return dir / name;
    }

    TempDir dir;
    std::filesystem::path pdf = dir / "out.pdf";
};

TEST_F(CliTest, MakesOnePagePerPictureInTheOrderGiven) {
    const auto a = Jpeg("a.jpg", 30, 20), b = Png("b.png", 40, 20), c = Jpeg("c.JPG", 50, 20);
    const Outcome run = Cli({"-o", Q(pdf), Q(a), Q(b), Q(c)});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "PDF Saved in File: " + pdf.string() + "\n");
    ExpectSoundPdf(pdf, 3);
    EXPECT_EQ(PdfInfo(pdf, "Page size"), "619 x 813 pts");
    EXPECT_EQ(ImageSizes(pdf), (std::vector<std::string>{"30x20", "40x20", "50x20"}));
}

TEST_F(CliTest, LandscapeQuietAndThreadsAreHonoured) {
    const auto a = Png("a.png", 30, 20), b = Png("b.png", 40, 20);
    for (const QString threads : {"1", "0", "3"}) {
        SCOPED_TRACE(threads.toStdString());
        std::filesystem::remove(pdf);
        const Outcome run =
            Cli({"--landscape", "-q", "--threads", threads, "-o", Q(pdf), Q(a), Q(b)});
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.out + run.err, "");
        ExpectSoundPdf(pdf, 2);
        EXPECT_EQ(PdfInfo(pdf, "Page size"), "813 x 619 pts");
        EXPECT_EQ(ImageSizes(pdf), (std::vector<std::string>{"30x20", "40x20"}));
    }
}

TEST_F(CliTest, AFolderStandsForItsPicturesInNaturalOrder) {
    std::filesystem::create_directory(dir / "pics");
    Png("pics/10.png", 100, 10);
    Png("pics/2.png", 20, 10);
    Jpeg("pics/1.jpg", 10, 10);
    Text("pics/notes.txt");
    const auto last = Png("z.png", 7, 7);
    const Outcome run = Cli({"-q", "-o", Q(pdf), Q(dir / "pics"), Q(last)});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ExpectSoundPdf(pdf, 4);
    EXPECT_EQ(ImageSizes(pdf), (std::vector<std::string>{"10x10", "20x10", "100x10", "7x7"}));
}

TEST_F(CliTest, NamesEveryPictureLeftOutAndExitsWithOne) {
    const auto a = Png("a.png", 30, 20), bad = Text("bad.png"), c = Png("c.png", 50, 20);
    // A cut PNG makes the decoder complain too; only the program speaks.
    Bytes cut = testing::ReadFileBytes(Png("cut.png", 200, 200));
    cut.resize(cut.size() / 2);
    testing::WriteFileBytes(dir / "cut.png", cut);
    const Outcome run =
        Cli({"-q", "-o", Q(pdf), Q(a), Q(bad), Q(dir / "gone.jpg"), Q(dir / "cut.png"), Q(c)});
    EXPECT_EQ(run.code, 1);
    ExpectSoundPdf(pdf, 2);
    EXPECT_EQ(ImageSizes(pdf), (std::vector<std::string>{"30x20", "50x20"}));
    ASSERT_EQ(run.err.rfind("quirelle-cli: warning: ", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    EXPECT_NE(run.err.find(bad.string() + " is not a picture format this program can read"),
              std::string::npos);
    EXPECT_NE(run.err.find((dir / "gone.jpg").string() + " cannot be read: the file is missing"),
              std::string::npos);
    EXPECT_NE(run.err.find((dir / "cut.png").string() + " cannot be decoded"), std::string::npos);
    EXPECT_EQ(run.err.find("a.png"), std::string::npos);
}

TEST_F(CliTest, AnEmptyFolderIsReportedButTheRestIsWritten) {
    std::filesystem::create_directory(dir / "empty");
    const auto a = Png("a.png", 30, 20);
    const Outcome run = Cli({"-q", "-o", Q(pdf), Q(dir / "empty"), Q(a)});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(
        run.err.find("warning: the folder " + (dir / "empty").string() + " holds no pictures"),
        std::string::npos)
        << run.err;
    ExpectSoundPdf(pdf, 1);
}

TEST_F(CliTest, BadUsageExitsWithTwoAndSaysWhy) {
    const auto a = Png("a.png", 30, 20);
    struct Case {
        QStringList arguments;
        const char* message;
    } cases[] = {
        {{}, "no output given"},
        {{Q(a)}, "no output given"},
        {{"-o", Q(pdf)}, "no pictures given"},
        {{"--frobnicate", "-o", Q(pdf), Q(a)}, "Unknown option 'frobnicate'"},
        {{"-o"}, "Missing value after '-o'"},
        {{"-j", "many", "-o", Q(pdf), Q(a)}, "--threads takes a whole number"},
        {{"-o", Q(pdf), "-o", Q(dir / "b.pdf"), Q(a)}, "-o was given more than once"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Outcome run = Cli(c.arguments);
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("quirelle-cli: error: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(pdf));
    }
}

TEST_F(CliTest, WritesNothingAndKeepsAnExistingOutputWhenNoPageCanBeMade) {
    const Bytes old = {'%', 'o', 'l', 'd', '\n'};
    testing::WriteFileBytes(pdf, old);
    std::filesystem::create_directory(dir / "empty");
    const auto bad = Text("bad.png");
    const QStringList runs[] = {
        {"-o", Q(pdf), Q(bad), Q(dir / "gone.png")},
        {"-o", Q(pdf), Q(dir / "empty")},
    };
    for (const auto& arguments : runs) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const Outcome run = Cli(arguments);
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("quirelle-cli: error: "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(pdf.string()), std::string::npos) << run.err;
        EXPECT_EQ(testing::ReadFileBytes(pdf), old);
    }
    const std::vector<std::filesystem::path> expected = {"bad.png", "empty", "out.pdf"};
    std::vector<std::filesystem::path> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, expected);
}

TEST_F(CliTest, AnOutputThatCannotBeWrittenExitsWithTwo) {
    const auto a = Png("a.png", 30, 20);
    const auto file = Text("file");
    std::filesystem::create_directory(dir / "folder.pdf");
    struct Case {
        std::filesystem::path output;
        const char* message;
    } cases[] = {
        {file / "out.pdf", "is not a folder"},
        {dir / "missing" / "out.pdf", "does not exist"},
        {dir / "folder.pdf", "is a folder"},
        {a, "would be written over the picture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output.string());
        const Outcome run = Cli({"-o", Q(c.output), Q(a)});
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("quirelle-cli: error: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    EXPECT_EQ(QImage(Q(a)).size(), QSize(30, 20))
        << "the picture named as output must stay as it was";
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.pdf"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "folder.pdf"));
}

TEST_F(CliTest, AWriteThatFailsMidwayKeepsTheOldOutput) {
    const Bytes old = {'%', 'o', 'l', 'd', '\n'};
    testing::WriteFileBytes(pdf, old);
    QStringList arguments = {"-q", "-o", Q(pdf)};
    std::uintmax_t total = 0;
    for (int i = 0; i < 6; ++i) {
        const auto picture = Jpeg("p" + std::to_string(i) + ".jpg", 64, 64);
        total += std::filesystem::file_size(picture);
        arguments << Q(picture);
    }
    // Room for every staged copy, not for the document that holds them all.
    const Outcome run = Cli(arguments, static_cast<rlim_t>(total / 2));
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("quirelle-cli: error: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(pdf.string()), std::string::npos) << run.err;
    EXPECT_EQ(testing::ReadFileBytes(pdf), old);
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 7u) << "no temporary file is left beside the output";
}

TEST_F(CliTest, HelpAndVersion) {
    const Outcome help = Cli({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.err, "");
    for (const char* text :
         {"Usage:", "PICTURE|FOLDER...", "--landscape", "--quiet", "--output", "--threads"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    const Outcome version = Cli({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "quirelle-cli 1.0.0\n");
    EXPECT_EQ(version.err, "");
}

}  // namespace
}  // namespace quirelle
