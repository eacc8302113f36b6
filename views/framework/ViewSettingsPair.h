#pragma once
// A view's own settings record, kept twice: the edited copy that the page,
// the keys, the mouse, the loaders and the text commands write under the
// group lock, and the committed copy that the drawing reads under the
// settings lock, which the worker's commit (group lock held) copies over.
// The copies themselves are open to code that holds their lock; the
// functions take it themselves. Any thread, as each lock allows.

#include "views/framework/ViewBase.h"

#include <mutex>

template <class Settings>
class ViewSettingsPair {
public:
    explicit ViewSettingsPair(ViewBase& view) : view_(view) {}
    ViewSettingsPair(const ViewSettingsPair&) = delete;
    ViewSettingsPair& operator=(const ViewSettingsPair&) = delete;

    Settings Edited() const
    {
        std::lock_guard lock(view_.HandOver().Worker().GroupLock());
        return edited;
    }
    // Replaces the edited copy and wakes the worker to commit and draw it.
    void SetEdited(const Settings& settings)
    {
        {
            std::lock_guard lock(view_.HandOver().Worker().GroupLock());
            edited = settings;
        }
        view_.HandOver().Worker().RequestRecalc();
    }
    Settings Committed() const
    {
        std::lock_guard lock(view_.HandOver().SettingsLock());
        return committed;
    }
    // The worker's commit, the group lock held: the edited copy becomes the
    // committed one (the settings lock is taken here; it is re-entrant).
    void Commit()
    {
        std::lock_guard lock(view_.HandOver().SettingsLock());
        committed = edited;
    }

    Settings edited;    // group lock
    Settings committed; // settings lock

private:
    ViewBase& view_;
};
