#include <gtest/gtest.h>
#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QTransform>

#include <libheif/heif.h>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/decode/decode_support.h"
#include "platform/decode/heif_coded_size.h"
#include "tests/platform/decode_test_support.h"
#include "tests/support/jpeg_fixtures.h"

namespace quirelle {
namespace {

using testing::DecodeBytes;
using testing::ShowsQuadrants;

// "W x H of DW x DH" for each coded picture, or "damaged".
std::vector<std::string> CodedPictures(QByteArray bytes) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const std::optional<std::vector<decode::CodedPicture>> pictures =
        decode::ReadCodedPictures(buffer);
    if (!pictures)
        return {"damaged"};
    std::vector<std::string> shown;
    for (const decode::CodedPicture& p : *pictures)
        shown.push_back(std::to_string(p.width) + " x " + std::to_string(p.height) + " of " +
                        std::to_string(p.declaredWidth) + " x " + std::to_string(p.declaredHeight));
    return shown;
}

QByteArray Be32(std::uint32_t value) {
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(static_cast<char>(value >> shift & 0xff));
    return bytes;
}

QByteArray BoxOf(const char* type, const QByteArray& body) {
    return Be32(static_cast<std::uint32_t>(body.size() + 8)) + type + body;
}

QByteArray FullBoxOf(const char* type, const QByteArray& body) {
    return BoxOf(type, QByteArray(4, '\0') + body);
}

// Bits written most significant first, as the codecs' headers are.
class BitWriter {
public:
    // Fields wider than 64 bits are written as zeros.
    void Put(std::uint64_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            if (m_used % 8 == 0)
                m_bytes.push_back(0);
            const std::uint64_t bit = i < 64 ? value >> i & 1 : 0;
            m_bytes.back() |= static_cast<std::uint8_t>(bit << (7 - m_used % 8));
            ++m_used;
        }
    }
    void PutExpGolomb(std::uint64_t value) {
        int bits = 0;
        while ((value + 1) >> bits)
            ++bits;
        Put(0, bits - 1);
        Put(value + 1, bits);
    }
    // The bits closed with a stop bit, with emulation prevention bytes
    // where three bytes would read as a start code.
    QByteArray Nal() {
        Put(1, 1);
        QByteArray nal;
        int zeros = 0;
        for (const std::uint8_t byte : m_bytes) {
            if (zeros == 2 && byte <= 3) {
                nal.append('\x03');
                zeros = 0;
            }
            zeros = byte == 0 ? zeros + 1 : 0;
            nal.append(static_cast<char>(byte));
        }
        return nal;
    }
    QByteArray Bytes() const {
        return QByteArray(reinterpret_cast<const char*>(m_bytes.data()),
                          static_cast<qsizetype>(m_bytes.size()));
    }

private:
    std::vector<std::uint8_t> m_bytes;
    int m_used = 0;
};

struct Sps {
    std::uint64_t width, height;
    int subLayers = 0;  // sps_max_sub_layers_minus1
    int chroma = 1;
};

// An HEVC sequence parameter set NAL unit. The profile fields are all
// zero, so that the unit needs emulation prevention.
QByteArray SpsNal(const Sps& sps) {
    BitWriter bits;
    bits.Put(0x4201, 16);
    bits.Put(0, 4);
    bits.Put(static_cast<std::uint64_t>(sps.subLayers), 3);
    bits.Put(1, 1);
    bits.Put(0, 88);
    bits.Put(93, 8);
    for (int i = 0; i < sps.subLayers; ++i)
        bits.Put(i % 2 == 0 ? 0b11 : 0b01, 2);
    if (sps.subLayers > 0)
        bits.Put(0, 2 * (8 - sps.subLayers));
    // Sub-layer profiles and levels of ones, which a misplaced read
    // would take for part of the size.
    for (int i = 0; i < sps.subLayers; ++i) {
        for (int left = i % 2 == 0 ? 96 : 8; left > 0; left -= 8)
            bits.Put(0xff, 8);
    }
    bits.PutExpGolomb(0);
    bits.PutExpGolomb(static_cast<std::uint64_t>(sps.chroma));
    if (sps.chroma == 3)
        bits.Put(0, 1);
    bits.PutExpGolomb(sps.width);
    bits.PutExpGolomb(sps.height);
    bits.PutExpGolomb(0);  // what follows the size is not read
    return bits.Nal();
}

