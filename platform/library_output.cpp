#include "platform/library_output.h"

#include <cstdio>
#include <iostream>

namespace quirelle {

void KeepLibrariesOffStandardError() {
    std::ios_base::sync_with_stdio(false);
    // glibc's stderr is a variable that a program may set: every library
    // that prints through it now prints into the null device.
    if (std::FILE* null = std::fopen("/dev/null", "we"))
        stderr = null;
}

}  // namespace quirelle
