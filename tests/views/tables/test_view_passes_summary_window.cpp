// The passes summary shown with its worker running: rows following the
// view's observers, satellites and SPICE bodies (also from a document),
// sorting by the column clicked, the list's right clicks by the column under
// the pointer after the columns were reordered, double clicks, Delete on a
// pair row, the data carried by Ctrl+C, the horizon-mask messages waking the
// worker, bad spans in documents, the own page, and printing with the
// summaries' page layout to a PDF read back with pdftotext and pdfinfo.

#include "passes_view_support.h"
#include "support/table_view_support.h"

#include "tests/app/event_pump.h"
#include "tests/app/mouse_drag.h"
#include "ui/AppMessages.h"
#include "ui/ClipboardMime.h"
#include "model/bodies/SPICEBodyKernels.h"
#include "model/core/Paths.h"
#include "model/core/Xml.h"
#include "views/framework/tables/TextualListCtrl.h"
#include "views/framework/tables/TextualServices.h"
#include "views/framework/ViewServices.h"
#include "views/tables/TableViews.h"
#include "views/tables/ViewPassesSummary.h"
#include "ui/CommandIds.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QFile>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QSpinBox>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace passes_test;
using tabletest::PdfTitle;
using tabletest::Trimmed;

namespace {

// Left out of MakeTwoByThree, so that a test can add it to a settled view and see the rows grow.
const GeodeticPosition kSydney = Position(151.2, -33.9, 50.0);

// A page the services were asked for, as they record it: 'I' the catalogue
// page, 'B' the object's information.
std::string Launch(char page, ObjectId id)
{
    // A char added to a std::string joins text and does no arithmetic: 'I' with index 7 gives
    // "I7".
    return page + std::to_string(GetIdIndex(id));
}

// The tests act on a live view whose worker computes on its own: change a group under the group
// lock, ask for a recalculation, call Settle, then read the list. Rows are named by a pair of ids
// in which 0 stands for every observer or every object, so n observers and m objects give (n + 1)
// * (m + 1) rows. Tests find rows with RowOf and not by number, because the sort decides where a
// row stands.
class PassesSummaryWindow : public ViewTest {
protected:
    void SetUp() override
    {
        // The base goes first, so its own setup cannot overwrite the refraction setting, which is
        // in place before a test body makes a view.
        ViewTest::SetUp();
        services_.refraction = true;
    }
    void TearDown() override
    {
        // The observers are let go only after the base's teardown, so the references held here
        // outlast it.
        ViewTest::TearDown();
        observers_.clear();
    }

    // A view shown on its own, paused at the given time, its worker running.
    ViewPassesSummary* Make(double julianDate = kEpoch, const pugi::xml_node* element = nullptr)
    {
        return ViewTest::Make<ViewPassesSummary>(julianDate, element, {1000, 500});
    }
    // The observer stays in the registry for documents that name it.
    ObjectId AddObserver(ViewBase& view, uint32_t id, const std::string& name, const GeodeticPosition& position)
    {
        CSharedPtr<Observer> observer = Observer::CreateShared(services_.observers, id, name, position);
        observers_.push_back(observer);
        {
            // The group is shared with the worker, so it is changed under the group lock. The
            // inner braces release the lock before the recalculation is requested.
            std::lock_guard lock(view.HandOver().Worker().GroupLock());
            EXPECT_TRUE(view.GetObserverGroup().AddObserver(id, observer.Get()));
        }
        // Requested after the add, so that the computation asked for finds the observer in the
        // group.
        view.HandOver().Worker().RequestRecalc();
        // The ObjectId made from the number, not the number itself, is what RowObjects reports and
        // the tests compare with.
        return MakeObserverId(id);
    }
    // Two observers and three satellites.
    ViewPassesSummary* MakeTwoByThree()
    {
        // Zurich is added before Quito on purpose for the sorting tests: the order by name differs
        // from the order of adding. The rows come to (2 + 1) * (3 + 1) = 12.
        ViewPassesSummary* view = Make();
        zurich_ = AddObserver(*view, 1, "Zurich", kZurich);
        quito_ = AddObserver(*view, 2, "Quito", kQuito);
        iss_ = AddSatellite(*view, "ISS-LIKE");
        molniya_ = AddSatellite(*view, "MOLNIYA-LIKE");
        sunSync_ = AddSatellite(*view, "SUN-SYNC");
        // One wait covers all five additions. It is an EXPECT because gtest's ASSERT macros return
        // without a value and do not compile in a function that returns one.
        EXPECT_TRUE(Settle(*view));
        return view;
    }

