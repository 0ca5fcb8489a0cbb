#include "tests/job/fake_converter.h"

#include <turbojpeg.h>

#include <cstdio>
#include <fstream>

#include "tests/support/jpeg_fixtures.h"

namespace quirelle::testing {

void WriteFakePicture(const std::filesystem::path& file, int width, int height) {
    std::ofstream(file, std::ios::binary) << "PICTURE " << width << "x" << height << "\n";
}

ConversionResult FakeConverter::ConvertToJpeg(const std::filesystem::path& source,
                                              const std::filesystem::path& target) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sources.push_back(source);
        m_threads.insert(std::this_thread::get_id());
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(source, ec))
        return {false, "the file could not be opened"};
    Bytes bytes = ReadFileBytes(source);
    int width = 0;
    int height = 0;
    if (bytes.size() > 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
        tjhandle handle = tjInitDecompress();
        int subsampling = 0;
        int colorspace = 0;
        if (tjDecompressHeader3(handle, bytes.data(), bytes.size(), &width, &height, &subsampling,
                                &colorspace) != 0)
            width = height = 0;
        tjDestroy(handle);
    } else {
        std::string text(bytes.begin(), bytes.end());
        if (std::sscanf(text.c_str(), "PICTURE %dx%d", &width, &height) != 2)
            width = height = 0;
    }
    if (width <= 0 || height <= 0)
        return {false, kFakeUnreadableReason};
    WriteFileBytes(target, MakeJfifJpeg(width, height));
    return {true, {}};
}

std::vector<std::filesystem::path> FakeConverter::Sources() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sources;
}

std::size_t FakeConverter::ThreadCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_threads.size();
}

}  // namespace quirelle::testing
