// The satellites and observers pages: the editor loaded from the selection
// with mixed values, attribute changes on the selected instances, Delete and
// Ctrl+V, the refill of a page never shown, the coalesced editor load.

#include "objects_support.h"
#include "TestPaths.h"

#include "ui/ColorButton.h"
#include "views/framework/properties/InstanceListCtrls.h"
#include "ui/ObserverEditDefaults.h"
#include "ui/SatelliteEditDefaults.h"
#include "ui/LineCombo.h"
#include "ui/ShapeCombo.h"
#include "views/framework/properties/ViewObserversPP.h"
#include "views/framework/properties/ViewSatellitesPP.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

namespace objtest {
namespace {

// Drives the two property pages through real widgets and events, then reads the result back from
// the view's groups, the page's list and the services' count of modifications. A typical test
// makes a view, adds objects, shows the page on one host window, selects rows and acts on an
// editor control. The editor loads some time after a selection, so a test notes EditorLoads()
// before it selects and waits for the number to grow before it touches a control. Instances are
// read and changed under the worker's group lock, while the colour chooser is a global hook that
// teardown clears.
class ViewPages : public ObjectsFixture {
protected:
    // The chooser is installed through a free function and would outlive the test, so it is
    // emptied first. Deleting the host also deletes the pages parented to it, and this has to
    // happen before the base fixture takes its own parts down.
    void TearDown() override
    {
        SetEditorColorChooser({});
        host_.reset();
        ObjectsFixture::TearDown();
    }

    // The page on a shown host, as a sheet shows it; the first load done.
    template <class Page>
    Page* Show(Page* page)
    {
        // Waiting for a first load here keeps it out of the counts that tests take afterwards: a
        // number read after Show() already includes it.
        PlaceOnHost(page, QSize(680, 680));
        page->show();
        EXPECT_TRUE(PumpUntil([page] { return page->IsInitialised() && page->EditorLoads() > 0; }));
        return page;
    }

    // The page on the shown host at that size, not shown yet.
    void PlaceOnHost(QWidget* page, const QSize& size)
    {
        // One host serves the whole test, so a second page lands on the same window. The host is
        // shown before it gets a page; setParent() leaves the page hidden, and the caller's show()
        // is then what makes it visible.
        if (!host_) {
            host_ = std::make_unique<QWidget>();
            host_->resize(700, 700);
            host_->show();
        }
        page->setParent(host_.get());
        page->resize(size);
    }

    // The count passed as before must be read ahead of the selection. Read later, it could already
    // include the load, and the wait would run out. The final Drain() lets whatever is still
    // queued run, so that a surplus load shows up in the count.
    template <class Page>
    void WaitForLoad(Page* page, int before)
    {
        EXPECT_TRUE(PumpUntil([page, before] { return page->EditorLoads() > before; }));
        Drain();
    }

    // Changes the colour on a copy of the attributes and writes the whole set back under the lock.
    // This goes past the page, so the tests call it before the page is shown.
    void SetColor(ObjectsView& view, uint32_t number, uint32_t color)
    {
        std::lock_guard lock(view.HandOver().Worker().GroupLock());
        auto instance = view.GetSatelliteGroup().Lookup(MakeSatelliteId(number));
        auto a = instance->GetAttributes();
        a.color = color;
        instance->SetAttributes(a);
    }

    // Returns a copy, so the lock is released on return and the value can be kept to compare with
    // a later state. An id that is not a satellite's is looked up among the SPICE bodies, and the
    // object must be in the view because the result is used at once.
    TrackableObjectInstance::Attributes AttributesOf(ObjectsView& view, ObjectId id)
    {
        std::lock_guard lock(view.HandOver().Worker().GroupLock());
        if (IsSatelliteId(id))
            return view.GetSatelliteGroup().Lookup(id)->GetAttributes();
        return view.GetSPICEBodyGroup().Lookup(id)->GetAttributes();
    }

    // Sends the press straight to the widget, whatever has the focus, and returns when it has been
    // handled. Qt offers a key that a widget ignores to its parent, which is how a press on a list
    // or a combo box can reach the page.
    static void Key(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(widget, &press);
    }