QByteArray HvcC(const QByteArray& nal) {
    QByteArray config(22, '\0');
    config[0] = 1;
    // One array: NAL type 33 with its completeness bit set, one unit.
    config += QByteArray("\x01\xa1\x00\x01", 4);
    config += static_cast<char>(nal.size() >> 8);
    config += static_cast<char>(nal.size() & 0xff);
    return BoxOf("hvcC", config + nal);
}

QByteArray Ispe(std::uint32_t width, std::uint32_t height) {
    return FullBoxOf("ispe", Be32(width) + Be32(height));
}

// A file whose one item, declared 64 x 48, has `config` and, when given,
// `data` as its coded stream; `metaSize` overrides the meta box's size
// field (0: to the end, 1: a 64-bit size).
QByteArray WithProperty(const QByteArray& config, std::optional<std::uint32_t> metaSize = {},
                        const QByteArray& data = {}) {
    const QByteArray ipma = FullBoxOf("ipma", Be32(1) + QByteArray("\x00\x01\x02\x81\x82", 5));
    QByteArray body = BoxOf("iprp", BoxOf("ipco", config + Ispe(64, 48)) + ipma);
    const QByteArray ftyp = BoxOf("ftyp", QByteArray("heic\0\0\0\0mif1heic", 16));
    if (!data.isEmpty()) {
        body += FullBoxOf("iinf", QByteArray("\0\1", 2) +
                                      BoxOf("infe", QByteArray("\x02\0\0\0\0\1\0\0hvc1", 12)));
        // One item of one extent, with 4-byte offsets and lengths; the
        // offset is filled in once the meta box's size is known.
        const QByteArray iloc =
            FullBoxOf("iloc", QByteArray("\x44\x00\x00\x01\x00\x01\x00\x00\x00\x01", 10) + Be32(0) +
                                  Be32(static_cast<std::uint32_t>(data.size())));
        body += iloc;
        const qsizetype mdat = ftyp.size() + body.size() + 12 + 8;
        body.replace(body.size() - 8, 4, Be32(static_cast<std::uint32_t>(mdat)));
    }
    QByteArray meta = FullBoxOf("meta", body);
    if (metaSize == 0u) {
        meta.replace(0, 4, Be32(0));
    } else if (metaSize == 1u) {
        meta = Be32(1) + "meta" + Be32(0) + Be32(static_cast<std::uint32_t>(meta.size() + 8)) +
               meta.mid(8);
    }
    return ftyp + meta + (data.isEmpty() ? QByteArray() : BoxOf("mdat", data));
}

// av1C with one sequence header OBU.
QByteArray Av1C(const QByteArray& sequenceHeader) {
    QByteArray config("\x81\x00\x00\x00", 4);
    config += '\x0a';  // OBU_SEQUENCE_HEADER with a size field
    config += static_cast<char>(sequenceHeader.size());
    return BoxOf("av1C", config + sequenceHeader);
}

QByteArray ReducedSequenceHeader(std::uint64_t width, std::uint64_t height) {
    BitWriter bits;
    bits.Put(0b00011, 5);  // profile 0, a still picture, reduced header
    bits.Put(8, 5);
    bits.Put(15, 4);
    bits.Put(15, 4);
    bits.Put(width - 1, 16);
    bits.Put(height - 1, 16);
    return bits.Bytes();
}

// With timing, a decoder model and display delays, each of which moves the
// size fields.
QByteArray FullSequenceHeader(std::uint64_t width, std::uint64_t height) {
    BitWriter bits;
    bits.Put(0, 5);
    bits.Put(1, 1);  // timing_info_present_flag
    bits.Put(0, 64);
    bits.Put(1, 1);
    bits.Put(0b00101, 5);  // uvlc: 4
    bits.Put(1, 1);        // decoder_model_info_present_flag
    bits.Put(4, 5);
    bits.Put(0, 32 + 5 + 5);
    bits.Put(1, 1);  // initial_display_delay_present_flag
    bits.Put(0, 5);
    bits.Put(0, 12);
    bits.Put(9, 5);
    bits.Put(1, 1);  // seq_tier
    bits.Put(1, 1);
    bits.Put(0, 2 * 5 + 1);
    bits.Put(1, 1);
    bits.Put(3, 4);
    bits.Put(12, 4);
    bits.Put(10, 4);
    bits.Put(width - 1, 13);
    bits.Put(height - 1, 11);
    return bits.Bytes();
}

// `heic` with every declared size (ispe) made `width` x `height`.
QByteArray Declaring(QByteArray heic, std::uint32_t width, std::uint32_t height) {
    for (qsizetype at = heic.indexOf("ispe"); at >= 0; at = heic.indexOf("ispe", at + 1))
        heic.replace(at + 8, 8, Be32(width) + Be32(height));
    return heic;
}

