// quirelle-cli end to end: the real binary, real pictures, and the PDF
// checked by qpdf and poppler's tools.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "tests/cli/cli_fixture.h"

namespace quirelle {
namespace {

// The three widths differ, so the size list read back from the PDF shows which picture is on which
// page. One name ends in upper-case JPG, so the extension has to be matched without regard to
// case.
TEST_F(CliTest, MakesOnePagePerPictureInTheOrderGiven) {
    const auto a = Jpeg("a.jpg", 30, 20), b = Png("b.png", 40, 20), c = Jpeg("c.JPG", 50, 20);
    const CliOutcome run = Cli({"-o", S(pdf), S(a), S(b), S(c)});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "PDF Saved in File: " + pdf.string() + "\n");
    ExpectSoundPdf(pdf, 3);
    EXPECT_EQ(PdfInfo(pdf, "Page size"), "619 x 813 pts");
    EXPECT_EQ(ImageSizes(pdf), (std::vector<std::string>{"30x20", "40x20", "50x20"}));
}

// The same two pictures go through with one thread, with 0 and with more threads than pictures.
// Page order and silence must not depend on that number. The expected page size is the portrait
// 619 x 813 with its sides exchanged.
TEST_F(CliTest, LandscapeQuietAndThreadsAreHonoured) {
    const auto a = Png("a.png", 30, 20), b = Png("b.png", 40, 20);
    for (const char* threads : {"1", "0", "3"}) {
        SCOPED_TRACE(threads);
        // Without this, the PDF of the previous round could satisfy the checks below even if this
        // run wrote nothing.
        std::filesystem::remove(pdf);
        const CliOutcome run =
            Cli({"--landscape", "-q", "--threads", threads, "-o", S(pdf), S(a), S(b)});
        EXPECT_EQ(run.code, 0);
        // Joining the two streams checks both at once: the sum is empty only when each of them is.
        EXPECT_EQ(run.out + run.err, "");
        ExpectSoundPdf(pdf, 2);
        EXPECT_EQ(PdfInfo(pdf, "Page size"), "813 x 619 pts");
        EXPECT_EQ(ImageSizes(pdf), (std::vector<std::string>{"30x20", "40x20"}));
    }
}

TEST_F(CliTest, AFolderStandsForItsPicturesInNaturalOrderAndNamesSkippedFilesWhenVerbose) {
    // A folder with a picture's name: it must neither become a page nor be reported as a skipped
    // file.
    Folder("pics/sub.png");
    Png("pics/10.png", 100, 10);
    Png("pics/2.png", 20, 10);
    Jpeg("pics/1.jpg", 10, 10);
    Text("pics/notes.txt");
    const auto last = Png("z.png", 7, 7);
    const CliOutcome run = Cli({"-q", "-o", S(pdf), S(dir / "pics"), S(last)});
    // A file skipped because of its name is not a failure: the exit code stays 0, and without
    // --verbose nothing is said about it.
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    ExpectSoundPdf(pdf, 4);
    EXPECT_EQ(ImageSizes(pdf), (std::vector<std::string>{"10x10", "20x10", "100x10", "7x7"}));

    const CliOutcome verbose = Cli({"--verbose", "-o", S(pdf), S(dir / "pics")});
    EXPECT_EQ(verbose.code, 0) << verbose.err;
    // On standard error, named by the program, so that standard output
    // keeps only what it had.
    EXPECT_TRUE(HasLine(verbose.err, "quirelle-cli: Skipped " + S(dir / "pics" / "notes.txt") +
                                         ": its name is not that of a picture this program "
                                         "reads."))
        << verbose.err;
    EXPECT_EQ(verbose.out, "PDF Saved in File: " + S(pdf) + "\n");
    EXPECT_EQ(verbose.err.find("sub.png"), std::string::npos) << verbose.err;
}

// Left-out pictures are reported in full, even under -q, while the good ones still get their
// pages. Exit code 1 stands for a document written with something missing, as against 2 for no
// document at all.
TEST_F(CliTest, NamesEveryPictureLeftOutOnItsOwnLineAsGivenAndExitsWithOne) {
    const auto a = Png("a.png", 30, 20), c = Png("c.png", 50, 20);
    // The same name in two folders, and more than a screenful of them.
    Arguments arguments = {"-q", "-o", S(pdf), S(a)};
    // Kept in the order given, so that the warning lines can be compared with it one by one
    // further down.
    std::vector<std::filesystem::path> bad;
    for (const char* folder : {"one", "two"}) {
        Folder(folder);
        for (int i = 0; i < 7; ++i) {
            bad.push_back(Text(std::string(folder) + "/bad" + std::to_string(i) + ".png"));
            arguments.push_back(S(bad.back()));
        }
    }
    // A cut PNG makes the decoder complain too; only the program speaks.
    Bytes cut = testing::ReadFileBytes(Png("cut.png", 200, 200));
    // Half the file keeps the PNG signature and header, so the picture is recognised and fails
    // only while its pixels are decoded.
    cut.resize(cut.size() / 2);
    testing::WriteFileBytes(dir / "cut.png", cut);
    // The unusable pictures stand between a.png and c.png, so the run has to carry on past them to
    // reach the last page.
    arguments.insert(arguments.end(), {S(dir / "gone.jpg"), S(dir / "cut.png"), S(c)});
    const CliOutcome run = Cli(arguments);
    EXPECT_EQ(run.code, 1);
    ExpectSoundPdf(pdf, 2);
    EXPECT_EQ(ImageSizes(pdf), (std::vector<std::string>{"30x20", "50x20"}));
    const auto lines = Lines(run.err);
    // One heading, the 14 bad files, then the missing and the cut one: 17 lines. It must be an
    // ASSERT, because the lines are indexed below and a shorter list would be read past its end.
    ASSERT_EQ(lines.size(), 1 + bad.size() + 2) << run.err;
    // 2 folders of 7 bad files make 14, and gone.jpg and cut.png bring the number to 16.
    EXPECT_NE(lines[0].find("16 pictures were left out"), std::string::npos) << lines[0];
    for (std::size_t i = 0; i < bad.size(); ++i) {
        // Searching backwards from position 0 can match only at the start, so this is a test for a
        // prefix. The space after the path makes sure that the whole name was printed.
        EXPECT_EQ(lines[1 + i].rfind("quirelle-cli: warning: " + S(bad[i]) + " ", 0), 0u)
            << lines[1 + i];
    }
    EXPECT_NE(run.err.find(S(dir / "gone.jpg") + " cannot be read"), std::string::npos);
    EXPECT_NE(run.err.find(S(dir / "cut.png") + " cannot be decoded"), std::string::npos);
    // The list must not be shortened to a few names and a remark that there are more.
    EXPECT_EQ(run.err.find("more"), std::string::npos);
    EXPECT_EQ(run.err.find("a.png"), std::string::npos);
}

// A cut JPEG is treated differently from a cut PNG: it keeps its page, and the warning says that
// part of it may not show. The exit code is still 1, so that a script notices.
TEST_F(CliTest, ADamagedJpegGetsItsPageAndAWarningAndExitsWithOne) {
    Bytes jpeg = testing::MakeJfifJpeg(64, 64);
    // Multiplying before dividing keeps the integer arithmetic exact to a byte. Two thirds leave
    // the headers and part of the scan, and the end of the picture is missing.
    jpeg.resize(jpeg.size() * 2 / 3);
    testing::WriteFileBytes(dir / "cut.jpg", jpeg);
    const auto whole = Jpeg("whole.jpg", 20, 20);
    const CliOutcome run = Cli({"-q", "-o", S(pdf), S(dir / "cut.jpg"), S(whole)});
    EXPECT_EQ(run.code, 1);
    // Kept byte for byte, the cut scan is what a checker would complain of.
    EXPECT_EQ(PdfInfo(pdf, "Pages"), "2");
    EXPECT_NE(run.err.find(S(dir / "cut.jpg") + " is damaged: only part of it may show"),
              std::string::npos)
        << run.err;
}

// Two folders that yield nothing, one empty and one unreadable, each get their own warning with
// its own reason. The picture named beside them is still written, hence exit code 1 and one page.
TEST_F(CliTest, FolderProblemsAreWarningsAndTheRestIsWritten) {
    Folder("empty");
    const auto locked = Folder("locked");
    Png("locked/inside.png", 10, 10);
    const auto a = Png("a.png", 30, 20);
    // This has to come after inside.png is made, since nothing can be created in a folder without
    // permissions.
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    // Root reads any folder: the run drops to an ordinary user for that.
    CliSetup setup;
    setup.asNobody = geteuid() == 0;
    if (setup.asNobody) {
        // The ordinary user has to be able to create the output in this folder and to read the
        // picture. Otherwise the run would fail for reasons that have nothing to do with the
        // locked folder.
        std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
        std::filesystem::permissions(a, std::filesystem::perms::all);
    }
    const CliOutcome run = Cli({"-q", "-o", S(pdf), S(dir / "empty"), S(locked), S(a)}, setup);
    // Given back before the first check, so that it happens whatever the checks find. An ordinary
    // user could not delete the picture inside a folder without permissions, and so could not
    // clear the tree away.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(HasLine(run.err, "quirelle-cli: warning: The folder " + S(dir / "empty") +
                                     " holds no pictures this program reads, so nothing was "
                                     "taken from it."))
        << run.err;
    EXPECT_TRUE(HasLine(run.err, "quirelle-cli: warning: The folder " + S(locked) +
                                     " cannot be read: Permission denied. Nothing was taken "
                                     "from it."))
        << run.err;
    ExpectSoundPdf(pdf, 1);
}