    // Waits until the list shows a result computed with the present span.
    static bool Settle(ViewPassesSummary& view)
    {
        // After SetHours(48) on a view of 24 hours, a result still computed with 24 does not end
        // the wait. The condition speaks of the span only; for other changes, such as a new
        // observer, the wait rests on SettleWhen.
        return SettleWhen(view, [&] { return view.CommittedHours() == view.Hours(); });
    }
    // The list row of a pair; -1 when none.
    static int RowOf(ViewPassesSummary& view, ObjectId observer, ObjectId object)
    {
        // 0 is a real value in either place: RowOf(view, 0, 0) finds the row of everything. A
        // failed search gives -1 because 0 is also a valid row number.
        for (int r = 0; r < Rows(view); ++r) {
            ObjectId o = 0, k = 0;
            if (view.RowObjects(r, o, k) && o == observer && k == object)
                return r;
        }
        return -1;
    }
    static std::vector<std::pair<ObjectId, ObjectId>> Pairs(ViewPassesSummary& view)
    {
        // The pairs stand in list order, so one comparison with a wanted vector checks both which
        // rows exist and how they are sorted.
        std::vector<std::pair<ObjectId, ObjectId>> pairs;
        for (int r = 0; r < Rows(view); ++r) {
            ObjectId o = 0, k = 0;
            EXPECT_TRUE(view.RowObjects(r, o, k));
            pairs.emplace_back(o, k);
        }
        return pairs;
    }
    static QPoint CellCenter(ViewPassesSummary& view, int row, int column)
    {
        // The column is the model's number, not its place on the screen: visualRect follows
        // columns that were moved. The point is in viewport coordinates, so events using it must
        // be sent to the viewport.
        TextualListCtrl* list = view.List();
        return list->visualRect(list->Model().index(row, column)).center();
    }

