// The command line of quirelle-cli (see CliHelpText for every option).
// Arguments are taken as the bytes the system gave, so that any file name
// reaches the job unchanged whatever its encoding.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pdf/page_layout.h"
#include "pdf/pdf_document_writer.h"
#include "platform/image_converter.h"

namespace quirelle {

struct CliOptions {
    PageLayout layout;
    bool quiet = false;
    bool verbose = false;
    unsigned threads = 0;  // 0: one per core
    Compression compression = Compression::Auto;
    ColourMode colour = ColourMode::Keep;
    int quality = 75;
    bool allFrames = false;
    int quarterTurns = 0;                   // --rotate: every page turned clockwise
    std::vector<std::string> ocrLanguages;  // --ocr: empty for no OCR
    bool turnUpright = true;                // false with --no-upright
    std::uint64_t memoryBudget = 0;         // bytes; 0: from the available memory
    PdfDocumentInfo info;
    bool toStandardOutput = false;              // -o -
    std::filesystem::path output;               // empty with toStandardOutput
    std::vector<std::filesystem::path> inputs;  // pictures and folders, in the order given
    // --files-from: a file of names (or "-", standard input) whose names go
    // before inputs[before], so that they keep their place among the others.
    struct NameList {
        std::filesystem::path file;
        std::size_t before = 0;
        bool operator==(const NameList&) const = default;
    };
    std::vector<NameList> lists;
};

struct CliParse {
    enum class Action { Run, ShowHelp, ShowVersion, BadUsage };
    Action action = Action::BadUsage;
    CliOptions options;
    std::string text;  // the help, the version, or what is wrong with the usage
};

// `arguments` includes the program name first, as argv gives it. A long
// option may be shortened to any start of its name that no other option
// shares; a lone "-" names no picture (see --files-from).
CliParse ParseCliArguments(const std::vector<std::string>& arguments);

// The --help text: every option with its default, and the picture formats
// a folder is searched for.
std::string CliHelpText();

// "now", "YYYY-MM-DD", "YYYY-MM-DDTHH:MM" or "YYYY-MM-DDTHH:MM:SS" (UTC) as
// the document date "D:YYYYMMDDHHmmSSZ"; false when the text is none of them.
bool ParseDocumentDate(const std::string& text, std::string& pdfDate);

}  // namespace quirelle
