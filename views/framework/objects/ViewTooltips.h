#pragma once
// How the object tool tips of a view appear. The frame keeps the tools (10
// by 10 rectangles round the points the view reports) and, when Qt asks for a
// tool tip over one, hands it to the view's control: the text is asked of the
// view once the pointer has rested kWaitMs over the tool (Qt's own wake-up
// delay counts towards it) and shown for kShowMs, at most kMaxWidth pixels
// wide. While a tip of the view is up, moving to another tool shows that one
// at once. A button, the wheel, a key or the pointer leaving the view drops
// the pending tip. User-interface thread.

#include "model/core/ObjectId.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QTimer>

#include <memory>
#include <utility>
#include <vector>

class QFont;
class ViewBase;

// A drawing view's point tools of one frame, ascending by id: made once
// (on the worker) and read by the frame, never changed after.
struct ToolPointSet {
    std::vector<std::pair<ObjectId, QPoint>> points;
    bool operator==(const ToolPointSet&) const = default;
};
using SharedToolPointSet = std::shared_ptr<const ToolPointSet>;

// The set of a frame's drawn points (id, point) in drawing order: one point
// per id, the last drawn one, as the tools are keyed by id.
SharedToolPointSet MakeToolPointSet(std::vector<std::pair<ObjectId, QPoint>> points);

// The frame's tools (id -> rectangle) after a new set: the ids of the
// previous set that the new one lacks are removed, every point of the new
// one is set to its 10 by 10 rectangle. Both sets ascending by id.
template <class ToolMap>
void ApplyToolPointSet(ToolMap& tools, const ToolPointSet* previous, const ToolPointSet& next)
{
    if (previous) {
        auto n = next.points.begin();
        for (const auto& [id, point] : previous->points) {
            while (n != next.points.end() && n->first < id)
                ++n;
            if (n == next.points.end() || n->first != id)
                tools.erase(id);
        }
    }
    auto hint = tools.begin();
    for (const auto& [id, point] : next.points) {
        hint = tools.insert_or_assign(hint, id, QRect(point.x() - 5, point.y() - 5, 10, 10));
        ++hint;
    }
}

class ViewToolTipControl final : public QObject {
    Q_OBJECT
public:
    static constexpr int kWaitMs = 1000;
    static constexpr int kShowMs = 10000;
    static constexpr int kMaxWidth = 500;

    // The view's control, made on first use (a child of the view).
    static ViewToolTipControl& Of(ViewBase& view);

    // Qt's tool-tip request over the tool id (rect in view coordinates).
    void Request(ObjectId id, const QRect& rect, const QPoint& globalPos);
    // Forgets a pending tip and hides the view's tip.
    void Cancel();
    // Shows the pending tip now (what the wait timer does when it runs out).
    void ShowPending();

    // The wait; its interval is what is left of kWaitMs after Qt's wake-up.
    QTimer& WaitTimer() { return wait_; }
    ObjectId PendingTool() const { return pending_; }
    ObjectId ShownTool() const { return shown_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ViewToolTipControl(ViewBase& view);
    void Show(ObjectId id, const QRect& rect, const QPoint& globalPos);
    bool TipShown() const;

    ViewBase& view_;
    QTimer wait_;
    ObjectId pending_ = kNoObjectId;
    QRect pendingRect_;
    QPoint pendingPos_;
    ObjectId shown_ = kNoObjectId;
};

// The text broken into lines that each fit in maxWidth pixels of the font: at
// spaces where it can, inside a word longer than a line; its own line breaks
// kept.
QString WrapToolTipText(const QString& text, const QFont& font, int maxWidth);
// The text as the view's tool tip shows it (wrapped to kMaxWidth with the
// tool-tip font and the label's margins; plain text kept plain).
QString ViewToolTipText(const QString& text);
