/*
 * Builds the surroundings the object tests run in and drives them from outside. The fixture fills
 * the catalogues, installs its services and warning sink globally and opens a workspace; TearDown
 * closes the workspace before it takes the services and sink away. Tests then put objects into a
 * view's groups, either directly or through synthetic drop events and the clipboard, and read
 * counts, recorded messages and warnings back. The view's worker shares those groups, so the
 * counting and adding helpers hold its group lock while they touch them.
 */
#include "objects_support.h"

#include "worker_test_support.h"

#include "ui/CenterForm.h"
#include "ui/ClipboardMime.h"
#include "views/framework/objects/ViewObjectMessages.h"
#include "app/workspace/WorkspaceDocument.h"
#include "model/core/StringTable.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverDatabase.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QVBoxLayout>

#include <numbers>

namespace objtest {

std::string StringText(int id)
{
    return LoadStringText(id);
}

// ---- ObjectsView -----------------------------------------------------------------

ObjectsView::ObjectsView()
{
    SetCapabilities({.acceptsSatellites = true, .acceptsObservers = true, .acceptsBodies = true, .objectLimit = 1000});
}

ObjectsView::~ObjectsView()
{
    // The worker was started on this view's groups, so it stops while the object is still
    // complete. The page, built with a pointer to the view, goes next, before the base class part
    // is destroyed.
    HandOver().Worker().Stop();
    ownPage.reset();
}

void ObjectsView::SaveToXml(pugi::xml_node& parent)
{
    pugi::xml_node element = parent.append_child("ViewObjects");
    SaveBaseElements(element);
}

void ObjectsView::InitPropertyPage(ViewPropertyPage& page)
{
    // Only the own page carries the centre form; other pages go straight to the base class.
    if (&page == ownPage.get())
        RefreshCenterControls();
    ViewBase::InitPropertyPage(page);
}

ViewPropertyPage* ObjectsView::MakeCenterPage()
{
    // The unique_ptr owns the page, and the form and layout are the page's children, so callers
    // must not delete the returned pointer. A second call destroys the earlier page and its
    // controls.
    ownPage = std::make_unique<ViewPropertyPage>(this);
    auto* layout = new QVBoxLayout(ownPage.get());
    CenterForm::Options options;
    options.object = true;
    options.observer = true;
    options.fieldKind = EditCopyTarget::Kind::ViewField;
    auto* form = new CenterForm(options, ownPage.get());
    layout->addWidget(form);
    // The page is also the connection's context, so the captured pointer is not used after the
    // page has gone. The IsUpdating test keeps a refill by the program from counting as an edit.
    QObject::connect(form, &CenterForm::changed, ownPage.get(), [page = ownPage.get()] {
        if (!page->IsUpdating())
            page->SetModified(true);
    });
    ownPage->Initialize();
    return ownPage.get();
}

size_t ObjectsView::SatelliteCount()
{
    std::lock_guard lock(HandOver().Worker().GroupLock());
    return GetSatelliteGroup().GetCount();
}

size_t ObjectsView::ObserverCount()
{
    std::lock_guard lock(HandOver().Worker().GroupLock());
    return GetObserverGroup().GetCount();
}

size_t ObjectsView::BodyCount()
{
    std::lock_guard lock(HandOver().Worker().GroupLock());
    return GetSPICEBodyGroup().GetCount();
}

bool ObjectsView::OnPrivateMessage(PrivateMessageEvent& message)
{
    // Recorded before the base class acts, so posted keeps the order of arrival even if the
    // handling leads to further messages. Only the two added notices get numbers; for others the
    // list stays empty.
    Posted entry{message.Message(), message.GetWParam(), message.GetLParam(), {}};
    if (message.Message() == UWM_SATELLITES_ADDED || message.Message() == UWM_SPICE_BODIES_ADDED)
        entry.numbers = NumbersAdded(message);
    posted.push_back(std::move(entry));
    return ViewBase::OnPrivateMessage(message);
}

// ---- Services and sink --------------------------------------------------------------

bool Services::PlaceViewInFrame(ViewBase& view)
{
    return apptest::PlaceViewInFrame(workspace, view);
}

void WarningSink::Post(Notification notification)
{
    // Both the message and the severity must match, so log entries of other severities are
    // dropped.
    if (notification.message != UWM_LOG_MESSAGE || notification.lParam != static_cast<int64_t>(MessageSeverity::Warning))
        return;
    std::lock_guard lock(mutex_);
    warnings_.push_back(notification.text);
}

std::vector<std::string> WarningSink::Warnings()
{
    // Returns a copy made under the lock, so a later Post cannot change what the caller is
    // reading.
    std::lock_guard lock(mutex_);
    return warnings_;
}

void WarningSink::Clear()
{
    std::lock_guard lock(mutex_);
    warnings_.clear();
}

// ---- Fixture ------------------------------------------------------------------------------

void ObjectsFixture::SetUp()
{
    worker_test::FillCatalog(services_.satellites, 1, 60);
    services_.bodies.LoadBodies();
    SetViewServices(&services_);
    sink_ = std::make_shared<WarningSink>();
    AttachNotificationSink(sink_);
    OpenWorkspace(services_.observers, {1000, 700});
    // Set last because workspace_ is filled by OpenWorkspace; PlaceViewInFrame depends on it.
    services_.workspace = workspace_.get();
}

void ObjectsFixture::TearDown()
{
    SetViewObjectLaunchers({});
    // Views that close with the workspace can still reach the services and the sink, which are
    // detached only afterwards.
    CloseWorkspace();
    AttachNotificationSink(nullptr);
    SetViewServices(nullptr);
    // The clipboard outlives the fixture, so leftovers would reach the next test.
    if (QClipboard* clipboard = QApplication::clipboard())
        clipboard->clear();
}

ObjectsView* ObjectsFixture::MakeView()
{
    auto* view = new ObjectsView();
    workspace_->CreateViewFrame(view, false, QStringLiteral("Objects"));
    Drain();
    return view;
}

Satellite* ObjectsFixture::Find(uint32_t number)
{
    return worker_test::Find(services_.satellites, number);
}

Observer* ObjectsFixture::AddObserver(uint32_t id, const std::string& name, double longitudeDeg, double latitudeDeg)
{
    // Callers give degrees and the position takes radians: 180 becomes pi.
    constexpr double kRadians = std::numbers::pi / 180.0;
    return Observer::Create(services_.observers, id, name,
                            GeodeticPosition(longitudeDeg * kRadians, latitudeDeg * kRadians, 100.0));
}

void ObjectsFixture::AddSatellite(ObjectsView& view, uint32_t number)
{
    std::lock_guard lock(view.HandOver().Worker().GroupLock());
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_TRUE(view.GetSatelliteGroup().AddSatellite(number, Find(number)));
}

void ObjectsFixture::AddObserverTo(ObjectsView& view, uint32_t id)
{
    Observer* observer = nullptr;
    ASSERT_TRUE(services_.observers.Database().Lookup(id, observer));
    std::lock_guard lock(view.HandOver().Worker().GroupLock());
    ASSERT_TRUE(view.GetObserverGroup().AddObserver(id, observer));
}

void ObjectsFixture::AddBodyTo(ObjectsView& view, uint32_t naifId)
{
    std::lock_guard lock(view.HandOver().Worker().GroupLock());
    ASSERT_TRUE(view.GetSPICEBodyGroup().AddBody(naifId, services_.bodies.Lookup(naifId)));
}

bool ObjectsFixture::DragAndDrop(QWidget* target, const ClipboardData& data, const QPoint& point, bool* entered)
{
    // Both events keep a bare pointer to the MIME data, so it must live until the drop has been
    // handled.
    std::unique_ptr<QMimeData> mime = ToMimeData(data);
    QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // Entered means accepted as a copy; a widget that accepts a move reports false. The drop is
    // sent either way, so a target's drop handler is exercised even after it refused the enter.
    if (entered)
        *entered = enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
    QDropEvent drop(QPointF(point), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

void ObjectsFixture::SetClipboardData(const ClipboardData& data)
{
    // The clipboard takes ownership of the MIME data, hence the release.
    QApplication::clipboard()->setMimeData(ToMimeData(data).release());
}

ClipboardData ObjectsFixture::ClipboardContents()
{
    return FromMimeData(QApplication::clipboard()->mimeData());
}

ClipboardData ObjectsFixture::SatelliteText(const std::string& text)
{
    ClipboardData data;
    PutSatelliteTextOnDataSource(data, text);
    return data;
}

ClipboardData ObjectsFixture::ObserverText(const std::string& text)
{
    ClipboardData data;
    PutObserverTextOnDataSource(data, text);
    return data;
}

} // namespace objtest
