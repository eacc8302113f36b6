#pragma once
// The "Default Center" page of the global settings dialog: edits the
// application's default view centre (what a new view is centred on) in a copy
// of its own, shown in the centre form without an altitude row. The object
// and observer fields take drops and Ctrl+V of satellites, bodies, observers
// and cities (nothing is dragged out of them, and they keep the edit's own
// context menu). The dialog copies the page's record into the application on
// Apply. User-interface thread only.

#include "ui/CenterFields.h"
#include "ui/CenterForm.h"
#include "model/instances/ViewCenter.h"

#include <QWidget>

class DefaultObserver : public QWidget, public CenterDropReceiver {
    Q_OBJECT
public:
    // Changes are sent to notify (UWM_SETTINGS_PAGE_CHANGED); the lookups
    // go to the catalogues of sources.
    DefaultObserver(QObject* notify, const ViewCenterSources& sources, QWidget* parent = nullptr);

    // Copies the centre into the page's record and shows it.
    void LoadCenter(const ViewCenter& center);
    // Reads the controls into the page's record, copies it into target and
    // shows it again (normalised values appear as stored).
    void StoreCenter(ViewCenter& target);

    const ViewCenter& Record() const { return center_; }
    CenterForm& Form() const { return *form_; }
    EditDropTarget& ObjectDropTarget() { return objectDrop_; }
    EditDropTarget& ObserverDropTarget() { return observerDrop_; }

    // CenterDropReceiver: the drops of the two fields.
    bool OnDropOnCenterBar(const ClipboardData& data, int controlId) override;
    bool OnDropObserverOnCenterBar(const ClipboardData& data, int controlId) override;
    const ViewCenter& FieldCenter() const override { return center_; }

private:
    // Shows the name in the field, enables and checks the radio, unchecks the
    // other two, and tells the dialog the page changed.
    void ShowChoice(QLineEdit* field, const std::string& name, QRadioButton* chosen);

    ViewCenter center_;
    ViewCenterSources sources_;
    QObject* notify_;
    CenterForm* form_;
    EditDropTarget observerDrop_;
    EditDropTarget objectDrop_;
};
