/*
 * Guards a list of passes and the context it was computed for with one mutex, taken anew by each
 * operation. Readers get copies, so nothing they hold refers to memory another thread may change.
 * Separate calls are not one step: another thread can get in between two setters, or between a
 * count and a read. To change passes and context together, fill a separate list and assign it.
 */
#include "model/search/PassesInfoList.h"

#include <utility>

PassesInfoList::PassesInfoList(const PassesInfoList& other) : content_(other.Copy()) {}

PassesInfoList& PassesInfoList::operator=(const PassesInfoList& other)
{
    if (this == &other)
        return *this;
    // Copy the source under its lock, then store under ours: never both at once.
    Content copy = other.Copy();
    // The source may change between the two locks; what is stored is its state when copied. Two
    // threads assigning two lists to each other cannot deadlock.
    std::lock_guard guard(lock_);
    content_ = std::move(copy);
    return *this;
}

PassesInfoList::Content PassesInfoList::Copy() const
{
    // The returned copy is complete before the guard releases the lock.
    std::lock_guard guard(lock_);
    return content_;
}

void PassesInfoList::RemoveAll()
{
    std::lock_guard guard(lock_);
    // Only the passes go; start, observer, elements, mask entries and refraction stay.
    content_.passes.clear();
}

void PassesInfoList::AddPass(const PassInformation& pass)
{
    std::lock_guard guard(lock_);
    content_.passes.push_back(pass);
}

size_t PassesInfoList::GetCount() const
{
    std::lock_guard guard(lock_);
    return content_.passes.size();
}

bool PassesInfoList::GetPass(size_t index, PassInformation& pass) const
{
    std::lock_guard guard(lock_);
    // Tested under the lock that covers the read, since the list may have shrunk since the caller
    // counted. With 3 passes, index 2 is the last and 3 gives false.
    if (index >= content_.passes.size())
        return false;
    pass = content_.passes[index];
    return true;
}

bool PassesInfoList::GetPass(int index, PassInformation& pass) const
{
    // Tested before the cast, which would turn -1 into the largest size_t. No lock here: the
    // overload called takes it, and std::mutex is not recursive.
    if (index < 0)
        return false;
    return GetPass(static_cast<size_t>(index), pass);
}

PassInformation PassesInfoList::GetHead() const
{
    std::lock_guard guard(lock_);
    return content_.passes.empty() ? PassInformation{} : content_.passes.front();
}

PassInformation PassesInfoList::GetTail() const
{
    std::lock_guard guard(lock_);
    return content_.passes.empty() ? PassInformation{} : content_.passes.back();
}

void PassesInfoList::RemoveHead()
{
    std::lock_guard guard(lock_);
    // Erasing moves the later passes down one place, so index 1 becomes 0.
    if (!content_.passes.empty())
        content_.passes.erase(content_.passes.begin());
}

double PassesInfoList::GetStart() const
{
    std::lock_guard guard(lock_);
    return content_.start;
}

void PassesInfoList::SetStart(double julianDate)
{
    std::lock_guard guard(lock_);
    content_.start = julianDate;
}

GeodeticPosition PassesInfoList::GetObserverPosition() const
{
    std::lock_guard guard(lock_);
    return content_.observer;
}

void PassesInfoList::SetObserverPosition(const GeodeticPosition& position)
{
    std::lock_guard guard(lock_);
    content_.observer = position;
}

MeanElements PassesInfoList::GetMeanElements() const
{
    std::lock_guard guard(lock_);
    return content_.elements;
}

void PassesInfoList::SetMeanElements(const MeanElements& elements)
{
    std::lock_guard guard(lock_);
    content_.elements = elements;
}

bool PassesInfoList::GetRefraction() const
{
    std::lock_guard guard(lock_);
    return content_.refraction;
}

void PassesInfoList::SetRefraction(bool refraction)
{
    std::lock_guard guard(lock_);
    content_.refraction = refraction;
}

void PassesInfoList::GetMaskEntries(HorizonMaskEntryList& entries) const
{
    std::lock_guard guard(lock_);
    entries = content_.maskEntries;
}

HorizonMaskEntryList PassesInfoList::GetMaskEntries() const
{
    std::lock_guard guard(lock_);
    return content_.maskEntries;
}

void PassesInfoList::SetMaskEntries(const HorizonMaskEntryList& entries)
{
    std::lock_guard guard(lock_);
    content_.maskEntries = entries;
}

std::vector<PassInformation> PassesInfoList::GetPasses() const
{
    std::lock_guard guard(lock_);
    return content_.passes;
}
