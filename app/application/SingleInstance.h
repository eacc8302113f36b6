#pragma once
// One running copy per settings profile. A copy that starts while another
// runs on the same profile hands its command line (documents made absolute)
// to the running copy through a local socket of the profile and ends; the
// running copy opens the documents and answers "OK". A running copy that
// cannot show them (its main window closed: it is ending) answers "NO"; the
// new copy then waits for it to end and starts as the first copy. One that
// cannot say yet (still starting, or asking whether to save before it ends)
// answers "WAIT" and later "OK" or "NO"; the new copy waits for that answer
// as long as the connection lasts. When the running copy does not answer in
// time, the new copy starts anyway on private copies of the settings and the
// user data, so that neither overwrites the other, and says so.
//
// The socket lives in $XDG_RUNTIME_DIR (else a folder of the user's own under
// the temporary folder), readable and writable by the user alone; its name is
// derived from the settings file, so each profile has its own. A lock file
// beside it makes "is one running? else listen" one step between copies; a
// copy told to wait lets go of it while it waits, so that every copy started
// meanwhile reaches the running copy and is told to wait too (each one says
// so), and takes it again to look once more when the running copy has gone.
//
// User-interface thread (the server's handler runs there).

#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

// The socket of the profile whose settings live in `settingsFile`.
QString InstanceSocketPath(const QString& settingsFile);

// The arguments a second copy hands over: switches as given, the rest as
// absolute paths (the running copy has another working folder).
QStringList HandOverArguments(const QStringList& arguments);

enum class HandOverResult {
    Handed,   // the running copy took the arguments: end
    NoCopy,   // nothing listens on the socket: run as the first copy
    NoAnswer, // something listens but did not answer within the time
    Refused,  // the running copy is ending and took nothing (or, having
              // held them, went without a word)
};

// Told once when the running copy holds the arguments (answers "WAIT").
using HandOverHeld = std::function<void()>;

// Connects to the socket, sends the arguments and waits for the answer:
// up to timeoutMs for the first, without limit for the last one after a
// "WAIT" (the running copy asks its user; the wait ends with its answer or
// with the connection).
HandOverResult HandToRunningCopy(const QString& socketPath, const QStringList& arguments, int timeoutMs,
                                 const HandOverHeld& held = {});

// The hand-over as a new copy makes it: after a refusal the running copy is
// ending, and the hand-over is tried again (each try waiting up to
// timeoutMs) until it is gone (NoCopy) or endingWaitMs have passed; still
// there then, the result is NoAnswer. The other results as the first try
// gave them.
HandOverResult HandOverUnlessEnding(const QString& socketPath, const QStringList& arguments, int timeoutMs,
                                    int endingWaitMs, const HandOverHeld& held = {});

// What the running copy does with one hand-over.
enum class HandOverAnswer {
    Take,   // "OK", and the handler gets the arguments
    Hold,   // "WAIT": kept until ReleaseHeld says which
    Refuse, // "NO": it is ending
};

// The running copy's end of the socket.
class InstanceServer final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QStringList& arguments)>;
    explicit InstanceServer(Handler handler, QObject* parent = nullptr);
    ~InstanceServer() override;

    // Listens on the socket, replacing one that nothing answers on (left by
    // a copy that ended abruptly). False when it cannot.
    bool Listen(const QString& socketPath);
    // Asked at each hand-over. Without one every hand-over is taken.
    void SetAcceptance(std::function<HandOverAnswer()> accepts) { accepts_ = std::move(accepts); }
    // Answers the held hand-overs whose copies still wait: take (each
    // handler call from the event loop, in the order they came) or refuse.
    void ReleaseHeld(bool take);
    // Takes the first held hand-over whose copy still waits; false when
    // none waits.
    bool TakeOneHeld();
    // The held hand-overs whose copies still wait.
    int HeldCount() const;
    QString SocketPath() const;

private:
    struct Held {
        QPointer<QLocalSocket> socket;
        QStringList arguments;
    };
    void OnConnection();
    void Take(QLocalSocket* socket, const QStringList& arguments);

    Handler handler_;
    std::function<HandOverAnswer()> accepts_;
    QLocalServer server_;
    std::vector<Held> held_;
};

// What main does before the application object exists.
struct InstanceStart {
    HandOverResult result = HandOverResult::NoCopy;
    // The first copy's server (null unless result is NoCopy and it listens).
    std::unique_ptr<InstanceServer> server;
    // The private settings and data of a copy whose first did not answer;
    // removed when the object goes.
    std::unique_ptr<QTemporaryDir> privateFolders;
};

// The hand-over answer wait of the program, and how long it waits for a
// copy that is ending to be gone.
inline constexpr int kHandOverTimeoutMs = 2000;
inline constexpr int kEndingCopyWaitMs = 10000;

// Hands the arguments to a running copy (waiting for one that is ending to
// be gone), or becomes the first copy (its server calls `handler`), or, when the running copy does not answer,
// points $XDG_CONFIG_HOME and $SKYVANE_DATA_HOME at private copies of the
// settings file and the user data. Call before any settings are read.
InstanceStart StartSingleInstance(const QString& settingsFile, const QString& userDataFolder,
                                  const QStringList& arguments, InstanceServer::Handler handler,
                                  int timeoutMs = kHandOverTimeoutMs, const HandOverHeld& held = {});