// File names are bytes and need not be valid UTF-8: a lone 0xE9 or 0xFF is not. The names must
// reach the file system unchanged, while the messages show control characters and invalid bytes as
// backslash escapes.
TEST_F(CliTest, NamesAreTheBytesGivenAndAreShownEscaped) {
    const std::string latin1 = "caf\xe9.png";
    // Qt would write the name as UTF-8: the file gets its bytes afterwards.
    const auto picture = dir / latin1;
    std::filesystem::rename(Png("plain.png", 30, 20), picture);
    // The output's name too: a newline and an escape in it are shown as
    // such, on the one line of the confirmation or of a refusal.
    const auto output = dir / "out\xff\n\x1b[0m.pdf";
    // No such file is made, so this picture is reported as left out. Its name would colour the
    // terminal and break the line if it were printed raw.
    const std::string tricky = "a\x1b[31m\nb.png";
    const CliOutcome run = Cli({"-o", S(output), S(picture), S(dir / tricky)});
    EXPECT_EQ(run.code, 1) << run.err;
    ExpectSoundPdf(output, 1);
    // The names on disk are compared byte for byte. The exact list also shows that no second file
    // with a re-encoded name, and no temporary one, was left behind.
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{latin1, "out\xff\n\x1b[0m.pdf"}));
    // The doubled backslashes make the expected text hold a backslash and a letter, not the
    // control character itself. For example, the newline in the name is shown as the two
    // characters \n.
    EXPECT_EQ(run.out, "PDF Saved in File: " + S(dir.path()) + "/out\\xff\\n\\x1b[0m.pdf\n");
    EXPECT_NE(run.err.find(S(dir.path()) + "/a\\x1b[31m\\nb.png "), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos);

    // The parent folder does not exist, so the output is refused. This takes the error path, which
    // has to escape names just as the warnings do.
    const CliOutcome refused = Cli({"-o", S(dir / "new\nfolder\x1b" / "x.pdf"), S(picture)});
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.err.find(S(dir.path()) + "/new\\nfolder\\x1b"), std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.err.find('\x1b'), std::string::npos);
    // The only newline allowed is the one that ends the message: a raw one from the folder's name
    // would make two.
    EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
}

