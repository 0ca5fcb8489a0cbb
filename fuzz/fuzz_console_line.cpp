// Messages whose fields are any bytes, laid out for the console: every line
// is one line, nothing in it a terminal would act on, and escaping it again
// changes nothing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/message_texts.h"

namespace {

void CheckLine(const std::string& line) {
    for (unsigned char c : line) {
        if (c < 0x20 || c == 0x7f)
            __builtin_trap();
    }
    if (quirelle::EscapeControls(line) != line)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // The first byte picks the message and the reason; the rest fills every
    // field that holds text from outside (names, a library's words).
    const int pick = size > 0 ? data[0] : 0;
    const std::string text = size > 0 ? bytes.substr(1) : bytes;
    quirelle::Message message(quirelle::MessageId(1 + pick % (int(quirelle::MessageId::Count) - 1)),
                              quirelle::MessageKind::Error);
    message.picture = text;
    message.file = text;
    message.folder = text;
    message.word = text;
    message.counts[0] = message.counts[1] = size;
    message.reason.id = quirelle::ReasonId(1 + pick % (int(quirelle::ReasonId::Count) - 1));
    message.reason.path = text;
    message.reason.folder = text;
    message.reason.detail = text;
    message.items.push_back({text, message.reason});
    const quirelle::MessageText laid =
        quirelle::LayOutMessage(message, quirelle::MessageLayout::Line);
    CheckLine(laid.text);
    for (const std::string& item : laid.items)
        CheckLine(item);
    return 0;
}
