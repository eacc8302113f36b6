/*
 * Carries clipboard payloads into Qt's MIME data and back, starts drags with them, and clears the
 * clipboard of data tied to this process. Both directions walk the same format list and take the
 * type name from MimeTypeOf, so what one writes the other finds.
 */
#include "ui/ClipboardMime.h"

#include <QClipboard>
#include <QDrag>
#include <QMimeData>
#include <QWidget>

namespace {

// A format missing from this list is neither written by ToMimeData nor read by FromMimeData.
constexpr ClipboardFormat kAllFormats[] = {
    ClipboardFormat::Satellite,         ClipboardFormat::Observer,         ClipboardFormat::SpiceBody,
    ClipboardFormat::SatelliteInstance, ClipboardFormat::TrackableInstance, ClipboardFormat::ObserverInstance,
    ClipboardFormat::SpiceBodyInstance, ClipboardFormat::ObserverDatabase, ClipboardFormat::HorizonMask,
};

// The data refers to objects of this process: emptied at exit.
constexpr ClipboardFormat kProcessFormats[] = {
    ClipboardFormat::Observer,         ClipboardFormat::ObserverInstance, ClipboardFormat::ObserverDatabase,
    ClipboardFormat::Satellite,        ClipboardFormat::SatelliteInstance, ClipboardFormat::SpiceBody,
    ClipboardFormat::SpiceBodyInstance,
};

} // namespace

QString MimeTypeOf(ClipboardFormat format) { return QString::fromStdString(ClipboardMimeType(format)); }

std::unique_ptr<QMimeData> ToMimeData(const ClipboardData& data)
{
    auto mime = std::make_unique<QMimeData>();
    for (const ClipboardFormat format : kAllFormats) {
        const auto payload = data.Get(format);
        if (!payload)
            continue;
        // This QByteArray constructor copies the bytes, so the MIME data can outlive the payload.
        mime->setData(MimeTypeOf(format), QByteArray(reinterpret_cast<const char*>(payload->data()),
                                                     static_cast<qsizetype>(payload->size())));
    }
    return mime;
}

ClipboardData FromMimeData(const QMimeData* mime)
{
    ClipboardData data;
    if (!mime)
        return data;
    for (const ClipboardFormat format : kAllFormats) {
        const QString type = MimeTypeOf(format);
        // Asking first keeps a format that is absent apart from one present with no bytes, which
        // is still put.
        if (!mime->hasFormat(type))
            continue;
        const QByteArray bytes = mime->data(type);
        data.Put(format, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    return data;
}

bool HoldsProcessObjects(const QMimeData* mime)
{
    if (!mime)
        return false;
    for (const ClipboardFormat format : kProcessFormats)
        if (mime->hasFormat(MimeTypeOf(format)))
            return true;
    return false;
}

bool ClearProcessObjectsFromClipboard(QClipboard* clipboard)
{
    // Other contents stay untouched, so text copied elsewhere survives the call.
    if (!clipboard || !HoldsProcessObjects(clipboard->mimeData()))
        return false;
    clipboard->clear();
    return true;
}

void DragClipboardData(QWidget* source, const ClipboardData& data)
{
    auto* drag = new QDrag(source);
    // QDrag takes ownership of the MIME data, hence the release; Qt deletes the drag object
    // itself.
    drag->setMimeData(ToMimeData(data).release());
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
}