// One whole, one cut and one garbled JPEG XL file go into the same run. The whole one gives the
// document a page, so the two failures end in exit code 1 and not 2.
TEST_F(CliTest, OnlyItsOwnLinesReachStandardErrorWhateverTheCodecsSay) {
    // libjxl writes its own diagnostics about a cut or garbled file; the
    // user gets the one line that names the picture.
    const auto png = Png("source.png", 64, 48, QColor(30, 120, 200));
    const auto jxl = dir / "whole.jxl";
    const auto made = testing::RunCommand("cjxl -d 1 " + testing::ShellQuote(png) + " " +
                                          testing::ShellQuote(jxl));
    // Everything below is derived from this file, so a failing cjxl stops the test here with its
    // own output shown.
    ASSERT_EQ(made.status, 0) << made.output;
    const Bytes whole = testing::ReadFileBytes(jxl);
    Bytes garbled = whole;
    // Every seventh byte of the second half is changed, and the first half is left as it was. XOR
    // with a value other than zero alters each byte it touches, so the damage cannot happen to be
    // none.
    for (std::size_t i = garbled.size() / 2; i < garbled.size(); i += 7)
        garbled[i] ^= 0x5A;
    const auto cut = dir / "cut.jxl";
    const auto bad = dir / "garbled.jxl";
    testing::WriteFileBytes(cut, Bytes(whole.begin(), whole.begin() + whole.size() / 2));
    testing::WriteFileBytes(bad, garbled);

    const CliOutcome run = Cli({"-o", S(pdf), S(jxl), S(cut), S(bad)});
    EXPECT_EQ(run.code, 1) << run.err;
    const std::vector<std::string> lines = Lines(run.err);
    // With no lines at all, the loop below would pass without having checked anything.
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines)
        EXPECT_EQ(line.rfind("quirelle-cli: ", 0), 0u) << line;
    EXPECT_NE(run.err.find(S(cut) + " cannot be decoded"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(S(bad) + " cannot be decoded"), std::string::npos) << run.err;
}

// When no page can be made, the output path must not be touched, whether the pictures failed or a
// folder gave none. The file already there has to survive both runs with its bytes unchanged.
TEST_F(CliTest, WritesNothingAndKeepsAnExistingOutputWhenNoPageCanBeMade) {
    testing::WriteFileBytes(pdf, old);
    Folder("empty");
    const auto bad = Text("bad.png");
    const Arguments runs[] = {
        {"-o", S(pdf), S(bad), S(dir / "gone.png")},
        {"-o", S(pdf), S(dir / "empty")},
    };
    for (const auto& arguments : runs) {
        SCOPED_TRACE(arguments.back());
        const CliOutcome run = Cli(arguments);
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("quirelle-cli: error: "), std::string::npos) << run.err;
        // The message has to name the output, so that the user knows which document was not
        // written.
        EXPECT_NE(run.err.find(pdf.string()), std::string::npos) << run.err;
        EXPECT_EQ(testing::ReadFileBytes(pdf), old);
    }
    // Checked once after both runs: the names are just those the test made, so neither run left a
    // partial or temporary file.
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"bad.png", "empty", "out.pdf"}));
}

