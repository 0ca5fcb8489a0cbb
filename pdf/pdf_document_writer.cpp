/*
 * Streams a PDF document page by page: AddPage checks the declaration, builds every text around
 * the image data in memory, derives all offsets from their lengths, and only then writes. Begin
 * must come first, then AddPage at least once, then Finish; m_state enforces this order and turns
 * Broken once Put is refused. The image data comes from a callback that writes straight to the
 * output. m_offsets is indexed by object number, so its slots must be added in the order numbers
 * are handed out; Finish completes it and prints it as the cross-reference table. m_hash gathers
 * the written texts along the way for the document /ID.
 */
#include "pdf/pdf_document_writer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "pdf/pdf_objects.h"

namespace quirelle {
namespace {

// Sized for the largest head: an indexed colour space of 256 colours is
// 1536 hex digits.
constexpr std::size_t kHeadSize = 2560;
// Room for the texts after the image data, not counting the page's content text, whose length
// AddPage adds.
constexpr std::size_t kTailSize = 1024;
// Room for the drawing operators alone; AddPage adds the length of the text layer.
constexpr std::size_t kContentSize = 512;
constexpr std::size_t kMaxPaletteColors = 256;
constexpr std::size_t kIccHeaderSize = 128;

// 64-bit FNV-1a.
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;
constexpr std::uint64_t kFnvBasis = 0xcbf29ce484222325ull;

// Passing an earlier result as `hash` continues it over more bytes, and kFnvBasis starts a new
// one. The product wraps modulo 2^64, and zero bytes of input leave the hash as it was.
std::uint64_t Fnv(std::uint64_t hash, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t k = 0; k < size; ++k)
        hash = (hash ^ bytes[k]) * kFnvPrime;
    return hash;
}

// Big-endian, as ICC headers store numbers: 00 00 0C 48 reads as 3144. Each byte is widened before
// its shift, so a high first byte cannot run into the sign bit of an int.
std::uint32_t Read32(const unsigned char* at) {
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) |
           (std::uint32_t{at[2]} << 8) | std::uint32_t{at[3]};
}

// Any count other than 1 and 4 comes out as RGB, so callers pass a count that ValidImage has
// accepted.
const char* DeviceSpace(int components) {
    return components == 1 ? "DeviceGray" : components == 4 ? "DeviceCMYK" : "DeviceRGB";
}

// Decides which combinations of fields AddPage can declare. The later steps rely on it: a palette
// goes with one component only, and its size is a non-zero multiple of 3.
bool ValidImage(const PdfImage& image) {
    if (image.width == 0 || image.height == 0)
        return false;
    const bool indexed = !image.palette.empty();
    if (image.components != 1 && image.components != 3 && image.components != 4)
        return false;
    switch (image.filter) {
        case PdfImageFilter::Dct:
            // DCT accepts 1, 3 or 4 components, but only plain 8-bit samples: a palette or a
            // predictor is refused.
            return !indexed && image.bitsPerComponent == 8 && image.predictor == 0;
        case PdfImageFilter::CcittG4:
            // One bit a pixel: grey, or an index into two colours.
            return image.components == 1 && image.bitsPerComponent == 1 && image.predictor == 0 &&
                   (!indexed || image.palette.size() == 6);
        case PdfImageFilter::Jpx:
            // The depth matters only for a raw codestream, where AddPage declares it. For a JP2
            // file bitsPerComponent is ignored, so odd values pass.
            if (image.jpxCodestream && image.bitsPerComponent != 1 &&
                image.bitsPerComponent != 2 && image.bitsPerComponent != 4 &&
                image.bitsPerComponent != 8 && image.bitsPerComponent != 16)
                return false;
            return !indexed && image.predictor == 0 && !image.adobeInverted;
        case PdfImageFilter::Flate:
            break;
    }
    // Whole RGB triplets only, up to 768 bytes for 256 colours. The upper limit is what keeps the
    // hex palette within kHeadSize.
    if (indexed && (image.palette.size() % 3 != 0 || image.palette.size() > 3 * kMaxPaletteColors ||
                    image.components != 1))
        return false;
    const int bits = image.bitsPerComponent;
    return (bits == 1 || bits == 2 || bits == 4 || bits == 8) &&
           (image.predictor == 0 || image.predictor == 15);
}