    std::vector<CSharedPtr<Observer>> observers_; // kept in the registry for documents
    // Set by MakeTwoByThree only. Until then they are 0, which RowOf would take for every observer
    // or every object.
    ObjectId zurich_ = 0, quito_ = 0, iss_ = 0, molniya_ = 0, sunSync_ = 0;
};

// The row counts follow (observers + 1) * (objects + 1): 3 * 4 = 12 at first, 4 * 4 = 16 with
// Sydney, and 4 * 5 = 20 once the Moon is added.
TEST_F(PassesSummaryWindow, TwoObserversAndThreeSatellitesShowTwelveRowsAndANewObserverAddsItsRows)
{
    ViewPassesSummary* view = MakeTwoByThree();
    EXPECT_EQ(view->GetViewClassName(), "ViewPassesSummary");
    EXPECT_EQ(view->GetTitlePrefix(), "Passes summary");
    EXPECT_EQ(view->HelpTopic(), "ViewsPassesSummary.htm");
    EXPECT_EQ(view->GetColumnHeading(0), "Observer");
    EXPECT_EQ(view->GetColumnHeading(1), "Satellite");
    EXPECT_EQ(view->GetColumnHeading(2), "Passes");
    EXPECT_TRUE(view->Capabilities().observersPage);
    EXPECT_TRUE(view->Capabilities().spiceBodies);
    EXPECT_FALSE(view->ShowsSatellitesPageControl(1100));
    EXPECT_EQ(Rows(*view), 12);
    EXPECT_NE(RowOf(*view, zurich_, iss_), -1);
    // The row of everything exists beside the pairs, with 0 for both ids.
    EXPECT_NE(RowOf(*view, 0, 0), -1);
    EXPECT_EQ(Cell(*view, RowOf(*view, quito_, molniya_), 0), "Quito");
    EXPECT_EQ(Cell(*view, RowOf(*view, quito_, molniya_), 1), "MOLNIYA-LIKE");
    EXPECT_TRUE(view->Output().CanPrint());
    EXPECT_FALSE(view->Output().CanSave());

    const ObjectId sydney = AddObserver(*view, 3, "Sydney", kSydney);
    ASSERT_TRUE(Settle(*view));
    EXPECT_EQ(Rows(*view), 16);
    for (const ObjectId object : {ObjectId{0}, iss_, molniya_, sunSync_})
        EXPECT_NE(RowOf(*view, sydney, object), -1) << object;
    // The part with the Moon runs only where the fixture has the bodies; without them the test
    // ends after Sydney. The test of documents with bodies asserts them instead.
    if (bodies_) {
        const ObjectId moon = AddBody(*view, 301);
        ASSERT_TRUE(Settle(*view));
        EXPECT_EQ(Rows(*view), 20);
        for (const ObjectId observer : {ObjectId{0}, zurich_, quito_, sydney})
            EXPECT_NE(RowOf(*view, observer, moon), -1) << observer;
        EXPECT_EQ(Cell(*view, RowOf(*view, zurich_, moon), 1), "Moon");
    }
}

// With nothing added the formula still gives (0 + 1) * (0 + 1) = 1 row, so whether the view can
// print cannot be read from the row count.
TEST_F(PassesSummaryWindow, AnEmptyViewShowsTheRowOfEverythingAndCannotPrint)
{
    ViewPassesSummary* view = Make();
    ASSERT_TRUE(Settle(*view));
    EXPECT_EQ(Rows(*view), 1);
    EXPECT_FALSE(view->Output().CanPrint());
}

TEST_F(PassesSummaryWindow, ADocumentWithSpiceBodiesOpensWithTheirRows)
{
    ASSERT_TRUE(bodies_);
    ASSERT_TRUE(kernels_);
    pugi::xml_document document;
    pugi::xml_node parent = document.append_child("Views");
    ObjectId zurich = 0, moon = 0, sun = 0;
    {
        // The first view lives only in this block: it is saved and destroyed before the document
        // is opened. Zurich stays registered through observers_, so the saved element can still
        // name it.
        ViewPassesSummary* view = Make();
        zurich = AddObserver(*view, 1, "Zurich", kZurich);
        moon = AddBody(*view, 301);
        sun = AddBody(*view, 10);
        ASSERT_TRUE(Settle(*view));
        // Saved straight after the change, with no Settle between: the document must carry the
        // span that was set, not the one last computed.
        view->SetHours(48);
        view->SaveToXml(parent);
        // Destroys the view, so the local pointer must not be used after this. The Drain that
        // follows handles events still queued.
        views_.clear();
        apptest::Drain();
    }
    const pugi::xml_node element = parent.child("ViewPassesSummary");
    ASSERT_TRUE(element);
    // An attribute that is absent reads as an empty string in pugixml, so these comparisons fail
    // cleanly instead of meeting a null pointer.
    EXPECT_STREQ(element.child("Properties").attribute("TIME_NUM_HOURS").value(), "48");
    EXPECT_STREQ(element.child("Columns").attribute("NUM_COLS").value(), "3");
    ViewPassesSummary* view = Make(kEpoch, &element);
    ASSERT_TRUE(Settle(*view));
    EXPECT_EQ(view->CommittedHours(), 48);
    // (observer, 0), (0, body), (observer, body) and (0, 0).
    EXPECT_EQ(Rows(*view), 6);
    for (const ObjectId body : {moon, sun}) {
        EXPECT_NE(RowOf(*view, 0, body), -1);
        EXPECT_NE(RowOf(*view, zurich, body), -1);
    }
    // The Sun rises and sets over Zurich within two days.
    const auto* result = dynamic_cast<const PassesSummaryResult*>(view->HandOver().CurrentResult().get());
    // The cast gives null for no result as well as for one of another type. The pointer is only
    // borrowed from the view, and nothing pumps events before its last use below.
    ASSERT_NE(result, nullptr);
    int sunIndex = -1;
    // Passes takes positions in the result's lists, not ids, so the Sun's position is looked up
    // first. Observer 0 in the call below is therefore the first observer, Zurich, and not "every
    // observer".
    for (size_t k = 0; k < result->objects.size(); ++k)
        if (result->objects[k].id == sun)
            sunIndex = static_cast<int>(k);
    ASSERT_NE(sunIndex, -1);
    EXPECT_GE(result->Passes(0, sunIndex).size(), 2u);
}

TEST_F(PassesSummaryWindow, SortingByObserverPutsTheEveryObserverRowsAfterAllNamedOnes)
{
    ViewPassesSummary* view = MakeTwoByThree();
    // A click on the column already sorted by reverses it, so the first click may end in
    // descending order. The second click, made only then or if the column did not change, brings
    // it to ascending.
    view->OnColumnClick(0);
    if (view->SortColumn() != 0 || view->SortReverse())
        view->OnColumnClick(0);
    ASSERT_EQ(view->SortColumn(), 0);
    ASSERT_FALSE(view->SortReverse());
    // Within one observer the satellites follow by name, with the row of every satellite last.
    // Quito comes before Zurich although it was added after it.
    const std::vector<std::pair<ObjectId, ObjectId>> want = {
        {quito_, iss_},  {quito_, molniya_},  {quito_, sunSync_},  {quito_, 0},
        {zurich_, iss_}, {zurich_, molniya_}, {zurich_, sunSync_}, {zurich_, 0},
        {0, iss_},       {0, molniya_},       {0, sunSync_},       {0, 0},
    };
    EXPECT_EQ(Pairs(*view), want);
    // The order holds across recalculations; the chart column does not sort.
    ASSERT_TRUE(Settle(*view));
    view->OnColumnClick(2);
    EXPECT_EQ(view->SortColumn(), 0);
    EXPECT_EQ(Pairs(*view), want);
    view->OnColumnClick(0);
    EXPECT_TRUE(view->SortReverse());
    // Reversing turns the whole list round: the row of everything comes first, so the rows of
    // "every" are not held at the end in both directions.
    const std::vector<std::pair<ObjectId, ObjectId>> reversed(want.rbegin(), want.rend());
    EXPECT_EQ(Pairs(*view), reversed);
}

TEST_F(PassesSummaryWindow, ARightClickOpensTheMenuOfTheColumnUnderThePointerAfterTheColumnsMoved)
{
    ViewPassesSummary* view = MakeTwoByThree();
    TextualListCtrl* list = view->List();
    // "Satellite" dragged before "Observer".
    list->horizontalHeader()->moveSection(list->horizontalHeader()->visualIndex(1), 0);
    // ColumnOrder lists model columns from left to right, so {1, 0, 2} means that column 1,
    // "Satellite", now stands first.
    ASSERT_EQ(list->ColumnOrder(), (std::vector<int>{1, 0, 2}));
    apptest::Drain();
    // sendEvent delivers before it returns, so the recorded menus can be checked right after each
    // click.
    auto rightClick = [&](int row, int column) {
        const QPoint point = CellCenter(*view, row, column);
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, list->viewport()->mapToGlobal(point));
        QApplication::sendEvent(list->viewport(), &event);
    };
    const int pair = RowOf(*view, quito_, molniya_);
    // Column 0 now stands second. A hit test by place on the screen would give the satellite here
    // instead of Quito.
    rightClick(pair, 0);
    ASSERT_EQ(services_.objectMenus.size(), 1u);
    EXPECT_EQ(services_.objectMenus.back(), quito_);
    rightClick(pair, 1);
    ASSERT_EQ(services_.objectMenus.size(), 2u);
    EXPECT_EQ(services_.objectMenus.back(), molniya_);
    // The chart, and a column of every one, give the view's menu.
    rightClick(pair, 2);
    EXPECT_EQ(services_.viewMenus, 1);
    rightClick(RowOf(*view, 0, iss_), 0);
    EXPECT_EQ(services_.viewMenus, 2);
    rightClick(RowOf(*view, 0, iss_), 1);
    EXPECT_EQ(services_.objectMenus.back(), iss_);
    // Three object menus after five clicks: the two clicks that gave the view's menu added none.
    EXPECT_EQ(services_.objectMenus.size(), 3u);
}

