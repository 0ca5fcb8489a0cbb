#include "ui/picture_status.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>

#include "platform/message_texts.h"
#include "platform/qt_paths.h"
#include "ui/picture_list_model.h"

namespace quirelle {

namespace {

// Reading headers waits on the disk more than on the processor; a few
// threads keep a slow disk busy without crowding out the decoders of the
// preview.
constexpr int kClassifyThreads = 3;
// Results that arrive within this many milliseconds are put on the rows
// together, so a list of thousands is walked a few times, not thousands.
constexpr int kBatchMs = 40;

enum class MarkKind { Unknown, Kept, Converted, Lossless, Unreadable, Damaged };

MarkKind KindOf(const std::optional<PictureClass>& found) {
    if (!found)
        return MarkKind::Unknown;
    switch (found->handling) {
        case PictureHandling::KeptAsIs:
            return found->damaged ? MarkKind::Damaged : MarkKind::Kept;
        case PictureHandling::KeptGroup4:
        case PictureHandling::KeptJpeg2000:
            return MarkKind::Kept;
        case PictureHandling::Converted:
            return MarkKind::Converted;
        case PictureHandling::Lossless:
        case PictureHandling::OneBit:
            return MarkKind::Lossless;
        case PictureHandling::None:
            break;
    }
    return MarkKind::Unreadable;
}

// A disc in the colour of the kind with a white sign on it, drawn at any
// size so that the mark stays sharp on dense screens.
QPixmap DrawMark(MarkKind kind, int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    if (kind == MarkKind::Unknown)
        return pixmap;
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / 16.0, side / 16.0);
    static const QColor kColours[] = {
        {},
        {0x2e, 0x9e, 0x44},
        {0x1f, 0x6f, 0xd0},
        {0x8a, 0x4f, 0xc8},
        {0xd0, 0x30, 0x2a},
        {0xe0, 0x8a, 0x00}};
    p.setPen(Qt::NoPen);
    p.setBrush(kColours[int(kind)]);
    p.drawEllipse(QRectF(1, 1, 14, 14));
    QPen sign(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(sign);
    p.setBrush(Qt::NoBrush);
    switch (kind) {
        case MarkKind::Kept:  // a tick: goes in as it is
            p.drawPolyline(QPolygonF({{4.5, 8.3}, {7.0, 10.8}, {11.5, 5.5}}));
            break;
        case MarkKind::Converted: {  // a turning arrow: made anew
            p.drawArc(QRectF(4.5, 4.5, 7, 7), 30 * 16, 270 * 16);
            QPainterPath head;
            head.moveTo(12.6, 3.6);
            head.lineTo(12.6, 7.4);
            head.lineTo(8.8, 7.4);
            head.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawPath(head);
            break;
        }
        case MarkKind::Lossless:  // an equals sign: every pixel stays
            p.drawLine(QPointF(5, 6.3), QPointF(11, 6.3));
            p.drawLine(QPointF(5, 9.7), QPointF(11, 9.7));
            break;
        case MarkKind::Damaged:  // an exclamation mark: a page, but part may be missing
            p.drawLine(QPointF(8, 4.2), QPointF(8, 8.8));
            p.drawPoint(QPointF(8, 11.6));
            break;
        case MarkKind::Unreadable:  // a cross: no page
            p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
            p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
            break;
        case MarkKind::Unknown:
            break;
    }
    return pixmap;
}

}  // namespace

PictureStatusCache::PictureStatusCache(ImageConverter& converter, QObject* parent)
    : QObject(parent), m_converter(converter) {
    m_pool.setMaxThreadCount(kClassifyThreads);
}

PictureStatusCache::~PictureStatusCache() {
    m_pool.clear();
    m_pool.waitForDone();
}

std::optional<PictureClass> PictureStatusCache::Known(const QString& path) const {
    const auto it = m_known.constFind(path);
    if (it == m_known.constEnd())
        return std::nullopt;
    return it->found;
}

std::optional<PictureClass> PictureStatusCache::Request(const QString& path) {
    const auto it = m_known.constFind(path);
    if (it != m_known.constEnd() && it->stamp == StampOf(path))
        return it->found;
    if (m_pending.contains(path))
        return std::nullopt;
    m_pending.insert(path);
    const unsigned generation = m_generation;
    const Compression compression = m_compression;
    const ColourMode colour = m_colour;
    QPointer<PictureStatusCache> self(this);
    ImageConverter* converter = &m_converter;
    m_pool.start([self, path, generation, compression, colour, converter] {
        // The stamp is taken before the header is read: a file written
        // meanwhile then looks changed and is read again.
        const FileStamp stamp = StampOf(path);
        const PictureClass found = ClassifyPicture(ToPath(path), compression, *converter, colour);
        // The destructor waits for this task, so the object is still there;
        // the QPointer only guards the queued call against a later delete.
        QMetaObject::invokeMethod(
            self.data(),
            [self, path, generation, stamp, found] {
                if (self)
                    self->Store(path, generation, stamp, found);
            },
            Qt::QueuedConnection);
    });
    return std::nullopt;
}

void PictureStatusCache::Store(const QString& path, unsigned generation, const FileStamp& stamp,
                               const PictureClass& found) {
    if (generation != m_generation)
        return;
    m_pending.remove(path);
    const auto it = m_known.constFind(path);
    if (it != m_known.constEnd() && it->learned && it->stamp == stamp)
        return;
    m_known.insert(path, {stamp, found});
    emit Classified(path);
}

void PictureStatusCache::LearnUnreadable(const QString& path, const Reason& reason) {
    PictureClass found;
    found.reason = reason;
    m_known.insert(path, {StampOf(path), found, true});
    emit Classified(path);
}

void PictureStatusCache::SetConversion(Compression compression, ColourMode colour) {
    if (compression == m_compression && colour == m_colour)
        return;
    m_compression = compression;
    m_colour = colour;
    ++m_generation;
    m_pool.clear();
    // What decoding found holds whatever the choice.
    m_known.removeIf([](const auto& it) { return !it.value().learned; });
    m_pending.clear();
}

void PictureStatusCache::WaitForIdle() {
    m_pool.waitForDone();
}

QString StatusText(const PictureClass& found) {
    switch (found.handling) {
        case PictureHandling::KeptAsIs:
            if (found.damaged)
                return QObject::tr("Goes into the PDF as it is (JPEG), but it %1")
                    .arg(FromUtf8(ReasonText(found.reason)));
            return QObject::tr("Goes into the PDF as it is (JPEG)");
        case PictureHandling::KeptGroup4:
            return QObject::tr("Goes into the PDF as it is (Group 4)");
        case PictureHandling::KeptJpeg2000:
            return QObject::tr("Goes into the PDF as it is (JPEG 2000)");
        case PictureHandling::Converted:
            return QObject::tr("Will be converted to JPEG");
        case PictureHandling::Lossless:
            return QObject::tr("Will be stored without loss");
        case PictureHandling::OneBit:
            return QObject::tr("Will be stored without loss, one bit a pixel");
        case PictureHandling::None:
            break;
    }
    return QObject::tr("Gets no page: the file %1").arg(FromUtf8(ReasonText(found.reason)));
}

QIcon StatusMark(const std::optional<PictureClass>& found) {
    // One icon per kind for the whole program: thousands of rows share it.
    static QIcon marks[6];
    const MarkKind kind = KindOf(found);
    QIcon& icon = marks[int(kind)];
    if (icon.isNull()) {
        for (int side : {16, 32})
            icon.addPixmap(DrawMark(kind, side));
    }
    return icon;
}

StatusMarks::StatusMarks(PictureListModel* model, PictureStatusCache* cache, QObject* parent)
    : QObject(parent), m_model(model), m_cache(cache) {
    m_batch.setSingleShot(true);
    m_batch.setInterval(kBatchMs);
    connect(&m_batch, &QTimer::timeout, this, &StatusMarks::ApplyArrived);
    connect(m_cache, &PictureStatusCache::Classified, this, &StatusMarks::Collect);
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (!parent.isValid())
                    MarkRows(first, last);
            });
    connect(m_model, &QAbstractItemModel::modelReset, this, &StatusMarks::RefreshAll);
    RefreshAll();
}

void StatusMarks::RefreshAll() {
    if (m_model->count() > 0)
        MarkRows(0, m_model->count() - 1);
}

void StatusMarks::MarkRows(int first, int last) {
    QHash<QString, std::optional<PictureClass>> found;
    for (int row = first; row <= last && row < m_model->count(); ++row) {
        const QString& path = m_model->Row(row).path;
        if (!found.contains(path))
            found.insert(path, m_cache->Request(path));
    }
    m_model->SetStatuses(found);
}

void StatusMarks::Collect(const QString& path) {
    m_arrived.insert(path);
    if (!m_batch.isActive())
        m_batch.start();
}

void StatusMarks::ApplyArrived() {
    QHash<QString, std::optional<PictureClass>> found;
    for (const QString& path : std::as_const(m_arrived))
        found.insert(path, m_cache->Known(path));
    m_arrived.clear();
    m_model->SetStatuses(found);
}

}  // namespace quirelle
