/*
 * Gives the sheet tests a view with three property pages and a workspace to show it in. The own
 * page edits name, time offset, font and centre, while the two counting pages only record their
 * calls before passing them to the base. Loading and applying a page run through the view, which
 * recognises its own page by address and handles those controls before the base class. The fixture
 * installs its services before the workspace opens and takes them away after it has closed.
 */
#include "sheet_test_support.h"

#include "worker_test_support.h"

#include <QVBoxLayout>

namespace sheettest {

OwnPage::OwnPage(SheetView* view) : ViewPropertyPage(view)
{
    SetCaption(QStringLiteral("View"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeNameRow());
    layout->addWidget(MakeTimeOffsetRow());
    layout->addWidget(MakeFontRow());
    CenterForm::Options options;
    options.fieldKind = EditCopyTarget::Kind::ViewField;
    center_ = new CenterForm(options, this);
    layout->addWidget(center_);
    layout->addStretch(1);
    connect(center_, &CenterForm::changed, this, &OwnPage::OnControlChanged);
}

CountingPage::CountingPage(ViewBase* view, const QString& caption) : ViewPropertyPage(view)
{
    SetCaption(caption);
}

void CountingPage::LoadFromView()
{
    // Counted before the base runs, so the number covers calls and not successes; ApplyToView does
    // the same.
    ++loads;
    ViewPropertyPage::LoadFromView();
}

bool CountingPage::ApplyToView()
{
    ++applies;
    return ViewPropertyPage::ApplyToView();
}

SheetView::SheetView(int32_t centerKinds)
{
    SetCapabilities({.acceptsSatellites = true});
    SetCenterKinds(centerKinds);
    ownPage_ = std::make_unique<OwnPage>(this);
    satellitesPage_ = std::make_unique<CountingPage>(this, QStringLiteral("Satellites"));
    observersPage_ = std::make_unique<CountingPage>(this, QStringLiteral("Observers"));
}

SheetView::~SheetView()
{
    // Stopped in the destructor's body, while the pages and this class's overrides still exist;
    // members are destroyed only after it.
    HandOver().Worker().Stop();
}

void SheetView::SaveToXml(pugi::xml_node& parent)
{
    pugi::xml_node element = parent.append_child("ViewSheetTest");
    SaveBaseElements(element);
}

void SheetView::InitPropertyPage(ViewPropertyPage& page)
{
    if (&page == ownPage_.get()) {
        Time().RefreshTimeOffsetControls();
        RefreshCenterControls();
        RefreshFontControls();
    }
    ViewBase::InitPropertyPage(page);
}

bool SheetView::ApplyPropertyPage(ViewPropertyPage& page)
{
    if (&page == ownPage_.get()) {
        ++ownApplies;
        // Returns before any control is read, so a refused apply leaves the view's settings alone,
        // yet ownApplies has counted it.
        if (refuseOwnPage) {
            page.ReportRefusal(page.Control<QWidget>(ViewPropertyPage::kTimeValueEditId), QStringLiteral("Test"),
                               QStringLiteral("a test range"));
            return false;
        }
        // The reads stop at the first failure: a refused time offset leaves font and centre
        // unread, and the base never gets the page.
        if (!Time().ReadTimeOffsetControls() || !ReadFontControls() || !ReadCenterControls())
            return false;
    }
    return ViewBase::ApplyPropertyPage(page);
}

void SheetView::SaveProperties(pugi::xml_node& properties)
{
    Time().SaveTimeOffset(properties);
    SaveFont(properties);
}

void SheetView::LoadProperties(const pugi::xml_node& properties)
{
    Time().LoadTimeOffset(properties);
    LoadFont(properties);
}

void SheetHooks::SwitchViewProperties(ViewBase* view, bool restore)
{
    CurrentViewServices().SwitchViewProperties(view, restore);
}

void SheetFixture::SetUp()
{
    worker_test::FillCatalog(services_.satellites, 1, 30);
    SetViewServices(&services_);
    CViewProperties::ForgetSharedPlacement();
    ViewPropertyPage::SetRefusalSink([](QWidget*, const QString&) {});
    OpenWorkspace(services_.observers, {1000, 700});
    services_.workspace = workspace_.get();
}

void SheetFixture::TearDown()
{
    // The workspace closes while the services are still set. The global pointer is cleared last,
    // and it must be, since services_ dies with the fixture.
    CloseWorkspace();
    services_.SetViewPropertiesVisible(false);
    ViewPropertyPage::SetRefusalSink(nullptr);
    ViewPropertyPage::SetColorChooser(nullptr);
    SetViewServices(nullptr);
}

SheetView* SheetFixture::MakeView(const QString& name, int32_t centerKinds, bool topLevel)
{
    auto* view = new SheetView(centerKinds);
    view->SetName(name);
    // The view is named before its frame is made, and the events this raises are drained before
    // the test gets the pointer.
    workspace_->CreateViewFrame(view, topLevel, name);
    Drain();
    return view;
}

} // namespace sheettest
