#pragma once
// The "Connections" tool dialog: owns the TCP command server (its settings,
// the listening socket and the list of connected clients) and decides
// whether a connection request is accepted. The main frame creates it hidden
// with its window, so the server listens from then on, and shows it from
// the menu; OK and Cancel only hide it. Settings (section CONNECTIONS) are
// read when it is made and written when it is destroyed.
//
// The listener binds to 127.0.0.1 unless CONNECTIONS_LISTEN_ADDRESS names
// another address of this computer. User-interface thread only.

#include "app/remote/GPDataChangeBatcher.h"
#include "app/remote/RemoteCommands.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

class CClientSocket;
class Connections;
class CSkyvaneApp;
class ProfileStore;
class QCheckBox;
class QLineEdit;
class QPushButton;

// The settings of section CONNECTIONS.
struct ConnectionsSettings {
    static constexpr const char* kSection = "CONNECTIONS";
    static constexpr int kColumns = 5;

    std::string userName;
    std::string password;
    int port = 9005;
    int maxConnections = 10;
    bool acceptConnections = false;
    bool acceptCommands = true;
    std::string listenAddress; // empty: 127.0.0.1
    std::array<int, kColumns> columnWidths{80, 80, 80, 80, 80};

    // The password through the stored-password protection; one that does
    // not decrypt reads as empty.
    static ConnectionsSettings Load(const ProfileStore& profile);
    // Everything the dialog edits and the column widths; the password only
    // when it can be protected. The listen address is not written.
    void Save(ProfileStore& profile) const;
};

// The listening socket.
class CListenSocket final : public QTcpServer {
    Q_OBJECT
public:
    using QTcpServer::QTcpServer;
};

// The client list: one row per client, holding the client.
class CListConnections final : public QTreeWidget {
    Q_OBJECT
public:
    CListConnections(Connections& owner, QWidget* parent);

    void AddClient(CClientSocket* client);
    // Rewrites the client's row once per event-loop pass however often asked.
    void RefreshClient(CClientSocket* client);
    // False when the client has no row or was removed already.
    bool RemoveClient(CClientSocket* client);
    bool RemoveClient(uint64_t serial);
    // Closes and deletes every client (program exit).
    void ReleaseAll();

    int ClientCount() const { return static_cast<int>(clients_.size()); }
    // Clients in the given login state.
    int CountInState(int state) const;
    // The longest-waiting client that has not logged in; null when none.
    CClientSocket* OldestAwaitingLogin() const;
    CClientSocket* ClientAt(int row) const;
    CClientSocket* FindClient(uint64_t serial) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTreeWidgetItem* RowOf(const CClientSocket* client) const;
    void WriteRow(QTreeWidgetItem* item, CClientSocket* client);
    void FlushRefreshes();

    Connections& owner_;
    std::map<uint64_t, CClientSocket*> clients_;
    std::set<uint64_t> dirty_;
    bool flushQueued_ = false;
};

class Connections final : public QDialog {
    Q_OBJECT
public:
    // The dialog of the application: its settings, catalogue, frame (view
    // commands) and reaction to new element sets. Starts listening.
    Connections(QWidget* parent, CSkyvaneApp& app);
    // The same over a profile and a command host (tests, benchmarks);
    // host.acceptingCommands is replaced by this dialog's setting.
    Connections(QWidget* parent, ProfileStore& profile, RemoteCommandHost host);
    // Writes the settings, then closes every client.
    ~Connections() override;

    // The accept decision for one pending connection.
    bool AcceptClient(QTcpSocket* socket);

