// The command line of quirelle-cli:
//   quirelle-cli [-l|--landscape] [-q|--quiet] [-j|--threads N] -o OUTPUT.pdf PICTURE|FOLDER...
#pragma once

#include <QStringList>

#include <filesystem>
#include <string>
#include <vector>

namespace quirelle {

struct CliOptions {
    bool landscape = false;
    bool quiet = false;
    unsigned threads = 0;  // 0: one per core
    std::filesystem::path output;
    std::vector<std::filesystem::path> inputs;  // pictures and folders, in the order given
};

struct CliParse {
    enum class Action { Run, ShowHelp, ShowVersion, BadUsage };
    Action action = Action::BadUsage;
    CliOptions options;
    std::string text;  // the help, the version, or what is wrong with the usage
};

// `arguments` includes the program name first, as QCoreApplication gives it.
CliParse ParseCliArguments(const QStringList& arguments);

}  // namespace quirelle
