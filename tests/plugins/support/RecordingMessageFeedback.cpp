/*
 * Records the calls a plug-in makes on its feedback interface, from whatever thread they come.
 * Each report method packs its arguments into a Record and passes it to Add, which holds the
 * caller while the gate is closed and then appends the record. One mutex guards the records, the
 * gate flag and the count of held callers, and one condition variable serves both the held callers
 * and the waiting tests.
 */
#include "RecordingMessageFeedback.h"

#include "plugins/common/PluginText.h"

RecordingMessageFeedback::~RecordingMessageFeedback()
{
    // Let blocked callers out before the members go.
    OpenGate();
    std::unique_lock lock(mutex_);
    // Counts only callers held at the gate; a call that starts later is not waited for, so the
    // plug-in must have been detached by then.
    changed_.wait(lock, [this] { return blocked_ == 0; });
}

HRESULT RecordingMessageFeedback::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IMessageFeedback) {
        *object = static_cast<IMessageFeedback*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG RecordingMessageFeedback::AddRef() { return count_.Increment(); }
ULONG RecordingMessageFeedback::Release() { return count_.Decrement(); }

void RecordingMessageFeedback::Add(Record record)
{
    std::unique_lock lock(mutex_);
    if (gateClosed_) {
        // Announced before the wait, because WaitForBlockedCall sleeps on the same condition
        // variable until this count rises.
        ++blocked_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !gateClosed_; });
        --blocked_;
    }
    // A held call is stored only once it is let through, so the order is that of passing the gate,
    // not of arriving.
    records_.push_back(std::move(record));
    changed_.notify_all();
}

HRESULT RecordingMessageFeedback::ReportInformation(BSTR text)
{
    Add({Kind::Information, Utf8FromBstr(text), {}});
    return S_OK;
}

HRESULT RecordingMessageFeedback::ReportWarning(BSTR text)
{
    Add({Kind::Warning, Utf8FromBstr(text), {}});
    return S_OK;
}

HRESULT RecordingMessageFeedback::ReportError(BSTR text)
{
    Add({Kind::Error, Utf8FromBstr(text), {}});
    return S_OK;
}

HRESULT RecordingMessageFeedback::ReportTargetPosition(double azimuth, double elevation)
{
    Add({Kind::TargetPosition, {}, {azimuth, elevation, 0, 0}});
    return S_OK;
}

HRESULT RecordingMessageFeedback::ReportPosition(double azimuth, double elevation)
{
    Add({Kind::Position, {}, {azimuth, elevation, 0, 0}});
    return S_OK;
}

HRESULT RecordingMessageFeedback::ReportPositionAndDifference(double azimuth, double elevation,
                                                              double azimuthDifference, double elevationDifference)
{
    Add({Kind::PositionAndDifference, {}, {azimuth, elevation, azimuthDifference, elevationDifference}});
    return S_OK;
}

std::vector<RecordingMessageFeedback::Record> RecordingMessageFeedback::Records() const
{
    std::lock_guard lock(mutex_);
    return records_;
}

std::vector<std::string> RecordingMessageFeedback::Texts(Kind kind) const
{
    std::vector<std::string> texts;
    std::lock_guard lock(mutex_);
    for (const Record& r : records_)
        if (r.kind == kind)
            texts.push_back(r.text);
    return texts;
}

bool RecordingMessageFeedback::WaitForRecords(std::size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(mutex_);
    // Returns at once when enough records are already there; after a timeout the result is the
    // condition's last value.
    return changed_.wait_for(lock, limit, [&] { return records_.size() >= count; });
}

bool RecordingMessageFeedback::WaitForBlockedCall(std::chrono::milliseconds limit) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return blocked_ > 0; });
}

void RecordingMessageFeedback::CloseGate()
{
    std::lock_guard lock(mutex_);
    gateClosed_ = true;
}

void RecordingMessageFeedback::OpenGate()
{
    {
        // Changed under the lock, so a caller that has just tested the flag cannot miss the
        // notification and sleep on.
        std::lock_guard lock(mutex_);
        gateClosed_ = false;
    }
    changed_.notify_all();
}
