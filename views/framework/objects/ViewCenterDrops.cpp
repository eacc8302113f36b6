// Drops on the centre fields of a view's own page: an observer or city on
// the observer field (1049), a satellite or body on the object field (1050).

#include "ui/CenterFields.h"
#include "ui/CenterForm.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/instances/ClipboardFormats.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/observers/ObserverDatabase.h"
#include "model/observers/ObserverRegistry.h"
#include "views/framework/ViewBase.h"
#include "views/framework/ViewCenterKinds.h"
#include "views/framework/properties/ViewPropertyPage.h"
#include "views/framework/ViewServices.h"

#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>

#include <mutex>

namespace {

// Shows a name in a field and makes its radio the chosen one; the radios are
// one exclusive group, so checking one clears the others.
void ShowChoice(QLineEdit* field, const std::string& name, QRadioButton* chosen, QRadioButton* other1,
                QRadioButton* other2)
{
    if (field)
        if (const QString text = QString::fromStdString(name); field->text() != text)
            field->setText(text);
    for (QRadioButton* other : {other1, other2})
        if (other && other->isChecked()) {
            other->setAutoExclusive(false);
            other->setChecked(false);
            other->setAutoExclusive(true);
        }
    if (chosen) {
        chosen->setEnabled(true);
        chosen->setChecked(true);
    }
}

// The view behind the two fields of its own page: lives with the page and
// answers for the view while it exists. A drop that changes the centre
// changes the page, so its Apply comes on as for a typed edit.
class ViewCenterFieldsReceiver final : public QObject, public CenterDropReceiver {
public:
    static constexpr const char* kName = "viewCenterFieldDrops";

    ViewCenterFieldsReceiver(ViewBase& view, ViewPropertyPage& page) : QObject(&page), view_(&view), page_(page)
    {
        setObjectName(QLatin1String(kName));
        const CenterControls controls = FindCenterControls(page);
        Attach(objectDrop_, qobject_cast<EditCopyTarget*>(controls.objectName), kCenterObjectFieldId, true);
        Attach(observerDrop_, qobject_cast<EditCopyTarget*>(controls.observerName), kCenterObserverFieldId, false);
    }

    bool OnDropOnCenterBar(const ClipboardData& data, int controlId) override
    {
        return MarkingChange([&] { return view_->Objects().OnDropCenterObject(data, controlId); });
    }
    bool OnDropObserverOnCenterBar(const ClipboardData& data, int controlId) override
    {
        return MarkingChange([&] { return view_->Objects().OnDropCenterObserver(data, controlId); });
    }
    void OnCenterDropped() override
    {
        if (view_)
            view_->HandOver().Worker().RequestRecalc();
    }
    const ViewCenter& FieldCenter() const override { return view_ ? view_->EditedCenter() : empty_; }

private:
    // The drop's own answer; the page is marked modified when the edited
    // centre differs afterwards (an object drop answers false either way).
    template <class Drop>
    bool MarkingChange(Drop drop)
    {
        if (!view_)
            return false;
        const auto edited = [this] {
            std::lock_guard lock(view_->HandOver().Worker().GroupLock());
            return view_->EditedCenter();
        };
        const ViewCenter before = edited();
        const bool dropped = drop();
        if (view_ && !(edited() == before))
            page_.SetModified(true);
        return dropped;
    }

    void Attach(EditDropTarget& target, EditCopyTarget* field, int controlId, bool trackables)
    {
        if (!field)
            return;
        target.SetView(this);
        target.SetAcceptTrackables(trackables);
        target.SetAcceptObservers(!trackables);
        target.SetControlId(controlId);
        target.Register(field);
        field->SetDropTarget(&target);
    }

    QPointer<ViewBase> view_;
    ViewPropertyPage& page_;
    ViewCenter empty_;
    EditDropTarget objectDrop_;
    EditDropTarget observerDrop_;
};

} // namespace

void ViewObjectHandler::AttachCenterDropTargets(ViewPropertyPage& page)
{
    if (page.findChild<QObject*>(QLatin1String(ViewCenterFieldsReceiver::kName), Qt::FindDirectChildrenOnly))
        return;
    new ViewCenterFieldsReceiver(view_, page);
}

