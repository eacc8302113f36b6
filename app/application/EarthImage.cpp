#include "app/application/EarthImage.h"

#include "model/core/Report.h"
#include "model/core/StringTable.h"

#include <QFileInfo>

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
        QImage image(path);
        if (!image.isNull())
            return image;
    }
    ReportWarning(FormatStringId(IDS_IMAGE_FILE_NOT_FOUND, path.toStdString().c_str()));
    QImage substitute(512, 256, QImage::Format_ARGB32);
    substitute.fill(QColor::fromRgba(substituteArgb));
    return substitute;
}
