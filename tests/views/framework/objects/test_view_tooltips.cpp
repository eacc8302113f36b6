// The view's side of the tool-tip protocol: tools set at points, the text
// the frame asks of the view, tools of objects that are gone.

#include "objects_support.h"

#include "views/framework/objects/ViewTooltips.h"
#include "model/instances/InstanceTooltips.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QToolTip>

namespace objtest {
namespace {

// Follows a tool tip from the tool set on the view to the text Qt displays. Tools set through the
// view's objects appear in the frame's table after Drain(); a help event at a point then makes
// ViewToolTipControl note the tool and start its wait timer, and ShowPending() ends that wait and
// puts the text up. Since QToolTip is shared by the whole process, a test compares against its
// current text, and teardown hides it. The last test takes the wrapping and escaping functions by
// themselves, without a view.
class ViewTooltips : public ObjectsFixture {
protected:
    // Sends the request Qt would make after the pointer has rested, without moving a real pointer.
    // The event needs the point both in the view's and in screen coordinates.
    void Hover(ObjectsView* view, const QPoint& point)
    {
        QHelpEvent help(QEvent::ToolTip, point, view->mapToGlobal(point));
        QCoreApplication::sendEvent(view, &help);
    }
    // Qt's request, then the end of the wait.
    void HoverAndWait(ObjectsView* view, const QPoint& point)
    {
        // Calling ShowPending() directly takes the place of the timer running out, so the test
        // does not have to sit through the delay.
        Hover(view, point);
        ViewToolTipControl::Of(*view).ShowPending();
    }
    // A view holding observer 4 with its tool at (100, 100).
    ObjectsView* ViewWithObserverToolAt100()
    {
        AddObserver(4, "Graz");
        ObjectsView* view = MakeView();
        view->resize(400, 300);
        AddObserverTo(*view, 4);
        view->Objects().SetObserverToolTipAt(100, 100, 4);
        // The frame's tools are brought up to date through the event loop, so a hover sent before
        // this might find none.
        Drain();
        return view;
    }
    // Qt keeps the label's class private, so it is recognised by class name among the top-level
    // windows. The result is null when no tip is visible.
    static QLabel* TipLabel()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->inherits("QTipLabel") && widget->isVisible())
                return qobject_cast<QLabel*>(widget);
        return nullptr;
    }
    void TearDown() override
    {
        QToolTip::hideText();
        ObjectsFixture::TearDown();
    }
};

TEST_F(ViewTooltips, ToolAtAPointShowsTheObjectsText)
{
    AddObserver(2, "Graz", 15.44, 47.07);
    ObjectsView* view = MakeView();
    view->resize(400, 300);
    AddSatellite(*view, 7);
    AddObserverTo(*view, 2);
    std::string satelliteText;
    {
        // The expected text is formatted from the instance itself after its selection range is
        // set. The test thus checks that this text arrives at the tip, not its exact wording.
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        auto instance = view->GetSatelliteGroup().Lookup(MakeSatelliteId(7));
        instance->SetSelectionRange(true, 12.5, -40.25, 400000.0, 10.0, 120.0);
        satelliteText = FormatTooltipAtInstance(*Find(7), *instance);
    }
    ASSERT_FALSE(satelliteText.empty());
    view->Objects().SetSatelliteToolTipAt(50, 60, 7);
    view->Objects().SetObserverToolTipAt(200, 100, 2);
    Drain();
    const auto& tools = FrameOf(view)->ToolTipTools();
    ASSERT_EQ(tools.count(MakeSatelliteId(7)), 1u);
    // The tool is a square of 10 pixels centred on the point: 50 - 5 = 45 and 60 - 5 = 55. The
    // hover at (52, 58) below is off the centre but still inside.
    EXPECT_EQ(tools.at(MakeSatelliteId(7)), QRect(45, 55, 10, 10));

    HoverAndWait(view, QPoint(52, 58));
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QString::fromStdString(satelliteText));
    // No end of the wait is forced this time. With a tip already on display, moving to another
    // tool must change the text at once.
    Hover(view, QPoint(201, 99));
    Observer* observer = nullptr;
    ASSERT_TRUE(services_.observers.Database().Lookup(2, observer));
    EXPECT_EQ(QToolTip::text(), QString::fromStdString(observer->GetTooltipText()));
    QToolTip::hideText();
}