TEST(DecodeHeif, TheBuildCarriesTheDecoders) {
    EXPECT_TRUE(heif_have_decoder_for_format(heif_compression_HEVC));
    EXPECT_TRUE(heif_have_decoder_for_format(heif_compression_AV1));
}

TEST(DecodeHeif, HeicComesUprightWithItsProfile) {
    const QByteArray heic = testing::Heic(testing::Quadrants(), 6, testing::AdobeRgbProfile());
    const HeaderInfo header = testing::ProbeBytes(heic);
    ASSERT_TRUE(header.ok) << header.reason;
    EXPECT_EQ(header.width, 32u);
    EXPECT_EQ(header.height, 64u);
    const DecodeResult result = DecodeBytes(heic);
    ASSERT_TRUE(result.ok) << result.reason;
    // The pixels keep Adobe RGB values: the profile goes with them, and
    // read through it they show the source's colours in sRGB terms only
    // after conversion, so the source is compared in the same space.
    EXPECT_EQ(result.picture.image.colorSpace().primaries(), QColorSpace::Primaries::AdobeRgb);
    QImage asStored = result.picture.image.convertToFormat(QImage::Format_RGB32);
    asStored.setColorSpace(QColorSpace());
    EXPECT_TRUE(ShowsQuadrants(asStored, QTransform().rotate(90), 16));
    EXPECT_EQ(result.picture.frameCount, 1);
    EXPECT_FALSE(DecodeBytes(heic, 1).ok);
}

TEST(DecodeHeif, AvifComesUprightWithItsProfile) {
    testing::TempDir dir;
    const auto png = dir / "source.png";
    const auto icc = dir / "adobe.icc";
    const auto avif = dir / "turned.avif";
    ASSERT_TRUE(testing::Quadrants().save(QString::fromStdString(png.string())));
    QFile profile(QString::fromStdString(icc.string()));
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    profile.write(testing::AdobeRgbProfile());
    profile.close();
    // irot 1 turns a quarter anticlockwise; imir 1 then mirrors left to right.
    ASSERT_TRUE(testing::Run("avifenc -s 10 --min 0 --max 8 --yuv 444 --irot 1 --imir 1 --icc " +
                             icc.string() + " " + png.string() + " " + avif.string()));
    const DecodeResult result = DecodeBytes(testing::ReadFixture(avif));
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(result.picture.image.colorSpace().primaries(), QColorSpace::Primaries::AdobeRgb);
    QImage asStored = result.picture.image.convertToFormat(QImage::Format_RGB32);
    asStored.setColorSpace(QColorSpace());
    EXPECT_TRUE(
        ShowsQuadrants(asStored, QTransform().rotate(-90) * QTransform::fromScale(-1, 1), 16));
}

TEST(DecodeHeif, RefusesDamagedFiles) {
    const QByteArray heic = testing::Heic(testing::Quadrants(), 1, {});
    for (const qsizetype keep : {qsizetype{24}, heic.size() / 2, heic.size() - 40}) {
        const DecodeResult result = DecodeBytes(heic.left(keep));
        EXPECT_FALSE(result.ok) << keep;
        EXPECT_EQ(result.failure, DecodeFailure::Picture) << keep << ": " << result.reason;
    }
}