// The filter name and its parameters, as the image head takes them.
std::string FilterText(const PdfImage& image) {
    // The fixed words and three numbers of up to ten digits each stay well below this size.
    char text[160];
    switch (image.filter) {
        case PdfImageFilter::Dct:
            return "DCTDecode";
        case PdfImageFilter::Jpx:
            return "JPXDecode";
        case PdfImageFilter::CcittG4:
            std::snprintf(text, sizeof text,
                          "CCITTFaxDecode/DecodeParms<</K -1/Columns %u/Rows %u/BlackIs1 %s>>",
                          image.width, image.height, image.blackIs1 ? "true" : "false");
            return text;
        case PdfImageFilter::Flate:
            break;
    }
    // Predictor 0 needs no parameters. With 15 the reader has to know the row layout to undo the
    // PNG filters, hence Colors, BitsPerComponent and Columns below.
    if (image.predictor != 15)
        return "FlateDecode";
    std::snprintf(
        text, sizeof text,
        "FlateDecode/DecodeParms<</Predictor 15/Colors %d/BitsPerComponent %d/Columns %u>>",
        image.components, image.bitsPerComponent, image.width);
    return text;
}

// Refuses NaN and infinities, which have no PDF number form. The clip values are tested even when
// placement.clip is off, so they must be finite in that case too.
bool ValidPlacement(const PagePlacement& placement) {
    const PdfMatrix& m = placement.image;
    for (double value :
         {placement.widthPt, placement.heightPt, m.a, m.b, m.c, m.d, m.e, m.f, placement.clipX,
          placement.clipY, placement.clipWidth, placement.clipHeight}) {
        if (!std::isfinite(value))
            return false;
    }
    return placement.widthPt > 0 && placement.heightPt > 0;
}

// Whole points print as integers (the builder's MediaBox), others with two
// decimals.
struct SideText {
    char text[48] = {};
    explicit SideText(double side) {
        // The bound keeps the cast within the range of unsigned, and ValidPlacement has already
        // ruled out sides of zero or less. A side of 595.0 prints as 595, while 595.28 takes the
        // other branch.
        if (side == std::floor(side) && side < 1e9)
            std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(side));
        else
            std::memcpy(text, PdfReal(side).text, sizeof text);
    }
};

// PDF text strings: printable ASCII as a literal string, anything else as
// UTF-16BE with its byte-order mark, so that viewers show the same text.
std::string PdfString(const std::string& text) {
    bool ascii = true;
    // One byte of 0x80 or more switches the whole string to UTF-16; the two forms are not mixed.
    for (unsigned char c : text)
        ascii = ascii && c < 0x80;
    std::string out;
    char buffer[8];
    if (ascii) {
        out = "(";
        for (unsigned char c : text) {
            // Brackets and the backslash have a meaning inside a literal string, so each gets a
            // backslash in front.
            if (c == '(' || c == ')' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c < 0x20 || c == 0x7F) {
                // Always three octal digits, so that a digit following in the text is not read as
                // part of the escape: a line feed before 7 gives \0127.
                std::snprintf(buffer, sizeof buffer, "\\%03o", c);
                out += buffer;
            } else {
                out += static_cast<char>(c);
            }
        }
        return out + ")";
    }
    out = "<FEFF";
    const auto unit = [&](unsigned value) {
        std::snprintf(buffer, sizeof buffer, "%04X", value);
        out += buffer;
    };
    // Decodes one UTF-8 sequence per round. The loop has no step of its own, because the length of
    // the sequence sets how far k moves.
    for (std::size_t k = 0; k < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[k]);
        // Continuation bytes expected after the lead. A stray 0x80 to 0xBF gets 0 here and is
        // turned down by the range test on the lead below.
        const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        std::uint32_t code = extra == 3 ? lead & 0x07 : extra == 2 ? lead & 0x0F : lead & 0x1F;
        bool valid = lead < 0x80 || (lead >= 0xC2 && lead <= 0xF4);
        if (lead < 0x80)
            code = lead;
        for (int n = 1; valid && n <= extra; ++n) {
            // Past the end of the text a 0 stands in, which fails the continuation test, so a
            // sequence cut short becomes invalid without reading beyond the string.
            const unsigned char next =
                k + n < text.size() ? static_cast<unsigned char>(text[k + n]) : 0;
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        // Surrogate values and codes above U+10FFFF can be spelled in UTF-8 bytes but are not
        // characters.
        valid = valid && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        // A bad sequence skips its first byte only, so that what follows is still decoded: C3 41
        // gives FFFD and then 0041.
        k += valid ? 1 + extra : 1;
        if (!valid)
            code = 0xFFFD;
        if (code >= 0x10000) {
            // Codes above U+FFFF take two UTF-16 units. For U+1F600 the remainder is 0xF600: its
            // upper bits 0x3D give D83D, its lower ten bits 0x200 give DE00.
            unit(0xD800 + ((code - 0x10000) >> 10));
            unit(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            unit(code);
        }
    }
    return out + ">";
}

std::string HexBytes(const unsigned char* data, std::size_t size) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(2 * size);
    for (std::size_t k = 0; k < size; ++k) {
        out += kDigits[data[k] >> 4];
        out += kDigits[data[k] & 0x0F];
    }
    return out;
}

}  // namespace