TEST_F(PassesSummaryWindow, ADoubleClickShowsTheObjectsPageAndKeysBAndIUseTheObject)
{
    ViewPassesSummary* view = MakeTwoByThree();
    TextualListCtrl* list = view->List();
    // The click is on the observer's cell, yet the page wanted is the satellite's: a double click
    // goes by the row's object, whichever column is hit.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, CellCenter(*view, RowOf(*view, zurich_, sunSync_), 0));
    const std::vector<std::string> sunSyncPage = {Launch('I', sunSync_)};
    EXPECT_EQ(services_.launched, sunSyncPage);
    // A row of every object names none.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, CellCenter(*view, RowOf(*view, zurich_, 0), 1));
    EXPECT_EQ(services_.launched, sunSyncPage);

    // The keys are tried with the pointer placed over the row of Quito and the ISS-LIKE satellite,
    // and no row is selected for them.
    QCursor::setPos(list->viewport()->mapToGlobal(CellCenter(*view, RowOf(*view, quito_, iss_), 1)));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_B);
    QTest::keyClick(list, Qt::Key_I);
    // Some platforms do not let a program move the pointer. The keys' effect is checked only if
    // the pointer really stands over a row.
    if (list->indexAt(list->viewport()->mapFromGlobal(QCursor::pos())).isValid()) {
        EXPECT_EQ(services_.launched,
                  (std::vector<std::string>{Launch('I', sunSync_), Launch('B', iss_), Launch('I', iss_)}));
    }
}

TEST_F(PassesSummaryWindow, DeleteOnAPairRowRemovesItsObserverAndItsObject)
{
    ViewPassesSummary* view = MakeTwoByThree();
    TextualListCtrl* list = view->List();
    list->selectRow(RowOf(*view, quito_, molniya_));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
    {
        // Both groups have changed as soon as the key press returns, so they are looked at before
        // any recalculation. The lock is confined to these braces so that it is not held while
        // Settle waits for the worker.
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        CSharedPtr<ObserverInstance> observer;
        EXPECT_FALSE(view->GetObserverGroup().Lookup(observer, quito_));
        EXPECT_TRUE(view->GetObserverGroup().Lookup(observer, zurich_));
        EXPECT_FALSE(view->GetSatelliteGroup().Lookup(molniya_));
        EXPECT_TRUE(view->GetSatelliteGroup().Lookup(iss_));
    }
    ASSERT_TRUE(Settle(*view));
    // One observer and two satellites.
    EXPECT_EQ(Rows(*view), 6);
    EXPECT_EQ(RowOf(*view, quito_, iss_), -1);
    EXPECT_EQ(RowOf(*view, 0, molniya_), -1);
}