// Each output is impossible in its own way: below a regular file, in a missing folder, a folder
// itself, or one of the input pictures. All must be refused with code 2, and the inputs must stay
// as they were.
TEST_F(CliTest, AnOutputThatCannotBeWrittenExitsWithTwo) {
    const auto a = Png("a.png", 30, 20);
    const auto file = Text("file");
    Folder("folder.pdf");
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
        const CliOutcome run = Cli({"-o", S(c.output), S(a)});
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("quirelle-cli: error: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // Reading the picture back shows that it was not replaced: a PDF or an emptied file in its
    // place would not load as 30 by 20 pixels.
    EXPECT_EQ(QImage(QString::fromStdString(S(a))).size(), QSize(30, 20))
        << "the picture named as output must stay as it was";
    EXPECT_TRUE(std::filesystem::is_empty(dir / "folder.pdf"));
}

// The failure is forced by a limit on the file size. The JPEGs are stored unchanged, so the PDF
// has to be larger than their sum, and a limit of half that sum is reached partway through the
// writing.
TEST_F(CliTest, AWriteThatFailsMidwayKeepsTheOldOutput) {
    testing::WriteFileBytes(pdf, old);
    Arguments arguments = {"-q", "-o", S(pdf)};
    std::uintmax_t total = 0;
    for (int i = 0; i < 6; ++i) {
        const auto picture = Jpeg("p" + std::to_string(i) + ".jpg", 64, 64);
        total += std::filesystem::file_size(picture);
        arguments.push_back(S(picture));
    }
    CliSetup setup;
    // With SIGXFSZ ignored, a write beyond the limit fails with an error instead of killing the
    // process. The program can then report it and clean up.
    setup.fileSizeLimit = static_cast<rlim_t>(total / 2);
    const CliOutcome run = Cli(arguments, setup);
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("quirelle-cli: error: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(pdf.string()), std::string::npos) << run.err;
    EXPECT_EQ(testing::ReadFileBytes(pdf), old);
    // The six pictures and the old output make 7 entries: an eighth would be a leftover.
    EXPECT_EQ(Entries(dir.path()).size(), 7u) << "no temporary file is left beside the output";
}

// The failure concerns a folder the user did not name on the command line. The message must
// therefore give its path and the system's reason, or the user could not tell what to put right.
TEST_F(CliTest, AMissingTemporaryFolderIsNamed) {
    const auto a = Png("a.png", 30, 20);
    CliSetup setup;
    setup.environment = {"TMPDIR=/nonexistent/tmp"};
    const CliOutcome run = Cli({"-o", S(pdf), S(a)}, setup);
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("/nonexistent/tmp"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("No such file or directory"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

// Covers two ways a stream can be missing: a pipe nobody reads, where a write raises SIGPIPE or
// fails with EPIPE, and a descriptor that was never open. Neither may cost the user the document.
TEST_F(CliTest, ClosedStandardStreamsNeitherKillNorSpoilTheRun) {
    Folder("empty");
    const auto a = Png("a.png", 30, 20);
    CliSetup setup;
    setup.out = StreamMode::ClosedPipe;
    setup.err = StreamMode::ClosedPipe;
    // The empty folder's warning is written before anything is staged.
    const CliOutcome run = Cli({"-o", S(pdf), S(dir / "empty"), S(a)}, setup);
    // An unhandled SIGPIPE would show up here as the signal that ended the run.
    EXPECT_EQ(run.signal, 0);
    // The 1 comes from the empty folder's warning, not from the closed pipes.
    EXPECT_EQ(run.code, 1);
    ExpectSoundPdf(pdf, 1);
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"a.png", "empty", "out.pdf"}));

    // Started without a standard output: the confirmation must not land in
    // a file the run opened under its number.
    std::filesystem::remove(pdf);
    // A new descriptor takes the lowest free number, so the first file the run opens could become
    // number 1. A confirmation written to standard output would then end up inside that file.
    // Standard error is captured again to show what went wrong.
    setup.out = StreamMode::Closed;
    setup.err = StreamMode::Capture;
    const CliOutcome closed = Cli({"-o", S(pdf), S(a), S(Jpeg("b.jpg", 20, 20))}, setup);
    EXPECT_EQ(closed.code, 0) << closed.err;
    ExpectSoundPdf(pdf, 2);
    // A document for a standard output that is not there is not lost quietly.
    const CliOutcome nowhere = Cli({"-o", "-", S(a)}, setup);
    // Here the document itself was meant for standard output, so its absence is an error, whereas
    // a lost confirmation above was not.
    EXPECT_EQ(nowhere.code, 2) << nowhere.err;
    EXPECT_NE(nowhere.err.find("quirelle-cli: error: "), std::string::npos);
}

// The bar belongs to a terminal: with a captured standard error, the same kind of run prints
// nothing there. The terminal's text arrives in the outcome's err, with every state of the bar one
// after the other.
TEST_F(CliTest, TheProgressBarNamesEachPassOnATerminal) {
    const auto a = Png("a.png", 30, 20), b = Jpeg("b.jpg", 20, 20);
    CliSetup setup;
    setup.err = StreamMode::Terminal;
    const CliOutcome run = Cli({"-o", S(pdf), S(a), S(b)}, setup);
    EXPECT_EQ(run.code, 0) << run.err;
    for (const char* label : {"converting [", "adding pages [", "writing ["})
        EXPECT_NE(run.err.find(label), std::string::npos) << label << " in " << run.err;
    // The bar has to be drawn full at the end, with all 30 marks and the count at 2/2, and not
    // stop at its last step before that.
    EXPECT_NE(run.err.find("adding pages [##############################] 2/2"), std::string::npos);
}

// The right and lower edges lie just past the last point, so x1 - x0 is the width.
struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // points from the top left
};

// Each page's size in points, from pdfinfo -f 1 -l N.
std::vector<std::pair<double, double>> PageSizes(const std::filesystem::path& pdf, int pages) {
    const auto run = testing::RunCommand("pdfinfo -f 1 -l " + std::to_string(pages) + " " +
                                         testing::ShellQuote(pdf));
    std::vector<std::pair<double, double>> sizes;
    for (const auto& line : Lines(run.output)) {
        double width = 0, height = 0;
        int page = 0;
        // Only lines that fill all three values count, so pdfinfo's other fields are passed over.
        // The page number is read just to match the line. A failed command gives an empty list,
        // which the callers catch by checking its size.
        if (std::sscanf(line.c_str(), "Page %d size: %lf x %lf", &page, &width, &height) == 3)
            sizes.emplace_back(width, height);
    }
    return sizes;
}

// Where the picture landed on `page`: the box around every pixel that is
// not white, rendered at 72 dpi so that pixels are points.
Box InkBox(const std::filesystem::path& pdf, int page, const std::filesystem::path& scratch) {
    const auto prefix = scratch / ("page" + std::to_string(page));
    // With -singlefile, pdftoppm adds no page number to the name, so the file read back below is
    // simply the prefix with .png.
    testing::RunCommand("pdftoppm -r 72 -singlefile -png -f " + std::to_string(page) + " -l " +
                        std::to_string(page) + " " + testing::ShellQuote(pdf) + " " +
                        testing::ShellQuote(prefix));
    const QImage image(QString::fromStdString(S(prefix) + ".png"));
    // Starts inside out, so the first inked pixel sets all four sides. A page without ink, or one
    // that could not be rendered, leaves these values as they are and fails every comparison by a
    // wide margin.
    Box box{1e9, 1e9, -1, -1};
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Red alone decides, so a test picture must be darker than 200 in red to be seen.
            // Near-white pixels, such as those of a smoothed edge, do not count.
            if (qRed(image.pixel(x, y)) < 200) {
                box.x0 = std::min<double>(box.x0, x);
                box.y0 = std::min<double>(box.y0, y);
                // The pixel's far side is taken: ink in columns 0 to 199 gives an edge at 200, the
                // width in points.
                box.x1 = std::max<double>(box.x1, x + 1);
                box.y1 = std::max<double>(box.y1, y + 1);
            }
        }
    }
    return box;
}