int IccProfileComponents(const std::vector<unsigned char>& profile) {
    // The length test comes first because the reads at offsets 0, 16 and 36 depend on it. An empty
    // profile therefore gives 0, which matches no valid component count.
    if (profile.size() < kIccHeaderSize || Read32(profile.data()) != profile.size() ||
        std::memcmp(profile.data() + 36, "acsp", 4) != 0)
        return 0;
    const unsigned char* space = profile.data() + 16;
    if (std::memcmp(space, "RGB ", 4) == 0)
        return 3;
    if (std::memcmp(space, "GRAY", 4) == 0)
        return 1;
    if (std::memcmp(space, "CMYK", 4) == 0)
        return 4;
    return 0;
}

PdfDocumentWriter::PdfDocumentWriter(PdfOutput& output) : m_output(output) {}

std::uint32_t PdfDocumentWriter::pageCount() const {
    return static_cast<std::uint32_t>(m_pageObjects.size());
}

std::uint64_t PdfDocumentWriter::lastBodyOffset() const {
    return m_lastBodyOffset;
}

// An empty piece counts as written without a call to the output; Finish relies on this when there
// is no /Info text.
bool PdfDocumentWriter::Put(const void* data, std::size_t size) {
    if (size == 0 || m_output.Write(data, size))
        return true;
    m_state = State::Broken;
    return false;
}

// The result depends on how the bytes are split into calls, since the second half is mixed with
// the constant at the start of each one. The same document has to be hashed in the same pieces to
// get the same value.
void PdfDocumentWriter::Hash(const void* data, std::size_t size) {
    m_hash[0] = Fnv(m_hash[0], data, size);
    // The second half runs over the bytes from another start, so that the
    // two 64-bit halves make one 128-bit value.
    m_hash[1] = Fnv(m_hash[1] ^ 0x9e3779b97f4a7c15ull, data, size);
}

PdfWriteStatus PdfDocumentWriter::Begin(PdfVersion version) {
    if (m_state != State::New)
        return PdfWriteStatus::WrongState;
    m_version = version;
    char buffer[64];
    PdfText header(buffer, sizeof buffer);
    PdfHeader(header, version == PdfVersion::Pdf15 ? 5 : 3);
    m_hash[0] = kFnvBasis;
    m_hash[1] = kFnvBasis;
    // Two slots match m_nextObject, which starts at 2. From here on the table's size equals the
    // next free object number, so a plain push_back lands at the right index.
    m_offsets.assign(2, 0);  // the free object 0 and the page tree, written last
    if (!Put(header.data, header.length))
        return PdfWriteStatus::OutputFailed;
    Hash(header.data, header.length);
    // Set only once the header is out; a refused write has already left the state at Broken.
    m_state = State::Open;
    return PdfWriteStatus::Ok;
}