TEST_F(PassesSummaryWindow, CopyingCarriesTheSelectedRowsObserversAndObjects)
{
    ViewPassesSummary* view = MakeTwoByThree();
    TextualListCtrl* list = view->List();
    list->selectionModel()->clearSelection();
    // One full pair, one row of every observer, one of every satellite and the row of everything.
    // Only the ids that are not 0 may be carried: Zurich, ISS-LIKE and SUN-SYNC. The Select flag
    // adds each row to those already chosen, and Rows widens the one cell to its row.
    for (const int row : {RowOf(*view, zurich_, iss_), RowOf(*view, 0, sunSync_), RowOf(*view, zurich_, 0),
                          RowOf(*view, 0, 0)})
        list->selectionModel()->select(list->Model().index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ClipboardData data;
    ASSERT_TRUE(view->PutSelectionOnDataSource(data));
    auto text = [&](ClipboardFormat format) {
        // The texts travel as UTF-16.
        const auto bytes = data.Get(format);
        // "-" marks a format that was not offered at all, to tell it from one offered with empty
        // text.
        if (!bytes)
            return std::string("-");
        std::string ascii;
        // Takes the first byte of each two-byte unit, the low one in little-endian order, and
        // drops zeros such as a terminator: the bytes 31 00 become "1". This reads ASCII text
        // only, which is enough for the numbers sought here.
        for (size_t i = 0; i < bytes->size(); i += 2)
            if ((*bytes)[i] != 0)
                ascii += static_cast<char>((*bytes)[i]);
        return ascii;
    };
    const std::string satellites = text(ClipboardFormat::Satellite);
    EXPECT_NE(satellites.find(std::to_string(GetIdIndex(iss_))), std::string::npos) << satellites;
    EXPECT_NE(satellites.find(std::to_string(GetIdIndex(sunSync_))), std::string::npos) << satellites;
    EXPECT_EQ(satellites.find(std::to_string(GetIdIndex(molniya_))), std::string::npos) << satellites;
    // rfind with position 0 tests for a prefix: the text must begin with Zurich's number, 1.
    EXPECT_EQ(text(ClipboardFormat::Observer).rfind("1", 0), 0u);
    EXPECT_EQ(text(ClipboardFormat::SpiceBody), "-");
    // Ctrl+C in the list puts the same on the clipboard.
    QApplication::clipboard()->clear();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    // The clipboard was emptied before the key press, so formats found now were put there by it.
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_FALSE(mime->formats().isEmpty());
    // A press on a chosen row and a move drag the same; the rows stay chosen.
    const int chosen = static_cast<int>(list->SelectedIds().size());
    // The press must land on a chosen row: the drag is to carry the whole selection, not just the
    // row pressed.
    const QPoint from = list->visualRect(list->Model().index(RowOf(*view, zurich_, iss_), 0)).center();
    // Three times the start distance takes the move well past the length at which Qt counts it as
    // a drag.
    const apptest::DragResult drag =
        apptest::PressAndMove(list->viewport(), list, from, from + QPoint(0, 3 * QApplication::startDragDistance()));
    ASSERT_TRUE(drag.carried.has_value()) << "no drag began";
    const std::unique_ptr<QMimeData> dragged = ToMimeData(*drag.carried);
    const std::unique_ptr<QMimeData> copied = ToMimeData(data);
    // Both sides pass through ToMimeData, so the drag and the copy are compared format by format
    // and byte by byte.
    EXPECT_EQ(dragged->formats(), copied->formats());
    for (const QString& format : copied->formats())
        EXPECT_EQ(dragged->data(format), copied->data(format)) << format.toStdString();
    // A plain press on a row often reduces a selection to that row; here the count must be the
    // same after the drag.
    EXPECT_EQ(static_cast<int>(list->SelectedIds().size()), chosen);
    // Only the row of everything: nothing to carry.
    list->selectionModel()->clearSelection();
    list->selectRow(RowOf(*view, 0, 0));
    ClipboardData none;
    EXPECT_FALSE(view->PutSelectionOnDataSource(none));
}

TEST_F(PassesSummaryWindow, HorizonMaskMessagesWakeTheWorker)
{
    ViewPassesSummary* view = MakeTwoByThree();
    for (const uint32_t message : {UWM_HORIZON_MASK_DELETED, UWM_HORIZON_MASK_CHANGED, UWM_OBSERVER_SETTINGS_CHANGED}) {
        // Each round starts from a settled view, so that a recalculation counted afterwards is the
        // message's doing and not left over from the round before.
        ASSERT_TRUE(apptest::PumpUntilSettled(*view));
        const long before = view->HandOver().Worker().Recalculations();
        ASSERT_TRUE(view->HandOver().Target()->Post(message, 0, 0));
        // The message is only posted, so events must be pumped for it to arrive. Any higher count
        // will do, since more than one recalculation may follow.
        EXPECT_TRUE(apptest::PumpUntil([&] { return view->HandOver().Worker().Recalculations() > before; })) << message;
    }
}

TEST_F(PassesSummaryWindow, BadSpansInDocumentsOpenWithinOneTo255)
{
    // Numbers outside the range go to its nearer end: -5 becomes 1 and 100000 becomes 255. Text
    // that is no number, or empty, gives the default of 24 instead of an end of the range.
    const struct {
        const char* hours;
        int want;
    } cases[] = {{"0", 1}, {"-5", 1}, {"100000", 255}, {"text", 24}, {"", 24}, {"48", 48}, {"255", 255}};
    for (const auto& c : cases) {
        pugi::xml_document document;
        ASSERT_TRUE(LoadXmlText(std::string("<ViewPassesSummary><Properties TIME_NUM_HOURS=\"") + c.hours +
                                    "\"/></ViewPassesSummary>",
                                document));
        const pugi::xml_node element = DocumentElement(document);
        // Built directly and not through Make, since only the reading of the element is tested.
        // The document must outlive the node, which is just a handle into it.
        ViewPassesSummary view(&element);
        EXPECT_EQ(view.Hours(), c.want) << c.hours;
    }
    // A span of 0 runs and draws as one hour.
    pugi::xml_document document;
    ASSERT_TRUE(LoadXmlText("<ViewPassesSummary><Properties TIME_NUM_HOURS=\"0\"/></ViewPassesSummary>", document));
    const pugi::xml_node element = DocumentElement(document);
    ViewPassesSummary* view = Make(kEpoch, &element);
    AddObserver(*view, 1, "Zurich", kZurich);
    AddSatellite(*view, "ISS-LIKE");
    ASSERT_TRUE(Settle(*view));
    EXPECT_EQ(view->CommittedHours(), 1);
    const auto* result = dynamic_cast<const PassesSummaryResult*>(view->HandOver().CurrentResult().get());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->hours, 1);
    // Grabbing paints the list at once, so the chart is really drawn with a span of one hour. The
    // picture itself is not looked at.
    view->List()->viewport()->grab();
}