TEST_F(CliTest, ThePageLayoutOptionsSizeThePagesAndPlaceThePicture) {
    // 200 x 100 pixels at 72 dpi: 200 x 100 pt.
    const auto wide = Png("wide.png", 200, 100);
    const auto scratch = Folder("render");
    // The boxes follow from the page and the 200 x 100 picture. On A4 with a margin of 72, the
    // free width is 595 - 144 = 451, which scales the picture to 451 x 225.5. Centred, its top
    // lies at (842 - 225.5) / 2 = 308.25. Unscaled on landscape A4, its left edge is at (842 -
    // 200) / 2 = 321. A length of 100 mm is 100 / 25.4 x 72 = 283.46 points.
    struct Case {
        Arguments options;
        double width, height;  // the page, in points
        Box box;
    } cases[] = {
        {{}, 619, 813, {0, 0, 619, 813}},
        {{"--page-size", "a4", "--fit", "fit", "--margin", "72"},
         595,
         842,
         {72, 308.25, 523, 533.75}},
        {{"--page-size=a4", "--orientation", "landscape", "--fit", "none"},
         842,
         595,
         {321, 247.5, 521, 347.5}},
        {{"--page-size", "100x50mm", "--fit", "fill"}, 283.46, 141.73, {0, 0, 283.46, 141.73}},
        {{"--page-size", "a5", "--orientation", "auto"}, 595, 420, {0, 0, 595, 420}},
        {{"--page-size", "picture"}, 200, 100, {0, 0, 200, 100}},
    };
    for (const auto& c : cases) {
        std::string trace;
        for (const auto& option : c.options)
            trace += option + " ";
        SCOPED_TRACE(trace);
        Arguments arguments = c.options;
        arguments.insert(arguments.end(), {"-q", "-o", S(pdf), S(wide)});
        const CliOutcome run = Cli(arguments);
        ASSERT_EQ(run.code, 0) << run.err;
        const auto sizes = PageSizes(pdf, 1);
        // Needed before sizes[0] is used: the list is empty when pdfinfo printed no page size.
        ASSERT_EQ(sizes.size(), 1u);
        // The writer rounds the page box to whole points.
        EXPECT_NEAR(sizes[0].first, c.width, 0.5);
        EXPECT_NEAR(sizes[0].second, c.height, 0.5);
        const Box box = InkBox(pdf, 1, scratch);
        // The wider tolerance allows for edges such as 308.25 that fall between pixels, as well as
        // for the rounding of the page itself.
        EXPECT_NEAR(box.x0, c.box.x0, 1.5);
        EXPECT_NEAR(box.y0, c.box.y0, 1.5);
        EXPECT_NEAR(box.x1, c.box.x1, 1.5);
        EXPECT_NEAR(box.y1, c.box.y1, 1.5);
    }
}

// Both pictures go into one document, so the orientation has to be chosen page by page and not
// once for the whole run.
TEST_F(CliTest, AutomaticOrientationTurnsEachPageToItsPicture) {
    const auto wide = Png("wide.png", 200, 100), tall = Png("tall.png", 100, 200);
    const CliOutcome run =
        Cli({"-q", "--page-size", "a4", "--orientation", "auto", "-o", S(pdf), S(wide), S(tall)});
    ASSERT_EQ(run.code, 0) << run.err;
    const auto sizes = PageSizes(pdf, 2);
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_GT(sizes[0].first, sizes[0].second);
    EXPECT_LT(sizes[1].first, sizes[1].second);
}

// Page `page` drawn at 20 dpi by poppler or by MuPDF.
QImage Rendered(const std::filesystem::path& pdf, int page, const std::filesystem::path& scratch,
                bool mupdf) {
    // Renderer and page number are in the name, so the two programs never read each other's
    // picture. A later run with the same page writes over it.
    const std::filesystem::path png =
        scratch / ((mupdf ? "mupdf" : "poppler") + std::to_string(page) + ".png");
    const std::string number = std::to_string(page);
    // mutool takes the full name of the file to write, while pdftoppm appends .png itself and so
    // gets the name without it.
    const auto run =
        testing::RunCommand(mupdf ? "mutool draw -q -r 20 -o " + testing::ShellQuote(png) + " " +
                                        testing::ShellQuote(pdf) + " " + number
                                  : "pdftoppm -r 20 -singlefile -png -f " + number + " -l " +
                                        number + " " + testing::ShellQuote(pdf) + " " +
                                        testing::ShellQuote(png.parent_path() / png.stem()));
    EXPECT_EQ(run.status, 0) << run.output;
    return QImage(QString::fromStdString(S(png)));
}

