#pragma once
// The pictures a view draws into (its frame, back buffers, layers and
// backgrounds). Each is the size of the view's window, which its frame keeps
// inside the workspace or the screen; a picture beyond the bounds below, or
// one the system cannot give, is refused and reported, never attempted: a
// document once made a view allocate gigabytes for one frame.
// Any thread.

#include <QImage>
#include <QSize>

#include <cstdint>

// No side of a picture is longer, and no picture larger (bytes), than this.
inline constexpr int kMaxPictureSide = 16384;
inline constexpr int64_t kMaxPictureBytes = int64_t(256) << 20;

// True when a picture of the size in the format is within the bounds.
bool PictureSizeAllowed(QSize size, QImage::Format format);

// A picture of the size in the format, not filled; a null image when the
// size is empty, beyond the bounds, or the memory could not be had. A refusal
// is reported as a warning naming `what` and the size, once for as long as
// the same size keeps being refused.
QImage AllocatePicture(QSize size, QImage::Format format, const char* what);

// A picture of the size in the format, zero-filled, without the bounds
// above; null when the memory could not be had. Its pixels come straight
// from the system and go back to it with the picture's last copy: frames
// are megabytes, made and dropped every second by each view, and the
// allocator's arenas of the views' threads had kept the freed ones.
QImage MappedPicture(QSize size, QImage::Format format);