TEST_F(PassesSummaryWindow, ThePageClampsTheIntervalAndTheFactoryKnowsTheView)
{
    ViewPassesSummary* view = MakeTwoByThree();
    auto* page = dynamic_cast<ViewPassesSummaryPP*>(view->GetOwnPage());
    ASSERT_NE(page, nullptr);
    QSpinBox* edit = page->HoursEdit();
    EXPECT_EQ(edit->minimum(), 1);
    EXPECT_EQ(edit->maximum(), 255);
    EXPECT_EQ(view->Hours(), 24);
    // The setter keeps the range by itself: these calls do not pass through the spin box whose
    // limits were checked above.
    view->SetHours(0);
    EXPECT_EQ(view->Hours(), 1);
    view->SetHours(1000);
    EXPECT_EQ(view->Hours(), 255);

    bool registered = false;
    // Name and command must match in the same registration; the |= keeps a match found earlier
    // while the loop goes on.
    for (const ViewRegistration& view : TableViewRegistrations())
        registered |= view.elementName == "ViewPassesSummary" && view.commandId == command_id::kNewPassesSummary;
    EXPECT_TRUE(registered);
}

TEST_F(PassesSummaryWindow, TheChartFillsTheLastColumnShown)
{
    ViewPassesSummary* view = MakeTwoByThree();
    TextualListCtrl* list = view->List();
    EXPECT_EQ(view->ChartColumn(), kPassesSummaryColumnPasses);
    // The chart belongs to whichever column stands last: in {2, 0, 1} that is column 1,
    // "Satellite", although "Passes" is now first.
    list->SetColumnOrderQuietly({2, 0, 1});
    EXPECT_EQ(view->ChartColumn(), kPassesSummaryColumnSatellite);
    list->SetColumnOrderQuietly({0, 1, 2});
    list->viewport()->update();
    apptest::Drain();
    // When the variable names a file, a picture of the sorted view is saved there. The changed row
    // order does not affect the check below, which accepts a bar in any row.
    const QString shot = qEnvironmentVariable("SKYVANE_PASSES_SUMMARY_SHOT");
    if (!shot.isEmpty()) {
        view->OnColumnClick(0);
        if (view->SortReverse())
            view->OnColumnClick(0);
        apptest::Drain();
        view->grab().save(shot);
    }
    // Some row shows a bar in the chart column.
    const QImage image = list->viewport()->grab().toImage();
    // Looks along the middle line of each visible row for the pure yellow or green of a bar. The
    // count is of pixels, not of bars, and two pixels at either side are left out to keep clear of
    // the cell's edges.
    const int left = list->columnViewportPosition(kPassesSummaryColumnPasses);
    int bars = 0;
    for (int r = 0; r < Rows(*view); ++r) {
        const int y = list->rowViewportPosition(r) + list->rowHeight(r) / 2;
        if (y <= 0 || y >= image.height())
            continue;
        for (int x = left + 2; x < std::min(image.width(), left + list->columnWidth(2) - 2); ++x) {
            // A QRgb has alpha in its top byte; the mask leaves red, green and blue to compare.
            const QRgb c = image.pixel(x, y) & 0xFFFFFF;
            bars += c == (qRgb(255, 255, 0) & 0xFFFFFF) || c == (qRgb(0, 255, 0) & 0xFFFFFF);
        }
    }
    EXPECT_GT(bars, 0);
}