// The colour seen in each quarter of the page (top left, top right,
// bottom left, bottom right): r, g, b or w.
std::string Quarters(const QImage& page) {
    std::string seen;
    // Samples the middle of each quarter, well away from the borders between colours, which blur
    // at such a low resolution. The first element is spelled out as a pair so that the type of the
    // whole list can be deduced.
    for (const auto& [fx, fy] : {std::pair{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}}) {
        const QColor c = page.pixelColor(int(page.width() * fx), int(page.height() * fy));
        // White has to be tested first, because it would pass the test for red as well. A dark
        // sample gives '?', which matches no expected string.
        if (c.red() > 180 && c.green() > 180 && c.blue() > 180)
            seen += 'w';
        else if (c.red() > 180)
            seen += 'r';
        else if (c.green() > 180)
            seen += 'g';
        else if (c.blue() > 180)
            seen += 'b';
        else
            seen += '?';
    }
    return seen;
}

// EXIF uses a short for the orientation, but some files carry another integer type. In TIFF's
// numbering, 4 is a long and 9 a signed long. Orientation 6 means a quarter turn clockwise for
// display, and it has to be honoured for both types.
TEST_F(CliTest, AnOrientationStoredAsALongOrSignedLongTurnsAKeptJpegsPage) {
    const auto scratch = Folder("render");
    for (int type : {4, 9}) {
        SCOPED_TRACE(type);
        const auto camera = dir / "camera.jpg";
        testing::WriteFileBytes(camera, testing::MakeOrientedQuadrantJpeg(6, type));
        const CliOutcome run = Cli({"-q", "--orientation", "auto", "-o", S(pdf), S(camera)});
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(Quarters(Rendered(pdf, 1, scratch, true)), "rgbw");
        // The turn must come from the page and not from a new encoding: the JPEG inside the PDF is
        // the file's own, byte for byte.
        EXPECT_EQ(testing::EmbeddedJpeg(pdf, 1, scratch), testing::ReadFileBytes(camera));
    }
}

// Two kinds of picture go through the same turns: a JPEG that is kept and already has an
// orientation of its own, and a PNG that is converted. The option's turn has to be added to the
// EXIF one, not replace it.
TEST_F(CliTest, RotateTurnsEveryPageAndKeepsAJpegsBytes) {
    // Both show red, green / blue, white upright: the JPEG through its
    // EXIF orientation, the PNG as drawn. Automatic pages stand as the
    // turned picture does, so the page's shape shows the turn too.
    const auto camera = dir / "camera.jpg";
    testing::WriteFileBytes(camera, testing::MakeOrientedQuadrantJpeg(6));
    QImage drawn(64, 32, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    // Only the lower right quarter is left out, and stays white from the fill above. The upper
    // half is red then green, and the lower left is blue.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            if (x < 32 || y < 16)
                drawn.setPixel(
                    x, y, y < 16 ? (x < 32 ? qRgb(255, 0, 0) : qRgb(0, 255, 0)) : qRgb(0, 0, 255));
    const auto png = dir / "drawn.png";
    ASSERT_TRUE(drawn.save(QString::fromStdString(S(png))));
    const auto scratch = Folder("render");
    // The letters run top left, top right, bottom left, bottom right, and the turn is clockwise.
    // At 90 degrees, blue moves from the bottom left to the top left and red from there to the top
    // right, so "rgbw" becomes "brwg".
    const struct {
        const char* degrees;
        const char* quarters;
    } cases[] = {{"0", "rgbw"}, {"90", "brwg"}, {"180", "wbgr"}, {"270", "gwrb"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        const CliOutcome run = Cli({"-q", "--orientation", "auto", "--rotate", c.degrees, "-o",
                                    S(pdf), S(camera), S(png)});
        ASSERT_EQ(run.code, 0) << run.err;
        ExpectSoundPdf(pdf, 2);
        // One side of each comparison is a std::string, so the text is compared. Two plain
        // character pointers would be compared by address.
        const bool onItsSide = c.degrees == std::string("90") || c.degrees == std::string("270");
        // The upright pictures are wider than high, so their pages are too. A quarter turn either
        // way must make both pages higher than wide.
        for (const auto& [width, height] : PageSizes(pdf, 2))
            EXPECT_EQ(width < height, onItsSide) << width << " x " << height;
        for (int page : {1, 2}) {
            // Two independent renderers have to agree, so that a turn only one of them understands
            // does not pass.
            for (bool mupdf : {false, true}) {
                SCOPED_TRACE(std::to_string(page) + (mupdf ? " mupdf" : " poppler"));
                EXPECT_EQ(Quarters(Rendered(pdf, page, scratch, mupdf)), c.quarters);
            }
        }
        EXPECT_EQ(testing::EmbeddedJpeg(pdf, 1, scratch), testing::ReadFileBytes(camera));
    }
}

// The picture is busy in all three channels, so it compresses badly and the quality setting makes
// a large difference in size. A flat colour would be small at any quality.
TEST_F(CliTest, LosslessAndQualityChooseHowConvertedPicturesAreStored) {
    QImage noise(300, 300, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) % 256));
    ASSERT_TRUE(noise.save(QString::fromStdString(S(dir / "noise.png"))));
    const auto jpeg = Jpeg("kept.jpg", 40, 40);
    // Lists how each image in the PDF is stored, in page order. The ninth column of pdfimages
    // -list holds the encoding. The heading and the dashes below it are dropped because their
    // first field does not start with a digit.
    const auto encodings = [&](const std::filesystem::path& file) {
        std::vector<std::string> found;
        const auto list = testing::RunCommand("pdfimages -list " + testing::ShellQuote(file));
        for (const auto& line : Lines(list.output)) {
            std::istringstream fields(line);
            std::string page, number, type, width, height, color, comp, bpc, enc;
            if (fields >> page >> number >> type >> width >> height >> color >> comp >> bpc >>
                    enc &&
                std::isdigit(static_cast<unsigned char>(page[0]))) {
                found.push_back(enc);
            }
        }
        return found;
    };
    const auto lossless = dir / "lossless.pdf", low = dir / "low.pdf", high = dir / "high.pdf";
    ASSERT_EQ(Cli({"-q", "--lossless", "-o", S(lossless), S(dir / "noise.png"), S(jpeg)}).code, 0);
    // pdfimages prints "image" for data that is not in a picture format of its own, such as
    // compressed raw pixels. The JPEG stays a JPEG even here, since keeping it loses nothing.
    EXPECT_EQ(encodings(lossless), (std::vector<std::string>{"image", "jpeg"}));
    ASSERT_EQ(Cli({"-q", "--quality", "5", "-o", S(low), S(dir / "noise.png")}).code, 0);
    ASSERT_EQ(Cli({"-q", "--quality", "95", "-o", S(high), S(dir / "noise.png")}).code, 0);
    EXPECT_EQ(encodings(low), (std::vector<std::string>{"jpeg"}));
    // Asks for a factor of more than two, so a setting that is ignored, or barely used, does not
    // pass.
    EXPECT_LT(std::filesystem::file_size(low) * 2, std::filesystem::file_size(high));
}

