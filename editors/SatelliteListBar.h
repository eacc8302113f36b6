#pragma once
// The satellite list bar: the satellite groups (and the solar-system bodies
// as a pseudo-group) above the satellites of the selected groups, with how
// many views show each. Rows carry only their ObjectId; dragging or copying
// them gives the SATELLITE and SPICE_BODY texts of the engine's formats.
// Remembered in the profile section SATELLITE_LIST. User-interface thread.

#include "editors/ObjectListBar.h"
#include "model/core/Notifications.h"

#include <QMainWindow>

class SatelliteCatalog;
class SatelliteGroupMap;
class SPICEBodyCatalog;

// The engine objects the satellite lists read (not owned; they outlive the
// lists).
struct SatelliteListSources {
    SatelliteCatalog* catalog = nullptr;
    SatelliteGroupMap* groups = nullptr;
    SPICEBodyCatalog* bodies = nullptr;
};

// The satellite and body list of the bar and of the satellite search pages.
class SatelliteListCtrl : public ListBarCtrl {
    Q_OBJECT
public:
    SatelliteListCtrl(SatelliteListSources sources, ObjectListLaunchers launchers, QWidget* parent = nullptr);

    // "Name", "Id", "NSSDC Id", "Usage", each as wide as its sample text.
    void InitColumns();
    // Satellites: the catalogue numbers ("%u", comma-separated) under
    // SATELLITE; bodies: the NAIF ids under SPICE_BODY.
    bool PutSelectionOnDataSource(ClipboardData& data) const override;
    // 32824 copies, 32837 and 32816 open the context object's information.
    bool RunContextCommand(int command) override;

protected:
    // "Id" by the rows' ids as numbers (bodies after every satellite),
    // other columns by text ignoring case.
    bool NumericSortKey(int row, int column, double& key) const override;
    QString ContextName(ObjectId id) const override;
    void AddContextCommands(QMenu& menu, ObjectId id) override;
    int UsageColumn() const override { return 3; }
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    SatelliteListSources sources_;
    ObjectListLaunchers launchers_;
};

class SatelliteListDialogBar final : public ObjectListDialogBar {
    Q_OBJECT
public:
    static constexpr int kBarId = 134;
    static constexpr const char* kSection = "SATELLITE_LIST";

    // Reads SATELLITE_LIST at once; the contents exist from here on.
    SatelliteListDialogBar(SatelliteListSources sources, ProfileStore& profile, ObjectListLaunchers launchers,
                           QWidget* parent = nullptr);

    SatelliteListBox* GroupList() const { return static_cast<SatelliteListBox*>(Groups()); }
    SatelliteListCtrl* ObjectList() const { return static_cast<SatelliteListCtrl*>(List()); }

    // The members of the selected groups, each satellite once, none without
    // an international designator; the nine bodies for the pseudo-group.
    void FillList() override;
    // New element sets: new groups, then the objects again.
    void OnGPDataChanged();
    // UWM_OBJECT_USAGE_CHANGED: the latest count of the object, whatever
    // changed since the message was posted.
    void OnUsageChanged(ObjectId id, int referenceCount)
    {
        ObjectList()->SetUsage(id, TakeObjectUsage(id, referenceCount));
    }

protected:
    std::vector<std::string> GroupNames() const override;
    bool HasGroup(const std::string& name) const override;
    // "Solar System bodies".
    QString PseudoGroupText() const override;

private:

    SatelliteListSources sources_;
};