TEST_F(PassesSummaryWindow, HoveringAPairsBarShowsThePassAndARowOfEveryObjectShowsNothing)
{
    ViewPassesSummary* view = MakeTwoByThree();
    TextualListCtrl* list = view->List();
    const auto* result = dynamic_cast<const PassesSummaryResult*>(view->HandOver().CurrentResult().get());
    ASSERT_NE(result, nullptr);
    const int pair = RowOf(*view, zurich_, iss_);
    const QRect cell = list->visualRect(list->Model().index(pair, kPassesSummaryColumnPasses));
    const TimelineMapping mapping(result->julianDate, result->hours, cell);
    // ResultRow turns the list's row into the row of the result, which differ once the list is
    // sorted. The bars are a copy, so the pointer taken into them below stays good while hovering
    // pumps events.
    const std::vector<TimelineBar> bars = result->Bars(list->Model().ResultRow(pair));
    ASSERT_FALSE(bars.empty());
    const TimelineBar* wide = nullptr;
    for (const TimelineBar& bar : bars)
        if (mapping.X(bar.end) - mapping.X(bar.start) >= 3 && mapping.X(bar.start) > cell.left()) {
            wide = &bar;
            break;
        }
    ASSERT_NE(wide, nullptr);
    const int x = (mapping.X(wide->start) + mapping.X(wide->end)) / 2;
    auto hover = [&](int row) {
        // Hiding takes a moment.
        QToolTip::hideText();
        // Waits until the earlier tip has gone; otherwise it could still be visible and be taken
        // for the answer to this hover.
        EXPECT_TRUE(apptest::PumpUntil([] { return !QToolTip::isVisible(); }));
        const QRect rowCell = list->visualRect(list->Model().index(row, kPassesSummaryColumnPasses));
        // The same x serves every row. The summary rows are thus tried at a moment when the pair
        // has a pass, and stay silent because of what they are.
        const QPoint point(x, rowCell.center().y());
        QHelpEvent event(QEvent::ToolTip, point, list->viewport()->mapToGlobal(point));
        QApplication::sendEvent(list->viewport(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    const QString tip = hover(pair);
    EXPECT_TRUE(tip.startsWith(QStringLiteral("Zurich\nISS-LIKE\n\nAoS: "))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("\nDuration (h:m:s): "))) << tip.toStdString();
    const QString shot = qEnvironmentVariable("SKYVANE_PASSES_SUMMARY_TIP_SHOT");
    // Qt shows tool tips in a private top-level widget, so it can be found only by its class name
    // among the top-level widgets.
    if (!shot.isEmpty())
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->inherits("QTipLabel") && widget->isVisible())
                widget->grab().save(shot);
    EXPECT_TRUE(hover(RowOf(*view, zurich_, 0)).isEmpty());
    EXPECT_TRUE(hover(RowOf(*view, 0, iss_)).isEmpty());
    EXPECT_TRUE(hover(RowOf(*view, 0, 0)).isEmpty());
    QToolTip::hideText();
}

TEST_F(PassesSummaryWindow, ThePrintTableHoldsTheRowsInListOrderWithTheirPasses)
{
    ViewPassesSummary* view = MakeTwoByThree();
    if (bodies_) {
        AddBody(*view, 301);
        ASSERT_TRUE(Settle(*view));
    }
    view->OnColumnClick(0);
    if (view->SortColumn() != 0 || view->SortReverse())
        view->OnColumnClick(0);
    // The snapshot holds the result and the row order together, and the table is built from it
    // alone. It also keeps alive the result that the pointer below refers to.
    const TextualPrintSnapshot snapshot = view->TakePrintSnapshot();
    const TimelinePrintTable table = view->BuildPrintTimeline(snapshot);
    const auto* result = dynamic_cast<const PassesSummaryResult*>(snapshot.result.get());
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(table.rows.size(), static_cast<size_t>(Rows(*view)));
    ASSERT_EQ(table.textColumns.size(), 2u);
    EXPECT_EQ(table.textColumns[0].title, "Observer");
    EXPECT_EQ(table.textColumns[1].title, "Satellite");
    EXPECT_EQ(table.chartTitle, "Passes");
    EXPECT_EQ(table.kind, TimelineKind::Passes);
    // Every observer and every satellite measured; the Moon is not.
    EXPECT_EQ(table.textColumns[0].measured, (std::vector<QString>{"Zurich", "Quito"}));
    EXPECT_EQ(table.textColumns[1].measured.size(), 3u);
    EXPECT_FALSE(table.textColumns[0].measureTitle);
    EXPECT_EQ(table.inProgress, ColorFromRef(0x00FF00));
    // These references hold blue in the high byte and red in the low one: 0x7FFFFF is red 255,
    // green 255, blue 127, the same colour as qRgb(255, 255, 0x7F) in the pixel check below.
    EXPECT_EQ(table.future, ColorFromRef(0x7FFFFF));
    EXPECT_EQ(table.bandA, QApplication::palette().color(QPalette::Button));
    EXPECT_EQ(table.bandB, ColorFromRef(0xFFFFFF));
    for (size_t i = 0; i < table.rows.size(); ++i) {
        const TimelinePrintRow& row = table.rows[i];
        EXPECT_EQ(row.cells, (std::vector<QString>{Cell(*view, static_cast<int>(i), 0),
                                                   Cell(*view, static_cast<int>(i), 1)}));
        EXPECT_EQ(row.viewDate, result->julianDate);
        EXPECT_EQ(row.hours, 24);
        // snapshot.rows[i] is the place in the result of the i-th printed row, so the bars are
        // compared row for row in list order.
        const std::vector<TimelineBar> bars = result->Bars(snapshot.rows[i]);
        ASSERT_EQ(row.bars.size(), bars.size()) << i;
        for (size_t b = 0; b < bars.size(); ++b)
            EXPECT_EQ(row.bars[b].start, bars[b].start);
    }
    EXPECT_FALSE(table.rows.front().bars.empty());
    // Painted as printed: a pass to come of the first row in the print's
    // future colour where the chart maps it.
    QImage image(1500, 600, QImage::Format_RGB32);
    // Blue differs from the colour looked for, so a spot that was not painted cannot pass the
    // check.
    image.fill(Qt::blue);
    QPainter painter(&image);
    PaintTimelineTable(table, painter, image.size(), [] { return false; });
    // Uses the metrics of the painter that drew the table, and so must come before end(), to find
    // the same cells again.
    const TimelinePrintLayout layout = LayoutTimelineTable(table, painter.fontMetrics(), image.size());
    painter.end();
    // The first row starts two line heights down, below the header and the blank line. With a line
    // height of 20 its middle is at 50.
    const int y = 2 * layout.lineHeight + layout.lineHeight / 2;
    const TimelineMapping mapping(table.rows[0].viewDate, 24, layout.ChartCell(2 * layout.lineHeight));
    int checked = 0;
    for (const TimelineBar& bar : table.rows[0].bars) {
        const int left = mapping.X(bar.start);
        const int right = mapping.X(bar.end);
        // Passes over those that have begun at the view's date, which have another colour, those
        // too narrow to have a clear middle, and those that reach the right edge.
        if (bar.start <= table.rows[0].viewDate || right - left < 3 || right >= layout.right)
            continue;
        EXPECT_EQ(image.pixel((left + right) / 2, y) & 0xFFFFFF, qRgb(255, 255, 0x7F) & 0xFFFFFF);
        ++checked;
    }
    // Without this the loop could skip every bar and the test would pass with no pixel looked at.
    EXPECT_GT(checked, 0);
}

TEST_F(PassesSummaryWindow, PrintingGivesPagesWithTheHeaderTheBlankLineAndTheRows)
{
    ViewPassesSummary* view = MakeTwoByThree();
    view->OnColumnClick(0);
    if (view->SortColumn() != 0 || view->SortReverse())
        view->OnColumnClick(0);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("passes.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    ASSERT_TRUE(view->StartPrintTable(&printer));
    // StartPrintTable only starts the job; the PDF may be read once it has finished.
    view->WaitForTableJob();
    if (qEnvironmentVariableIsSet("SKYVANE_PASSES_SUMMARY_PDF"))
        QFile::copy(path, qEnvironmentVariable("SKYVANE_PASSES_SUMMARY_PDF"));
    EXPECT_EQ(tabletest::PdfPageCount(path), 1);
    EXPECT_EQ(PdfTitle(path), "Passes Summary");
    const std::vector<std::string> pages = tabletest::PdfPageTexts(path);
    ASSERT_EQ(pages.size(), 1u);
    std::vector<std::string> lines;
    std::istringstream in(pages[0]);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    while (!lines.empty() && Trimmed(lines.front()).empty())
        lines.erase(lines.begin());
    // One header line, one blank line and twelve rows make 14.
    ASSERT_GE(lines.size(), 14u);
    // The header: "Observer" is only as wide as the widest observer name,
    // so its title ends in dots (drawn apart, so pdftotext may give them a
    // line of their own); then one blank line.
    size_t blank = 0;
    std::string header;
    while (blank < lines.size() && !Trimmed(lines[blank]).empty())
        header += lines[blank++] + "\n";
    // After the loop blank is the index of the first empty line, which is also the number of
    // header lines.
    ASSERT_LE(blank, 2u) << header;
    EXPECT_NE(header.find("Observ"), std::string::npos) << header;
    EXPECT_NE(header.find("..."), std::string::npos) << header;
    // If "Satellite" is not found, npos makes this fail. If "Passes" is not found it would pass,
    // hence the separate check that follows.
    EXPECT_LT(header.find("Satellite"), header.find("Passes")) << header;
    EXPECT_NE(header.find("Passes"), std::string::npos) << header;
    std::vector<std::string> rows;
    for (size_t i = blank + 1; i < lines.size(); ++i)
        if (!Trimmed(lines[i]).empty())
            rows.push_back(Trimmed(lines[i]));
    // Eleven texts for twelve rows: "every" is printed as an empty cell, so the row of everything
    // has no text and was dropped with the blank lines.
    const std::vector<std::string> want = {
        "Quito ISS-LIKE",  "Quito MOLNIYA-LIKE",  "Quito SUN-SYNC",  "Quito",
        "Zurich ISS-LIKE", "Zurich MOLNIYA-LIKE", "Zurich SUN-SYNC", "Zurich",
        "ISS-LIKE",        "MOLNIYA-LIKE",        "SUN-SYNC",
    };
    ASSERT_EQ(rows.size(), want.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        // pdftotext pads the columns with spaces. Joining the words with single ones makes the
        // text independent of the column widths.
        std::istringstream words(rows[i]);
        std::string joined, word;
        while (words >> word)
            joined += (joined.empty() ? "" : " ") + word;
        EXPECT_EQ(joined, want[i]);
    }
    // An empty view prints nothing.
    ViewPassesSummary* empty = Make();
    ASSERT_TRUE(Settle(*empty));
    // The row of everything alone is not printed: the start is refused, so there is no job to wait
    // for.
    EXPECT_FALSE(empty->StartPrintTable(&printer));
}

} // namespace
