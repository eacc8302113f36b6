/*
 * Edits a view centre in a private record, center_, through the controls of a CenterForm.
 * FillDialog carries the record to the controls and ReadDialog carries it back, so loading,
 * storing and drops all meet in center_. An accepted drop changes the record first; ShowChoice
 * then brings the field and its radio button into line and sends the change notice to notify_. The
 * caller's centre is only copied in by LoadCenter and out by StoreCenter.
 */
#include "app/settings/DefaultObserver.h"

#include "app/settings/SettingsPageNotice.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverDatabase.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

DefaultObserver::DefaultObserver(QObject* notify, const ViewCenterSources& sources, QWidget* parent)
    : QWidget(parent), sources_(sources), notify_(notify)
{
    CenterForm::Options options;
    options.altitude = false;
    options.fieldKind = EditCopyTarget::Kind::SettingsField;
    form_ = new CenterForm(options, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(form_);
    layout->addStretch(1);

    // Each field has its own target, limited to one kind of data. The control id given here is the
    // same constant that the matching drop handler below checks before it touches the record.
    observerDrop_.SetView(this);
    observerDrop_.SetAcceptTrackables(false);
    observerDrop_.SetAcceptObservers(true);
    observerDrop_.SetControlId(kCenterObserverFieldId);
    observerDrop_.Register(form_->ObserverField());
    form_->ObserverField()->SetDropTarget(&observerDrop_);

    objectDrop_.SetView(this);
    objectDrop_.SetAcceptTrackables(true);
    objectDrop_.SetAcceptObservers(false);
    objectDrop_.SetControlId(kCenterObjectFieldId);
    objectDrop_.Register(form_->ObjectField());
    form_->ObjectField()->SetDropTarget(&objectDrop_);

    // Edits in the form reach the dialog as the same notice that ShowChoice sends for a drop.
    connect(form_, &CenterForm::changed, this, [this] { SendSettingsPageChanged(notify_); });
    FillDialog(center_, form_->Controls(), sources_);
}

void DefaultObserver::LoadCenter(const ViewCenter& center)
{
    center.CopyTo(center_);
    FillDialog(center_, form_->Controls(), sources_);
}

// More than a getter: center_ takes over the edits and the controls are rewritten from it.
// ReadDialog must come first, or the refill would overwrite what the user typed.
void DefaultObserver::StoreCenter(ViewCenter& target)
{
    ReadDialog(center_, form_->Controls());
    center_.CopyTo(target);
    FillDialog(center_, form_->Controls(), sources_);
}

void DefaultObserver::ShowChoice(QLineEdit* field, const std::string& name, QRadioButton* chosen)
{
    const QString text = QString::fromStdString(name);
    // QLineEdit::setText moves the cursor and drops the selection and undo history, so an
    // unchanged name is left alone.
    if (field->text() != text)
        field->setText(text);
    // setChecked also works on a disabled button; without this line the choice could appear
    // checked but greyed out.
    chosen->setEnabled(true);
    // The three choices are one exclusive group: checking one clears the others.
    chosen->setChecked(true);
    // Neither a typed text nor a click told the page: the record changed
    // even when the field already showed the name (a record on a satellite,
    // the observer field still naming the observer dropped).
    SendSettingsPageChanged(notify_);
}

// Only the first id of each kind counts. A satellite that cannot be looked up falls through to the
// bodies, and center_ changes only after a lookup has succeeded, so a false return leaves the
// record as it was.
bool DefaultObserver::OnDropOnCenterBar(const ClipboardData& data, int controlId)
{
    if (controlId != kCenterObjectFieldId)
        return false;
    const CenterControls& c = form_->Controls();
    const std::vector<uint32_t> satellites = GetSatellitesFromData(data);
    if (!satellites.empty() && sources_.satellites) {
        if (CSharedPtr<Satellite> satellite = sources_.satellites->LookupShared(satellites.front())) {
            center_.SetObject(MakeSatelliteId(satellites.front()));
            ShowChoice(c.objectName, satellite->GetName(), c.objectRadio);
            return true;
        }
    }
    const std::vector<uint32_t> bodies = GetSPICEBodiesFromData(data);
    if (!bodies.empty() && sources_.bodies) {
        if (SPICEBody* body = sources_.bodies->Lookup(bodies.front())) {
            center_.SetObject(MakeSPICEBodyId(bodies.front()));
            ShowChoice(c.objectName, body->GetName(), c.objectRadio);
            return true;
        }
    }
    return false;
}

bool DefaultObserver::OnDropObserverOnCenterBar(const ClipboardData& data, int controlId)
{
    if (controlId != kCenterObserverFieldId)
        return false;
    const CenterControls& c = form_->Controls();
    // Observer data takes precedence over cities: once either format is present, a failed lookup
    // refuses the drop without trying the city entries.
    if (data.Has(ClipboardFormat::Observer) || data.Has(ClipboardFormat::ObserverInstance)) {
        const std::vector<uint32_t> observers = GetObserversFromData(data);
        if (observers.empty() || !sources_.observers)
            return false;
        CSharedPtr<Observer> observer = sources_.observers->LookupRef(observers.front());
        if (!observer)
            return false;
        center_.SetObserver(MakeObserverId(observers.front()));
        ShowChoice(c.observerName, observer->GetName(), c.observerRadio);
        return true;
    }
    if (data.Has(ClipboardFormat::ObserverDatabase)) {
        const std::vector<ObserverDatabaseEntry> cities = GetObserverDatabaseEntriesFromData(data);
        if (cities.empty())
            return false;
        const ObserverDatabaseEntry& city = cities.front();
        // A city is stored by position and name instead of an id, so this branch needs no
        // catalogue in sources_. Longitude comes before latitude.
        center_.SetObserverPosition(city.longitudeDeg, city.latitudeDeg, city.elevationM, city.name);
        ShowChoice(c.observerName, city.name, c.observerRadio);
        return true;
    }
    return false;
}
