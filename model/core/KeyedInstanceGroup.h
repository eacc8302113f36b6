#pragma once
// What a view's satellite, body and observer groups share: a name, a handler
// for "the document became modified", and the instances by key (catalogue
// number, body key or observer identifier), all under one re-entrant lock.
// Instances are visited on a snapshot, so a visitor may change the group.
// Lives in core/ because the observer groups sit above instances/.

#include "model/core/ObjectId.h"
#include "model/core/SmartPtr.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

template <typename Instance>
class KeyedInstanceGroup {
public:
    std::string GetName() const
    {
        std::lock_guard guard(mutex_);
        return name_;
    }

    void SetName(const std::string& name)
    {
        std::lock_guard guard(mutex_);
        name_ = name;
    }

    // Called when an instance is removed (the document becomes modified).
    void SetModifiedHandler(std::function<void()> handler)
    {
        std::lock_guard guard(mutex_);
        modified_ = std::move(handler);
    }

    bool Contains(uint32_t key) const
    {
        std::lock_guard guard(mutex_);
        return map_.count(key) != 0;
    }

    size_t GetCount() const
    {
        std::lock_guard guard(mutex_);
        return map_.size();
    }

    std::vector<uint32_t> GetKeys() const
    {
        std::lock_guard guard(mutex_);
        std::vector<uint32_t> keys;
        keys.reserve(map_.size());
        for (const auto& entry : map_)
            keys.push_back(entry.first);
        return keys;
    }

    // Ascending key order, on a snapshot.
    void ForEach(const std::function<void(uint32_t key, Instance& instance)>& visit) const
    {
        std::vector<std::pair<uint32_t, CSharedPtr<Instance>>> snapshot;
        {
            std::lock_guard guard(mutex_);
            snapshot.assign(map_.begin(), map_.end());
        }
        for (auto& [key, instance] : snapshot)
            visit(key, *instance);
    }

    // Marks every instance deleted without removing it.
    void MarkAllDeleted()
    {
        std::lock_guard guard(mutex_);
        for (auto& entry : map_)
            entry.second->MarkDeleted();
    }

    // The tracking host's selection mark on every instance.
    void SetAllSelected(bool selected)
    {
        std::lock_guard guard(mutex_);
        for (auto& entry : map_)
            entry.second->SetSelected(selected);
    }

protected:
    KeyedInstanceGroup() = default;
    explicit KeyedInstanceGroup(std::string name) : name_(std::move(name)) {}
    // Marks every instance deleted (other holders drop them), then releases
    // them outside the lock.
    ~KeyedInstanceGroup()
    {
        std::map<uint32_t, CSharedPtr<Instance>> instances;
        {
            std::lock_guard guard(mutex_);
            instances.swap(map_);
        }
        for (auto& entry : instances)
            entry.second->MarkDeleted();
    }

    // The instance under the index of an id of the group's kind.
    CSharedPtr<Instance> LookupId(ObjectId objectId, bool (*isKind)(ObjectId)) const
    {
        if (!isKind(objectId))
            return {};
        std::lock_guard guard(mutex_);
        const auto it = map_.find(GetIdIndex(objectId));
        return it == map_.end() ? CSharedPtr<Instance>() : it->second;
    }

    // Adds make() under the key unless the key is taken (the first stays;
    // make is then not called); false then.
    template <typename Make>
    bool InsertNew(uint32_t key, Make make)
    {
        std::lock_guard guard(mutex_);
        if (map_.count(key) != 0)
            return false;
        map_.emplace(key, CSharedPtr<Instance>(make()));
        return true;
    }

    // Takes the instance out, marks it deleted and runs the modified handler;
    // false when the key is not here. The instance is released outside the
    // lock, since it gives its object back then.
    bool Remove(uint32_t key)
    {
        CSharedPtr<Instance> removed;
        std::function<void()> modified;
        {
            std::lock_guard guard(mutex_);
            const auto it = map_.find(key);
            if (it == map_.end())
                return false;
            removed = std::move(it->second);
            map_.erase(it);
            modified = modified_;
        }
        removed->MarkDeleted();
        if (modified)
            modified();
        removed.Reset();
        return true;
    }

private:
    mutable std::recursive_mutex mutex_;
    std::string name_;
    std::function<void()> modified_;
    std::map<uint32_t, CSharedPtr<Instance>> map_;
};
