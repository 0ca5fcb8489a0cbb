/*
 * Turns a Message or a Reason into the words a user reads. LayOutMessage finds the message's row,
 * translates its parts, fills their {name} fields and joins them for a box or for a single line. A
 * {reason} field leads on to ReasonText, which does the same with the table of reasons. Both use
 * the one filler, Filled, and differ in the function that looks a field up. Sentences that count
 * go through TranslateCount, and names bound for a single line through EscapeControls. The tables
 * never change, but translations apply only if their translators are installed before a text is
 * laid out.
 */
#include "platform/message_texts.h"

#include <QCoreApplication>
#include <QString>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ostream>

#include "platform/system_reason.h"

namespace quirelle {
namespace {

// The contexts under which translations are looked up. The QT_TRANSLATE macros in the tables spell
// the same words out, because lupdate collects literals from the source and cannot follow a
// constant. If the two ever differ, the lookup misses and the English text is shown.
constexpr const char* kMessageContext = "Message";
constexpr const char* kReasonContext = "Reason";

// What a piece of a message is, for its place in the layout.
enum class Role {
    Heading,   // a fixed text that ends in a line break, followed by its subject
    Subject,   // what the heading is about: a field
    Sentence,  // one or more sentences
    Advice,    // what to do about it
};

// One piece of a message. The text is the English source, which is also the key of its
// translation; it is translated and filled anew each time a message is laid out, so the table
// holds no language.
struct Part {
    Role role;
    const char* text;
    // Sentences that count: shown only when counts[count] is above 0, in
    // the plural form for it; `singular` is the English text for 1.
    int count = -1;
    // Stays null for a part that does not count. A part that does count needs it, or a count of 1
    // would read "1 pictures" when no translation is installed. The translation files do not know
    // this text: their key is the plural one.
    const char* singular = nullptr;
};

// Everything fixed about one message. The order of the parts matters within a role, since
// sentences are joined in the order they stand here; between roles the layout decides, with the
// heading first and the advice last.
struct Row {
    MessageId id;
    const char* caption;  // null: the program's name
    std::vector<Part> parts;
};

// The table is built on the first call and lives until the program ends, so a pointer to a row may
// be kept. A message whose id has no row is laid out as nothing at all, so each new MessageId that
// can be shown needs one here. The {names} must be among those MessageField knows, for any other
// is shown with its braces. A `count` must be 0 or 1, as Message::counts has two places.
const std::vector<Row>& MessageRows() {
    static const std::vector<Row> rows = {
        {MessageId::Saved,
         QT_TRANSLATE_NOOP("Message", "Saved:"),
         {{Role::Heading, QT_TRANSLATE_NOOP("Message", "PDF Saved in File:\n")},
          {Role::Subject, "{file}"}}},
        {MessageId::CantCreate,
         nullptr,
         {{Role::Heading, QT_TRANSLATE_NOOP("Message", "Can't Create\n")},
          {Role::Subject, "{file}"},
          {Role::Sentence,
           QT_TRANSLATE_NOOP("Message", "No working folder could be made in {folder} ({reason}).")},
          {Role::Advice,
           QT_TRANSLATE_NOOP("Message",
                             "Check that this folder exists and that you may write to "
                             "it, then try again.")}}},
        {MessageId::NoPictures,
         nullptr,
         {{Role::Sentence,
           QT_TRANSLATE_NOOP("Message",
                             "There are no pictures in the list, so no PDF was written.")},
          {Role::Advice,
           QT_TRANSLATE_NOOP("Message", "Add pictures to the list, then create the PDF again.")}}},
        {MessageId::Cancelled,
         nullptr,
         {{Role::Sentence, QT_TRANSLATE_NOOP("Message", "Cancelled: nothing was written.")}}},
        {MessageId::PictureUnreadable,
         nullptr,
         {{Role::Sentence, QT_TRANSLATE_NOOP("Message", "The picture {picture} {reason}.")},
          {Role::Sentence,
           QT_TRANSLATE_NOOP("Message", "Nothing was written, and {file} was left as it was.")},
          {Role::Advice, QT_TRANSLATE_NOOP("Message",
                                           "Try again; if it fails again, check the disk that "
                                           "holds the picture.")}}},
        {MessageId::StagingFailed,
         nullptr,
         {{Role::Sentence, QT_TRANSLATE_NOOP("Message",
                                             "A picture could not be staged in the working folder "
                                             "{folder}: {reason}.")},
          {Role::Sentence,
           QT_TRANSLATE_NOOP("Message", "Nothing was written, and {file} was left as it was.")},
          {Role::Advice,
           QT_TRANSLATE_NOOP("Message", "Free some disk space there, then try again.")}}},
        {MessageId::NoMemoryAlone,
         nullptr,
         {{Role::Sentence, QT_TRANSLATE_NOOP("Message",
                                             "There is not enough memory to convert {picture}, "
                                             "even on its own.")},
          {Role::Sentence,
           QT_TRANSLATE_NOOP("Message", "Nothing was written, and {file} was left as it was.")},
          {Role::Advice, QT_TRANSLATE_NOOP("Message",
                                           "Close other programs, or give the conversions more "
                                           "memory, then try again.")}}},
        {MessageId::OutputFailed,
         nullptr,
         {{Role::Sentence,
           QT_TRANSLATE_NOOP("Message", "The PDF could not be saved in {file}: {reason}.")},
          {Role::Sentence,
           QT_TRANSLATE_NOOP("Message", "An existing file there was left as it was.")},
          {Role::Advice, QT_TRANSLATE_NOOP("Message",
                                           "Choose another folder or name, or free some disk "
                                           "space, then try again.")}}},
        {MessageId::NoPage,
         nullptr,
         {{Role::Sentence, QT_TRANSLATE_NOOP("Message",
                                             "No page could be made, so no PDF was written and "
                                             "{file} was left as it was.")},
          {Role::Advice, QT_TRANSLATE_NOOP("Message",
                                           "Add pictures that this program can read, then create "
                                           "the PDF again.")}}},
        {MessageId::LeftOut,
         nullptr,
         {{Role::Sentence,
           QT_TRANSLATE_N_NOOP("Message",
                               "%n pictures were left out of the PDF. The other pages keep their "
                               "order."),
           0, "%n picture was left out of the PDF. The other pages keep their order."},
          {Role::Sentence,
           QT_TRANSLATE_N_NOOP("Message", "%n pictures are damaged: only part of each may show."),
           1, "%n picture is damaged: only part of it may show."}}},
        {MessageId::NoOutput,
         nullptr,
         {{Role::Sentence, QT_TRANSLATE_NOOP("Message", "No output file was given.")},
          {Role::Advice, QT_TRANSLATE_NOOP("Message", "Name the PDF file to write.")}}},
        {MessageId::OutputRefused,
         nullptr,
         {{Role::Sentence, QT_TRANSLATE_NOOP("Message", "The PDF cannot be written: {reason}.")},
          {Role::Advice, QT_TRANSLATE_NOOP("Message", "Choose another name for it.")}}},
        {MessageId::OutputIsFolder,
         nullptr,
         {{Role::Sentence, QT_TRANSLATE_NOOP("Message", "{file} is a folder.")},
          {Role::Advice, QT_TRANSLATE_NOOP("Message", "Give the name of the PDF file to write.")}}},
        {MessageId::OutputFolderMissing,
         nullptr,
         {{Role::Sentence, QT_TRANSLATE_NOOP("Message",
                                             "The PDF cannot be written in {folder}, because that "
                                             "folder does not exist.")},
          {Role::Advice, QT_TRANSLATE_NOOP("Message", "Make it, or choose another place.")}}},
        {MessageId::OutputNotInFolder,
         nullptr,
         {{Role::Sentence, QT_TRANSLATE_NOOP("Message",
                                             "The PDF cannot be written in {folder}, because it is "
                                             "not a folder.")},
          {Role::Advice, QT_TRANSLATE_NOOP("Message", "Choose another place.")}}},
        {MessageId::OutputFolderLocked,
         nullptr,
         {{Role::Sentence, QT_TRANSLATE_NOOP("Message",
                                             "The PDF cannot be written in {folder}, because this "
                                             "user may not make files there.")},
          {Role::Advice, QT_TRANSLATE_NOOP("Message", "Choose another place.")}}},
        {MessageId::OutputIsPicture,
         nullptr,
         {{Role::Sentence, QT_TRANSLATE_NOOP("Message",
                                             "The PDF would be written over the picture {picture}, "
                                             "so nothing was written.")},
          {Role::Advice, QT_TRANSLATE_NOOP("Message", "Choose another name for the PDF.")}}},
        {MessageId::LayoutRefused,
         nullptr,
         {{Role::Sentence,
           QT_TRANSLATE_NOOP("Message", "The page layout cannot be used: {reason}.")},
          {Role::Advice,
           QT_TRANSLATE_NOOP("Message", "Choose another paper size or a smaller margin.")}}},
        {MessageId::BadQuality,
         nullptr,
         {{Role::Sentence, QT_TRANSLATE_NOOP("Message",
                                             "The JPEG quality must be a whole number from 1 to "
                                             "100, not {number}.")}}},
        {MessageId::FolderUnreadable,
         nullptr,
         {{Role::Sentence,
           QT_TRANSLATE_NOOP("Message", "The folder {file} cannot be read: {reason}.")},
          {Role::Sentence, QT_TRANSLATE_NOOP("Message", "Nothing was taken from it.")}}},
        {MessageId::FolderEmpty,
         nullptr,
         {{Role::Sentence, QT_TRANSLATE_NOOP("Message",
                                             "The folder {file} holds no pictures this program "
                                             "reads, so nothing was taken from it.")}}},
        {MessageId::FileSkipped,
         nullptr,
         {{Role::Sentence, QT_TRANSLATE_NOOP("Message",
                                             "Skipped {file}: its name is not that of a picture "
                                             "this program reads.")}}},
        {MessageId::FileSkippedHidden,
         nullptr,
         {{Role::Sentence,
           QT_TRANSLATE_NOOP("Message",
                             "Skipped {file}: it is hidden (its name starts with a dot).")}}},
        {MessageId::FileSkippedNotRegular,
         nullptr,
         {{Role::Sentence,
           QT_TRANSLATE_NOOP("Message", "Skipped {file}: it is not a regular file.")}}},
        {MessageId::ListUnreadable,
         nullptr,
         {{Role::Sentence,
           QT_TRANSLATE_NOOP("Message",
                             "The list of names {file} cannot be read: {reason}, so nothing was "
                             "written.")},
          {Role::Advice, QT_TRANSLATE_NOOP("Message",
                                           "Name a file that holds one name a line, or - for "
                                           "standard input.")}}},
        {MessageId::NothingGiven,
         nullptr,
         {{Role::Sentence, QT_TRANSLATE_NOOP("Message",
                                             "There are no pictures to put in the PDF, so {file} "
                                             "was not written.")},
          {Role::Advice,
           QT_TRANSLATE_NOOP("Message", "Name pictures, or folders that hold some.")}}},
        {MessageId::Stopped,
         nullptr,
         {{Role::Sentence, QT_TRANSLATE_NOOP("Message",
                                             "Stopped by {word}, so nothing was written and {file} "
                                             "was left as it was.")}}},
        {MessageId::NotWritten,
         nullptr,
         {{Role::Sentence, QT_TRANSLATE_NOOP("Message", "No PDF was written.")}}},
        {MessageId::OcrLanguageMissing,
         nullptr,
         {{Role::Sentence,
           QT_TRANSLATE_NOOP("Message",
                             "The OCR language {word} is not installed in {folder}, "
                             "so nothing was written.")},
          {Role::Advice, QT_TRANSLATE_NOOP("Message",
                                           "Install the package {file}, or choose another "
                                           "language.")}}},
        {MessageId::OcrModuleMissing,
         nullptr,
         {{Role::Sentence,
           QT_TRANSLATE_NOOP("Message",
                             "Text cannot be recognised: the OCR module {file} cannot be loaded "
                             "({word}), so nothing was written.")},
          {Role::Advice, QT_TRANSLATE_NOOP("Message",
                                           "Install Quirelle again, or make the PDF without "
                                           "OCR.")}}},
        {MessageId::TextNotFound,
         nullptr,
         {{Role::Sentence,
           QT_TRANSLATE_N_NOOP("Message",
                               "The text of %n pictures could not be recognised: their pages show "
                               "them, but cannot be searched."),
           0,
           "The text of %n picture could not be recognised: its page shows it, but cannot be "
           "searched."}}},
    };
    return rows;
}

//: One picture of a list: its name, then what became of it.
constexpr const char* kItem = QT_TRANSLATE_NOOP("Message", "{picture} {reason}");

// Ties a reason to the end of a sentence. The texts have no full stop, since the message around
// them supplies it: "The picture {picture} {reason}." A new ReasonId needs a row in the table
// below, or its reason comes out empty, and its {names} must be among those ReasonField knows.
struct ReasonRow {
    ReasonId id;
    const char* text;
};

// Each follows a file's name: "photo.png cannot be read: ...".
constexpr ReasonRow kReasonRows[] = {
    {ReasonId::Missing, QT_TRANSLATE_NOOP("Reason", "cannot be read: the file is missing")},
    {ReasonId::NotRegularFile,
     QT_TRANSLATE_NOOP("Reason", "cannot be read: it is not a regular file")},
    {ReasonId::Unreadable, QT_TRANSLATE_NOOP("Reason", "cannot be read: {error}")},
    {ReasonId::UnknownFormat,
     QT_TRANSLATE_NOOP("Reason", "is not a picture format this program can read")},
    {ReasonId::Damaged,
     QT_TRANSLATE_NOOP("Reason", "cannot be decoded: the picture is damaged or incomplete")},
    {ReasonId::DamagedOrLarge,
     QT_TRANSLATE_NOOP("Reason",
                       "cannot be decoded: the picture is damaged, or larger than {limit}")},
    {ReasonId::NotDecoded, QT_TRANSLATE_NOOP("Reason", "cannot be decoded")},
    {ReasonId::TooLarge, QT_TRANSLATE_NOOP("Reason",
                                           "is too large: {width} x {height} pixels, the limit is "
                                           "{limit}; scale it down and add it again")},
    {ReasonId::NoSuchFrame, QT_TRANSLATE_NOOP("Reason", "has no frame {number}")},
    {ReasonId::NoMemory,
     QT_TRANSLATE_NOOP("Reason", "cannot be converted: there is not enough memory")},
    {ReasonId::DecoderMissing,
     QT_TRANSLATE_NOOP(
         "Reason", "cannot be read: its decoder is missing ({detail}); install Quirelle again")},
    {ReasonId::NoPixels, QT_TRANSLATE_NOOP("Reason", "holds no pixels")},
    {ReasonId::TooLargeForJpeg,
     QT_TRANSLATE_NOOP("Reason",
                       "is too large for a JPEG page: {width} x {height} "
                       "pixels, a side may have at most {number}")},
    {ReasonId::NotEncoded, QT_TRANSLATE_NOOP("Reason", "cannot be encoded as JPEG: {detail}")},
    {ReasonId::NotCompressed, QT_TRANSLATE_NOOP("Reason", "cannot be compressed")},
    {ReasonId::NotTwoColours,
     QT_TRANSLATE_NOOP("Reason", "cannot be stored as a picture of two colours")},
    {ReasonId::CopyNotCreated,
     QT_TRANSLATE_NOOP("Reason", "its converted copy cannot be created in {folder}: {error}")},
    {ReasonId::CopyNotWritten,
     QT_TRANSLATE_NOOP("Reason", "its converted copy cannot be written to {folder}: {error}")},
    {ReasonId::NotConverted,
     QT_TRANSLATE_NOOP("Reason", "could not be read or turned into a PDF page")},
    {ReasonId::CopyVanished,
     QT_TRANSLATE_NOOP("Reason",
                       "could not be staged: its converted copy vanished from the working folder")},
    {ReasonId::CopyNotReadBack,
     QT_TRANSLATE_NOOP("Reason", "could not be staged: its converted copy could not be read back")},
    {ReasonId::Changed, QT_TRANSLATE_NOOP("Reason",
                                          "changed while the PDF was being made; add it again once "
                                          "it is complete")},
    {ReasonId::PdfTooLarge, QT_TRANSLATE_NOOP("Reason",
                                              "would make the PDF larger than its format allows "
                                              "(10 GB); put it in a second PDF")},
    {ReasonId::NotDeclarable, QT_TRANSLATE_NOOP("Reason", "cannot be declared as a PDF image")},
    {ReasonId::PartlyDamaged, QT_TRANSLATE_NOOP("Reason", "is damaged: only part of it may show")},
    {ReasonId::DataTooShort, QT_TRANSLATE_NOOP("Reason",
                                               "is damaged: its header declares {width} x {height} "
                                               "pixels, more than its data can hold")},
    {ReasonId::NotRecognised, QT_TRANSLATE_NOOP("Reason", "could not be recognised: {detail}")},
    {ReasonId::System, "{error}"},
    {ReasonId::OutputNotOpened,
     QT_TRANSLATE_NOOP("Reason", "the output could not be opened ({error})")},
    {ReasonId::FileNotCreated,
     QT_TRANSLATE_NOOP("Reason", "the file could not be created in that folder ({error})")},
    {ReasonId::PermissionsNotSet,
     QT_TRANSLATE_NOOP("Reason", "the file's permissions could not be set ({error})")},
    {ReasonId::NoTemporaryFile,
     QT_TRANSLATE_NOOP("Reason", "no temporary file could be made in {folder} ({error})")},
    {ReasonId::NotWritten,
     QT_TRANSLATE_NOOP("Reason", "the document could not be written ({error})")},
    {ReasonId::NotSaved,
     QT_TRANSLATE_NOOP("Reason", "the document could not be saved to the disk ({error})")},
    {ReasonId::NotPutInPlace,
     QT_TRANSLATE_NOOP("Reason", "the file could not be put in place ({error})")},
    {ReasonId::FileNotClosed,
     QT_TRANSLATE_NOOP("Reason", "the file could not be closed ({error})")},
    {ReasonId::NotReadBack,
     QT_TRANSLATE_NOOP("Reason", "the document could not be read back ({error})")},
    {ReasonId::DescriptorNotOpen,
     QT_TRANSLATE_NOOP("Reason", "{path} names a descriptor that is not open")},
    {ReasonId::LinkLoops, QT_TRANSLATE_NOOP("Reason", "{path} is a symbolic link that loops")},
    {ReasonId::LinkIntoMissing, QT_TRANSLATE_NOOP("Reason",
                                                  "{path} is a symbolic link into the folder "
                                                  "{folder}, which does not exist")},
    {ReasonId::NegativeMargin,
     QT_TRANSLATE_NOOP("Reason", "the margin must be a length of 0 or more")},
    {ReasonId::PaperSide, QT_TRANSLATE_NOOP("Reason",
                                            "the paper {pageWidth} x {pageHeight} {unit} cannot be "
                                            "used: each side must be {least} to {most} {unit}")},
    {ReasonId::MarginTooWide,
     QT_TRANSLATE_NOOP("Reason",
                       "the margin {margin} {unit} is too wide: a page side "
                       "can be at most {most} {unit}")},
    {ReasonId::MarginNoRoom,
     QT_TRANSLATE_NOOP("Reason",
                       "the margin {margin} {unit} leaves no room for the picture on a page of "
                       "{pageWidth} x {pageHeight} {unit}")},
};

// Looks the text up in the translators installed at that moment. A text without a translation
// comes back unchanged, which is how English is shown, and how a bare "{error}" passes through.
std::string Translated(const char* context, const char* text) {
    return QCoreApplication::translate(context, text).toStdString();
}

// A field's value as the layout shows it.
std::string Shown(const std::string& value, MessageLayout layout) {
    // A line break in a file name would split a message that must stay on one line, so there it is
    // spelled out as a backslash and an n. A box can hold several lines and gets the value as it
    // is.
    return layout == MessageLayout::Line ? EscapeControls(value) : value;
}

// `text` with each {name} replaced by what `field` gives for it; a name
// it does not know stays as it is.
template <typename Field>
std::string Filled(const std::string& text, const Field& field) {
    // Goes through the text once, from left to right: copies what stands before a brace, asks for
    // the name between the braces, and goes on after the closing one. With "{picture} {reason}"
    // the first round yields the picture's name, the second copies the space and yields the
    // reason.
    std::string out;
    out.reserve(text.size() + 64);
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('{', at);
        const std::size_t close = open == std::string::npos ? open : text.find('}', open);
        // No opening brace is left, or one that is never closed: the rest is plain text. For a
        // missing opening brace `close` was set to npos as well, so this one test covers both.
        if (close == std::string::npos) {
            out.append(text, at, std::string::npos);
            break;
        }
        out.append(text, at, open - at);
        const std::string name = text.substr(open + 1, close - open - 1);
        std::string value;
        // The value goes straight to the output and is not searched for fields itself. A file
        // called "{word}.pdf" is therefore shown under that name, whatever the message's own word
        // is. A value set by a call that returns false is not used.
        if (field(name, value))
            out += value;
        else
            out.append(text, open, close - open + 1);
        at = close + 1;
    }
    return out;
}

// A limit in the shortest exact form. 100'000'000 is a whole number of millions and gives "100
// megapixels", 1'000'000 gives "1 megapixel", while 1'500'000 would lose its half and so gives
// "1500000 pixels". The test for `whole` keeps 0 from becoming "0 megapixels".
std::string PixelsText(std::uint64_t pixels) {
    const std::uint64_t whole = pixels / 1'000'000;
    if (whole * 1'000'000 == pixels && whole > 0) {
        return TranslateCount(kReasonContext, QT_TRANSLATE_N_NOOP("Reason", "%n megapixels"),
                              "%n megapixel", static_cast<long long>(whole));
    }
    return TranslateCount(kReasonContext, QT_TRANSLATE_N_NOOP("Reason", "%n pixels"), "%n pixel",
                          static_cast<long long>(pixels));
}

// Gives the value of one {name} in a reason's text, or returns false for a name that reasons do
// not have, which Filled then leaves in place. Paths and a library's words may hold control
// characters and go through Shown; numbers and lengths are made here and need not. {least} and
// {most} are not fields of the reason: they come from the limits of the page layout, in the
// reason's unit, so that the sentence and the lengths in it agree.
bool ReasonField(const Reason& reason, MessageLayout layout, const std::string& name,
                 std::string& value) {
    // A reason may be made without an errno. Asking for the words of error 0 would describe a
    // success in a sentence about a failure, so a general input/output error takes its place.
    if (name == "error")
        value = SystemReason(reason.error != 0 ? reason.error : EIO);
    else if (name == "width")
        value = std::to_string(reason.width);
    else if (name == "height")
        value = std::to_string(reason.height);
    else if (name == "limit")
        value = PixelsText(reason.limit);
    else if (name == "number")
        value = std::to_string(reason.number);
    else if (name == "path")
        value = Shown(reason.path.string(), layout);
    else if (name == "folder")
        value = Shown(reason.folder.string(), layout);
    else if (name == "detail")
        value = Shown(reason.detail, layout);
    else if (name == "pageWidth")
        value = LengthText(reason.pageWidth, reason.unit);
    else if (name == "pageHeight")
        value = LengthText(reason.pageHeight, reason.unit);
    else if (name == "margin")
        value = LengthText(reason.margin, reason.unit);
    else if (name == "least")
        value = LengthText(kMinPageSidePt, reason.unit);
    else if (name == "most")
        value = LengthText(kMaxPageSidePt, reason.unit);
    else if (name == "unit")
        value = std::string(UnitWord(reason.unit));
    else
        return false;
    return true;
}

// The counterpart of ReasonField for the text of a message. The two sets of names are separate
// though some are spelled alike: {folder} here is the message's folder, while {folder} inside the
// reason's own text is the reason's. {reason} is expanded in full by ReasonText with the same
// layout, so the names in it are escaped for a single line too.
bool MessageField(const Message& message, MessageLayout layout, const std::string& name,
                  std::string& value) {
    if (name == "picture")
        value = Shown(message.picture.string(), layout);
    else if (name == "file")
        value = Shown(message.file.string(), layout);
    else if (name == "folder")
        value = Shown(message.folder.string(), layout);
    else if (name == "reason")
        value = ReasonText(message.reason, layout);
    else if (name == "number")
        value = std::to_string(message.number);
    else if (name == "word")
        value = Shown(message.word, layout);
    else
        return false;
    return true;
}

// Null for an id without a row, which includes None and Count. The search is linear, as the table
// is short and a message is laid out only now and then to be read by a person.
const Row* FindRow(MessageId id) {
    for (const Row& row : MessageRows()) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

// Text that follows `text` in the same paragraph.
void Append(std::string& text, const std::string& more, const char* separator) {
    // An empty piece adds no separator, and neither does the first piece. This lets the layout
    // join optional parts without asking which of them are there: a message without a heading does
    // not begin with ": ", and one without advice does not end in a blank.
    if (more.empty())
        return;
    if (!text.empty())
        text += separator;
    text += more;
}

// The length of the UTF-8 sequence at `at`, or 0 when the bytes there are
// not one (overlong forms, surrogates and values past U+10FFFF included).
std::size_t Utf8Length(std::string_view text, std::size_t at) {
    // The byte is made unsigned before it is compared, because a plain char may be signed and 0xc2
    // would then be a negative number. `at` must lie inside the text, as the lead byte is read
    // before any check of the length.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned value = 0;
    // The lead byte gives the length and the top bits of the value. The ranges leave out 0xc0 and
    // 0xc1, which could only begin overlong forms of ASCII, and 0xf5 and above, which lie past
    // U+10FFFF. ASCII and stray continuation bytes end in the last branch and give 0.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        value = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        value = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0;
    }
    // A name cut off in the middle of a character, say one that ends in e2 82, must be refused
    // before the loop reads beyond its end.
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80)
            return 0;
        // Each continuation byte adds six bits. For e2 82 ac the value goes from 0x2 to 0x82 to
        // 0x20ac, the euro sign.
        value = (value << 6) | (byte(at + i) & 0x3f);
    }
    // What the lead byte alone could not rule out is checked on the finished value. e0 80 80 comes
    // to 0 and is overlong, ed a0 80 comes to 0xd800 and is a surrogate, and f4 90 80 80 comes to
    // 0x110000, past the last code point. Two-byte forms need no test here, as their lead byte
    // starts at 0xc2.
    const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    if (overlong || (value >= 0xd800 && value <= 0xdfff) || value > 0x10ffff)
        return 0;
    return length;
}

