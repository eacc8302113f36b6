#pragma once
// The three shared Earth images (night, day, monochrome) that the map views
// draw from their worker threads. Each has a lock that one holder at a time
// takes and any thread gives back; the exit takes each lock before the image
// goes, so no view is still drawing it.

#include <QImage>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <optional>

class EarthImage {
public:
    // Null at once when there is no image; otherwise waits for the lock and
    // returns the image, which the holder gives back with Unlock.
    const QImage* Lock();
    void Unlock();

    bool Exists() const;
    // Stores an image (start-up, before any view draws).
    void Set(QImage image);
    // Takes the lock, then drops the image.
    void Release();

private:
    mutable std::mutex mutex_;
    std::condition_variable free_;
    bool held_ = false;
    std::optional<QImage> image_;
};

// The image in the file; when the file is missing or cannot be read, the
// warning 61601 naming the path and a 512 x 256 image in 32-bit ARGB filled
// with the substitute colour (0xAARRGGBB).
QImage LoadEarthImage(const QString& path, uint32_t substituteArgb);
