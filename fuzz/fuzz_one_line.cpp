// Any message text made into the console's one line: the line holds no
// line break, and every other byte of the text survives in order.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/console_prompts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string line = quirelle::OneLine(text);
    if (line.find('\n') != std::string::npos || line.find('\r') != std::string::npos)
        __builtin_trap();
    // The text's own bytes, less its line breaks, appear in the line in order.
    std::size_t at = 0;
    for (char c : text) {
        if (c == '\n' || c == '\r')
            continue;
        at = line.find(c, at);
        if (at == std::string::npos)
            __builtin_trap();
        ++at;
    }
    return 0;
}
