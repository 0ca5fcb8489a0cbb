// Where the PDF writer's user-facing warnings go. The writer knows nothing
// of windows or consoles; its caller decides how a warning is shown.
#pragma once

#include <string>

namespace quirelle {

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // One modal warning; returns when the user has acknowledged it.
    virtual void Warn(const std::string& text) = 0;
};

}  // namespace quirelle
