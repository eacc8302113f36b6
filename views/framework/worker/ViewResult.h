#pragma once
// What a worker hands to its window: one immutable result, carried by the
// view's refresh event as std::shared_ptr<const ViewResult>. Rows keep a
// counted reference to the instance they were computed for, so rows of an
// object removed after the snapshot are recognised (the removal marks the
// instance deleted) and left out when the result is published. Qt-free.

#include "model/core/ObjectId.h"
#include "model/core/SmartPtr.h"

#include <algorithm>
#include <memory>
#include <vector>

// What the window reads a result by (an index of its rows, say), made by the
// thread that publishes the result before the window sees it.
class ViewResultIndex {
public:
    virtual ~ViewResultIndex() = default;
};

class ViewResult {
public:
    ViewResult() = default;
    // A copy (a filtered one, a result made from another) is indexed anew.
    ViewResult(const ViewResult& other) : julianDate(other.julianDate) {}
    ViewResult& operator=(const ViewResult& other)
    {
        julianDate = other.julianDate;
        windowIndex.reset();
        return *this;
    }
    virtual ~ViewResult() = default;
    // True when a row belongs to an object removed meanwhile.
    virtual bool HasRemoved() const { return false; }
    // A copy without those rows.
    virtual std::shared_ptr<const ViewResult> WithoutRemoved() const = 0;
    // About how many bytes the result holds (its rows): a large one is
    // freed off the user-interface thread. 0 for a small one.
    virtual size_t Footprint() const { return 0; }

    double julianDate = 0.0;
    // Set by the publishing thread before the result is posted, read only
    // after (ViewBase::IndexResult); freed with the result, off the window
    // for a large one.
    mutable std::shared_ptr<const ViewResultIndex> windowIndex;
};

// The result as published: the same object when nothing was removed.
inline std::shared_ptr<const ViewResult> FilterRemoved(std::shared_ptr<const ViewResult> result)
{
    if (result && result->HasRemoved())
        return result->WithoutRemoved();
    return result;
}

template <class Row>
class ViewRows final : public ViewResult {
public:
    struct Entry {
        ObjectId id = kNoObjectId;
        CSharedPtr<CSmartPtr> instance;
        Row row{};
    };

    bool HasRemoved() const override
    {
        return std::any_of(entries.begin(), entries.end(), [](const Entry& e) { return Removed(e); });
    }
    size_t Footprint() const override { return entries.capacity() * sizeof(Entry); }
    std::shared_ptr<const ViewResult> WithoutRemoved() const override
    {
        auto copy = std::make_shared<ViewRows>();
        copy->julianDate = julianDate;
        for (const Entry& entry : entries)
            if (!Removed(entry))
                copy->entries.push_back(entry);
        return copy;
    }

    std::vector<Entry> entries;

private:
    static bool Removed(const Entry& entry) { return entry.instance && entry.instance->IsDeleted(); }
};
