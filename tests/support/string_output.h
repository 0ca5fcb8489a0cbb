// A PDF writer's output in memory: the document grows in one string.
#pragma once

#include <cstdint>
#include <string>

#include "pdf/pdf_document_writer.h"

namespace quirelle::testing {

class StringOutput : public PdfOutput {
public:
    bool Write(const void* data, std::size_t size) override {
        bytes.append(static_cast<const char*>(data), size);
        return true;
    }
    std::uint64_t Position() const override { return bytes.size(); }
    bool Rewind(std::uint64_t position) override {
        if (position > bytes.size())
            return false;
        bytes.resize(position);
        return true;
    }
    std::string bytes;
};

}  // namespace quirelle::testing
