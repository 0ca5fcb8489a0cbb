// The system's text for an errno value, safe to call from several threads.
#pragma once

#include <cstring>
#include <string>

namespace quirelle {

inline std::string SystemReason(int error) {
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not be in buffer.
    return strerror_r(error, buffer, sizeof buffer);
}

}  // namespace quirelle