    // Clients still logging in have their own allowance, apart from the
    // connection limit (which counts logged-in clients): kMaxAwaitingLogin,
    // or the connection limit when that is larger, so that a full set of
    // clients may connect at once; one more closes the oldest of them.
    static constexpr int kMaxAwaitingLogin = 16;
    int AwaitingLoginAllowance() const { return std::max(kMaxAwaitingLogin, settings_.maxConnections); }
    // Failed logins from one address answered at once; after them each
    // login answer from there waits, from kFirstLoginDelayMs doubling
    // up to kMaxLoginDelayMs, until the address has been quiet for
    // kLoginFailureMemoryMs.
    static constexpr int kFreeLoginFailures = 3;
    static constexpr int kFirstLoginDelayMs = 100;
    static constexpr int kMaxLoginDelayMs = 2000;
    static constexpr int kLoginFailureMemoryMs = 60000;
    // How long a login answer from this address waits before it is checked.
    int LoginAnswerDelayMs(const QString& address);
    // A failed login from the address; the first slowed one of a burst is
    // logged with the peer's display name.
    void NoteLoginFailure(const QString& address, const QString& displayName);
    // False (with the limit's log line) when the logged-in clients already
    // fill the connection limit.
    bool HasRoomForLogin(const QString& displayName);
    // True only when both the user name and the password are configured.
    bool GetCredentials(std::string& user, std::string& password) const;
    bool IsAcceptingCommands() const { return settings_.acceptCommands; }
    const RemoteCommandHost& CommandHost() const { return host_; }

    const ConnectionsSettings& Settings() const { return settings_; }
    CListConnections& ClientList() { return *list_; }
    CListenSocket& Listener() { return listener_; }
    bool IsListening() const { return listener_.isListening(); }

    // The time a client has to log in, from its own connection (5000 ms).
    void SetLoginTimeoutMs(int ms) { loginTimeoutMs_ = ms; }
    int LoginTimeoutMs() const { return loginTimeoutMs_; }

    // Takes the values of the controls; false (nothing applied) with the
    // range message when the port or the connection limit is out of range.
    bool Apply();
    void accept() override; // OK: apply, then hide
    void reject() override; // Cancel: hide, the controls keep what was typed

    QLineEdit* UserNameEdit() const { return userEdit_; }
    QLineEdit* PasswordEdit() const { return passwordEdit_; }
    QLineEdit* PortEdit() const { return portEdit_; }
    QLineEdit* LimitEdit() const { return limitEdit_; }
    QCheckBox* AcceptConnectionsCheck() const { return acceptConnectionsCheck_; }
    QCheckBox* AcceptCommandsCheck() const { return acceptCommandsCheck_; }
    QPushButton* ApplyButton() const { return applyButton_; }

protected:
    void customEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void BuildControls();
    void ShowSettings();
    void StartListening();
    void OnNewConnection();
    void EnableApply() { SetApplyEnabled(true); }
    void SetApplyEnabled(bool enabled);
    void RefuseClient(CClientSocket* client, int informationId, int unknownId, bool haveName, const QString& name);
    void FailureTail(CClientSocket* client, int code, const QString& systemText);

    ProfileStore& profile_;
    RemoteCommandHost host_;
    GPDataChangeBatcher batcher_;
    ConnectionsSettings settings_;
    CListenSocket listener_;
    CListConnections* list_ = nullptr;
    QLineEdit* userEdit_ = nullptr;
    QLineEdit* passwordEdit_ = nullptr;
    QLineEdit* portEdit_ = nullptr;
    QLineEdit* limitEdit_ = nullptr;
    QCheckBox* acceptConnectionsCheck_ = nullptr;
    QCheckBox* acceptCommandsCheck_ = nullptr;
    QPushButton* applyButton_ = nullptr;
    // The control that had the focus before Apply took it (a click or Tab).
    QPointer<QWidget> focusBeforeApply_;
    uint64_t nextSerial_ = 1;
    int loginTimeoutMs_ = 5000;

    struct LoginFailures {
        int count = 0;
        qint64 lastMs = 0;
        bool logged = false;
    };
    QElapsedTimer clock_;
    std::map<QString, LoginFailures> loginFailures_;
};
