/*
 * Keeps what the tracking core reports so that a test can look at it afterwards. Texts, command
 * lines and position lines are appended under one mutex, each kind to its own list, so order is
 * kept within a kind but not between kinds. Nothing is passed on, and nothing is cleared during
 * the object's life.
 */
#pragma once
// A TrackingSink that records what the tracking core tells its view, from any thread.

#include "tracking/TrackingSink.h"

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class RecordingTrackingSink final : public TrackingSink {
public:
    void Report(MessageSeverity severity, const std::string& text) override
    {
        std::lock_guard lock(mutex_);
        reports_.emplace_back(severity, text);
    }
    void PostAntennaText(const std::string& text) override
    {
        std::lock_guard lock(mutex_);
        antennaTexts_.push_back(text);
    }
    void LogReportedPosition(const ReportedPositionLine& line) override
    {
        std::lock_guard lock(mutex_);
        logLines_.push_back(line);
    }
    // Requests without content are only counted, in atomics, and need no mutex.
    void CancelTrackingOff() override { ++cancels_; }
    void SetRecalculation() override { ++recalculations_; }
    void PostCommandText(const std::string& azimuthLine, const std::string& elevationLine) override
    {
        std::lock_guard lock(mutex_);
        commandTexts_.emplace_back(azimuthLine, elevationLine);
    }
    // Returns a copy made under the lock, so a test can walk through it while other threads go on
    // adding.
    std::vector<std::pair<std::string, std::string>> CommandTexts() const
    {
        std::lock_guard lock(mutex_);
        return commandTexts_;
    }

    std::vector<std::pair<MessageSeverity, std::string>> Reports() const
    {
        std::lock_guard lock(mutex_);
        return reports_;
    }
    std::vector<std::string> AntennaTexts() const
    {
        std::lock_guard lock(mutex_);
        return antennaTexts_;
    }
    std::vector<ReportedPositionLine> LogLines() const
    {
        std::lock_guard lock(mutex_);
        return logLines_;
    }
    int Cancels() const { return cancels_; }
    int Recalculations() const { return recalculations_; }

private:
    // Mutable because the const readers have to lock it as well.
    mutable std::mutex mutex_;
    std::vector<std::pair<MessageSeverity, std::string>> reports_;
    std::vector<std::string> antennaTexts_;
    std::vector<ReportedPositionLine> logLines_;
    std::vector<std::pair<std::string, std::string>> commandTexts_;
    std::atomic<int> cancels_{0};
    std::atomic<int> recalculations_{0};
};
