/*
 * Decides whether a decay download is due, runs it on the calling thread and lets a stop event end
 * it. The installed environment supplies the profile and the HTTP options. DecayDownloader reads
 * it once, in its constructor, so it has to be installed before a downloader is made.
 */
#include "views/tables/DecayDownload.h"

#include "model/acquisition/Celestrak.h"
#include "model/acquisition/StoredPassword.h"
#include "model/core/ProfileStore.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

// No real user name holds braces at both ends.
constexpr const char* kNoCredentials = "{6f1d3c2a-8e47-4b5d-9a0c-2f7e1b9d4c38}";

// Created on first use, which C++ makes safe between threads, and shared by the whole program.
DownloadEnvironmentSlot& Environment()
{
    static DownloadEnvironmentSlot slot;
    return slot;
}

} // namespace

void SetDecayDownloadEnvironment(DecayDownloadEnvironment environment)
{
    Environment().Set(std::move(environment));
}

DecayDownloadEnvironment CurrentDecayDownloadEnvironment()
{
    return Environment().Current();
}

SpaceTrackCredentials UpdateToolCredentials()
{
    const DecayDownloadEnvironment environment = CurrentDecayDownloadEnvironment();
    if (!environment.profile)
        return {};
    // Read afresh on each call, so a login changed in the update tool reaches the next download.
    const GPUpdateSettings settings = ReadGPUpdateSettings(*environment.profile);
    return {settings.spaceTrackUser, settings.spaceTrackPassword};
}

std::vector<uint8_t> DecayPasswordKeyPhrase()
{
    const DecayDownloadEnvironment environment = CurrentDecayDownloadEnvironment();
    return environment.profile ? ReadPasswordKeyPhrase(*environment.profile) : DefaultPasswordKeyPhrase();
}

// The placeholder login makes even empty credentials count as changed on the first call. Without a
// profile or a catalogue celestrak_ stays null.
DecayDownloader::DecayDownloader(SatelliteCatalog* catalog) : last_{kNoCredentials, kNoCredentials}
{
    const DecayDownloadEnvironment environment = CurrentDecayDownloadEnvironment();
    if (!environment.profile || !catalog)
        return;
    GPUpdateEnvironment engine;
    engine.catalog = catalog;
    engine.profile = environment.profile;
    celestrak_ = std::make_unique<CCelestrak>(engine);
    if (environment.httpOptions)
        celestrak_->SetHttpOptionsProvider(environment.httpOptions);
}

DecayDownloader::~DecayDownloader() = default;

DecayDownloader::Outcome DecayDownloader::Download(bool forced, int numDays, const SpaceTrackCredentials& credentials,
                                                   ViewEvent* stop)
{
    // Compared before last_ is overwritten. An unforced call that repeats the same login gives
    // NotAttempted, even if the previous download failed.
    const bool changed = credentials.user != last_.user || credentials.password != last_.password;
    last_ = credentials;
    if (!forced && !changed)
        return Outcome::NotAttempted;
    if (!celestrak_ || celestrak_->IsCancelled())
        return Outcome::Failed;
    // The request blocks this thread; a watcher turns the stop event into
    // the engine's cancel flag, which ends a transfer within about a second.
    std::atomic<bool> done{false};
    // Declared after done, so it is destroyed, and thereby joined, while done still exists.
    std::jthread watcher;
    if (stop)
        watcher = std::jthread([this, stop, &done] {
            while (!done.load()) {
                if (stop->Wait(std::chrono::milliseconds(100))) {
                    Cancel();
                    return;
                }
            }
        });
    const bool read = celestrak_->UpdateDecayData(numDays, credentials.user, credentials.password, changed);
    // Blocks until the transfer ends; the watcher then sees done within about 100 ms, and its
    // destructor waits for that on return.
    done.store(true);
    return read ? Outcome::Succeeded : Outcome::Failed;
}

void DecayDownloader::Cancel()
{
    if (celestrak_)
        celestrak_->Cancel();
}

bool DecayDownloader::IsCancelled() const { return celestrak_ && celestrak_->IsCancelled(); }
