/*
 * Screens out JPEG files with unreadable headers and hands everything else, including files that
 * cannot be opened, to the wrapped converter.
 */
#include "ui/checked_probe.h"

#include <QFile>
#include <QImageReader>

#include "platform/qt_paths.h"

namespace quirelle {

PictureProbe CheckedProbeConverter::Probe(const std::filesystem::path& source) {
    QFile file(FromPath(source));
    if (file.open(QIODevice::ReadOnly)) {
        // Peeking leaves the file position at the start, where the reader below must begin; a file
        // under three bytes fails the size test.
        const QByteArray head = file.peek(3);
        if (head.size() == 3 && static_cast<unsigned char>(head[0]) == 0xFF &&
            static_cast<unsigned char>(head[1]) == 0xD8 &&
            static_cast<unsigned char>(head[2]) == 0xFF) {
            QImageReader reader(&file, "jpeg");
            // The size comes from the same header parse that fails.
            if (!reader.size().isValid()) {
                PictureProbe refused;
                refused.reason = "cannot be decoded: the picture is damaged or incomplete";
                return refused;
            }
        }
    }
    return m_converter.Probe(source);
}

}  // namespace quirelle
