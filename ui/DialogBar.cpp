/*
 * Docks or floats a list bar and carries its size and side to and from the profile.
 * ReadSizeAndStyle has to run before CreateDocked, because DockOrFloat uses the saved values while
 * placing the bar. From then on the resize and show events keep barSize_ current and the dock
 * signal keeps area_, and WriteSizeAndStyle saves from these.
 */
#include "ui/DialogBar.h"

#include "model/core/ProfileStore.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <QResizeEvent>
#include <QShowEvent>

namespace {

Qt::DockWidgetAreas AreasOf(int style)
{
    Qt::DockWidgetAreas areas;
    if (style & bar_style::kAlignLeft)
        areas |= Qt::LeftDockWidgetArea;
    if (style & bar_style::kAlignTop)
        areas |= Qt::TopDockWidgetArea;
    if (style & bar_style::kAlignRight)
        areas |= Qt::RightDockWidgetArea;
    if (style & bar_style::kAlignBottom)
        areas |= Qt::BottomDockWidgetArea;
    return areas;
}

int AlignmentOf(Qt::DockWidgetArea area)
{
    switch (area) {
    case Qt::LeftDockWidgetArea:
        return bar_style::kAlignLeft;
    case Qt::TopDockWidgetArea:
        return bar_style::kAlignTop;
    case Qt::RightDockWidgetArea:
        return bar_style::kAlignRight;
    case Qt::BottomDockWidgetArea:
        return bar_style::kAlignBottom;
    default:
        // No side gives 0, which DockOrFloat takes as nothing saved.
        return 0;
    }
}

} // namespace

CSkyvaneDialogBar::CSkyvaneDialogBar(QWidget* parent) : QDockWidget(parent)
{
    connect(this, &QDockWidget::topLevelChanged, this, &CSkyvaneDialogBar::UpdateFeatures);
    // Kept as it changes: a bar destroyed with its main window cannot ask
    // the half-destroyed window where it is.
    connect(this, &QDockWidget::dockLocationChanged, this, [this](Qt::DockWidgetArea area) { area_ = area; });
    // No signal has come yet, so the features of a docked bar are set by hand.
    UpdateFeatures(false);
}

bool CSkyvaneDialogBar::CreateDocked(QMainWindow* frame, int barId, int style)
{
    // CreateBar runs before the id, style and frame are stored, so an override must use its
    // arguments: BarId() still gives the old value.
    if (!frame || !CreateBar(frame, barId, style))
        return false;
    frame_ = frame;
    barId_ = barId;
    barStyle_ = style;
    setAllowedAreas(AreasOf(style));
    DockOrFloat(frame);
    return true;
}

void CSkyvaneDialogBar::DockOrFloat(QMainWindow* frame)
{
    const int allowed = barStyle_ & bar_style::kAlignAny;
    int wanted = savedStyle_;
    // With nothing saved the bar goes to the right if it may, else it floats.
    if (wanted == 0)
        wanted = (allowed & bar_style::kAlignRight) ? bar_style::kAlignRight : bar_style::kFloating;
    // An empty saved size becomes a share of the main window: 1200 by 900 gives 300 by 300.
    if (floatRect_.width() <= 0 || floatRect_.height() <= 0)
        floatRect_ = QRect(0, 0, frame->width() / 4, frame->height() / 3);

    // A side must be both allowed and wanted; of several, left wins, then right, top and bottom. A
    // saved 0x6000 (top and right) docks right when both are allowed. kFloating, or a saved side
    // that is not allowed, leaves 0 and the bar floats.
    int side = 0;
    if (allowed & wanted & bar_style::kAlignLeft)
        side = bar_style::kAlignLeft;
    else
        for (const int preferred : {bar_style::kAlignRight, bar_style::kAlignTop, bar_style::kAlignBottom})
            if (allowed & wanted & preferred) {
                side = preferred;
                break;
            }

    if (side != 0) {
        // side is a single bit here, so the flags hold exactly one area and the cast is valid.
        const Qt::DockWidgetArea area = static_cast<Qt::DockWidgetArea>(static_cast<int>(AreasOf(side)));
        frame->addDockWidget(area, this);
        setFloating(false);
        // A bar at the left or right can be sized only in width, one at the top or bottom only in
        // height.
        const bool across = side == bar_style::kAlignLeft || side == bar_style::kAlignRight;
        frame->resizeDocks({this}, {across ? barSize_.width() : barSize_.height()},
                           across ? Qt::Horizontal : Qt::Vertical);
        return;
    }
    // Floating: its frame at the rectangle's corner, with the rectangle's
    // size, without taking the focus from the main window.
    frame->addDockWidget(Qt::RightDockWidgetArea, this);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setFloating(true);
    resize(floatRect_.size());
    move(floatRect_.topLeft());
}

void CSkyvaneDialogBar::ReadSizeAndStyle(const ProfileStore& profile, const std::string& section)
{
    const int width = profile.GetInt(section, "WIDTH", 0);
    const int height = profile.GetInt(section, "HEIGHT", 0);
    floatRect_ = QRect(0, 0, width, height);
    // Both must be positive: WIDTH 300 with HEIGHT 0 keeps the default size.
    if (width > 0 && height > 0)
        barSize_ = QSize(width, height);
    savedStyle_ = profile.GetInt(section, "STYLE", 0);
}

void CSkyvaneDialogBar::WriteSizeAndStyle(ProfileStore& profile, const std::string& section) const
{
    profile.WriteInt(section, "WIDTH", barSize_.width());
    profile.WriteInt(section, "HEIGHT", barSize_.height());
    profile.WriteInt(section, "STYLE", BarStyle() & bar_style::kSavedMask);
}

int CSkyvaneDialogBar::BarStyle() const
{
    // Before the bar has a frame, its creation bits stand. Afterwards the real place replaces
    // them: style 0xF010 docked left gives 0x1010.
    int place = barStyle_ & bar_style::kSavedMask;
    if (isFloating())
        place = bar_style::kFloating;
    else if (frame_)
        place = AlignmentOf(area_);
    return (barStyle_ & ~bar_style::kSavedMask) | place;
}

QSize CSkyvaneDialogBar::sizeHint() const { return barSize_; }

void CSkyvaneDialogBar::resizeEvent(QResizeEvent* event)
{
    QDockWidget::resizeEvent(event);
    // Only the sizes a person sees are theirs; layouts of a hidden bar are not.
    const QSize size = event->size();
    if (isVisible() && (size.width() > 0 || size.height() > 0))
        barSize_ = size;
}

void CSkyvaneDialogBar::showEvent(QShowEvent* event)
{
    QDockWidget::showEvent(event);
    // The layout sized the bar just before it became visible, and that
    // resize came while it was still hidden: take the size it shows with.
    if (width() > 0 && height() > 0)
        barSize_ = size();
}

void CSkyvaneDialogBar::closeEvent(QCloseEvent* event)
{
    // A floating bar has no close button, but a close can still come from the window system or
    // from close(), so it is refused here too.
    if (isFloating()) {
        event->ignore();
        return;
    }
    QDockWidget::closeEvent(event);
}

void CSkyvaneDialogBar::UpdateFeatures(bool floating)
{
    // setFeatures replaces the whole set, so the movable and floatable bits are given each time.
    DockWidgetFeatures features = DockWidgetMovable | DockWidgetFloatable;
    if (!floating)
        features |= DockWidgetClosable;
    setFeatures(features);
}