// Works in three stages: choose object numbers and build all texts, check that the offsets fit,
// then write. The offset table, object numbers, profile list and hash change only after the tail
// is out, so a refused or rewound page leaves no trace in them and its numbers are used again.
PdfWriteStatus PdfDocumentWriter::AddPage(const PdfImage& image, const PagePlacement& placement,
                                          const PdfBodyWriter& body, const PdfTextLayer* text) {
    if (m_state != State::Open)
        return PdfWriteStatus::WrongState;
    if (!ValidImage(image) || !ValidPlacement(placement) || !body)
        return PdfWriteStatus::BadImage;
    // A PDF 1.3 reader knows no JPXDecode.
    const bool jpx = image.filter == PdfImageFilter::Jpx;
    if (jpx && m_version != PdfVersion::Pdf15)
        return PdfWriteStatus::BadImage;

    // A profile that does not describe the samples would mislead viewers
    // more than the device space does.
    const bool indexed = !image.palette.empty();
    const Profile* profile = nullptr;
    bool newProfile = false;
    std::uint64_t profileHash = 0;
    if (!indexed && IccProfileComponents(image.iccProfile) == image.components) {
        profileHash = Fnv(kFnvBasis, image.iccProfile.data(), image.iccProfile.size());
        for (const Profile& known : m_profiles) {
            // The hash is a quick filter; the bytes are compared as well, because two different
            // profiles may share a hash.
            if (known.hash == profileHash && known.bytes == image.iccProfile)
                profile = &known;
        }
        newProfile = profile == nullptr;
    }
    // The font's objects take their numbers before the first page that
    // draws text, and are written after the last page.
    const std::string layerText = text ? m_font.PageText(*text, placement) : std::string();
    const bool newFont = !layerText.empty() && m_fontObject == 0;
    const std::uint32_t fontObject = layerText.empty() ? 0 : newFont ? m_nextObject : m_fontObject;
    const std::uint32_t first = m_nextObject + (newFont ? PdfTextFont::kObjectCount : 0);
    const std::uint32_t profileObject = newProfile ? first : profile ? profile->object : 0;
    // Numbers run font, profile, image. In a new document without text or profile the image is 2,
    // page 3, contents 4, length 5, resources 6, and the next free number is 7. A new profile
    // takes 2 and moves the rest up by one.
    const std::uint32_t n = first + (newProfile ? 1 : 0);
    const std::int32_t imageIndex = static_cast<std::int32_t>(m_pageObjects.size());

    char profileBuffer[160];
    PdfText profileHead(profileBuffer, sizeof profileBuffer);
    if (newProfile)
        PdfAppend(profileHead, "%u 0 obj\r\n<</N %d/Alternate/%s/Length %llu>>\r\nstream\r\n",
                  profileObject, image.components, DeviceSpace(image.components),
                  static_cast<unsigned long long>(image.iccProfile.size()));

    std::string colorSpace;
    char small[160];
    if (indexed) {
        // An /Indexed space states its highest index, not its number of colours: 6 palette bytes
        // give 1, 768 give 255. ValidImage has excluded fewer than 3 bytes, so the subtraction
        // cannot wrap.
        std::snprintf(small, sizeof small, "[/Indexed/DeviceRGB %zu <",
                      image.palette.size() / 3 - 1);
        colorSpace = small + HexBytes(image.palette.data(), image.palette.size()) + ">]";
    } else if (profileObject != 0) {
        std::snprintf(small, sizeof small, "[/ICCBased %u 0 R]", profileObject);
        colorSpace = small;
    } else if (!jpx || image.jpxCodestream || image.jpxDeviceSpace) {
        // For a JP2 file without a matching profile and without jpxDeviceSpace the text stays
        // empty, and the head is then given a null colour space.
        colorSpace = std::string("/") + DeviceSpace(image.components);
    }
    // The /Decode entry travels at the end of the colour space text, so it must be added after the
    // space is chosen. It maps each of the four channels from 1 to 0, undoing the stored
    // inversion.
    if (image.components == 4 && image.adobeInverted)
        colorSpace += "/Decode[1 0 1 0 1 0 1 0]";
    const std::string filter = FilterText(image);
    const char* procSet = indexed ? "ImageI" : image.components == 1 ? "ImageB" : "ImageC";

    char headBuffer[kHeadSize];
    PdfText head(headBuffer, sizeof headBuffer);
    // The text layer can be of any length, so this buffer grows with it instead of being a fixed
    // array.
    std::vector<char> contentBuffer(kContentSize + layerText.size());
    PdfText content(contentBuffer.data(), contentBuffer.size());
    const double clip[4] = {placement.clipX, placement.clipY, placement.clipWidth,
                            placement.clipHeight};
    // A JP2 file states its own bit depth, and its colour space unless a
    // profile is declared.
    const bool statesDepth = jpx && !image.jpxCodestream;
    // The first step that fails stops the chain and the ones below; the page is then refused as
    // BadImage with nothing written.
    bool ok =
        PdfImageHead(head, n, filter.c_str(), statesDepth ? 0 : image.bitsPerComponent,
                     colorSpace.empty() ? nullptr : colorSpace.c_str(), image.width, image.height,
                     image.length) &&
        PdfContentText(content, placement.image, placement.clip ? clip : nullptr, imageIndex) &&
        (layerText.empty() || PdfAppend(content, "%s", layerText.c_str()));

    // Every offset is known before a byte is written, so a page that would
    // pass the ten digits is refused whole.
    const std::uint64_t start = m_output.Position();
    const std::uint64_t profileAt = start;
    // Counts exactly the three pieces written for a new profile further down: its head, its bytes
    // and the stream end without the terminating null.
    const std::uint64_t headAt =
        start +
        (newProfile ? profileHead.length + image.iccProfile.size() + sizeof kPdfStreamEnd - 1 : 0);
    const std::uint64_t bodyAt = headAt + head.length;
    std::uint64_t offset = bodyAt + image.length;

    // The page's content text becomes part of the tail, so its length is added to the fixed room.
    std::vector<char> tailBuffer(kTailSize + content.length);
    PdfText tail(tailBuffer.data(), tailBuffer.size());
    // The image's entry points two bytes past the start of the head text, while bodyAt is counted
    // from that start.
    std::uint64_t objectAt[5] = {headAt + 2, 0, 0, 0, 0};
    ok = ok && PdfAppend(tail, "%s", kPdfStreamEnd);
    offset += tail.length;
    std::size_t before = tail.length;
    // The tail first closes the image's stream, so the page object starts after that text. From
    // here each object's offset is noted before its text is added, and `offset` then grows by what
    // was added.
    objectAt[1] = offset;
    // The SideText temporaries live until the call returns, which is as long as their text
    // pointers are needed.
    ok = ok && PdfPageObject(tail, n + 1, SideText(placement.widthPt).text,
                             SideText(placement.heightPt).text, n + 2, n + 4);
    offset += tail.length - before;
    before = tail.length;
    objectAt[2] = offset;
    ok = ok && PdfContentsObject(tail, n + 2, n + 3, content.data);
    offset += tail.length - before;
    before = tail.length;
    objectAt[3] = offset;
    ok = ok && PdfLengthObject(tail, n + 3, content.length);
    offset += tail.length - before;
    before = tail.length;
    objectAt[4] = offset;
    ok = ok && PdfResourcesObject(tail, n + 4, procSet, imageIndex, n, fontObject);
    offset += tail.length - before;
    if (!ok)
        return PdfWriteStatus::BadImage;

    // The catalog follows the last page and the page tree the catalog:
    // both must still have ten-digit offsets.
    char catalogBuffer[96];
    PdfText catalog(catalogBuffer, sizeof catalogBuffer);
    PdfCatalogObject(catalog, n + 5);
    // Font objects are written after the last page, so room for them is kept as soon as this page
    // or an earlier one draws text.
    const std::uint64_t fontRoom =
        fontObject != 0 || m_fontObject != 0 ? PdfTextFont::kMaxObjectsSize : 0;
    // The separate test of the length is needed because a huge value could wrap the 64-bit sum
    // round to a small offset that would pass.
    if (offset + catalog.length + fontRoom > kPdfMaxXrefOffset || image.length > kPdfMaxXrefOffset)
        return PdfWriteStatus::TooLarge;

    if (newProfile && (!Put(profileHead.data, profileHead.length) ||
                       !Put(image.iccProfile.data(), image.iccProfile.size()) ||
                       !Put(kPdfStreamEnd, sizeof kPdfStreamEnd - 1)))
        return PdfWriteStatus::OutputFailed;
    if (!Put(head.data, head.length))
        return PdfWriteStatus::OutputFailed;
    // The position is checked besides the callback's own result, since one byte too many or too
    // few would shift every offset worked out for the tail. Rewinding to `start` also drops a
    // profile written just before.
    if (!body(m_output) || m_output.Position() != bodyAt + image.length) {
        if (!m_output.Rewind(start)) {
            m_state = State::Broken;
            return PdfWriteStatus::OutputFailed;
        }
        return PdfWriteStatus::BodyFailed;
    }
    if (!Put(tail.data, tail.length))
        return PdfWriteStatus::OutputFailed;

    // Slots are added in number order: font, profile, then the five page objects. Another order
    // would put offsets under the wrong object numbers.
    if (newFont) {
        m_fontObject = fontObject;
        m_offsets.resize(m_offsets.size() + PdfTextFont::kObjectCount, 0);  // set by Finish
    }
    if (newProfile) {
        Hash(profileHead.data, profileHead.length);
        Hash(image.iccProfile.data(), image.iccProfile.size());
        m_profiles.push_back({profileHash, image.iccProfile, profileObject, image.components});
        m_offsets.push_back(profileAt);
    }
    Hash(head.data, head.length);
    // The body went from the callback to the output without passing through here, so its length is
    // what enters the hash.
    Hash(&image.length, sizeof image.length);
    Hash(tail.data, tail.length);
    for (std::uint64_t at : objectAt)
        m_offsets.push_back(at);
    m_pageObjects.push_back(n + 1);
    // Equals m_offsets.size() again, as it did before the page.
    m_nextObject = n + 5;
    m_lastBodyOffset = bodyAt;
    return PdfWriteStatus::Ok;
}

