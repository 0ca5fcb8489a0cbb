// Pictures decoded small for the preview, off the interface thread, and
// kept in a cache of bounded size.
//
// A JPEG that goes into the PDF as it is is decoded as stored (not turned)
// with libjpeg's scaled decoding, so a big photo never takes more memory
// than its small copy; its geometry carries the EXIF orientation, which
// the page matrix undoes exactly as in the PDF. Every other picture is
// decoded upright, as the converter does before it makes the page, and
// placed with orientation 1.
#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <optional>
#include <string>

#include "pdf/page_layout.h"
#include "platform/image_converter.h"
#include "ui/file_stamp.h"

namespace quirelle {

struct PreviewPicture {
    // No side longer than the loader's limit; null when the picture cannot
    // be shown, and then `reason` says why, for the user.
    QImage pixels;
    // What Create PDF gives the page layout for this picture (full size).
    PictureGeometry geometry;
    QString reason;
    // Set when the header looked right but decoding failed: the picture
    // gets no page after all (the decoder's words, as PictureClass gives
    // them).
    Reason unreadable;
};

class ThumbnailLoader : public QObject {
    Q_OBJECT

public:
    // `converter` reads the headers; it stays owned by the caller and must
    // outlive this object. `maxSide` bounds the decoded copies (1024: 4 MB
    // a picture at most).
    explicit ThumbnailLoader(ImageConverter& converter, int maxSide = 1024,
                             QObject* parent = nullptr);
    // Drops what has not started and waits for the decodes under way.
    ~ThumbnailLoader() override;

    // The small copy of the picture as the file is now, when it is in the
    // cache. Otherwise nothing, and it is decoded in the background (once,
    // however often it is asked for); Loaded tells when it is ready.
    std::optional<PreviewPicture> Request(const QString& path);

    // Forgets the requests that have not started, so that a user going
    // quickly down the list waits only for the row they stop at.
    void DropQueued();

    int maxSide() const { return m_maxSide; }

    // Waits until nothing is decoding (tests, benchmarks).
    void WaitForIdle();

signals:
    void Loaded(const QString& path);
    // Decoding found what the header did not tell: the picture cannot be
    // read (`reason` as in PictureClass).
    void FoundUnreadable(const QString& path, const Reason& reason);

private:
    struct Entry {
        FileStamp stamp;
        PreviewPicture picture;
    };
    void Store(const QString& path, const FileStamp& stamp, const PreviewPicture& picture);

    ImageConverter& m_converter;  // not owned
    const int m_maxSide;
    QCache<QString, Entry> m_cache;  // cost: kilobytes of pixels
    QSet<QString> m_pending;
    QThreadPool m_pool;
};

// Decodes `path` for the preview on the calling thread (what the loader runs
// in the background).
PreviewPicture LoadPreviewPicture(const QString& path, int maxSide, ImageConverter& converter);

}  // namespace quirelle