// Writes a byte as a backslash, an x and two digits, so 0x1b becomes \x1b. With the closing null
// that is five characters, exactly the size of the buffer; the unsigned type matters, as a
// negative char would be widened to an int and print as eight digits.
void AppendHex(std::string& out, unsigned char byte) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02x", byte);
    out += hex;
}

}  // namespace

// Makes text from outside fit to be printed on one line of a terminal: control characters and
// bytes that are not valid UTF-8 are spelled out, everything else is copied. Letters of any script
// survive, since whole sequences are recognised by Utf8Length first.
std::string EscapeControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // ASCII is settled here, one byte at a time. The common controls get their familiar short
        // forms, the others and DEL (0x7f) their hexadecimal value. Utf8Length is thus asked only
        // about bytes from 0x80 up, and its 0 can only mean a broken sequence.
        if (c < 0x80) {
            if (c == '\n')
                out += "\\n";
            else if (c == '\t')
                out += "\\t";
            else if (c == '\r')
                out += "\\r";
            else if (c < 0x20 || c == 0x7f)
                AppendHex(out, c);
            else
                out += static_cast<char>(c);
            ++i;
            continue;
        }
        const std::size_t length = Utf8Length(text, i);
        // U+0080..U+009F are controls too (CSI among them).
        const bool c1 = length == 2 && c == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0;
        // A control from the upper range is valid UTF-8 of two bytes and both are spelled out: c2
        // 9b becomes \xc2\x9b. From a broken sequence only the first byte is taken, so that
        // reading resumes at the next one: in c3 28 the c3 is spelled out and the 28 is still
        // shown as an opening bracket.
        if (length == 0 || c1) {
            for (std::size_t k = 0; k < (c1 ? 2 : 1); ++k)
                AppendHex(out, static_cast<unsigned char>(text[i + k]));
            i += c1 ? 2 : 1;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

// The filler for texts outside the two tables, with the names and values given on the spot. When a
// name is given twice the first one counts. The values are inserted as they are, so a caller that
// prints on one line must pass them through EscapeControls itself.
std::string FillFields(const std::string& text,
                       std::initializer_list<std::pair<std::string_view, std::string>> fields) {
    return Filled(text, [&](const std::string& name, std::string& value) {
        for (const auto& [known, given] : fields) {
            if (known == name) {
                value = given;
                return true;
            }
        }
        return false;
    });
}

// Picks the plural form through Qt, which chooses by the rules of the translation's language and
// puts the number in place of %n. `plural` is the key of the translation; `singular` is used only
// when no translation was found.
std::string TranslateCount(const char* context, const char* plural, const char* singular,
                           long long count) {
    // Qt takes an int, so larger counts are held at INT_MAX instead of wrapping round. A negative
    // one becomes 0, because for Qt a negative number means that there is no count, and %n would
    // stay in the text.
    const int n = count > INT_MAX ? INT_MAX : static_cast<int>(count < 0 ? 0 : count);
    // The null is Qt's disambiguation, which these texts do not use; it is there only to reach the
    // parameter for the count.
    const QString translated = QCoreApplication::translate(context, plural, nullptr, n);
    // Qt does not say whether it found a translation, so the English plural is filled in the same
    // way for comparison. For 1 and no translation both sides read "1 pictures were left out...",
    // which is equal, and the singular text is used. A translated text differs and is kept, even
    // for 1.
    QString untranslated = QString::fromUtf8(plural);
    untranslated.replace(QLatin1String("%n"), QString::number(n));
    // No translation took it: English has one form for 1 and one for the rest.
    if (translated == untranslated && n == 1 && singular) {
        QString one = QString::fromUtf8(singular);
        return one.replace(QLatin1String("%n"), QString::number(n)).toStdString();
    }
    return translated.toStdString();
}

// The reason as the end of a sentence, without the file's name in front and without a full stop.
// None has no row and gives an empty string, as does any other id that the table lacks. Fields are
// filled after the translation, so a translator may put them in another order.
std::string ReasonText(const Reason& reason, MessageLayout layout) {
    for (const ReasonRow& row : kReasonRows) {
        if (row.id == reason.id) {
            return Filled(Translated(kReasonContext, row.text),
                          [&](const std::string& name, std::string& value) {
                              return ReasonField(reason, layout, name, value);
                          });
        }
    }
    return {};
}

std::ostream& operator<<(std::ostream& out, const Reason& reason) {
    return out << ReasonText(reason, MessageLayout::Line);
}

// The text and its items on a single line, parted by " | ". The caption is left out, as it is
// meant for the title of a box. An id without a row prints nothing.
std::ostream& operator<<(std::ostream& out, const Message& message) {
    const MessageText laid = LayOutMessage(message, MessageLayout::Line);
    out << laid.text;
    for (const auto& item : laid.items)
        out << " | " << item;
    return out;
}

// Builds the text in two steps: each part is translated, filled and collected by its role, then
// the roles are joined. In a box a blank line follows the heading and the advice starts on a line
// of its own; on a single line they are joined by ": " and a space. CantCreate thus reads "Can't
// Create out.pdf: No working folder could be made in ... Check that this folder exists ...".
MessageText LayOutMessage(const Message& message, MessageLayout layout) {
    MessageText laid;
    const Row* row = FindRow(message.id);
    // Returns before the items are looked at, so for an unknown id these are dropped as well.
    if (!row)
        return laid;
    const auto fill = [&](const std::string& text) {
        return Filled(text, [&](const std::string& name, std::string& value) {
            return MessageField(message, layout, name, value);
        });
    };
    if (row->caption)
        laid.caption = Translated(kMessageContext, row->caption);

    std::string heading;
    std::string sentences;
    std::string advice;
    for (const Part& part : row->parts) {
        std::string text;
        if (part.count >= 0) {
            // One message can carry sentences for several counts. LeftOut with counts of 2 and 0
            // says only that two pictures were left out; with 0 and 1 it says only that one is
            // damaged. With both at 0 the text is empty, though the items are still listed.
            const std::uint64_t n = message.counts[part.count];
            if (n == 0)
                continue;
            text = TranslateCount(kMessageContext, part.text, part.singular,
                                  static_cast<long long>(n));
        } else if (part.role == Role::Subject) {
            // A subject is a bare field such as "{file}", with no words to translate, so the
            // translators are not asked.
            text = part.text;
        } else {
            text = Translated(kMessageContext, part.text);
        }
        // Comes after the translation, so that the text looked up is still the fixed one with its
        // {names}. Filled in earlier, a file's name would become part of the key and no
        // translation would be found.
        text = fill(text);
        switch (part.role) {
            case Role::Heading:
                // Its line break parts it from its subject in a box; on one
                // line a space does.
                if (layout == MessageLayout::Line) {
                    // A loop, since a translation may end in more line breaks than the English
                    // text, or in none. The single space added afterwards makes "PDF Saved in
                    // File:" and the name one phrase in either case.
                    while (!text.empty() && text.back() == '\n')
                        text.pop_back();
                    text += ' ';
                }
                heading += text;
                break;
            case Role::Subject:
                heading += text;
                break;
            case Role::Sentence:
                Append(sentences, text, " ");
                break;
            case Role::Advice:
                Append(advice, text, " ");
                break;
        }
    }
    std::string body = sentences;
    // Sentences stand before advice whatever their order in the row: what happened comes first,
    // what to do about it second. For a message that has only advice, Append leaves the separator
    // out.
    Append(body, advice, layout == MessageLayout::Box ? "\n" : " ");
    laid.text = heading;
    if (!body.empty())
        Append(laid.text, body, layout == MessageLayout::Box ? "\n\n" : ": ");

    for (const MessageItem& item : message.items) {
        // The items stay apart from the text, so that each front end can list them in its own way.
        // Even this short pattern is translated, as a language may want the reason before the
        // name. Each item is filled from its own picture and reason, not from those of the
        // message; the message's other fields are not known here.
        std::string line = Filled(Translated(kMessageContext, kItem),
                                  [&](const std::string& name, std::string& value) {
                                      if (name == "picture") {
                                          value = Shown(item.picture.string(), layout);
                                          return true;
                                      }
                                      if (name == "reason") {
                                          value = ReasonText(item.reason, layout);
                                          return true;
                                      }
                                      return false;
                                  });
        laid.items.push_back(std::move(line));
    }
    return laid;
}

}  // namespace quirelle
