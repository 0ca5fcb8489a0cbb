// The natural name order on arbitrary names: it must be a strict weak
// order (irreflexive, asymmetric, transitive) and total, so that every
// listing of a folder sorts the same way whatever the names hold.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "job/picture_names.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Three names, split at the first two zero bytes.
    std::vector<std::string> names(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && names.size() < 3)
            names.emplace_back();
        else
            names.back().push_back(static_cast<char>(data[i]));
    }
    names.resize(3);
    using quirelle::NaturalNameLess;
    for (const auto& a : names) {
        if (NaturalNameLess(a, a))
            __builtin_trap();
        for (const auto& b : names) {
            const bool ab = NaturalNameLess(a, b);
            const bool ba = NaturalNameLess(b, a);
            if (ab && ba)
                __builtin_trap();
            if (!ab && !ba && a != b)
                __builtin_trap();  // distinct names never tie
            for (const auto& c : names) {
                if (ab && NaturalNameLess(b, c) && !NaturalNameLess(a, c))
                    __builtin_trap();
            }
        }
    }
    return 0;
}
