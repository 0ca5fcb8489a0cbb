// Where the PDF writer's user-facing warnings go. The writer knows nothing
// of windows or consoles; its caller decides how a warning is shown.
#pragma once

#include <cstdio>
#include <string>

namespace quirelle {

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // One modal warning; returns when the user has acknowledged it.
    virtual void Warn(const std::string& text) = 0;
    // One plain line of the writer's own (the page-limit line), with its
    // line end. Standard output unless overridden, for example to drop it
    // under a quiet option.
    virtual void Print(const std::string& line) {
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
    }
};

}  // namespace quirelle
