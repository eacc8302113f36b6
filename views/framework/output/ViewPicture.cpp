/*
 * Gives views their picture memory straight from the system and turns down sizes that are too
 * large. AllocatePicture checks the bounds, then maps the pixels; both kinds of failure go through
 * ReportRefused, and a success clears the remembered size. That size is shared by all threads
 * under one lock.
 */
#include "views/framework/output/ViewPicture.h"

#include "model/core/Report.h"
#include "model/core/StringTable.h"

#include <sys/mman.h>

#include <algorithm>
#include <mutex>
#include <string>

namespace {

// The last size refused and reported: a view that keeps asking for the same
// picture every frame says so once.
std::mutex g_refusedLock;
// Starts as the invalid default size, which never matches a refused one because empty sizes return
// before any report.
QSize g_lastRefused;

void ReportRefused(QSize size, const char* what)
{
    {
        // The lock covers only the comparison and the update, so the warning is issued without
        // holding it.
        std::lock_guard lock(g_refusedLock);
        if (g_lastRefused == size)
            return;
        g_lastRefused = size;
    }
    ReportWarning(FormatStringId(IDS_PICTURE_REFUSED, what, size.width(), size.height()));
}

// QImage hands its cleanup function a single pointer, while munmap needs the length as well.
struct PictureMapping {
    void* pixels;
    std::size_t bytes;
};

void UnmapPicture(void* info)
{
    const auto* mapping = static_cast<PictureMapping*>(info);
    ::munmap(mapping->pixels, mapping->bytes);
    delete mapping;
}

} // namespace

QImage MappedPicture(QSize size, QImage::Format format)
{
    if (size.isEmpty())
        return QImage();
    // Rows padded to 32 bits, as QImage lays out its own.
    const int64_t bits = QImage::toPixelFormat(format).bitsPerPixel();
    // Rounds up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) >> 5 is 4
    // words, so 16 bytes.
    const int64_t bytesPerLine = ((int64_t(size.width()) * bits + 31) >> 5) << 2;
    const int64_t bytes = bytesPerLine * size.height();
    void* pixels = ::mmap(nullptr, std::size_t(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pixels == MAP_FAILED)
        return QImage();
    auto* mapping = new PictureMapping{pixels, std::size_t(bytes)};
    QImage picture(static_cast<uchar*>(pixels), size.width(), size.height(), bytesPerLine, format, &UnmapPicture,
                   mapping);
    // A null image has not taken over the buffer, so the mapping must be released here.
    if (picture.isNull())
        UnmapPicture(mapping);
    return picture;
}

bool PictureSizeAllowed(QSize size, QImage::Format format)
{
    if (size.width() <= 0 || size.height() <= 0)
        return false;
    if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
        return false;
    const int bits = QImage::toPixelFormat(format).bitsPerPixel();
    // Formats below 8 bits count as 8. At 32 bits, 8192 x 8192 is exactly 256 MiB and passes,
    // while 16384 x 16384 is 1 GiB and fails despite its allowed sides.
    const int64_t bytes = int64_t(size.width()) * size.height() * std::max(bits, 8) / 8;
    return bytes <= kMaxPictureBytes;
}

QImage AllocatePicture(QSize size, QImage::Format format, const char* what)
{
    if (size.isEmpty())
        return QImage();
    if (!PictureSizeAllowed(size, format)) {
        ReportRefused(size, what);
        return QImage();
    }
    QImage picture = MappedPicture(size, format);
    if (picture.isNull()) {
        ReportRefused(size, what);
        return QImage();
    }
    // Forgetting the size lets a later refusal of the same size be reported again.
    std::lock_guard lock(g_refusedLock);
    g_lastRefused = QSize();
    return picture;
}
