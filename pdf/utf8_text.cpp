#include "pdf/utf8_text.h"

namespace quirelle {

std::size_t WholeUtf8Prefix(const char* text, std::size_t length) {
    std::size_t start = length;
    // A sequence is at most four bytes: look back at most three for its lead.
    for (std::size_t back = 0; back < 4 && start > 0; ++back) {
        --start;
        auto byte = static_cast<unsigned char>(text[start]);
        if ((byte & 0xC0) != 0x80) {
            std::size_t need = 1;
            if (byte >= 0xF0)
                need = 4;
            else if (byte >= 0xE0)
                need = 3;
            else if (byte >= 0xC0)
                need = 2;
            return start + need <= length ? length : start;
        }
    }
    return length;
}

}  // namespace quirelle
