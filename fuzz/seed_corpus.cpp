// Writes the JPEG headers of the probe's tests into a folder, as the
// fuzzers' seed corpus.
#include <cstdio>
#include <exception>

#include "tests/pdf/jpeg_samples.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    try {
        quirelle::testing::WriteJpegSamples(argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cannot write the starting corpus: %s\n", error.what());
        return 1;
    }
    return 0;
}
