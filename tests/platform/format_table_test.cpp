// The one table of formats drives every list of formats: the folder
// expander, the open dialog's filters, the desktop entry, the completion,
// the AppStream and package descriptions made from it at build time; and
// the decoder of a file is the one its content names, whatever its name.
#include "platform/decode/picture_formats.h"

#include <QImageWriter>

#include <gtest/gtest.h>
#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "job/picture_sources.h"
#include "platform/decode/format_decoders.h"
#include "platform/qt_image_converter.h"
#include "platform/readable_formats.h"
#include "tests/platform/decode_test_support.h"
#include "tests/support/jpeg_fixtures.h"

namespace quirelle {
namespace {

namespace fs = std::filesystem;

std::string Generated(const char* file) {
    std::ifstream in(fs::path(QUIRELLE_GENERATED_DIR) / file, std::ios::binary);
    EXPECT_TRUE(in) << file;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::set<std::string> Split(const std::string& text, char separator) {
    std::set<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        if (!part.empty())
            parts.insert(part);
    return parts;
}

std::set<std::string> TableExtensions() {
    std::set<std::string> all;
    for (const PictureFormat& format : PictureFormats())
        all.insert(format.extensions.begin(), format.extensions.end());
    return all;
}

std::string Upper(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

TEST(FormatTable, EveryRowHasItsNamesAndAReader) {
    std::set<std::string> extensions;
    for (const PictureFormat& format : PictureFormats()) {
        SCOPED_TRACE(std::string(format.name));
        EXPECT_FALSE(format.name.empty());
        EXPECT_FALSE(format.extensions.empty());
        EXPECT_FALSE(format.mimeTypes.empty());
        const FormatDecoder* decoder = DecoderOf(format);
        ASSERT_NE(decoder, nullptr);
        EXPECT_NE(decoder->probe, nullptr);
        EXPECT_NE(decoder->decode, nullptr);
        // Formats found by Qt's detection have Qt's reader.
        if (!format.sniff) {
            EXPECT_EQ(decoder, &FallbackDecoder());
        }
        for (std::string_view extension : format.extensions) {
            EXPECT_TRUE(extensions.insert(std::string(extension)).second)
                << extension << " belongs to two rows";
            EXPECT_EQ(extension.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789"),
                      std::string_view::npos)
                << extension;
        }
    }
    EXPECT_EQ(std::set<std::string>(ReadableExtensions().begin(), ReadableExtensions().end()),
              extensions);
}

TEST(FormatTable, EveryExtensionReachesTheFolderExpanderInAnyCase) {
    testing::TempDir dir;
    std::vector<fs::path> expected;
    for (const std::string& extension : TableExtensions()) {
        for (const std::string& name : {"lower." + extension, "UPPER." + Upper(extension)}) {
            std::ofstream(dir / name) << "x";
            expected.push_back(dir / name);
        }
    }
    // What the program cannot read stays out, whatever other lists said.
    for (const char* name : {"vector.emf", "vector.wmf", "notes.txt", "scan.pdf"})
        std::ofstream(dir / name) << "x";
    const PictureSources found =
        ExpandPictureSources({dir.path()}, SourcePolicy{&IsImageFileName, true, true});
    std::sort(expected.begin(), expected.end());
    std::vector<fs::path> listed = found.pictures;
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(found.skipped.size(), 4u);
}

TEST(FormatTable, EveryRowIsAnOpenDialogFilterAndInAllImages) {
    QtImageConverter converter;
    const std::vector<FileFilter> filters = converter.ReadableFormats();
    ASSERT_EQ(filters.size(), PictureFormats().size() + 1);
    EXPECT_EQ(filters.front().description, "All Images");
    const std::set<std::string> all(filters.front().patterns.begin(),
                                    filters.front().patterns.end());
    for (std::size_t i = 0; i < PictureFormats().size(); ++i) {
        const PictureFormat& format = PictureFormats()[i];
        const FileFilter& filter = filters[i + 1];
        EXPECT_EQ(filter.description, format.name);
        std::vector<std::string> patterns;
        for (std::string_view extension : format.extensions)
            patterns.push_back("*." + std::string(extension));
        EXPECT_EQ(filter.patterns, patterns);
        for (const std::string& pattern : patterns)
            EXPECT_TRUE(all.count(pattern)) << pattern;
    }
    EXPECT_EQ(all.size(), TableExtensions().size());
}

TEST(FormatTable, TheDesktopEntryNamesEveryMimeTypeOfTheTable) {
    const std::string entry = Generated(QUIRELLE_APP_ID ".desktop");
    std::smatch line;
    ASSERT_TRUE(std::regex_search(entry, line, std::regex("\nMimeType=([^\n]*)\n")));
    EXPECT_EQ(line[1].str().back(), ';');
    std::set<std::string> table;
    for (const PictureFormat& format : PictureFormats())
        table.insert(format.mimeTypes.begin(), format.mimeTypes.end());
    EXPECT_EQ(Split(line[1].str(), ';'), table);
}

TEST(FormatTable, TheCompletionOffersEveryExtensionOfTheTable) {
    const std::string completion = Generated("completion/quirelle-cli");
    std::smatch pattern;
    ASSERT_TRUE(std::regex_search(completion, pattern, std::regex(R"(\*\.@\(([a-z0-9|]*)\))")));
    EXPECT_EQ(Split(pattern[1].str(), '|'), TableExtensions());
    EXPECT_EQ(completion.find("@QUIRELLE"), std::string::npos);
}

TEST(FormatTable, TheDescriptionsNameEveryFormat) {
    for (const char* file : {QUIRELLE_APP_ID ".metainfo.xml", "package-description.txt"}) {
        SCOPED_TRACE(file);
        const std::string text = Generated(file);
        EXPECT_EQ(text.find("@QUIRELLE"), std::string::npos);
        // A name may be broken across lines.
        std::string flowing = std::regex_replace(text, std::regex("\\s+"), " ");
        for (const PictureFormat& format : PictureFormats()) {
            const std::string name(format.name);
            EXPECT_TRUE(flowing.find(" " + name + ", ") != std::string::npos ||
                        flowing.find(" " + name + " and ") != std::string::npos ||
                        flowing.find(" and " + name + " pictures") != std::string::npos)
                << name;
        }
    }
    std::istringstream lines(Generated("package-description.txt"));
    for (std::string line; std::getline(lines, line);)
        EXPECT_LT(line.size(), 80u) << line;
}

// The row that names a writer's format: "jpg" is JPEG's, "ppm" Netpbm's.
const PictureFormat* RowOf(std::string_view extension) {
    for (const PictureFormat& format : PictureFormats())
        if (std::find(format.extensions.begin(), format.extensions.end(), extension) !=
            format.extensions.end())
            return &format;
    return nullptr;
}

struct Sample {
    std::string format;  // the writer's name of it
    QByteArray bytes;
};

// A small square picture in every format something here writes.
std::vector<Sample> Samples(const fs::path& dir) {
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    std::vector<Sample> samples;
    for (const QByteArray& format : QImageWriter::supportedImageFormats()) {
        if (format == "jpeg" || format == "tif")
            continue;  // the same writers as jpg and tiff
        samples.push_back({format.toStdString(), testing::Saved(picture, format.constData())});
    }
    // Qt writes an icon under either name; a cursor's directory says 2.
    for (Sample& sample : samples)
        if (sample.format == "cur")
            sample.bytes[2] = 2;
    samples.push_back({"heic", testing::Heic(picture, 1, {})});
    samples.push_back({"jxl", testing::Jxl(picture, 1, {})});
    const auto png = dir / "source.png";
    EXPECT_TRUE(picture.save(QString::fromStdString(png.string())));
    // And what Qt only reads, made by the tools the other suites use.
    const std::pair<const char*, std::string> tools[] = {
        {"avif", "avifenc -s 10 " + png.string() + " "},
        {"gif", "/usr/bin/convert " + png.string() + " "},
        {"mng", "/usr/bin/convert " + png.string() + " "},
        {"jp2", "/usr/bin/convert " + png.string() + " "},
    };
    for (const auto& [format, command] : tools) {
        const fs::path made = dir / (std::string("sample.") + format);
        EXPECT_TRUE(testing::Run(command + made.string() + " >/dev/null")) << format;
        samples.push_back({format, testing::ReadFixture(made)});
    }
    // Uncompressed true colour, which Qt's own detection takes for a cursor:
    // its header starts 00 00 02 00 as a cursor's does.
    QByteArray tga("\0\0\x02\0\0\0\0\0\0\0\0\0\x20\0\x20\0\x18\x20", 18);
    for (int i = 0; i < 32 * 32; ++i)
        tga += QByteArray("\x28\x28\xC8", 3);
    // Qt reads TGA 2.0 only, which ends in this footer.
    tga += QByteArray(8, '\0') + QByteArray("TRUEVISION-XFILE.", 18);
    samples.push_back({"tga", tga});
    return samples;
}

TEST(FormatTable, AFileIsReadByItsContentWhateverItsName) {
    testing::TempDir dir;
    QtImageConverter converter;
    std::set<std::string_view> reached;
    for (const Sample& sample : Samples(dir.path())) {
        SCOPED_TRACE(sample.format);
        const PictureFormat* row = RowOf(sample.format);
        ASSERT_NE(row, nullptr) << "no row reads what Qt writes as " << sample.format;
        reached.insert(row->name);
        // Formats without a signature are left to Qt's own detection.
        EXPECT_EQ(SniffPictureFormat(sample.bytes.left(kSniffBytes)), row->sniff ? row : nullptr);
        // Named as some other format, or as no picture at all.
        for (const char* name : {"named.png", "named.jpg", "named.txt"}) {
            const fs::path file = dir / (sample.format + "-" + name);
            testing::WriteFileBytes(file, testing::Bytes(sample.bytes.begin(), sample.bytes.end()));
            const PictureProbe probe = converter.Probe(file);
            ASSERT_TRUE(probe.ok) << name << ": " << probe.reason;
            // 0 x 0 for a format that learns its size while decoding (MNG).
            if (probe.width != 0 || probe.height != 0) {
                EXPECT_EQ(probe.width, 32u);
                EXPECT_EQ(probe.height, 32u);
            }
        }
        const DecodeResult decoded = testing::DecodeBytes(sample.bytes);
        ASSERT_TRUE(decoded.ok) << decoded.reason;
        EXPECT_EQ(decoded.picture.image.size(), QSize(32, 32));
    }
    EXPECT_EQ(reached.size(), PictureFormats().size());
}

}  // namespace
}  // namespace quirelle