bool ViewObjectHandler::OnDropCenterObserver(const ClipboardData& data, int controlId)
{
    if (controlId != kCenterObserverFieldId)
        return false;
    ViewPropertyPage* page = view_.GetOwnPage();
    const CenterControls controls = page ? FindCenterControls(*page) : CenterControls{};
    std::string name;
    {
        std::lock_guard lock(view_.HandOver().Worker().GroupLock());
        if (data.Has(ClipboardFormat::Observer) || data.Has(ClipboardFormat::ObserverInstance)) {
            const std::vector<uint32_t> ids = GetObserversFromData(data);
            if (ids.empty())
                return false;
            CSharedPtr<Observer> observer = CurrentViewServices().Observers().Database().LookupRef(ids.front());
            if (!observer || observer->IsDeleted())
                return false;
            view_.EditedCenter().SetObserver(MakeObserverId(ids.front()));
            name = observer->GetName();
        } else if (data.Has(ClipboardFormat::ObserverDatabase)) {
            const std::vector<ObserverDatabaseEntry> cities = GetObserverDatabaseEntriesFromData(data);
            if (cities.empty())
                return false;
            const ObserverDatabaseEntry& city = cities.front();
            view_.EditedCenter().SetObserverPosition(city.longitudeDeg, city.latitudeDeg,
                                               static_cast<double>(city.elevationM), city.name);
            name = city.name;
        } else {
            return false;
        }
    }
    if (page)
        page->WhileUpdating([&] {
            ShowChoice(controls.observerName, name, controls.observerRadio, controls.objectRadio,
                       controls.longitudeRadio);
        });
    // The centre is saved with the document.
    CurrentViewServices().SetModified();
    return true;
}

bool ViewObjectHandler::OnDropCenterObject(const ClipboardData& data, int controlId)
{
    if (controlId != kCenterObjectFieldId)
        return false;
    ViewPropertyPage* page = view_.GetOwnPage();
    const CenterControls controls = page ? FindCenterControls(*page) : CenterControls{};
    const int32_t kinds = view_.CenterKinds();
    if (kinds == center_kinds::kPlaces) {
        // Objects cannot be centred on here: the centre becomes a position.
        {
            std::lock_guard lock(view_.HandOver().Worker().GroupLock());
            view_.EditedCenter().SetFixedPosition(0.0, 0.0, 0.0);
        }
        if (page) {
            // The position rows show it too, so that Apply reads it back.
            page->WhileUpdating([&] {
                std::lock_guard lock(view_.HandOver().Worker().GroupLock());
                FillDialog(view_.EditedCenter(), controls, view_.CenterSources());
            });
        }
        CurrentViewServices().SetModified();
        return false;
    }
    if (kinds != 15)
        return false;
    ViewServices& services = CurrentViewServices();
    ObjectId id = kNoObjectId;
    std::string name;
    if (const std::vector<uint32_t> numbers = GetSatellitesFromData(data); !numbers.empty() && services.Satellites())
        if (CSharedPtr<Satellite> satellite = services.Satellites()->LookupShared(numbers.front());
            satellite && !satellite->IsDeleted()) {
            id = MakeSatelliteId(numbers.front());
            name = satellite->GetName();
        }
    if (id == kNoObjectId)
        if (const std::vector<uint32_t> keys = GetSPICEBodiesFromData(data); !keys.empty() && services.Bodies())
            if (SPICEBody* body = services.Bodies()->Lookup(keys.front()); body && !body->IsDeleted()) {
                id = MakeSPICEBodyId(keys.front());
                name = body->GetName();
            }
    if (id == kNoObjectId)
        return false;
    {
        std::lock_guard lock(view_.HandOver().Worker().GroupLock());
        view_.EditedCenter().SetObject(id);
    }
    if (page)
        page->WhileUpdating([&] {
            ShowChoice(controls.objectName, name, controls.objectRadio, controls.observerRadio,
                       controls.longitudeRadio);
        });
    services.SetModified();
    // The next recalculation takes the new centre.
    return false;
}
