#pragma once
// The window's side of a drawing view: the client rectangle its worker and
// output threads draw for (kept under its own lock, as they read it off the
// user-interface thread), the newest published PictureFrame painted under
// each paint event, and what a new frame hands back: the objects it found
// unusable are removed, its tool points replace the view frame's tools.
// The view holds the part by value and calls it from its own events, so a
// view still adds what only it does (hiding a tip, a dirty font).
//
// The part holds the view's picture in the program's PictureBudget, and the
// worker asks BeginFrame before drawing: at most one frame waits for the
// window, and none is drawn while the view sleeps. A view sleeps from a frame
// taken while none of it is on screen (minimised, hidden, wholly covered),
// keeping that frame, or from the budget's release of its picture, until it
// is next painted, which asks for a frame at once: an uncovered view shows
// the frame it kept (or the empty colour) for the one frame's time.

#include "views/framework/ViewPart.h"
#include "views/framework/picture/PictureBudget.h"
#include "views/framework/picture/PictureFrame.h"

#include <QBrush>
#include <QRect>

#include <atomic>
#include <memory>
#include <mutex>

class QPaintEvent;
class QResizeEvent;

class PictureViewPart final : public ViewPart, public PictureHolder {
public:
    explicit PictureViewPart(ViewBase& view, PictureBudget& budget = PictureBudget::Instance());
    ~PictureViewPart();

    // The client rectangle as the drawing threads see it (any thread).
    QRect ClientRect() const;

    // ---- The screen worker ---------------------------------------------------------
    // Whether the worker draws a frame now: not while the window has yet to
    // take the frame before (the newest state is drawn once it has), nor
    // while the view sleeps. A frame begun is published unless the view
    // stops. Always on the user-interface thread, whose frames are not
    // handed over.
    bool BeginFrame();
    // Whether the view sleeps, and whether its picture is released too (the
    // worker then keeps nothing for it).
    bool Asleep() const { return asleep_.load(); }
    bool Released() const { return released_.load(); }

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
    // A sleeping view asks for a frame.
    void Paint(const QPaintEvent& event);
    void Paint(const QPaintEvent& event, const QBrush& empty, const QBrush& outside);

    // ---- The budget (user-interface thread) -------------------------------------------
    // Shown, not minimised, and not wholly covered by other windows.
    bool PictureShown() const override;
    // The window keeps the frame's tool points and rectangle without its
    // picture, and the view sleeps. Only a view whose worker asks
    // BeginFrame, which draws again when woken, gives its picture up.
    bool ReleasePicture() override;

private:
    void TakeToolPoints(const PictureFrame& frame);

    PictureBudget& budget_;
    mutable std::mutex rectLock_;
    QRect clientRect_;
    SharedToolPointSet sentTools_;
    // A frame begun and not yet taken by the window, and a frame asked for
    // meanwhile (drawn once it is taken).
    std::mutex gateLock_;
    bool waiting_ = false;
    bool skipped_ = false;
    // Until the next paint.
    std::atomic<bool> asleep_{false};
    std::atomic<bool> released_{false};
    // The worker has asked BeginFrame.
    std::atomic<bool> gated_{false};
};