TEST_F(ViewTooltips, ToolOfAGoneObjectIsRemovedAndShowsNothing)
{
    ObjectsView* view = MakeView();
    view->resize(400, 300);
    AddSatellite(*view, 9);
    view->Objects().SetSatelliteToolTipAt(30, 30, 9);
    Drain();
    ASSERT_EQ(FrameOf(view)->ToolTipTools().count(MakeSatelliteId(9)), 1u);
    // Deleted from the catalogue: the view's next look-up drops it.
    Find(9)->MarkDeleted();
    // Makes sure that a tip left from before cannot be taken for the one this hover might show.
    QToolTip::hideText();
    HoverAndWait(view, QPoint(30, 30));
    EXPECT_FALSE(QToolTip::isVisible());
    // The failed look-up happens during the hover; its effect on the frame's tools is read only
    // after the queued work has run. The satellite must also be gone from the view itself.
    Drain();
    EXPECT_EQ(FrameOf(view)->ToolTipTools().count(MakeSatelliteId(9)), 0u);
    EXPECT_EQ(view->SatelliteCount(), 0u);
}

TEST_F(ViewTooltips, RemovedToolsLeaveTheFrame)
{
    AddObserver(1, "One");
    ObjectsView* view = MakeView();
    // Neither object is added to the view, only its tool. Tools are therefore kept by id, apart
    // from the groups, and can be set and removed on their own.
    view->Objects().SetObserverToolTipAt(10, 10, 1);
    view->Objects().SetSPICEBodyToolTipAt(20, 20, 301);
    Drain();
    EXPECT_EQ(FrameOf(view)->ToolTipTools().size(), 2u);
    view->Objects().RemoveObserverToolTip(1);
    view->Objects().RemoveSPICEBodyToolTip(301);
    Drain();
    EXPECT_TRUE(FrameOf(view)->ToolTipTools().empty());
}

TEST_F(ViewTooltips, TheTipWaitsForTheHoverDelay)
{
    ObjectsView* view = ViewWithObserverToolAt100();
    ViewToolTipControl& control = ViewToolTipControl::Of(*view);
    Hover(view, QPoint(101, 101));
    // Qt asked after its wake-up delay; the rest of the second is waited.
    const int wokenAfter = view->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, view);
    EXPECT_FALSE(QToolTip::isVisible());
    ASSERT_TRUE(control.WaitTimer().isActive());
    EXPECT_TRUE(control.WaitTimer().isSingleShot());
    // The wait is what remains after the style's own delay. With a total of 1000 ms and a style
    // delay of 700 ms the timer gets 300; a style slower than the total gives 0, not a negative
    // interval.
    EXPECT_EQ(control.WaitTimer().interval(), std::max(0, ViewToolTipControl::kWaitMs - wokenAfter));
    EXPECT_EQ(control.PendingTool(), MakeObserverId(4));
    // A second request while waiting does not restart the wait.
    Hover(view, QPoint(102, 101));
    EXPECT_EQ(control.PendingTool(), MakeObserverId(4));
    // The wait runs out: the text shows.
    control.ShowPending();
    // Showing moves the tool from pending to shown and stops the timer, so the same wait cannot
    // end a second time.
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(control.ShownTool(), MakeObserverId(4));
    EXPECT_FALSE(control.WaitTimer().isActive());
}

TEST_F(ViewTooltips, PointerActivityDropsThePendingTip)
{
    ObjectsView* view = ViewWithObserverToolAt100();
    ViewToolTipControl& control = ViewToolTipControl::Of(*view);
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"move",
         [&] {
             // The point (103, 103) is still inside the tool's square around (100, 100). A move
             // must drop the waiting tip even when it does not leave the tool.
             QMouseEvent move(QEvent::MouseMove, QPointF(103, 103), view->mapToGlobal(QPointF(103, 103)), Qt::NoButton,
                              Qt::NoButton, Qt::NoModifier);
             QCoreApplication::sendEvent(view, &move);
         }},
        {"press",
         [&] {
             QMouseEvent press(QEvent::MouseButtonPress, QPointF(101, 101), view->mapToGlobal(QPointF(101, 101)),
                               Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(view, &press);
         }},
        {"leave",
         [&] {
             QEvent leave(QEvent::Leave);
             QCoreApplication::sendEvent(view, &leave);
         }},
        {"outside every tool", [&] { Hover(view, QPoint(300, 250)); }},
    };
    // Drawing views follow the pointer; only then do moves arrive.
    view->setMouseTracking(true);
    for (const Case& c : cases) {
        // Puts the control back to its idle state, so that each case begins its own wait and the
        // timer check before the action means something.
        control.Cancel();
        Hover(view, QPoint(101, 101));
        ASSERT_TRUE(control.WaitTimer().isActive()) << c.what;
        c.act();
        EXPECT_FALSE(control.WaitTimer().isActive()) << c.what;
        // A stopped timer alone is not enough: the pending tool must be forgotten too, or this
        // call would still show its text.
        control.ShowPending();
        EXPECT_FALSE(QToolTip::isVisible()) << c.what;
    }
}

