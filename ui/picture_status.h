// What Create PDF will do with each picture, found in the background from
// the pictures' headers, and the small mark each list row shows for it.
//
// The classification runs on a private thread pool; results come back on
// the interface thread. A result is kept for the file as it was read (its
// modification time and size): a file changed since is read again.
#pragma once

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <memory>
#include <optional>

#include "job/picture_class.h"
#include "platform/image_converter.h"
#include "ui/file_stamp.h"

class QModelIndex;

namespace quirelle {

class PictureListModel;

class PictureStatusCache : public QObject {
    Q_OBJECT

public:
    // `converter` stays owned by the caller, must outlive this object and
    // be safe to use from several threads at once.
    explicit PictureStatusCache(ImageConverter& converter, QObject* parent = nullptr);
    // Drops what has not started and waits for the headers being read.
    ~PictureStatusCache() override;

    // The class of the picture as the file is now, when known. Otherwise
    // nothing, and the file is read in the background (once, however often
    // it is asked for); Classified tells when it is known.
    std::optional<PictureClass> Request(const QString& path);
    // What is known, without looking at the file or starting anything.
    std::optional<PictureClass> Known(const QString& path) const;

    // A picture whose header looked right but which failed to decode (the
    // preview found out): it gets no page, for `reason`, until its file
    // changes.
    void LearnUnreadable(const QString& path, const Reason& reason);

    // How Create PDF stores converted pictures and their colours. A change
    // forgets every class and reads the pictures again as they are asked
    // for.
    void SetConversion(Compression compression, ColourMode colour);
    Compression compression() const { return m_compression; }
    ColourMode colour() const { return m_colour; }

    // Waits until nothing is being read any more (for tests and benchmarks;
    // the results still arrive through the event loop).
    void WaitForIdle();

signals:
    void Classified(const QString& path);

private:
    struct Entry {
        FileStamp stamp;
        PictureClass found;
        bool learned = false;  // from decoding, which outranks the header
    };
    void Store(const QString& path, unsigned generation, const FileStamp& stamp,
               const PictureClass& found);

    ImageConverter& m_converter;  // not owned
    Compression m_compression = Compression::Auto;
    ColourMode m_colour = ColourMode::Keep;
    // Bumped by SetConversion so that answers to an older question are dropped.
    unsigned m_generation = 0;
    QHash<QString, Entry> m_known;
    QSet<QString> m_pending;
    QThreadPool m_pool;
};

// The short text a row's tooltip gives for a class, under the path.
QString StatusText(const PictureClass& found);
// The mark of a class; a blank mark of the same size while it is unknown.
QIcon StatusMark(const std::optional<PictureClass>& found);

// Keeps the statuses of a picture list's rows up to date: each row gets
// the class of its picture once known (the model shows it as the row's
// mark and in its tooltip). Rows are followed as they are inserted, so the
// list's owner only inserts.
class StatusMarks : public QObject {
    Q_OBJECT

public:
    // Neither the model nor the cache is owned; both must outlive this
    // object.
    StatusMarks(PictureListModel* model, PictureStatusCache* cache, QObject* parent = nullptr);

    // Asks for every row again (after the files may have changed, or the
    // lossless choice did).
    void RefreshAll();

private:
    void MarkRows(int first, int last);
    void Collect(const QString& path);
    void ApplyArrived();

    PictureListModel* m_model;
    PictureStatusCache* m_cache;
    // Results arrive one by one; rows are walked once per batch of them.
    QSet<QString> m_arrived;
    QTimer m_batch;
};

}  // namespace quirelle
