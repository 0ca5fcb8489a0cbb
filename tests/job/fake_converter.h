// An ImageConverter for job tests that needs no image library: a JPEG
// source (any kind, Exif or progressive too) becomes a baseline JFIF JPEG
// of the same size; a file holding "PICTURE <w>x<h>" becomes one of that
// size; anything else fails with a reason. Every conversion is recorded.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/image_converter.h"

namespace quirelle::testing {

inline const Reason kFakeUnreadable{ReasonId::UnknownFormat};

// Writes a stand-in for a non-JPEG picture of the given size.
void WriteFakePicture(const std::filesystem::path& file, int width, int height);

class FakeConverter : public ImageConverter {
public:
    ConversionResult Convert(const std::filesystem::path& source, const FileAt& target,
                             const ConversionOptions& options) override;
    PictureProbe Probe(const std::filesystem::path& source) override;
    std::vector<FileFilter> ReadableFormats() override { return {}; }

    std::vector<std::filesystem::path> Sources() const;
    std::vector<ConversionOptions> Options() const;
    std::size_t ThreadCount() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::filesystem::path> m_sources;
    std::vector<ConversionOptions> m_options;
    std::map<std::filesystem::path, int> m_memoryFailures;  // conversions that ran out so far
    std::set<std::thread::id> m_threads;
};

}  // namespace quirelle::testing