// The same two files are converted twice: one page each without the option, then two pages each
// with it. The first run guards the default.
TEST_F(CliTest, AllFramesGivesEveryPageAndFrameItsOwnPage) {
    const auto a = Png("a.png", 30, 20, QColor(200, 30, 30));
    const auto b = Png("b.png", 40, 20, QColor(30, 200, 30));
    const auto tiff = dir / "two.tif", gif = dir / "moving.gif";
    for (const auto& made : {tiff, gif}) {
        // ImageMagick puts both pictures into one file and picks the format from the extension: a
        // TIFF of two pages, then a GIF of two frames.
        const auto convert =
            testing::RunCommand("convert -delay 10 " + testing::ShellQuote(a) + " " +
                                testing::ShellQuote(b) + " " + testing::ShellQuote(made));
        ASSERT_EQ(convert.status, 0) << convert.output;
    }
    const CliOutcome first = Cli({"-q", "-o", S(pdf), S(tiff), S(gif)});
    EXPECT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(PdfInfo(pdf, "Pages"), "2");
    const CliOutcome all = Cli({"-q", "--all-frames", "-o", S(pdf), S(tiff), S(gif)});
    EXPECT_EQ(all.code, 0) << all.err;
    ExpectSoundPdf(pdf, 4);
    // The TIFF's pages keep their sizes; an animation's frames share its canvas.
    const auto sizes = ImageSizes(pdf);
    ASSERT_EQ(sizes.size(), 4u);
    EXPECT_EQ(sizes[0], "30x20");
    EXPECT_EQ(sizes[1], "40x20");
    // The frames are compared with each other and not with a number, because what matters is that
    // they have the same size.
    EXPECT_EQ(sizes[2], sizes[3]);
}

// Each option has its own value, so two fields exchanged on their way into the PDF would be
// noticed. The comma in the keywords must survive as given.
TEST_F(CliTest, TheDocumentInformationOptionsReachThePdf) {
    const auto a = Jpeg("a.jpg", 20, 20);
    const CliOutcome run =
        Cli({"-q", "--title", "Holiday", "--author", "Ann", "--subject", "Trip", "--keywords",
             "sea, sun", "--date", "2024-05-06T07:08:09", "-o", S(pdf), S(a)});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string report = testing::PdfInfoReport(pdf);
    EXPECT_EQ(testing::InfoField(report, "Title"), "Holiday");
    EXPECT_EQ(testing::InfoField(report, "Author"), "Ann");
    EXPECT_EQ(testing::InfoField(report, "Subject"), "Trip");
    EXPECT_EQ(testing::InfoField(report, "Keywords"), "sea, sun");
    // Only the year is looked for, because pdfinfo prints the date in a form and time zone of its
    // own.
    EXPECT_NE(testing::InfoField(report, "CreationDate").find("2024"), std::string::npos) << report;
}

// Every line the program writes to standard error is one message ending
// in a full stop, without doubled punctuation, and (`counted`) of one or
// two sentences.
void ExpectWellFormed(const std::string& err, bool counted) {
    for (const auto& line : Lines(err)) {
        SCOPED_TRACE(line);
        // Stays empty when the line has neither prefix, and also when nothing follows the prefix.
        // The ASSERT below catches both and leaves this function, but the calling test goes on.
        std::string text;
        for (const char* prefix : {"quirelle-cli: error: ", "quirelle-cli: warning: "}) {
            if (line.rfind(prefix, 0) == 0)
                text = line.substr(std::string(prefix).size());
        }
        ASSERT_FALSE(text.empty()) << "no kind prefix";
        EXPECT_EQ(text.back(), '.');
        for (const char* doubled : {"..", ".;", ";.", ",.", ":.", " .", " ,", " ;", " :", ";;",
                                    "::", ",,", ".,", ":;", ";:", "  ", ". ;", ": ;"})
            EXPECT_EQ(text.find(doubled), std::string::npos) << "'" << doubled << "'";
        int sentences = 0;
        // Counts the breaks between sentences, not the sentences: a full stop, a space and a
        // capital. "It failed. Try again." has one break, and its last stop has none after it, so
        // at most one break means at most two sentences. A stop followed by a small letter is not
        // counted.
        for (std::size_t at = 0; (at = text.find(". ", at)) != std::string::npos; ++at) {
            if (at + 2 < text.size() && std::isupper(static_cast<unsigned char>(text[at + 2])))
                ++sentences;
        }
        if (counted) {
            EXPECT_LE(sentences, 1) << "more than two sentences";
        }
    }
}

