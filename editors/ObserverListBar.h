#pragma once
// The observer list bar: the observer groups above the observers of the
// selected groups, with their positions and how many views use each. Rows
// carry the observer id; dragging or copying gives the OBSERVER text
// ("3,12,"). Remembered in the profile section OBSERVER_LIST.
// User-interface thread.

#include "editors/ObjectListBar.h"
#include "model/core/Notifications.h"

class ObserverRegistry;

class ObserverListCtrl final : public ListBarCtrl {
    Q_OBJECT
public:
    // The registry is not owned and outlives the list.
    explicit ObserverListCtrl(ObserverRegistry* observers, QWidget* parent = nullptr);

    // "Name", "Longitude:", "Latitude:", "Elevation (meters):", "Usage",
    // of equal width.
    void InitColumns();
    // "%d," for each selected observer under OBSERVER.
    bool PutSelectionOnDataSource(ClipboardData& data) const override;
    // 32824 copies the context observer.
    bool RunContextCommand(int command) override;

protected:
    // Positions by the degrees parsed back from their texts, elevation and
    // usage as numbers (what is no number sorts as greater), the name by
    // text ignoring case.
    bool NumericSortKey(int row, int column, double& key) const override;
    QString ContextName(ObjectId id) const override;
    void AddContextCommands(QMenu& menu, ObjectId id) override;
    int UsageColumn() const override { return 4; }

private:
    ObserverRegistry* observers_;
};

class ObserverListDialogBar final : public ObjectListDialogBar {
    Q_OBJECT
public:
    static constexpr int kBarId = 137;
    static constexpr const char* kSection = "OBSERVER_LIST";

    // Reads OBSERVER_LIST at once; the contents exist from here on.
    ObserverListDialogBar(ObserverRegistry* observers, ProfileStore& profile, QWidget* parent = nullptr);

    ObserverListBox* GroupList() const { return static_cast<ObserverListBox*>(Groups()); }
    ObserverListCtrl* ObjectList() const { return static_cast<ObserverListCtrl*>(List()); }

    // The observers of the selected groups, each once.
    void FillList() override;
    // UWM_OBSERVER_USAGE_CHANGED: the latest count, as for satellites.
    void OnUsageChanged(uint32_t observerId, int count)
    {
        ObjectList()->SetUsage(observerId, TakeObserverUsage(observerId, count));
    }

protected:
    std::vector<std::string> GroupNames() const override;
    bool HasGroup(const std::string& name) const override;

private:
    ObserverRegistry* observers_;
};