TEST(DecodeHeif, ReadsTheCodedSizeFromTheParameterSets) {
    const QByteArray sps = SpsNal({640, 480});
    ASSERT_TRUE(sps.contains(QByteArray("\x00\x00\x03", 3)));
    const struct Case {
        const char* what;
        QByteArray file;
        std::string expected;
    } cases[] = {
        {"4:2:0", WithProperty(HvcC(sps)), "640 x 480 of 64 x 48"},
        {"4:4:4 with sub layers", WithProperty(HvcC(SpsNal({70000, 8, 3, 3}))),
         "70000 x 8 of 64 x 48"},
        {"the largest ue(v)", WithProperty(HvcC(SpsNal({4294967294u, 1}))),
         "4294967294 x 1 of 64 x 48"},
        {"meta to the end of the file", WithProperty(HvcC(sps), 0), "640 x 480 of 64 x 48"},
        {"meta with a 64-bit size", WithProperty(HvcC(sps), 1), "640 x 480 of 64 x 48"},
        {"a reduced AV1 sequence header", WithProperty(Av1C(ReducedSequenceHeader(40000, 3))),
         "40000 x 3 of 64 x 48"},
        {"a full AV1 sequence header", WithProperty(Av1C(FullSequenceHeader(5000, 2000))),
         "5000 x 2000 of 64 x 48"},
        {"a parameter set in the item's own stream",
         WithProperty(
             HvcC(sps), {},
             Be32(static_cast<std::uint32_t>(SpsNal({9000, 9000}).size())) + SpsNal({9000, 9000})),
         "640 x 480 of 64 x 48\n9000 x 9000 of 64 x 48"},
        {"a cut parameter set", WithProperty(HvcC(sps.left(sps.size() - 3))), "damaged"},
        {"a ue(v) of 32 leading zeros", WithProperty(HvcC(SpsNal({4294967295u, 1}))), "damaged"},
        {"a box past its container", WithProperty(HvcC(sps)).replace(24 + 12, 4, Be32(4096)),
         "damaged"},
        {"a box smaller than its header", WithProperty(HvcC(sps)).replace(24 + 12, 4, Be32(7)),
         "damaged"},
    };
    for (const Case& c : cases) {
        std::string found;
        for (const std::string& picture : CodedPictures(c.file))
            found += (found.empty() ? "" : "\n") + picture;
        EXPECT_EQ(found, c.expected) << c.what;
    }
}

TEST(DecodeHeif, HoldsTheLimitForWhatTheStreamCodes) {
    const QImage picture(256, 256, QImage::Format_RGB32);
    testing::TempDir dir;
    const auto png = dir / "source.png";
    const auto avif = dir / "source.avif";
    ASSERT_TRUE(picture.save(QString::fromStdString(png.string())));
    ASSERT_TRUE(testing::Run("avifenc -s 10 " + png.string() + " " + avif.string()));
    const struct Case {
        const char* what;
        QByteArray file;
    } cases[] = {
        {"HEVC", testing::Heic(picture, 1, {})},
        {"AV1", testing::ReadFixture(avif)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(DecodeBytes(c.file).ok) << c.what;
        const QByteArray understated = Declaring(c.file, 16, 16);
        EXPECT_EQ(CodedPictures(understated), std::vector<std::string>{"256 x 256 of 16 x 16"})
            << c.what;
        const DecodeResult damaged = DecodeBytes(understated);
        EXPECT_FALSE(damaged.ok) << c.what;
        EXPECT_EQ(damaged.reason, decode::kDamaged) << c.what;
        // Near enough to its declared 128 x 128 to be believed, but over
        // the limit, which the declared size is not.
        const DecodeResult large = DecodeBytes(Declaring(c.file, 128, 128), 0, 20'000);
        EXPECT_FALSE(large.ok) << c.what;
        EXPECT_EQ(large.reason, decode::TooLargeReason(256, 256, 20'000)) << c.what;
    }
}

TEST(DecodeHeif, APicturePastLibheifsOwnLimitIsTooLargeWithItsSize) {
    // libheif refuses 40000 x 40000 before it tells the size; the boxes
    // tell it. A file that long could hold it; one of 1 KB could not.
    const QByteArray heic = Declaring(testing::Heic(testing::Quadrants(), 1, {}), 40000, 40000);
    const QByteArray padded = heic + BoxOf("free", QByteArray(4000, '\0'));
    const HeaderInfo header = testing::ProbeBytes(padded);
    ASSERT_TRUE(header.ok) << header.reason;
    EXPECT_EQ(header.width, 40000u);
    EXPECT_EQ(header.height, 40000u);
    const DecodeResult large = DecodeBytes(padded);
    EXPECT_FALSE(large.ok);
    EXPECT_EQ(large.reason, decode::TooLargeReason(40000, 40000, 100'000'000));
    ASSERT_LT(heic.size(), 1500);
    EXPECT_EQ(DecodeBytes(heic).reason, decode::kDamaged);
}

// A fuzzed file: a 12 x 8 grid whose description asks for a 23308 x 15112
// canvas, which libheif allocated before anything failed.
TEST(DecodeHeif, RefusesAGridCanvasBeyondItsDeclaredSize) {
    const QByteArray grid =
        testing::ReadFixture(std::filesystem::path(QUIRELLE_DECODE_DATA) / "overstated-grid.heic");
    EXPECT_EQ(CodedPictures(grid),
              (std::vector<std::string>{"64 x 64 of 64 x 64", "23308 x 15112 of 12 x 8"}));
    const DecodeResult result = DecodeBytes(grid);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, decode::kDamaged);
}

}  // namespace
}  // namespace quirelle
