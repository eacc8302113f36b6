/*
 * Implements the test view, its factories and the fixture that puts them into a running workspace.
 * MakeView writes an XML element and hands it to the registered factory, which loads a view from
 * it, lists it and asks the current workspace for a frame, so tests create views by the same
 * element format that SaveToXml writes. The list of made views is shared by the factories, the
 * fixture and the view's destructor. SetUp builds the application first and TearDown releases it
 * last, because views look up observers and masks in it.
 */
#include "workspace_test_support.h"

#include "app/application/ViewFactoryRegistry.h"
#include "model/core/Xml.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverRegistry.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>

namespace wstest {

std::atomic<int> TestView::destroyed{0};

TestView::TestView() = default;

TestView::~TestView()
{
    // Set before the stop, because a busy worker stays in its last wait until this event comes.
    // The event resets only by hand, so it also works when the worker reaches that wait later.
    release_.Set();
    HandOver().Worker().Stop();
    observer.Reset();
    // The list never holds a view that is gone.
    std::erase(TestViewFactories::Made(), this);
    ++destroyed;
    // Tests look views up in this list after closing documents.
    std::erase(TestViewFactories::Made(), this);
}

void TestView::StartWorkerThread()
{
    // The wait of 2 ms bounds how long a stop can go unnoticed while no recalculation is asked
    // for. Counting under the group lock keeps a recalculation from running while another thread
    // holds that lock.
    HandOver().StartWorker([this] {
        while (!HandOver().Worker().StopEvent().IsSet()) {
            if (HandOver().Worker().RecalcEvent().Wait(std::chrono::milliseconds(2))) {
                std::lock_guard lock(HandOver().Worker().GroupLock());
                ++recalcs;
            }
        }
        if (busy_)
            release_.Wait();
    });
}

void TestView::SaveToXml(pugi::xml_node& parent)
{
    pugi::xml_node element = parent.append_child(kClassName);
    SetAttributeText(element, "NAME", Name().toStdString());
    // An id of 0 stands for no observer and is left out; Load then keeps its default of 0.
    if (observerId != 0)
        SetAttributeInt(element, "OBSERVER", observerId);
    // Without a current workspace the default placement is written, so the element still has one
    // to read back.
    FramePlacement placement;
    if (Workspace* workspace = Workspace::Current())
        placement = workspace->PlacementOf(this);
    WriteFramePlacement(placement, element);
}

void TestView::Load(const pugi::xml_node& element)
{
    std::string name;
    GetAttributeText(element, "NAME", name);
    SetName(QString::fromStdString(name));
    int id = 0;
    // An id in the file may have been renumbered, so the registry translates it before the lookup.
    // Without an application the id is kept as read and no observer is attached; zero and negative
    // ids are ignored.
    if (GetAttributeInt(element, "OBSERVER", id) && id > 0) {
        ObserverRegistry* registry = TestApp::CurrentObservers();
        observerId = registry ? registry->IdRemap().Translate(static_cast<uint32_t>(id)) : static_cast<uint32_t>(id);
        if (registry)
            observer = registry->Database().LookupRef(observerId);
    }
    const FramePlacement placement = ReadFramePlacement(element);
    SetSavedPlacement({placement.showCommand, placement.normal, placement.minPosition, placement.maxPosition});
}

bool TestView::DropData(const ClipboardData& data, const QPoint&)
{
    // Becomes true only when at least one number or id was taken, so data of an accepted kind that
    // yields nothing counts as refused.
    bool took = false;
    if (Capabilities().acceptsSatellites)
        for (uint32_t number : GetSatellitesFromData(data)) {
            pastedSatellites.push_back(number);
            took = true;
        }
    if (Capabilities().acceptsObservers)
        for (uint32_t id : GetObserversFromData(data)) {
            pastedObservers.push_back(id);
            took = true;
        }
    return took;
}

void TestView::OnObjectRemoved(ObjectId id)
{
    // The caller holds the lock: trying it from another thread must fail.
    std::atomic<bool> locked{false};
    // A second thread is needed because a try by the holder itself proves nothing: a recursive
    // mutex would let it in, and a plain one forbids the attempt. When the try succeeds, the probe
    // unlocks again so that the lock is not left held.
    std::thread probe([this, &locked] {
        if (HandOver().Worker().GroupLock().try_lock()) {
            HandOver().Worker().GroupLock().unlock();
            locked = false;
        } else {
            locked = true;
        }
    });
    probe.join();
    removedWhileLocked = locked.load();
    std::erase(objects, id);
}

// Answers false for an empty mask name, for a missing application and for a name the collection
// does not know.
bool TestView::GetCenterObserverHorizonMask(CSharedPtr<HorizonMask>& mask) const
{
    ObserverRegistry* registry = TestApp::CurrentObservers();
    return !centerMask.empty() && registry && registry->Masks().Lookup(centerMask, mask);
}

// The list holds plain pointers and owns no view; each view takes itself out when it is destroyed.
std::vector<TestView*>& TestViewFactories::Made()
{
    static std::vector<TestView*> made;
    return made;
}

// Starts with an empty list, so no view of an earlier test is found. The factory looks up the
// workspace when it is called, so it can be registered independently of one; without a workspace
// it makes no view and returns false.
TestViewFactories::TestViewFactories()
{
    Made().clear();
    ViewFactoryRegistry::Instance().Register(TestView::kClassName, [](const pugi::xml_node* element) {
        Workspace* workspace = Workspace::Current();
        if (!workspace)
            return false;
        auto* view = new TestView;
        // Stays false without an element, so such a view gets an MDI frame.
        bool topLevel = false;
        if (element) {
            view->Load(*element);
            topLevel = ReadFramePlacement(*element).topLevel;
        }
        Made().push_back(view);
        workspace->CreateViewFrame(view, topLevel);
        return true;
    });
    ViewFactoryRegistry::Instance().Register("NoView", [](const pugi::xml_node*) { return false; });
}

TestViewFactories::~TestViewFactories()
{
    ViewFactoryRegistry::Instance().Unregister(TestView::kClassName);
    ViewFactoryRegistry::Instance().Unregister("NoView");
}

void WorkspaceFixture::SetUp()
{
    app_ = std::make_unique<TestApp>();
    window_ = std::make_unique<QMainWindow>();
    // Set before the workspace is built, since the workspace is handed these hooks and asks them
    // for the main window.
    hooks_.window = window_.get();
    DocumentServices services = app_->Services();
    // Warnings are collected for the tests to compare instead of being shown.
    services.warning = [this](const std::string& text) { warnings_.push_back(text); };
    services.versionText = "1.2.3.4";
    workspace_ = std::make_unique<Workspace>(hooks_, std::move(services));
    window_->setCentralWidget(workspace_->Client());
    window_->resize(1000, 700);
    window_->show();
    factories_ = std::make_unique<TestViewFactories>();
    Drain();
}

void WorkspaceFixture::TearDown()
{
    // The workspace goes first, while the factories, the window and the application still exist,
    // and the events it posted are delivered before those follow.
    workspace_.reset();
    Drain();
    factories_.reset();
    window_.reset();
    app_.reset();
}

TestView* WorkspaceFixture::MakeView(const std::string& name, bool topLevel, QRect normal)
{
    pugi::xml_document document;
    pugi::xml_node element = document.append_child(TestView::kClassName);
    SetAttributeText(element, "NAME", name);
    FramePlacement placement;
    placement.topLevel = topLevel;
    // The default rectangle is invalid, and the placement then keeps its default show command and
    // position.
    if (normal.isValid()) {
        placement.showCommand = 1;
        placement.normal = normal;
    }
    WriteFramePlacement(placement, element);
    // The factory lists the view at once; views closed before may leave the
    // list while the events are delivered.
    const bool made = ViewFactoryRegistry::Instance().Create(TestView::kClassName, &element);
    EXPECT_TRUE(made);
    // The factory appends, so the last entry is the new view. It is read before Drain, which may
    // remove other views from the list.
    TestView* view = made && !TestViewFactories::Made().empty() ? TestViewFactories::Made().back() : nullptr;
    Drain();
    return view;
}

} // namespace wstest