// Builds and measures every text up to the page tree before the first Put, so the TooLarge return
// comes before any member has changed.
PdfWriteStatus PdfDocumentWriter::Finish(const PdfDocumentInfo& info) {
    if (m_state != State::Open || m_pageObjects.empty())
        return PdfWriteStatus::WrongState;

    const std::uint32_t catalogObject = m_nextObject;
    char catalogBuffer[96];
    PdfText catalog(catalogBuffer, sizeof catalogBuffer);
    PdfCatalogObject(catalog, catalogObject);

    char piece[64];
    PdfText treeHead(piece, sizeof piece);
    PdfPageTreeHead(treeHead);
    // `piece` is a scratch buffer used again and again below; each text has to be copied out of it
    // before the next one is built.
    std::string tree = treeHead.data;
    for (std::uint32_t page : m_pageObjects) {
        PdfText item(piece, sizeof piece);
        PdfPageListItem(item, page);
        tree += item.data;
    }
    // Drops the separator left after the last page's entry, before the closing text is added.
    if (tree.back() == ' ')
        tree.pop_back();
    PdfText treeTail(piece, sizeof piece);
    PdfPageTreeTail(treeTail, pageCount());
    tree += treeTail.data;

    const bool withInfo = !info.title.empty() || !info.author.empty() || !info.subject.empty() ||
                          !info.keywords.empty() || !info.date.empty();
    // A date alone is enough for an /Info. The catalog and the /Info take the next two numbers, in
    // the order their offsets are added below.
    const std::uint32_t infoObject = withInfo ? catalogObject + 1 : 0;
    std::string infoText;
    if (withInfo) {
        std::snprintf(piece, sizeof piece, "%u 0 obj\r\n<<", infoObject);
        infoText = piece;
        const std::pair<const char*, const std::string*> entries[] = {
            {"Title", &info.title},       {"Author", &info.author},     {"Subject", &info.subject},
            {"Keywords", &info.keywords}, {"CreationDate", &info.date}, {"ModDate", &info.date}};
        for (const auto& [key, value] : entries) {
            if (!value->empty())
                infoText += std::string("/") + key + " " + PdfString(*value);
        }
        infoText += ">>\r\nendobj\r\n";
    }

    std::vector<std::string> font;
    std::uint64_t fontSize = 0;
    if (m_fontObject != 0) {
        font = m_font.Objects(m_fontObject);
        for (const std::string& object : font)
            fontSize += object.size();
    }

    // Each page kept room for the font, the catalog and the page tree
    // after it; the /Info between them is checked here.
    const std::uint64_t fontAt = m_output.Position();
    const std::uint64_t catalogAt = fontAt + fontSize;
    const std::uint64_t infoAt = catalogAt + catalog.length;
    const std::uint64_t treeAt = infoAt + infoText.size();
    const std::uint64_t xrefAt = treeAt + tree.size();
    // The page tree is the last object written, so if its offset fits, all the others in the table
    // do too.
    if (treeAt > kPdfMaxXrefOffset)
        return PdfWriteStatus::TooLarge;

    std::uint64_t objectAt = fontAt;
    for (std::uint32_t k = 0; k < font.size(); ++k) {
        if (!Put(font[k].data(), font[k].size()))
            return PdfWriteStatus::OutputFailed;
        Hash(font[k].data(), font[k].size());
        // Fills the slots AddPage reserved with zeros when the first text page was added.
        m_offsets[m_fontObject + k] = objectAt;
        objectAt += font[k].size();
    }
    // The order has to match the sums above: catalogAt, infoAt and treeAt are worked out, not read
    // back from the output.
    if (!Put(catalog.data, catalog.length) || !Put(infoText.data(), infoText.size()) ||
        !Put(tree.data(), tree.size()))
        return PdfWriteStatus::OutputFailed;
    Hash(catalog.data, catalog.length);
    Hash(infoText.data(), infoText.size());
    Hash(tree.data(), tree.size());

    m_offsets[1] = treeAt;
    // The table's size is still m_nextObject here, so this lands at catalogObject and the /Info
    // right after it. With one page of objects 2 to 6 the catalog is entry 7 and the table has 8
    // lines, or 9 with an /Info.
    m_offsets.push_back(catalogAt);
    if (withInfo)
        m_offsets.push_back(infoAt);
    const std::uint32_t lines = static_cast<std::uint32_t>(m_offsets.size());

    // The cross-reference lines go out a block at a time.
    constexpr std::size_t kLinesPerBlock = 512;
    std::string block;
    PdfText xrefHead(piece, sizeof piece);
    PdfXrefHead(xrefHead, lines);
    block = xrefHead.data;
    char line[kPdfXrefLineSize];
    for (std::uint32_t object = 0; object < lines; ++object) {
        if (object == 0)
            PdfFreeXrefLine(line);
        else
            PdfXrefLine(line, m_offsets[object]);
        // The line's terminating null is left out, as the table's entries must follow each other
        // without a gap.
        block.append(line, kPdfXrefLineSize - 1);
        // With 1000 entries one block goes out after the 512th line; the other 488 stay in `block`
        // and are written together with the trailer.
        if ((object + 1) % kLinesPerBlock == 0) {
            if (!Put(block.data(), block.size()))
                return PdfWriteStatus::OutputFailed;
            block.clear();
        }
    }

    std::string extra;
    if (withInfo) {
        std::snprintf(piece, sizeof piece, " /Info %u 0 R", infoObject);
        extra = piece;
    }
    if (!info.date.empty()) {
        // No random source: the same pages and fields give the same /ID.
        unsigned char id[16];
        for (int k = 0; k < 8; ++k) {
            // Highest byte first: the first half of the hash fills bytes 0 to 7 and the second 8
            // to 15. All texts must have been hashed by now, or the /ID would not reflect them.
            id[k] = static_cast<unsigned char>(m_hash[0] >> (56 - 8 * k));
            id[8 + k] = static_cast<unsigned char>(m_hash[1] >> (56 - 8 * k));
        }
        const std::string hex = HexBytes(id, sizeof id);
        extra += " /ID [<" + hex + "><" + hex + ">]";
    }
    char endBuffer[256];
    PdfText end(endBuffer, sizeof endBuffer);
    // Both fit: the extra entries are at most some 80 characters.
    PdfTrailer(end, catalogObject, lines, extra.c_str());
    PdfEnd(end, xrefAt);
    block.append(end.data, end.length);
    if (!Put(block.data(), block.size()))
        return PdfWriteStatus::OutputFailed;
    // From here on Begin, AddPage and Finish all answer WrongState.
    m_state = State::Finished;
    return PdfWriteStatus::Ok;
}

}  // namespace quirelle
