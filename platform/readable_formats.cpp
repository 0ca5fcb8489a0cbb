#include "platform/readable_formats.h"

#include <QImageReader>

#include <algorithm>
#include <cctype>

namespace quirelle {

const std::vector<std::string>& ReadableExtensions() {
    static const std::vector<std::string> extensions = [] {
        // Decoded through libheif and libjxl, which Qt knows nothing of; and
        // the names the start-up table gives to BMP and JPEG files.
        std::vector<std::string> list = {"heic", "heif", "hif", "avif",
                                         "jxl",  "dib",  "rle", "jfif"};
        for (const QByteArray& format : QImageReader::supportedImageFormats())
            list.push_back(format.toLower().toStdString());
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        return list;
    }();
    return extensions;
}

bool IsReadablePictureName(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (name.empty() || name.front() == '.' || dot == std::string::npos || dot + 1 == name.size())
        return false;
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto& known = ReadableExtensions();
    return std::binary_search(known.begin(), known.end(), extension);
}

}  // namespace quirelle
