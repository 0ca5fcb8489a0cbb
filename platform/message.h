// What the program tells the user, as data: an id and the fields its words
// name. Nothing below the front ends writes prose; each front end lays a
// message out from the one table of texts (message_texts.h), in the user's
// language: one line on the console, sentences in a message box.
#pragma once

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "pdf/page_layout.h"

namespace quirelle {

enum class MessageKind {
    Information,  // a confirmation (information icon)
    Warning,      // something was left out; the job went on
    Error,        // the job or command could not do its work
    Detail,       // what a run did on the way, for those who ask (--verbose); no box
};

// Why something went wrong with a file: the end of a sentence that begins
// with the file's name ("... cannot be read: the file is missing").
enum class ReasonId {
    None,
    // Reading a picture.
    Missing,         // cannot be read: the file is missing
    NotRegularFile,  // cannot be read: it is not a regular file
    Unreadable,      // cannot be read: {error}
    UnknownFormat,   // is not a picture format this program can read
    Damaged,         // cannot be decoded: the picture is damaged or incomplete
    DamagedOrLarge,  // cannot be decoded: damaged, or larger than {limit}
    NotDecoded,      // cannot be decoded
    TooLarge,        // is too large: {width} x {height} pixels, the limit is {limit}
    NoSuchFrame,     // has no frame {number}
    NoMemory,        // cannot be converted: there is not enough memory
    DecoderMissing,  // cannot be read: its decoder is missing ({detail}); install again
    // Making its page.
    NoPixels,         // holds no pixels
    TooLargeForJpeg,  // {width} x {height} pixels, a side of a JPEG at most {number}
    NotEncoded,       // cannot be encoded as JPEG: {detail}
    NotCompressed,    // cannot be compressed
    NotTwoColours,    // cannot be stored as a picture of two colours
    CopyNotCreated,   // its converted copy cannot be created in {folder}: {error}
    CopyNotWritten,   // its converted copy cannot be written to {folder}: {error}
    NotConverted,     // could not be read or turned into a PDF page
    CopyVanished,     // could not be staged: its converted copy vanished
    CopyNotReadBack,  // could not be staged: its converted copy could not be read back
    Changed,          // changed while the PDF was being made
    PdfTooLarge,      // would make the PDF larger than its format allows
    NotDeclarable,    // cannot be declared as a PDF image
    PartlyDamaged,    // is damaged: only part of it may show
    DataTooShort,     // is damaged: its header declares {width} x {height}, more than its data
    NotRecognised,    // its text could not be recognised: {detail}
    // The output and the working files.
    System,             // {error} alone, the system's words
    OutputNotOpened,    // the output could not be opened ({error})
    FileNotCreated,     // the file could not be created in that folder ({error})
    PermissionsNotSet,  // the file's permissions could not be set ({error})
    NoTemporaryFile,    // no temporary file could be made in {folder} ({error})
    NotWritten,         // the document could not be written ({error})
    NotSaved,           // the document could not be saved to the disk ({error})
    NotPutInPlace,      // the file could not be put in place ({error})
    FileNotClosed,      // the file could not be closed ({error})
    NotReadBack,        // the document could not be read back ({error})
    DescriptorNotOpen,  // {path} names a descriptor that is not open
    LinkLoops,          // {path} is a symbolic link that loops
    LinkIntoMissing,    // {path} is a symbolic link into the folder {folder}, which is missing
    // A page layout (lengths in points, shown in `unit`).
    NegativeMargin,  // the margin must be a length of 0 or more
    PaperSide,       // the paper {pageWidth} x {pageHeight}: each side must be 3 to 14400 pt
    MarginTooWide,   // the margin {margin} is too wide
    MarginNoRoom,    // the margin {margin} leaves no room on a page of {pageWidth} x {pageHeight}
    Count,           // not a reason: how many there are (new ones go above)
};

struct Reason {
    ReasonId id = ReasonId::None;
    int error = 0;            // errno: {error} in the system's words (EIO when 0)
    std::uint64_t width = 0;  // pixels
    std::uint64_t height = 0;
    std::uint64_t limit = 0;  // pixels
    std::int64_t number = 0;  // a frame, a side length in pixels
    std::filesystem::path path;
    std::filesystem::path folder;
    std::string detail;    // a library's own words, shown as they are
    double pageWidth = 0;  // points
    double pageHeight = 0;
    double margin = 0;
    LengthUnit unit = LengthUnit::Pt;

