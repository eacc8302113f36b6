#pragma once
// What one drawing of a view's picture draws from: the screen worker's frame
// or one output (a printed page, a saved image, a movie frame). Every drawing
// has a context of its own, passed to the view's layer hooks, so the screen
// worker and any number of outputs draw at once and none waits for another;
// nothing of a drawing is kept in the view or in its thread.
//
// A DrawingScope sets the context up and holds what it points to for the
// drawing's length: the screen worker's from the worker's snapshot and the
// frame it publishes, an output's from a snapshot of its own taken under the
// view's group lock together with what the output fixes there (the settings
// it draws with, its date, its centre). A view that draws from more (the
// maps' settings, the globe's GL state) derives its context from this one
// and names it in the scope.

#include "model/astro/GeodeticPosition.h"
#include "views/framework/ViewBase.h"
#include "views/framework/picture/PictureFrame.h"
#include "views/framework/worker/ViewObjects.h"

#include <mutex>

struct DrawingContext {
    enum class Target { Screen, Print, Image, Movie };

    Target target = Target::Screen;
    const ViewObjectSnapshot* snapshot = nullptr;
    // The frame the drawing notes its tool-tip areas and invalid objects in:
    // the one the screen worker publishes; an output's is dropped, or none.
    PictureFrame* frame = nullptr;
    double julianDate = 0;
    GeodeticPosition center;
    // Device dots per screen pixel: 1, or more on a printer's page, where
    // lines and markers keep the size in points they have on a screen.
    double dotScale = 1.0;
    // Labels take the printing font size whatever the painter draws on (a
    // page drawn into a picture first).
    bool printingFonts = false;

    bool OnScreen() const { return target == Target::Screen; }
};

template <class Context = DrawingContext>
class DrawingScope {
public:
    // The screen worker's frame (its snapshot, the frame it publishes), or
    // an output drawing from a snapshot it holds.
    DrawingScope(const ViewObjectSnapshot& snapshot, PictureFrame* frame)
        : DrawingScope(DrawingContext::Target::Screen, snapshot, frame)
    {
    }
    DrawingScope(DrawingContext::Target target, const ViewObjectSnapshot& snapshot, PictureFrame* frame)
    {
        context_.target = target;
        context_.snapshot = &snapshot;
        context_.frame = frame;
    }
    // An output: take runs under the view's group lock, before the snapshot
    // is taken there, and fixes what the output draws with.
    template <class Take>
    DrawingScope(ViewBase& view, DrawingContext::Target target, Take&& take)
    {
        context_.target = target;
        std::lock_guard lock(view.HandOver().Worker().GroupLock());
        take(context_);
        snapshot_ = view.Groups().TakeSnapshot();
        context_.snapshot = &snapshot_;
    }
    DrawingScope(const DrawingScope&) = delete;
    DrawingScope& operator=(const DrawingScope&) = delete;

    Context& operator*() { return context_; }
    Context* operator->() { return &context_; }

private:
    ViewObjectSnapshot snapshot_; // an output's own
    Context context_;
};
