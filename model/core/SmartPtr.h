#pragma once
// Intrusive base of every shared model object, with two independent owners'
// counts: references (views, instance maps, workers) and locks (the registries,
// such as the observer database and the groups). The object deletes itself once
// both have fallen to zero. Both counts may change on any thread.

#include <atomic>
#include <cstdint>
#include <utility>

class CSmartPtr {
public:
    CSmartPtr() = default;
    CSmartPtr(const CSmartPtr&) = delete;
    CSmartPtr& operator=(const CSmartPtr&) = delete;

    // Returns the new reference count.
    virtual int32_t AddRef() { return refCount_.fetch_add(1, std::memory_order_relaxed) + 1; }

    // Returns the new count; destroys the object when no reference and no lock
    // remain (a count already at 0 goes to -1 and destroys it too).
    virtual int32_t Release()
    {
        const int32_t count = refCount_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count <= 0 && lockCount_.load(std::memory_order_acquire) <= 0) {
            delete this;
            return count;
        }
        return count;
    }

    int32_t GetRefCount() const { return refCount_.load(std::memory_order_acquire); }

    int32_t AddLock() { return lockCount_.fetch_add(1, std::memory_order_relaxed) + 1; }

    // True when this call destroyed the object.
    bool ReleaseLock()
    {
        const int32_t count = lockCount_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count <= 0 && refCount_.load(std::memory_order_acquire) <= 0) {
            delete this;
            return true;
        }
        return false;
    }

    int32_t GetLockCount() const { return lockCount_.load(std::memory_order_acquire); }

    // Holders look at the mark and drop their reference; marking frees nothing.
    virtual void MarkDeleted() { deleted_.store(true, std::memory_order_release); }
    bool IsDeleted() const { return deleted_.load(std::memory_order_acquire); }

protected:
    virtual ~CSmartPtr() = default;

private:
    std::atomic<int32_t> refCount_{0};
    std::atomic<int32_t> lockCount_{0};
    std::atomic<bool> deleted_{false};
};

// Holds one counted reference to a CSmartPtr-derived object (or nothing).
template <typename T>
class CSharedPtr {
public:
    CSharedPtr() = default;
    CSharedPtr(T* object) : object_(object)  // NOLINT: implicit like a raw pointer
    {
        if (object_)
            object_->AddRef();
    }
    CSharedPtr(const CSharedPtr& other) : CSharedPtr(other.object_) {}
    CSharedPtr(CSharedPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    template <typename U>
    CSharedPtr(const CSharedPtr<U>& other) : CSharedPtr(other.Get())
    {
    }
    ~CSharedPtr() { Reset(); }

    CSharedPtr& operator=(const CSharedPtr& other)
    {
        Assign(other.object_);
        return *this;
    }
    CSharedPtr& operator=(CSharedPtr&& other) noexcept
    {
        if (this != &other) {
            T* old = std::exchange(object_, std::exchange(other.object_, nullptr));
            if (old)
                old->Release();
        }
        return *this;
    }
    CSharedPtr& operator=(T* object)
    {
        Assign(object);
        return *this;
    }

    void Reset()
    {
        if (T* old = std::exchange(object_, nullptr))
            old->Release();
    }

    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    bool operator==(const CSharedPtr& other) const { return object_ == other.object_; }
    bool operator==(const T* other) const { return object_ == other; }

private:
    void Assign(T* object)
    {
        // Take the new reference first: the new object may be the old one.
        if (object)
            object->AddRef();
        if (T* old = std::exchange(object_, object))
            old->Release();
    }

    T* object_ = nullptr;
};
