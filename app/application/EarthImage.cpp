#include "app/application/EarthImage.h"

#include "model/core/Report.h"
#include "model/core/StringTable.h"

#include <QFileInfo>
#include <QImageReader>

#include <cstdlib>

#include <sys/mman.h>

namespace {

// A picture of the Earth is 8 MB of pixels: read into memory taken in huge
// pages where the system offers them, since each fresh page costs a fault
// (tens of microseconds on a virtual machine; about a third of start-up's
// image loading). The reader fills an image of its size and format in place.
QImage ReadImage(const QString& path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    const QImage::Format format = reader.imageFormat();
    constexpr size_t kHugePage = size_t{2} << 20;
    if (size.isValid() && format != QImage::Format_Invalid) {
        const QImage probe(1, 1, format);
        const qsizetype bytesPerLine = ((static_cast<qsizetype>(size.width()) * probe.depth() + 31) / 32) * 4;
        const size_t bytes = static_cast<size_t>(bytesPerLine) * static_cast<size_t>(size.height());
        if (bytes >= kHugePage && probe.depth() >= 16) {
            const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
            if (void* buffer = std::aligned_alloc(kHugePage, rounded)) {
#ifdef MADV_HUGEPAGE
                ::madvise(buffer, rounded, MADV_HUGEPAGE);
#endif
                QImage image(static_cast<uchar*>(buffer), size.width(), size.height(), bytesPerLine, format,
                             [](void* data) { std::free(data); }, buffer);
                if (reader.read(&image))
                    return image;
                return {};
            }
        }
    }
    return reader.read();
}

} // namespace

const QImage* EarthImage::Lock()
{
    std::unique_lock lock(mutex_);
    if (!image_)
        return nullptr;
    free_.wait(lock, [this] { return !held_; });
    if (!image_)
        return nullptr;
    held_ = true;
    return &*image_;
}

void EarthImage::Unlock()
{
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    free_.notify_one();
}

bool EarthImage::Exists() const
{
    std::lock_guard lock(mutex_);
    return image_.has_value();
}

void EarthImage::Set(QImage image)
{
    std::unique_lock lock(mutex_);
    free_.wait(lock, [this] { return !held_; });
    image_ = std::move(image);
}

void EarthImage::Release()
{
    std::unique_lock lock(mutex_);
    free_.wait(lock, [this] { return !held_; });
    image_.reset();
}

QImage LoadEarthImage(const QString& path, uint32_t substituteArgb)
{
    if (QFileInfo(path).isFile()) {
        QImage image = ReadImage(path);
        if (!image.isNull())
            return image;
    }
    ReportWarning(FormatStringId(IDS_IMAGE_FILE_NOT_FOUND, path.toStdString().c_str()));
    QImage substitute(512, 256, QImage::Format_ARGB32);
    substitute.fill(QColor::fromRgba(substituteArgb));
    return substitute;
}
