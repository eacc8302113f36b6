#pragma once
// The download side of the decays view, without Qt: the view's settings as
// values, the Space-Track credentials it uses (its own or the element-set
// update tool's), and the downloader its worker calls. Each view has its own
// engine client, so closing one view cancels only its own download, at once,
// through the engine's cancel flag.
//
// The application installs the environment at start (the profile holding the
// update tool's settings, the HTTP options and the password key phrase);
// without it no download is attempted and nothing is reported.
//
// Threads: DecayDownloader::Download runs on the view's worker thread;
// Cancel may be called from any thread. The environment functions may be
// called from any thread once installed.

#include "model/acquisition/Http.h"
#include "views/framework/DownloadEnvironment.h"
#include "views/framework/worker/ViewEvent.h"
#include "views/tables/DecaySettings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CCelestrak;
class ProfileStore;
class SatelliteCatalog;


// The profile holds TLE_UPDATE, SERVICES, HTTP and SECURITY.
using DecayDownloadEnvironment = DownloadEnvironment;
// Installs the environment (profile null: none). The profile must outlive
// every view.
void SetDecayDownloadEnvironment(DecayDownloadEnvironment environment);
DecayDownloadEnvironment CurrentDecayDownloadEnvironment();

// The update tool's current Space-Track user name and password; empty
// without an environment.
SpaceTrackCredentials UpdateToolCredentials();
// The key phrase that protects the password in documents.
std::vector<uint8_t> DecayPasswordKeyPhrase();

// The credentials a download uses.
inline SpaceTrackCredentials CurrentCredentials(const DecaySettings& settings)
{
    return settings.useUpdateToolLogin ? UpdateToolCredentials() : settings.own;
}

class DecayDownloader {
public:
    enum class Outcome {
        NotAttempted, // not forced and the credentials are the last ones
        Succeeded,    // decay and TIP data read into the catalogue
        Failed,       // reported by the engine (at once when the credentials changed)
    };

    // catalog: where decay records go (null: none, every download fails).
    explicit DecayDownloader(SatelliteCatalog* catalog);
    ~DecayDownloader();
    DecayDownloader(const DecayDownloader&) = delete;
    DecayDownloader& operator=(const DecayDownloader&) = delete;

    // Downloads when forced or when the credentials differ from those of
    // the last decision (case-sensitive); either way they become the last
    // ones. The first call always sees changed credentials. stop: while a
    // download runs, its being set cancels it (the worker's stop event).
    Outcome Download(bool forced, int numDays, const SpaceTrackCredentials& credentials, ViewEvent* stop = nullptr);

    // Stops a running download and every later one.
    void Cancel();
    bool IsCancelled() const;

private:
    std::unique_ptr<CCelestrak> celestrak_;
    SpaceTrackCredentials last_;
};
