#pragma once
// The window's side of a drawing view: the client rectangle its worker and
// output threads draw for (kept under its own lock, as they read it off the
// user-interface thread), the newest published PictureFrame painted under
// each paint event, and what a new frame hands back: the objects it found
// unusable are removed, its tool points replace the view frame's tools.
// The view holds the part by value and calls it from its own events, so a
// view still adds what only it does (hiding a tip, a dirty font).

#include "views/framework/ViewPart.h"
#include "views/framework/picture/PictureFrame.h"

#include <QBrush>
#include <QRect>

#include <memory>
#include <mutex>

class QPaintEvent;
class QResizeEvent;

class PictureViewPart final : public ViewPart {
public:
    explicit PictureViewPart(ViewBase& view) : ViewPart(view) {}

    // The client rectangle as the drawing threads see it (any thread).
    QRect ClientRect() const;

    // ---- User-interface thread ----------------------------------------------------
    // A resize: the rectangle for the drawing threads and the output
    // dialogs, and a new frame asked for.
    void Resize(const QResizeEvent& event);
    // The view's newest frame, null before the first.
    std::shared_ptr<const PictureFrame> Frame() const;
    // After a new frame: removes the objects it found unusable, logging the
    // warning of each one whose removal took it out (a later frame may list
    // it again), and hands its tool points to the view's frame as one set,
    // replacing the one before; nothing when the set is the one sent last.
    void TakeFrame(const PictureFrame& frame);
    // Paints the newest frame under the event's rectangle: `empty` where
    // there is no frame yet, `outside` where an older frame than the last
    // resize does not reach (by default the window colour for both).
    void Paint(const QPaintEvent& event) const;
    void Paint(const QPaintEvent& event, const QBrush& empty, const QBrush& outside) const;

private:
    mutable std::mutex rectLock_;
    QRect clientRect_;
    SharedToolPointSet sentTools_;
};
