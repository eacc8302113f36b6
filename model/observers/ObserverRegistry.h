#pragma once
// The owner of everything observers need, in place of the application object:
// the observer database, the horizon masks, the observer groups, the
// identifier remap of the document being read, the default observer instance,
// the quitting flag and the hooks into the user interface (document modified,
// splash repaint). The application keeps one for the life of the process;
// tests make as many as they like.
//
// Every observer, mask, group and instance made for a registry refers back to
// it, so all of them (views' instances included) must be gone or released
// before the registry is destroyed; Shutdown releases what the registry itself
// holds, in the order that keeps every reference valid.

#include "model/observers/HorizonMaskCollection.h"
#include "model/observers/ObserverDatabase.h"
#include "model/observers/ObserverGroup.h"
#include "model/observers/ObserverInstance.h"

#include <atomic>
#include <functional>
#include <mutex>

class ObserverRegistry {
public:
    ObserverRegistry();
    ObserverRegistry(const ObserverRegistry&) = delete;
    ObserverRegistry& operator=(const ObserverRegistry&) = delete;
    ~ObserverRegistry();

    ObserverDatabase& Database() { return database_; }
    const ObserverDatabase& Database() const { return database_; }
    HorizonMasks& Masks() { return masks_; }
    const HorizonMasks& Masks() const { return masks_; }
    ObserverGroups& Groups() { return groups_; }
    const ObserverGroups& Groups() const { return groups_; }
    ObserverIdRemap& IdRemap() { return remap_; }
    // The attributes new instances copy.
    ObserverInstance& DefaultInstance() { return *defaultInstance_; }
    const ObserverInstance& DefaultInstance() const { return *defaultInstance_; }

    // Start-up order: observers, observer groups, horizon masks.
    void LoadAll();

    // Set when the main window closes: destroyed observers then leave their
    // masks' users alone.
    bool IsQuitting() const { return quitting_.load(std::memory_order_acquire); }
    void SetQuitting() { quitting_.store(true, std::memory_order_release); }

    // Called when a view's observers change (the document becomes modified).
    void SetModifiedHandler(std::function<void()> handler);
    void SetModified() const;
    // Called between the elements of the start-up loaders (splash repaint).
    void SetPaintPump(std::function<void()> pump);
    void PumpPaintMessages() const;

    // Sets the quitting flag and releases the groups, the observers and the
    // masks, in that order. The destructor calls it.
    void Shutdown();

private:
    std::atomic<bool> quitting_{false};
    mutable std::mutex hookMutex_;
    std::function<void()> modifiedHandler_;
    std::function<void()> paintPump_;

    // Declared in the order they may refer to each other during teardown.
    HorizonMasks masks_;
    ObserverDatabase database_;
    ObserverIdRemap remap_;
    ObserverGroups groups_;
    CSharedPtr<ObserverInstance> defaultInstance_;
};