TEST_F(CliTest, EveryMessageIsOneOrTwoSentences) {
    const auto a = Png("a.png", 30, 20);
    const auto bad = Text("bad.png");
    Bytes cut = testing::MakeJfifJpeg(64, 64);
    cut.resize(cut.size() * 2 / 3);
    testing::WriteFileBytes(dir / "cut.jpg", cut);
    Folder("empty");
    Folder("folder.pdf");
    const auto file = Text("file");
    // Goes through usage errors, values out of range, warnings of several kinds in one run, and
    // outputs that cannot be written. A margin of 400in is 28800 points, which leaves no room on
    // the page.
    struct Case {
        Arguments arguments;
        std::vector<std::string> environment;
        bool counted = true;
    } cases[] = {
        {{}, {}},
        {{"-o", S(pdf)}, {}},
        {{"--frobnicate", "-o", S(pdf), S(a)}, {}},
        {{"-o"}, {}},
        {{"--quality", "0", "-o", S(pdf), S(a)}, {}},
        {{"--page-size", "b9", "-o", S(pdf), S(a)}, {}},
        {{"--orientation", "up", "-o", S(pdf), S(a)}, {}},
        {{"--fit", "squash", "-o", S(pdf), S(a)}, {}},
        {{"--margin", "wide", "-o", S(pdf), S(a)}, {}},
        {{"--date", "soon", "-o", S(pdf), S(a)}, {}},
        {{"--memory", "x", "-o", S(pdf), S(a)}, {}},
        {{"--fit", "fit", "--margin", "400in", "-o", S(pdf), S(a)}, {}},
        {{"-o", S(pdf), S(bad), S(dir / "gone.png"), S(dir / "cut.jpg"), S(dir / "empty"), S(a)},
         {}},
        {{"-o", S(pdf), S(bad), S(dir / "gone.png")}, {}},
        {{"-o", S(pdf), S(dir / "empty")}, {}},
        {{"-o", S(dir / "folder.pdf"), S(a)}, {}},
        {{"-o", S(dir / "missing" / "out.pdf"), S(a)}, {}},
        {{"-o", S(file / "out.pdf"), S(a)}, {}},
        {{"-o", S(a), S(a)}, {}},
        // The job's heading keeps the dialog's caption words: a third sentence.
        {{"-o", S(pdf), S(a)}, {"TMPDIR=/nonexistent/tmp"}, false},
    };
    for (const auto& c : cases) {
        std::string trace;
        for (const auto& argument : c.arguments)
            trace += argument + " ";
        SCOPED_TRACE(trace);
        CliSetup setup;
        setup.environment = c.environment;
        const CliOutcome run = Cli(c.arguments, setup);
        // A run that says nothing would pass the check below, which only looks at the lines it
        // finds.
        EXPECT_NE(run.err, "");
        ExpectWellFormed(run.err, c.counted);
    }
}

// Every usage error ends with code 2 before anything is written, and its message names the option
// and the value at fault. With no arguments at all, the missing output is what gets reported. An
// error after the short -j is worded with the long name, --threads.
TEST_F(CliTest, BadUsageExitsWithTwoAndSaysWhy) {
    const auto a = Png("a.png", 30, 20);
    struct Case {
        Arguments arguments;
        const char* message;
    } cases[] = {
        {{}, "No output given"},
        {{S(a)}, "No output given"},
        {{"-o", S(pdf)}, "No pictures given"},
        {{"--frobnicate", "-o", S(pdf), S(a)}, "Unknown option '--frobnicate'"},
        {{"-o"}, "Missing value after '-o'"},
        {{"-j", "many", "-o", S(pdf), S(a)}, "--threads does not take 'many': it takes"},
        {{"--page-size", "b9", "-o", S(pdf), S(a)}, "--page-size does not take 'b9': "},
        {{"--fit", "squash", "-o", S(pdf), S(a)}, "--fit does not take 'squash': "},
        {{"--quality", "0", "-o", S(pdf), S(a)}, "--quality does not take '0': it takes"},
        {{"-o", S(pdf), "-o", S(dir / "b.pdf"), S(a)}, "-o was given more than once"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const CliOutcome run = Cli(c.arguments);
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("quirelle-cli: error: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Whatever the mistake, the message also tells the user where to find the right usage.
        EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
        // No case in this test may create the file, so one that did would make the later ones fail
        // here too.
        EXPECT_FALSE(std::filesystem::exists(pdf));
    }
}

// Help that was asked for is a result, not an error: it goes to standard output with code 0, so it
// can be piped or searched. Only key words are checked, which leaves the wording free to change.
TEST_F(CliTest, HelpAndVersion) {
    const CliOutcome help = Cli({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.err, "");
    for (const char* text : {"Usage:", "PICTURE|FOLDER...", "--landscape", "--page-size", "--quiet",
                             "--output", "--threads", "Exit status:"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    const CliOutcome version = Cli({"--version"});
    EXPECT_EQ(version.code, 0);
    // The version macro is a string literal, which the compiler joins with its neighbours. The
    // output has to be this one line and nothing else, so that scripts can read it.
    EXPECT_EQ(version.out, "quirelle-cli " QUIRELLE_VERSION "\n");
    EXPECT_EQ(version.err, "");
}

}  // namespace
}  // namespace quirelle
