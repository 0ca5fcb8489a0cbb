// Any argument list given to quirelle-cli (the input split at zero bytes):
// the parse ends in one of its actions, and a run it allows is one the
// job can take.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/cli_options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments = {"quirelle-cli"};
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    if (!current.empty())
        arguments.push_back(current);

    using quirelle::CliParse;
    const CliParse parse = quirelle::ParseCliArguments(arguments);
    const auto& o = parse.options;
    switch (parse.action) {
        case CliParse::Action::Run:
            // The pictures come as arguments or from the lists of names.
            if (o.output.empty() == !o.toStandardOutput || (o.inputs.empty() && o.lists.empty()))
                __builtin_trap();
            for (const auto& list : o.lists) {
                if (list.file.empty() || list.before > o.inputs.size())
                    __builtin_trap();
            }
            for (const auto& input : o.inputs) {
                if (input.empty())
                    __builtin_trap();
            }
            if (o.quality < 1 || o.quality > 100 || o.threads > 256 ||
                !quirelle::CheckLayout(o.layout).ok())
                __builtin_trap();
            if (!o.info.date.empty() && o.info.date.size() != 17)
                __builtin_trap();
            break;
        case CliParse::Action::BadUsage: {
            const std::string tail = " (see quirelle-cli --help).";
            if (parse.text.size() <= tail.size() ||
                parse.text.compare(parse.text.size() - tail.size(), tail.size(), tail) != 0)
                __builtin_trap();
            break;
        }
        case CliParse::Action::ShowHelp:
        case CliParse::Action::ShowVersion:
            if (parse.text.empty())
                __builtin_trap();
            break;
    }
    return 0;
}