    // Owns the pages placed on it through Qt's parent relation, so a page pointer is dead once
    // this is reset.
    std::unique_ptr<QWidget> host_;
};

TEST_F(ViewPages, DifferentColoursShowMixedAndAChosenColourReachesBoth)
{
    ObjectsView* view = MakeView();
    AddSatellite(*view, 1);
    AddSatellite(*view, 2);
    // The two colours are set to differ before the page exists, so that the editor has a mixed
    // value to show once both rows are selected.
    SetColor(*view, 1, 0x0000FF);
    SetColor(*view, 2, 0x00FF00);
    ViewSatellitesPP* page = Show(view->Objects().SatellitesPage());
    ASSERT_EQ(page->List()->RowCount(), 2);
    const int loads = page->EditorLoads();
    page->SelectAll();
    WaitForLoad(page, loads);
    EXPECT_TRUE(page->Editor()->ColorSwatch()->IsHatched());
    // Stands in for the colour dialogue and answers at once. It must be in place before the click,
    // which is handled synchronously; that is why the attributes can be checked directly
    // afterwards without a wait.
    SetEditorColorChooser([](uint32_t, QWidget*) { return std::optional<uint32_t>(0x112233); });
    QTest::mouseClick(page->Editor()->ColorSwatch(), Qt::LeftButton);
    EXPECT_EQ(AttributesOf(*view, MakeSatelliteId(1)).color, 0x112233u);
    EXPECT_EQ(AttributesOf(*view, MakeSatelliteId(2)).color, 0x112233u);
}

TEST_F(ViewPages, ForwardLineStyleChangesOnlyTheSatellite)
{
    ObjectsView* view = MakeView();
    AddSatellite(*view, 3);
    AddBodyTo(*view, 301);
    ViewSatellitesPP* page = Show(view->Objects().SatellitesPage());
    // Taken before the edit, so that the comparison at the end covers each attribute of the body
    // and not just its line style.
    const auto bodyBefore = AttributesOf(*view, MakeSPICEBodyId(301));
    const int loads = page->EditorLoads();
    page->SelectAll();
    WaitForLoad(page, loads);
    LineCombo* forward = page->Editor()->ForwardLineCombo();
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user.
    // The test therefore emits it by hand after moving the index.
    forward->setCurrentIndex(4);
    emit forward->activated(4);
    EXPECT_EQ(AttributesOf(*view, MakeSatelliteId(3)).lineForward, 4);
    EXPECT_EQ(AttributesOf(*view, MakeSPICEBodyId(301)), bodyBefore);
}

// Choosing the present colour again leaves the attributes equal, yet it still counts as an edit:
// the modification count must rise even though no value differs.
TEST_F(ViewPages, TheSameColourChangesNoInstanceButMarksTheDocument)
{
    ObjectsView* view = MakeView();
    AddSatellite(*view, 4);
    SetColor(*view, 4, 0x445566);
    ViewSatellitesPP* page = Show(view->Objects().SatellitesPage());
    const int loads = page->EditorLoads();
    page->SelectObject(MakeSatelliteId(4));
    WaitForLoad(page, loads);
    EXPECT_FALSE(page->Editor()->ColorSwatch()->IsHatched());
    EXPECT_EQ(page->Editor()->GetColor(), 0x445566u);
    const auto before = AttributesOf(*view, MakeSatelliteId(4));
    const int modified = services_.modified;
    // Hands back the colour it was given, so the choice equals the present one whatever that is.
    SetEditorColorChooser([](uint32_t current, QWidget*) { return std::optional<uint32_t>(current); });
    QTest::mouseClick(page->Editor()->ColorSwatch(), Qt::LeftButton);
    EXPECT_EQ(AttributesOf(*view, MakeSatelliteId(4)), before);
    EXPECT_GT(services_.modified, modified);
}

TEST_F(ViewPages, ControlsTheViewDoesNotUseStayDisabled)
{
    ObjectsView* view = MakeView();
    // Set before the page is first asked for, so the first load already finds the controls
    // switched off.
    view->showsControls = false;
    AddSatellite(*view, 3);
    ViewSatellitesPP* page = Show(view->Objects().SatellitesPage());
    const int loads = page->EditorLoads();
    page->SelectAll();
    WaitForLoad(page, loads);
    for (const EditorControlEntry& entry : ViewSatellitesPP::kControlTable) {
        // The editor's controls carry their number from the table as object name, so an entry such
        // as 12 is found as the child called "12". A missing child stops the test before the
        // pointer is used.
        QWidget* control = page->Editor()->findChild<QWidget*>(QString::number(entry.control));
        ASSERT_NE(control, nullptr) << entry.control;
        EXPECT_FALSE(control->isEnabled()) << entry.control;
    }
    view->showsControls = true;
    const int again = page->EditorLoads();
    // The selection is dropped and made again to bring about a fresh load, at which the changed
    // flag takes effect. The count is read before the clearing, since that may itself cause a
    // load.
    page->List()->clearSelection();
    page->SelectAll();
    WaitForLoad(page, again);
    EXPECT_TRUE(page->Editor()->ColorSwatch()->isEnabled());
}

// Regression: the list had what the editor left over (three and a half rows),
// and an object chosen by Edit as the page opened was selected out of sight.
TEST_F(ViewPages, TheListShowsEnoughRowsAndTheChosenObjectIsScrolledIntoView)
{
    ObjectsView* view = MakeView();
    for (uint32_t number = 1; number <= 60; ++number)
        AddSatellite(*view, number);
    ViewSatellitesPP* page = view->Objects().SatellitesPage();
    // A height of 380 with sixty satellites leaves most rows outside the viewport, so the row of
    // satellite 50 has to be scrolled to.
    PlaceOnHost(page, QSize(680, 380));
    // As Edit does: the page opens and the object is chosen at once, before
    // the list has been laid out.
    page->show();
    // Checked with no events pumped in between: the page must be initialised by the time show()
    // returns, or the selection that follows would have no rows to act on.
    ASSERT_TRUE(page->IsInitialised());
    const ObjectId chosen = MakeSatelliteId(50);
    page->SelectObject(chosen);
    SatelliteInstanceListCtrl* list = page->List();
    const int row = list->RowOf(chosen);
    ASSERT_GE(row, 0);
    EXPECT_TRUE(list->IsRowSelected(row));
    // Asks for the row's rectangle anew at each call, because layout and scrolling move it. The
    // row must lie wholly inside the viewport; one cut off at the edge does not count.
    const auto inView = [list, row] {
        const QRect rect = list->RowRect(row);
        return rect.isValid() && list->viewport()->rect().contains(rect);
    };
    EXPECT_TRUE(PumpUntil(inView)) << "row " << row << " at " << list->RowRect(row).y()
                                   << " of a viewport " << list->viewport()->height() << " high";
    const int rowHeight = list->RowRect(0).height();
    ASSERT_GT(rowHeight, 0);
    // Integer division counts whole rows only: a viewport 75 pixels high with rows of 20 gives 3,
    // not 3.75.
    EXPECT_GE(list->viewport()->height() / rowHeight, ViewInstancesPP::kMinimumVisibleRows);
}

TEST_F(ViewPages, DeleteOnTheSatellitesPageNeedsThePointerOverTheList)
{
    ObjectsView* view = MakeView();
    AddSatellite(*view, 6);
    AddSatellite(*view, 7);
    ViewSatellitesPP* page = Show(view->Objects().SatellitesPage());
    page->SelectAll();
    // The page asks this source where the pointer is, so the test needs no real cursor. The point
    // lies far off the list, and the key must then remove nothing.
    page->SetPointerSource([] { return QPoint(-500, -500); });
    Key(page->List(), Qt::Key_Delete);
    EXPECT_EQ(view->SatelliteCount(), 2u);
    // The position is worked out when the page asks, from where the list is at that moment. The
    // selection has to survive the first, refused key, because the second one removes both
    // satellites without selecting again.
    page->SetPointerSource([page] { return page->List()->mapToGlobal(QPoint(5, 5)); });
    Key(page->List(), Qt::Key_Delete);
    EXPECT_EQ(view->SatelliteCount(), 0u);
    EXPECT_EQ(page->List()->RowCount(), 0);
}

TEST_F(ViewPages, DeleteAnywhereOnTheObserversPageRemoves)
{
    AddObserver(1, "One");
    AddObserver(2, "Two");
    ObjectsView* view = MakeView();
    AddObserverTo(*view, 1);
    AddObserverTo(*view, 2);
    ViewObserversPP* page = Show(view->Objects().ObserversPage());
    ASSERT_EQ(page->List()->RowCount(), 2);
    // Only observer 2 is selected, so one must be left over. No pointer source is set here, unlike
    // on the satellites page, since the place of the pointer does not matter.
    page->SelectObserver(2);
    // The key reaches the page through the editor.
    Key(page->Editor()->SymbolCombo(), Qt::Key_Delete);
    EXPECT_EQ(view->ObserverCount(), 1u);
    EXPECT_EQ(page->List()->RowCount(), 1);
}

TEST_F(ViewPages, CtrlVAddsACopiedSatelliteUnlessTheViewRefuses)
{
    ObjectsView* source = MakeView();
    AddSatellite(*source, 9);
    // The clipboard is filled once and pasted twice. The refusing view comes first; as the same
    // content is accepted afterwards, its count of 0 cannot come from an empty clipboard.
    ASSERT_TRUE(source->Objects().CopyObjectToClipboard(MakeSatelliteId(9)));
    ObjectsView* refusing = MakeView();
    // The capability is withdrawn before the page is asked for, so the page never sees the view in
    // its accepting state.
    refusing->Restate([](ViewCapabilities& c) { c.acceptsSatellites = false; });
    ViewSatellitesPP* refusingPage = Show(refusing->Objects().SatellitesPage());
    Key(refusingPage->List(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(refusing->SatelliteCount(), 0u);
    ObjectsView* view = MakeView();
    ViewSatellitesPP* page = Show(view->Objects().SatellitesPage());
    Key(page->List(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(view->SatelliteCount(), 1u);
    EXPECT_EQ(page->List()->RowCount(), 1);
}

TEST_F(ViewPages, CtrlVOnTheObserversPage)
{
    AddObserver(3, "Three");
    // The text is put on the clipboard directly, with no copy from another view. It names observer
    // 3, which was entered beforehand.
    SetClipboardData(ObserverText("3"));
    ObjectsView* view = MakeView();
    ViewObserversPP* page = Show(view->Objects().ObserversPage());
    Key(page->List(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(view->ObserverCount(), 1u);
    EXPECT_EQ(page->List()->RowCount(), 1);
}

TEST_F(ViewPages, RemovalBeforeTheFirstShowRefillsOnShow)
{
    ObjectsView* view = MakeView();
    AddSatellite(*view, 10);
    AddSatellite(*view, 11);
    // Asking for the page creates it without showing it. The removal that follows can therefore
    // only be noted as pending, and the list is filled at the first show.
    ViewSatellitesPP* page = view->Objects().SatellitesPage();
    view->RemoveObject(MakeSatelliteId(10), true);
    EXPECT_TRUE(page->IsRefreshPending());
    Show(page);
    EXPECT_FALSE(page->IsRefreshPending());
    ASSERT_EQ(page->List()->RowCount(), 1);
    EXPECT_EQ(page->List()->IdOfRow(0), MakeSatelliteId(11));
    // Hidden again: an addition waits for the next show.
    page->hide();
    AddSatellite(*view, 12);
    page->RefreshList();
    page->show();
    // One row from before plus the new one. Nothing is pumped after show(), so the refill must be
    // complete when show() returns.
    EXPECT_EQ(page->List()->RowCount(), 2);
}

// Every editor notice of the satellites page, as a user gives it: the
// satellite's record changes in that member alone, a body's only where
// bodies share the attribute; a control that holds no choice changes
// nothing and leaves the document as it was.
TEST_F(ViewPages, EachSatelliteEditorNoticeChangesItsOwnMemberAlone)
{
    using A = TrackableObjectInstance::Attributes;
    using S = SatelliteInstance::Style;
    // Moves the index and then emits activated(), as a user's choice would. An index of -1 leaves
    // the combo box without a current entry, which the last three cases use.
    const auto choose = [](QComboBox* combo, int index) {
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    };
    // setText() does not emit textEdited(), the signal for typing, so it is emitted here with the
    // new text.
    const auto type = [](QLineEdit* edit, const char* text) {
        edit->setText(QString::fromLatin1(text));
        emit edit->textEdited(edit->text());
    };
    // Each row pairs an action on the editor with the change it should make to the records. A null
    // change marks a control without a choice, where neither the records nor the modification
    // count may move.
    const struct {
        const char* name;
        std::function<void(SatelliteEditDefaults&)> act;
        // What the satellite's records become; the body takes the same
        // attribute change when bodiesToo.
        std::function<void(A&, S&)> change;
        // False where the attribute belongs to satellites alone, such as the line styles and track
        // lengths; the body's copy then stays as it was read.
        bool bodiesToo;
    } cases[] = {
        {"colour", [](SatelliteEditDefaults& e) { QTest::mouseClick(e.ColorSwatch(), Qt::LeftButton); },
         [](A& a, S&) { a.color = 0x0A0B0C; }, true},
        {"background colour", [](SatelliteEditDefaults& e) { QTest::mouseClick(e.BackgroundSwatch(), Qt::LeftButton); },
         [](A& a, S&) { a.colorBackground = 0x0A0B0C; }, true},
        {"symbol", [&](SatelliteEditDefaults& e) { choose(e.SymbolCombo(), 3); }, [](A& a, S&) { a.shape = 3; }, true},
        {"forward line", [&](SatelliteEditDefaults& e) { choose(e.ForwardLineCombo(), 2); },
         [](A& a, S&) { a.lineForward = 2; }, false},
        {"backward line", [&](SatelliteEditDefaults& e) { choose(e.BackwardLineCombo(), 3); },
         [](A& a, S&) { a.lineBackward = 3; }, false},
        {"outline line", [&](SatelliteEditDefaults& e) { choose(e.OutlineLineCombo(), 4); },
         [](A&, S& s) { s.lineFootprint = 4; }, false},
        {"display", [](SatelliteEditDefaults& e) { e.DisplayBox()->click(); },
         [](A& a, S&) { a.display = !a.display; }, true},
        {"label", [](SatelliteEditDefaults& e) { e.LabelBox()->click(); },
         [](A& a, S&) { a.displayLabel = !a.displayLabel; }, true},
        {"opaque label", [](SatelliteEditDefaults& e) { e.BackgroundBox()->click(); },
         [](A& a, S&) { a.opaque = !a.opaque; }, true},
        {"outline", [](SatelliteEditDefaults& e) { e.OutlineBox()->click(); },
         [](A&, S& s) { s.footprint = !s.footprint; }, false},
        {"shade", [](SatelliteEditDefaults& e) { e.ShadeBox()->click(); }, [](A&, S& s) { s.shadow = !s.shadow; },
         false},
        {"elevations", [&](SatelliteEditDefaults& e) { type(e.ElevationsEdit(), "5 10"); },
         [](A&, S& s) { s.elevationsText = "5 10"; }, false},
        {"forward length", [&](SatelliteEditDefaults& e) { type(e.ForwardEdit(), "7"); },
         [](A& a, S&) { a.numTracksForward = 7; }, false},
        {"backward length", [&](SatelliteEditDefaults& e) { type(e.BackwardEdit(), "8"); },
         [](A& a, S&) { a.numTracksBackward = 8; }, false},
        {"units", [&](SatelliteEditDefaults& e) { choose(e.UnitsCombo(), e.UnitsCombo()->findData(3)); },
         [](A& a, S&) { a.unitTracks = 3; }, false},
        {"track style", [&](SatelliteEditDefaults& e) { choose(e.StyleCombo(), e.StyleCombo()->findData(3)); },
         [](A&, S& s) { s.styleTracks = 3; }, false},
        {"no symbol", [&](SatelliteEditDefaults& e) { choose(e.SymbolCombo(), -1); }, nullptr, false},
        {"no units", [&](SatelliteEditDefaults& e) { choose(e.UnitsCombo(), -1); }, nullptr, false},
        {"no track style", [&](SatelliteEditDefaults& e) { choose(e.StyleCombo(), -1); }, nullptr, false},
    };
    // Both colour cases use this one answer, which is why their expected values are the same.
    SetEditorColorChooser([](uint32_t, QWidget*) { return std::optional<uint32_t>(0x0A0B0C); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh view for each case keeps one change from carrying over into the next. The
        // toggling cases flip the satellite's and the body's value separately, so they rely on
        // both starting alike.
        ObjectsView* view = MakeView();
        AddSatellite(*view, 3);
        AddBodyTo(*view, 301);
        ViewSatellitesPP* page = Show(view->Objects().SatellitesPage());
        const int loads = page->EditorLoads();
        page->SelectAll();
        WaitForLoad(page, loads);
        // Copies both records under one lock, so that attributes and style belong to the same
        // moment.
        const auto satelliteOf = [view] {
            std::lock_guard lock(view->HandOver().Worker().GroupLock());
            const auto satellite = view->GetSatelliteGroup().Lookup(MakeSatelliteId(3));
            return std::pair{satellite->GetAttributes(), satellite->GetStyle()};
        };
        // The expected records start from the state after the editor has loaded. The case's change
        // is applied to these copies, so comparing them whole also catches a member that should
        // have stayed put.
        auto [attributes, style] = satelliteOf();
        A body = AttributesOf(*view, MakeSPICEBodyId(301));
        const int modified = services_.modified;
        c.act(*page->Editor());
        if (c.change) {
            // The change function wants a style as well, but only the attributes are compared for
            // a body, so it gets one that is thrown away.
            S ignored;
            c.change(attributes, style);
            if (c.bodiesToo)
                c.change(body, ignored);
        }
        const auto [attributesAfter, styleAfter] = satelliteOf();
        EXPECT_EQ(attributesAfter, attributes);
        EXPECT_EQ(styleAfter, style);
        EXPECT_EQ(AttributesOf(*view, MakeSPICEBodyId(301)), body);
        // Holds in both directions: an edit must raise the count, and a notice without a choice
        // must not.
        EXPECT_EQ(services_.modified > modified, c.change != nullptr);
    }
}

TEST_F(ViewPages, SelectAllLoadsTheEditorOnce)
{
    ObjectsView* view = MakeView();
    for (uint32_t number = 20; number < 30; ++number)
        AddSatellite(*view, number);
    ViewSatellitesPP* page = Show(view->Objects().SatellitesPage());
    // Clears out what showing the page left queued, so that the count below starts from rest.
    Drain();
    const int loads = page->EditorLoads();
    page->SelectAll();
    WaitForLoad(page, loads);
    // Ten rows are selected, and a load for each of them would give loads + 10. They must be
    // merged into one, and the Drain() in WaitForLoad() has already let any late load run.
    EXPECT_EQ(page->EditorLoads(), loads + 1);
}

TEST_F(ViewPages, ObserversWithDifferentSymbolsShowNoSymbol)
{
    AddObserver(1, "One");
    AddObserver(2, "Two");
    ObjectsView* view = MakeView();
    AddObserverTo(*view, 1);
    AddObserverTo(*view, 2);
    {
        // The block keeps the lock to this one change, so that it is not held while the page is
        // shown and events are pumped.
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        CSharedPtr<ObserverInstance> instance;
        ASSERT_TRUE(view->GetObserverGroup().Lookup(instance, MakeObserverId(2)));
        auto style = instance->GetStyle();
        // Gives observer 2 a symbol of its own. Observer 1 keeps its initial one, which must not
        // be 7 for the selection to be mixed.
        style.shape = 7;
        instance->SetStyle(style);
    }
    ViewObserversPP* page = Show(view->Objects().ObserversPage());
    const int loads = page->EditorLoads();
    page->SelectAll();
    WaitForLoad(page, loads);
    // -1 stands for no common symbol. The choice of 5 made next must reach both observers,
    // including the one that was never given a style here.
    EXPECT_EQ(page->Editor()->GetShape(), -1);
    page->Editor()->SymbolCombo()->setCurrentIndex(5);
    emit page->Editor()->SymbolCombo()->activated(5);
    std::lock_guard lock(view->HandOver().Worker().GroupLock());
    for (uint32_t id : {1u, 2u}) {
        CSharedPtr<ObserverInstance> instance;
        ASSERT_TRUE(view->GetObserverGroup().Lookup(instance, MakeObserverId(id)));
        EXPECT_EQ(instance->GetStyle().shape, 5);
    }
}

TEST_F(ViewPages, ObserverListIsDisabledInAViewWithoutObservers)
{
    AddObserver(1, "One");
    ObjectsView* view = MakeView();
    view->Restate([](ViewCapabilities& c) { c.observersPage = false; });
    ViewObserversPP* page = Show(view->Objects().ObserversPage());
    EXPECT_FALSE(page->List()->isEnabled());
    // Starts as true so that the drag helper has to clear it. Left at false, the check below would
    // pass without the helper reporting anything.
    bool entered = true;
    EXPECT_FALSE(DragAndDrop(page->List(), ObserverText("1"), QPoint(5, 5), &entered));
    EXPECT_FALSE(entered);
    EXPECT_EQ(view->ObserverCount(), 0u);
}

TEST_F(ViewPages, PagesDrawTheirListAndEditor)
{
    AddObserver(1, "Graz", 15.44, 47.07);
    ObjectsView* view = MakeView();
    AddSatellite(*view, 12);
    AddSatellite(*view, 13);
    AddBodyTo(*view, 301);
    AddObserverTo(*view, 1);
    ViewSatellitesPP* satellites = Show(view->Objects().SatellitesPage());
    satellites->SelectAll();
    // grab() renders the page with its children and does not photograph the screen, so it makes no
    // difference that both pages share one host. The pictures are written to the build directory
    // and are not compared with anything.
    const QImage image = satellites->grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save((QString::fromUtf8(SKYVANE_BINARY_DIR) + QStringLiteral("/satellites_page.png"))));
    ViewObserversPP* observers = Show(view->Objects().ObserversPage());
    EXPECT_TRUE(observers->grab().toImage().save((QString::fromUtf8(SKYVANE_BINARY_DIR) + QStringLiteral("/observers_page.png"))));
}

TEST_F(ViewPages, F1OpensThePagesTopicAndTheEditorsOwn)
{
    ObjectsView* view = MakeView();
    AddSatellite(*view, 3);
    ViewSatellitesPP* satellites = Show(view->Objects().SatellitesPage());
    ViewObserversPP* observers = Show(view->Objects().ObserversPage());
    struct Case {
        QWidget* target;
        const char* topic;
    };
    // Each page is tried at its list and each editor at a control inside it, so the key has to
    // climb from child to parent until something answers it.
    const Case cases[] = {
        {satellites->List(), "SatellitesSettings.htm"},
        {satellites, "SatellitesSettings.htm"},
        {satellites->Editor()->ForwardEdit(), "GlobalSettingsSatellites.htm"},
        {satellites->Editor(), "GlobalSettingsSatellites.htm"},
        {observers->List(), "ObserversSettings.htm"},
        {observers->Editor()->SymbolCombo(), "GlobalSettingsObservers.htm"},
    };
    for (const Case& c : cases) {
        services_.helpPages.clear();
        Key(c.target, Qt::Key_F1);
        // Comparing with a list of one topic also shows that the key stops at the first answer: an
        // F1 in the editor must not open the page's topic as well.
        EXPECT_EQ(services_.helpPages, std::vector<std::string>{c.topic}) << c.topic;
    }
    // Another key is no help.
    services_.helpPages.clear();
    Key(satellites->List(), Qt::Key_F2);
    EXPECT_TRUE(services_.helpPages.empty());
}

} // namespace
} // namespace objtest