TEST_F(ViewTooltips, LongTextsAreWrappedToTheTipWidth)
{
    std::string name;
    // Forty words give the wrapping plenty of spaces to break at, while the run of 120 letters
    // after them has none and must be split inside.
    for (int i = 0; i < 40; ++i)
        name += "Observatory" + std::to_string(i) + " ";
    name += std::string(120, 'W');
    AddObserver(8, name);
    ObjectsView* view = MakeView();
    view->resize(400, 300);
    AddObserverTo(*view, 8);
    view->Objects().SetObserverToolTipAt(60, 60, 8);
    Drain();
    HoverAndWait(view, QPoint(60, 60));
    ASSERT_TRUE(QToolTip::isVisible());
    QLabel* label = TipLabel();
    ASSERT_NE(label, nullptr);
    // Checks both the width the text asks for and the width the label has.
    EXPECT_LE(label->sizeHint().width(), ViewToolTipControl::kMaxWidth);
    EXPECT_LE(label->width(), ViewToolTipControl::kMaxWidth);
    // The observer's text with line breaks in it, nothing lost.
    Observer* observer = nullptr;
    ASSERT_TRUE(services_.observers.Database().Lookup(8, observer));
    QString shown = QToolTip::text();
    QString plain = QString::fromStdString(observer->GetTooltipText());
    // Wrapping may put a line break where a space was, so both are taken out of either text. What
    // remains must match character by character, in the same order.
    EXPECT_EQ(shown.remove(QLatin1Char('\n')).remove(QLatin1Char(' ')),
              plain.remove(QLatin1Char('\n')).remove(QLatin1Char(' ')));
}

TEST(ToolTipWrapping, LinesFitAndNothingIsLost)
{
    const QFont font = QToolTip::font();
    const QFontMetrics metrics(font);
    struct Case {
        const char* what;
        QString text;
        int width;
    };
    const Case cases[] = {
        {"short", QStringLiteral("ISS (ZARYA)\nAz 120.5 El 33.2"), 500},
        {"long line", QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu").repeated(8),
         300},
        {"long word", QString(200, QLatin1Char('M')), 120},
        {"kept breaks", QStringLiteral("one\n\ntwo three four five six seven eight nine ten eleven twelve"), 90},
        {"tiny width", QStringLiteral("ab cd"), 1},
    };
    for (const Case& c : cases) {
        const QString wrapped = WrapToolTipText(c.text, font, c.width);
        // Lines of a single character are exempt from the limit, because a character cannot be
        // divided. The case with a width of 1 depends on this.
        for (const QString& line : wrapped.split(QLatin1Char('\n')))
            if (line.size() > 1) {
                EXPECT_LE(metrics.horizontalAdvance(line), c.width) << c.what << ": " << line.toStdString();
            }
        QString a = wrapped;
        QString b = c.text;
        EXPECT_EQ(a.remove(QLatin1Char('\n')).remove(QLatin1Char(' ')), b.remove(QLatin1Char('\n')).remove(QLatin1Char(' ')))
            << c.what;
        // A text that fits as a whole must come back exactly the same, its spaces and line breaks
        // included, which the comparison above does not show.
        if (metrics.horizontalAdvance(c.text) <= c.width) {
            EXPECT_EQ(wrapped, c.text) << c.what;
        }
    }
    // The empty line between the two breaks has to survive, so wrapping must not merge
    // neighbouring breaks.
    EXPECT_EQ(WrapToolTipText(QStringLiteral("one\n\ntwo"), font, 500), QStringLiteral("one\n\ntwo"));
    // Text that looks like markup stays plain text.
    const QString markup = ViewToolTipText(QStringLiteral("<b>not bold</b>"));
    // The angle brackets must arrive as entities, so that Qt displays the tag instead of applying
    // it.
    EXPECT_TRUE(markup.contains(QStringLiteral("&lt;b&gt;")));
}

} // namespace
} // namespace objtest
