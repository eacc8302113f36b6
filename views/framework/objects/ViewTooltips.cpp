// The view's side of the tool-tip protocol with its frame: the frame keeps a
// 10 by 10 tool round each point a drawing view reports and asks the view for
// the text of the tool under the mouse.

#include "views/framework/objects/ViewTooltips.h"

#include "ui/AppMessages.h"
#include "model/bodies/SPICEBody.h"
#include "model/instances/InstanceTooltips.h"
#include "views/framework/ViewBase.h"
#include "views/framework/ShownText.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QStyle>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>
#include <utility>

void ViewObjectHandler::SetSatelliteToolTipAt(int x, int y, uint32_t index)
{
    view_.PostToFrame(UWM_SET_TOOLTIP_POINT, MakeSatelliteId(index), MessagePayload::Of(QPoint(x, y)));
}

void ViewObjectHandler::SetSPICEBodyToolTipAt(int x, int y, uint32_t index)
{
    view_.PostToFrame(UWM_SET_TOOLTIP_POINT, MakeSPICEBodyId(index), MessagePayload::Of(QPoint(x, y)));
}

void ViewObjectHandler::SetObserverToolTipAt(int x, int y, uint32_t index)
{
    view_.PostToFrame(UWM_SET_TOOLTIP_POINT, MakeObserverId(index), MessagePayload::Of(QPoint(x, y)));
}

void ViewObjectHandler::RemoveSatelliteToolTip(uint32_t index) { DeleteToolTip(MakeSatelliteId(index)); }
void ViewObjectHandler::RemoveSPICEBodyToolTip(uint32_t index) { DeleteToolTip(MakeSPICEBodyId(index)); }
void ViewObjectHandler::RemoveObserverToolTip(uint32_t index) { DeleteToolTip(MakeObserverId(index)); }

void ViewObjectHandler::DeleteToolTip(ObjectId id)
{
    view_.PostToFrame(UWM_DELETE_TOOLTIP, id);
}

SharedToolPointSet MakeToolPointSet(std::vector<std::pair<ObjectId, QPoint>> points)
{
    std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i + 1 < points.size() && points[i + 1].first == points[i].first)
            continue;
        points[kept++] = points[i];
    }
    points.resize(kept);
    auto set = std::make_shared<ToolPointSet>();
    set->points = std::move(points);
    return set;
}

void ViewObjectHandler::SetToolTipPoints(SharedToolPointSet points)
{
    if (points)
        view_.PostToFrame(UWM_SET_TOOLTIP_POINTS, 0, MessagePayload::Of(std::move(points)));
}

QString ViewObjectHandler::ToolTipTextOf(ObjectId objectId)
{
    const ObjectId id = ClearIdSubIndex(objectId);
    std::string text;
    bool found = false;
    {
        std::lock_guard lock(view_.HandOver().Worker().GroupLock());
        if (IsSatelliteId(id)) {
            if (CSharedPtr<SatelliteInstance> instance = view_.GetSatelliteGroup().Lookup(id))
                if (Satellite* satellite = instance->GetSatellite(&view_.GetSatelliteGroup())) {
                    text = FormatTooltipAtInstance(*satellite, *instance);
                    found = true;
                }
        } else if (IsSPICEBodyId(id)) {
            if (CSharedPtr<SPICEBodyInstance> instance = view_.GetSPICEBodyGroup().Lookup(id))
                if (SPICEBody* body = instance->GetBody(&view_.GetSPICEBodyGroup())) {
                    text = FormatTooltipAtInstance(*body, *instance);
                    found = true;
                }
        } else if (IsObserverId(id)) {
            CSharedPtr<ObserverInstance> instance;
            if (view_.GetObserverGroup().Lookup(instance, id) && instance)
                if (Observer* observer = instance->GetObserver(&view_.GetObserverGroup())) {
                    text = observer->GetTooltipText();
                    found = true;
                }
        }
    }
    if (!found) {
        // The object left the view: its tool goes too.
        DeleteToolTip(id);
        return {};
    }
    return QString::fromStdString(text);
}

// ---- The tool-tip control -----------------------------------------------------------

ViewToolTipControl& ViewToolTipControl::Of(ViewBase& view)
{
    if (auto* control = view.findChild<ViewToolTipControl*>(QString(), Qt::FindDirectChildrenOnly))
        return *control;
    return *new ViewToolTipControl(view);
}

ViewToolTipControl::ViewToolTipControl(ViewBase& view) : QObject(&view), view_(view)
{
    wait_.setSingleShot(true);
    connect(&wait_, &QTimer::timeout, this, &ViewToolTipControl::ShowPending);
    view.installEventFilter(this);
}