    Reason() = default;
    Reason(ReasonId reasonId, int errorNumber = 0) : id(reasonId), error(errorNumber) {}
    explicit operator bool() const { return id != ReasonId::None; }
    bool operator==(const Reason&) const = default;
};

// Why a file cannot be read, from the errno of opening or reading it; EINVAL
// stands for a file that is not a regular one (as SourceFile reports it).
inline Reason UnreadableFile(int error) {
    if (error == ENOENT)
        return ReasonId::Missing;
    if (error == EINVAL)
        return ReasonId::NotRegularFile;
    return Reason(ReasonId::Unreadable, error);
}

// A layout's problem as a reason, its lengths to be shown in `unit`.
inline Reason LayoutReason(const LayoutProblem& problem, LengthUnit unit = LengthUnit::Pt) {
    Reason reason;
    switch (problem.kind) {
        case LayoutProblem::Kind::None:
            return reason;
        case LayoutProblem::Kind::NegativeMargin:
            reason.id = ReasonId::NegativeMargin;
            break;
        case LayoutProblem::Kind::PaperSide:
            reason.id = ReasonId::PaperSide;
            break;
        case LayoutProblem::Kind::MarginTooWide:
            reason.id = ReasonId::MarginTooWide;
            break;
        case LayoutProblem::Kind::MarginNoRoom:
            reason.id = ReasonId::MarginNoRoom;
            break;
    }
    reason.pageWidth = problem.pageWidth;
    reason.pageHeight = problem.pageHeight;
    reason.margin = problem.margin;
    reason.unit = unit;
    return reason;
}

// The reason as the console shows it (English unless a translation is
// installed); for test failures and logs.
std::ostream& operator<<(std::ostream& out, const Reason& reason);

enum class MessageId {
    None,
    // The Create-PDF job.
    Saved,                // PDF Saved in File:\n{file}
    CantCreate,           // Can't Create\n{file}: the working folder, in {folder}
    NoPictures,           // the list is empty
    Cancelled,            // stopped: nothing was written
    PictureUnreadable,    // {picture} {reason}: the system failed reading it; nothing written
    StagingFailed,        // a picture could not be staged in {folder}: {reason}; nothing written
    NoMemoryAlone,        // not enough memory for {picture} even alone; nothing written
    OutputFailed,         // the PDF could not be saved in {file}: {reason}
    NoPage,               // no picture made a page; {file} kept; items
    LeftOut,              // counts[0] left out, counts[1] damaged; items
    NoOutput,             // no output file was given
    OutputRefused,        // the output {file} cannot be written: {reason}
    OutputIsFolder,       // {file} is a folder
    OutputFolderMissing,  // {folder} does not exist
    OutputNotInFolder,    // {folder} is not a folder
    OutputFolderLocked,   // this user may not make files in {folder}
    OutputIsPicture,      // the PDF would be written over {picture}
    LayoutRefused,        // {reason}: a layout reason
    BadQuality,           // the quality {number} is not 1..100
    // Pictures and folders given on the command line.
    FolderUnreadable,       // the folder {file} cannot be read: {reason}
    FolderEmpty,            // the folder {file} holds no pictures this program reads
    FileSkipped,            // {file} was skipped: not the name of a picture (Detail)
    FileSkippedHidden,      // {file} was skipped: it is hidden (Detail)
    FileSkippedNotRegular,  // {file} was skipped: not a regular file (Detail)
    ListUnreadable,         // the list of names {file} cannot be read: {reason}
    NothingGiven,           // no pictures to put in the PDF; {file} not written
    Stopped,                // stopped by the signal {word}; {file} kept
    NotWritten,             // no PDF was written (when nothing else was said)
    // OCR.
    OcrLanguageMissing,  // the OCR language {word} is not in {folder}; its package {file}
    OcrModuleMissing,    // the OCR module {file} cannot be loaded: {word}; nothing written
    TextNotFound,        // counts[0] pages have no text: recognition failed; items
    Count,               // not a message: how many there are (new ones go above)
};

// One picture of a message about several: its line names it and says why.
struct MessageItem {
    std::filesystem::path picture;
    Reason reason;
    bool operator==(const MessageItem&) const = default;
};

struct Message {
    MessageId id = MessageId::None;
    MessageKind kind = MessageKind::Error;
    std::filesystem::path picture;     // {picture}
    std::filesystem::path file;        // {file}: the output, a folder given, a name
    std::filesystem::path folder;      // {folder}: where something was to be made
    Reason reason;                     // {reason}
    std::int64_t number = 0;           // {number}
    std::uint64_t counts[2] = {0, 0};  // %n of the sentences that count
    std::string word;                  // {word}: a signal's name, ...
    std::vector<MessageItem> items;    // one line each, after the text

    Message() = default;
    Message(MessageId messageId, MessageKind messageKind) : id(messageId), kind(messageKind) {}
    explicit operator bool() const { return id != MessageId::None; }
};

// The message as the console shows it, items after it; for test failures.
std::ostream& operator<<(std::ostream& out, const Message& message);

}  // namespace quirelle