bool ViewToolTipControl::TipShown() const
{
    return shown_ != kNoObjectId && QToolTip::isVisible();
}

void ViewToolTipControl::Request(ObjectId id, const QRect& rect, const QPoint& globalPos)
{
    if (TipShown()) {
        // Qt keeps a tip up while the pointer stays in its tool; another tool
        // follows at once.
        if (id != shown_)
            Show(id, rect, globalPos);
        return;
    }
    if (wait_.isActive() && id == pending_)
        return;
    pending_ = id;
    pendingRect_ = rect;
    pendingPos_ = globalPos;
    // Qt asked after its own wake-up delay; the rest of the wait follows.
    const QStyle* style = view_.style();
    const int wokenAfter = style ? style->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, &view_) : 0;
    wait_.start(std::clamp(kWaitMs - wokenAfter, 0, kWaitMs));
}

void ViewToolTipControl::Cancel()
{
    wait_.stop();
    pending_ = kNoObjectId;
    if (TipShown())
        QToolTip::hideText();
    shown_ = kNoObjectId;
}

void ViewToolTipControl::ShowPending()
{
    wait_.stop();
    const ObjectId id = std::exchange(pending_, kNoObjectId);
    if (id != kNoObjectId)
        Show(id, pendingRect_, pendingPos_);
}

void ViewToolTipControl::Show(ObjectId id, const QRect& rect, const QPoint& globalPos)
{
    // An empty text: the object is gone and its tool with it.
    const QString text = view_.ObjectToolTipText(id);
    if (text.isEmpty()) {
        if (TipShown())
            QToolTip::hideText();
        shown_ = kNoObjectId;
        return;
    }
    shown_ = id;
    QToolTip::showText(globalPos, ViewToolTipText(text), &view_, rect, kShowMs);
}

bool ViewToolTipControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &view_) {
        switch (event->type()) {
        case QEvent::MouseMove:
            // A move restarts the wait: Qt asks again once the pointer rests.
            wait_.stop();
            pending_ = kNoObjectId;
            break;
        case QEvent::Leave:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::Hide: Cancel(); break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- Wrapping -------------------------------------------------------------------------

namespace {

// One line broken at spaces; a word wider than the line is cut where it must.
void WrapLine(const QString& line, const QFontMetrics& metrics, int maxWidth, QStringList& out)
{
    if (metrics.horizontalAdvance(line) <= maxWidth) {
        out << line;
        return;
    }
    QString current;
    const auto flush = [&] {
        out << current;
        current.clear();
    };
    const QStringList words = line.split(QLatin1Char(' '));
    for (const QString& word : words) {
        const QString joined = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
        if (metrics.horizontalAdvance(joined) <= maxWidth) {
            current = joined;
            continue;
        }
        if (!current.isEmpty())
            flush();
        // The word alone; cut while it is still too wide.
        QString rest = word;
        while (metrics.horizontalAdvance(rest) > maxWidth && rest.size() > 1) {
            int fit = 1;
            while (fit < rest.size() && metrics.horizontalAdvance(rest.left(fit + 1)) <= maxWidth)
                ++fit;
            out << rest.left(fit);
            rest = rest.mid(fit);
        }
        current = rest;
    }
    if (!current.isEmpty())
        flush();
}

} // namespace

QString WrapToolTipText(const QString& text, const QFont& font, int maxWidth)
{
    const QFontMetrics metrics(font);
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n')))
        WrapLine(line, metrics, std::max(maxWidth, 1), lines);
    return lines.join(QLatin1Char('\n'));
}

QString ViewToolTipText(const QString& text)
{
    // The label adds its margin and frame on both sides.
    const QStyle* style = QApplication::style();
    const int frame = style ? style->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth) : 1;
    const int chrome = 2 * (1 + 2 * frame) + 4;
    // A name of any length wraps to a few lines at most: a thousand
    // characters a line are some twenty lines of the tip's width.
    constexpr int kMaxTipLineChars = 1000;
    QStringList shown = text.split(QLatin1Char('\n'));
    for (QString& line : shown)
        line = ShownText(line, kMaxTipLineChars);
    const QString wrapped =
        WrapToolTipText(shown.join(QLatin1Char('\n')), QToolTip::font(), ViewToolTipControl::kMaxWidth - chrome);
    // Qt would take text that looks like markup for rich text and wrap it
    // its own way.
    if (Qt::mightBeRichText(wrapped))
        return Qt::convertFromPlainText(wrapped, Qt::WhiteSpacePre);
    return wrapped;
}
