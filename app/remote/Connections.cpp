/*
 * Runs the TCP server for remote clients and the dialog that shows and configures it. The
 * constructor loads the settings from the profile and starts the listener; an incoming socket then
 * passes the checks in AcceptClient and becomes a row in the client list, which owns it from there
 * on. Rows, queued refreshes and close messages name a client by its serial number, so one that
 * has gone in the meantime is simply not found. Apply changes the settings in memory, where later
 * connections and commands read them, and the destructor writes them to the profile. OK and Cancel
 * merely hide the dialog, so the server runs until the object is destroyed.
 */
#include "app/remote/Connections.h"

#include "ui/AppText.h"
#include "app/dialogs/DialogHelpers.h"

#include <QPainter>

#include "app/application/MainFrame.h"
#include "app/application/SkyvaneApp.h"
#include "ui/AppMessages.h"
#include "ui/PrivateMessages.h"
#include "app/remote/ClientSocket.h"
#include "model/acquisition/StoredPassword.h"
#include "model/core/ProfileStore.h"
#include "model/core/Report.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTcpSocket>
#include <QVBoxLayout>

namespace {

// Load and Save share these keys. Renaming one leaves the user's stored value unread, and the
// default in Load applies instead.
constexpr const char* kUserKey = "CONNECTIONS_USERNAME";
constexpr const char* kPasswordKey = "CONNECTIONS_PASSWORD";
constexpr const char* kPortKey = "CONNECTIONS_PORT_NUMBER";
constexpr const char* kMaxKey = "CONNECTIONS_MAX_NUM_CONNECTIONS";
constexpr const char* kAcceptConnectionsKey = "CONNECTIONS_ACCEPT_CONNECTIONS";
constexpr const char* kAcceptCommandsKey = "CONNECTIONS_ACCEPT_COMMANDS";
constexpr const char* kListenAddressKey = "CONNECTIONS_LISTEN_ADDRESS";

// Column 0 gives "COLUMN0WIDTH"; the number is the column's position, so reordering the columns
// would hand the stored widths to the wrong ones.
std::string ColumnKey(int column) { return "COLUMN" + std::to_string(column) + "WIDTH"; }

// What the command language uses of the application.
RemoteCommandHost ApplicationHost(CSkyvaneApp& app)
{
    // The callbacks below keep a reference to the application, which therefore has to outlive the
    // host and every copy of it.
    RemoteCommandHost host;
    host.catalog = &app.Satellites();
    host.groups = &app.SatelliteGroups();
    // The frame is fetched on each call and not captured: a command that comes while there is none
    // fails with a text for the client.
    host.viewCommand = [&app](const std::string& topic, const std::string& arguments, std::string& reply) {
        MainFrame* frame = app.Frame();
        if (!frame) {
            reply = LoadStringText(IDS_NO_COMMAND_TARGET);
            return false;
        }
        QString text;
        const bool ok =
            frame->ExecuteViewCommand(QString::fromStdString(topic), QString::fromStdString(arguments), text);
        reply = text.toStdString();
        return ok;
    };
    // Without a frame, done runs before this call returns; otherwise it is handed on to the frame.
    // A caller must have its state ready for the answer before calling.
    host.viewCommandLater = [&app](const std::string& topic, const std::string& arguments,
                                   std::function<void(bool, const std::string&)> done) {
        MainFrame* frame = app.Frame();
        if (!frame) {
            done(false, LoadStringText(IDS_NO_COMMAND_TARGET));
            return;
        }
        frame->ExecuteViewCommandLater(QString::fromStdString(topic), QString::fromStdString(arguments),
                                       [done = std::move(done)](bool ok, const QString& reply) {
                                           done(ok, reply.toStdString());
                                       });
    };
    // The dialog's constructor puts its batcher in front of this callback, so a burst of changes
    // need not reach the application one by one.
    host.gpDataChanged = [&app] { app.PostGPDataChanged(); };
    return host;
}

} // namespace

// --- Settings ----------------------------------------------------------------------

ConnectionsSettings ConnectionsSettings::Load(const ProfileStore& profile)
{
    // A profile without these entries gives port 9005, at most 10 logged-in clients, commands
    // accepted but connections refused, until the user ticks the box.
    ConnectionsSettings s;
    s.userName = profile.GetString(kSection, kUserKey, "");
    s.password = ReadStoredPassword(profile, kSection, kPasswordKey);
    s.port = profile.GetInt(kSection, kPortKey, 9005);
    s.maxConnections = profile.GetInt(kSection, kMaxKey, 10);
    // Flags are stored as integers; any value other than 0 reads as true, while Save writes only 0
    // or 1.
    s.acceptConnections = profile.GetInt(kSection, kAcceptConnectionsKey, 0) != 0;
    s.acceptCommands = profile.GetInt(kSection, kAcceptCommandsKey, 1) != 0;
    s.listenAddress = profile.GetString(kSection, kListenAddressKey, "");
    for (int column = 0; column < kColumns; ++column)
        s.columnWidths[static_cast<size_t>(column)] = profile.GetInt(kSection, ColumnKey(column), 80);
    return s;
}

// Writes back what Load reads, except the listen address: no control edits it, so the profile's
// own entry is left as it stands.
void ConnectionsSettings::Save(ProfileStore& profile) const
{
    profile.WriteString(kSection, kUserKey, userName);
    profile.WriteInt(kSection, kPortKey, port);
    profile.WriteInt(kSection, kMaxKey, maxConnections);
    profile.WriteInt(kSection, kAcceptConnectionsKey, acceptConnections ? 1 : 0);
    profile.WriteInt(kSection, kAcceptCommandsKey, acceptCommands ? 1 : 0);
    // Has to stay the counterpart of ReadStoredPassword in Load, with the same section and key.
    WriteStoredPassword(profile, kSection, kPasswordKey, password);
    for (int column = 0; column < kColumns; ++column)
        profile.WriteInt(kSection, ColumnKey(column), columnWidths[static_cast<size_t>(column)]);
}

// --- Client list -------------------------------------------------------------------

CListConnections::CListConnections(Connections& owner, QWidget* parent) : QTreeWidget(parent), owner_(owner)
{
    // The order of the labels is the order in which WriteRow fills the columns; change both
    // together, and the stored widths follow the position too.
    setColumnCount(ConnectionsSettings::kColumns);
    setHeaderLabels({Text(IDS_CONNECTIONS_COLUMN_STATUS), Text(IDS_CONNECTIONS_COLUMN_ADDRESS),
                     Text(IDS_CONNECTIONS_COLUMN_IDENTIFIER), Text(IDS_CONNECTIONS_COLUMN_INCOMING),
                     Text(IDS_CONNECTIONS_COLUMN_OUTGOING)});
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Lets Qt measure one row for all of them, which holds as long as each row is a single line of
    // text in the same font.
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAllColumnsShowFocus(true);
}

// Compares the serial number kept in column 0 of each row, as AddClient stored it. The search is
// linear and the client must not be null; null comes back when it has no row.
QTreeWidgetItem* CListConnections::RowOf(const CClientSocket* client) const
{
    for (int row = 0; row < topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = topLevelItem(row);
        if (item->data(0, Qt::UserRole).toULongLong() == client->Serial())
            return item;
    }
    return nullptr;
}

// Null for a row out of range, since topLevelItem gives null there, and also for a row whose
// client is no longer in the map.
CClientSocket* CListConnections::ClientAt(int row) const
{
    QTreeWidgetItem* item = topLevelItem(row);
    return item ? FindClient(item->data(0, Qt::UserRole).toULongLong()) : nullptr;
}

// Null for an unknown number. Callers rely on this for clients that were removed while a message
// or a refresh was still waiting.
CClientSocket* CListConnections::FindClient(uint64_t serial) const
{
    const auto found = clients_.find(serial);
    return found == clients_.end() ? nullptr : found->second;
}

// The result of the name look-up is not needed: when the peer address cannot be read the name is
// empty and the cell stays blank.
void CListConnections::WriteRow(QTreeWidgetItem* item, CClientSocket* client)
{
    QString name;
    client->GetPeerDisplayName(name);
    item->setText(0, client->GetStateText());
    item->setText(1, name);
    item->setText(2, QString::fromStdString(client->Identifier()));
    item->setText(3, QString::number(client->IncomingCount()));
    item->setText(4, QString::number(client->OutgoingCount()));
}

// From here on the list owns the client and ends it through RemoveClient or ReleaseAll. The client
// must be fully set up and already prompted, because its login time starts at the end of this
// method.
void CListConnections::AddClient(CClientSocket* client)
{
    auto* item = new QTreeWidgetItem();
    // Set before anything looks the row up: RowOf, ClientAt and the Delete key all find the client
    // through this number.
    item->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(client->Serial()));
    // Columns 3 and 4 hold the message counts, aligned right so that their digits line up.
    for (int column = 3; column < ConnectionsSettings::kColumns; ++column)
        item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    addTopLevelItem(item);
    clients_[client->Serial()] = client;
    WriteRow(item, client);
    // Each client has its own time to log in, from its own connection.
    client->StartLoginTimer(owner_.LoginTimeoutMs());
}

// Collects the changes of one turn of the event loop. The first call queues a flush, later ones
// only add to the set: a client that reports 100 changes before the flush has its row written
// once.
void CListConnections::RefreshClient(CClientSocket* client)
{
    dirty_.insert(client->Serial());
    if (flushQueued_)
        return;
    flushQueued_ = true;
    QMetaObject::invokeMethod(this, &CListConnections::FlushRefreshes, Qt::QueuedConnection);
}

void CListConnections::FlushRefreshes()
{
    // The flag is cleared and the set emptied before any row is written, so a refresh requested
    // meanwhile queues a new flush and does not change the set being walked.
    flushQueued_ = false;
    std::set<uint64_t> dirty;
    dirty.swap(dirty_);
    for (uint64_t serial : dirty) {
        CClientSocket* client = FindClient(serial);
        if (!client)
            continue;
        if (QTreeWidgetItem* item = RowOf(client))
            WriteRow(item, client);
    }
}

// Returns true once per client; null, an already removed client or one never added gives false.
// The mark is set and the map entry erased before Close, so a removal that Close might set off
// finds nothing left to do.
bool CListConnections::RemoveClient(CClientSocket* client)
{
    if (!client || client->removedFromList || !FindClient(client->Serial()))
        return false;
    client->removedFromList = true;
    // Must come while the client still exists, as RowOf asks it for its serial number. Deleting
    // the item also takes it out of the tree.
    delete RowOf(client);
    clients_.erase(client->Serial());
    dirty_.erase(client->Serial());
    client->Close();
    // Deletion waits for the event loop, so code further up the stack can still use the object
    // until it returns.
    client->deleteLater();
    return true;
}

bool CListConnections::RemoveClient(uint64_t serial) { return RemoveClient(FindClient(serial)); }

// For the end of the dialog. The map is swapped out first, so nothing called from Close can find a
// client or disturb the loop. Clients are deleted at once, not later, because they hold a
// reference to the dialog that is going away.
void CListConnections::ReleaseAll()
{
    std::map<uint64_t, CClientSocket*> clients;
    clients.swap(clients_);
    clear();
    dirty_.clear();
    for (auto& [serial, client] : clients) {
        client->removedFromList = true;
        client->Close();
        delete client;
    }
}

int CListConnections::CountInState(int state) const
{
    int count = 0;
    for (const auto& [serial, client] : clients_)
        count += client->State() == state ? 1 : 0;
    return count;
}

// The map is ordered by serial number, so the first match is the one that connected first. Null
// when every client is active or closing.
CClientSocket* CListConnections::OldestAwaitingLogin() const
{
    for (const auto& [serial, client] : clients_) // serials grow with time
        if (client->State() == CClientSocket::kAwaitingVerification ||
            client->State() == CClientSocket::kUninitialised)
            return client;
    return nullptr;
}

void CListConnections::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Delete) {
        QTreeWidget::keyPressEvent(event);
        return;
    }
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return;
    // Only the number is kept across the question: the message box runs its own event loop, in
    // which the client can be deleted and a pointer would dangle.
    const uint64_t serial = selected.front()->data(0, Qt::UserRole).toULongLong();
    const QMessageBox::StandardButton answer =
        QMessageBox::question(this, Text(IDS_CONNECTIONS_TITLE), Text(IDS_TERMINATE_CONNECTION),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // The client may have gone while the question was open.
    if (answer == QMessageBox::Yes)
        RemoveClient(serial);
}

// --- Dialog ------------------------------------------------------------------------

Connections::Connections(QWidget* parent, CSkyvaneApp& app) : Connections(parent, app.Profile(), ApplicationHost(app))
{
}

// Needs only a profile and a host, not the application object. The order of the steps matters:
// settings are loaded before the controls, which use the column widths, and before the listener,
// which uses address and port.
Connections::Connections(QWidget* parent, ProfileStore& profile, RemoteCommandHost host)
    : QDialog(parent), profile_(profile), host_(std::move(host)), listener_(this)
{
    // The batcher takes the original callback before the next line replaces it. The other way
    // round it would call itself and the change would never reach the application.
    batcher_.SetReceiver(host_.gpDataChanged);
    host_.gpDataChanged = [this] { batcher_.Changed(); };
    // Reads the setting at each call, so Apply takes effect on clients that are already connected.
    host_.acceptingCommands = [this] { return settings_.acceptCommands; };
    clock_.start();
    settings_ = ConnectionsSettings::Load(profile_);
    setWindowTitle(Text(IDS_CONNECTIONS_TITLE));
    BuildControls();
    // Listens even while connections are not accepted; AcceptClient looks at that setting for each
    // client, so ticking the box works without a restart.
    StartListening();
    ShowSettings();
    SetApplyEnabled(false);
}

Connections::~Connections()
{
    // Changes still waiting are handed over now: the application saves the
    // satellite files of a reaction that no event loop will run any more
    // (CSkyvaneApp::ExitInstance), the groups with the catalogue.
    batcher_.Flush();
    // The widths are read while the list still exists and before Save. Only applied settings are
    // saved; text typed but not applied is lost.
    for (int column = 0; column < ConnectionsSettings::kColumns; ++column)
        settings_.columnWidths[static_cast<size_t>(column)] = list_->columnWidth(column);
    settings_.Save(profile_);
    // The clients go here, while the members they reach through their reference to the dialog are
    // still alive.
    list_->ReleaseAll();
    listener_.close();
}

void Connections::BuildControls()
{
    // Keeps out signs and letters but lets through an empty field and numbers such as 99999, so
    // Apply still has to check for both.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);

    userEdit_ = new QLineEdit(this);
    passwordEdit_ = new QLineEdit(this);
    passwordEdit_->setEchoMode(QLineEdit::Password);
    portEdit_ = new QLineEdit(this);
    portEdit_->setMaxLength(5);
    portEdit_->setValidator(digits);
    limitEdit_ = new QLineEdit(this);
    limitEdit_->setMaxLength(2);
    limitEdit_->setValidator(digits);
    acceptConnectionsCheck_ = new QCheckBox(Text(IDS_CONNECTIONS_ACCEPT_CONNECTIONS), this);
    acceptCommandsCheck_ = new QCheckBox(Text(IDS_CONNECTIONS_ACCEPT_COMMANDS), this);

    auto* server = new QGroupBox(Text(IDS_CONNECTIONS_SERVER_GROUP), this);
    auto* form = new QFormLayout();
    const auto addRow = [form, this](int textId, QLineEdit* edit) {
        auto* label = new QLabel(Text(textId), this);
        label->setBuddy(edit);
        form->addRow(label, edit);
    };
    addRow(IDS_CONNECTIONS_USERNAME, userEdit_);
    addRow(IDS_CONNECTIONS_PASSWORD, passwordEdit_);
    addRow(IDS_CONNECTIONS_PORT, portEdit_);
    addRow(IDS_CONNECTIONS_LIMIT, limitEdit_);
    auto* checks = new QVBoxLayout();
    checks->addWidget(acceptConnectionsCheck_);
    checks->addWidget(acceptCommandsCheck_);
    checks->addStretch(1);
    auto* serverLayout = new QHBoxLayout(server);
    serverLayout->addLayout(form, 1);
    serverLayout->addSpacing(12);
    serverLayout->addLayout(checks);

    auto* clients = new QGroupBox(Text(IDS_CONNECTIONS_CLIENTS_GROUP), this);
    list_ = new CListConnections(*this, clients);
    list_->setAccessibleName(AccessibleText(IDS_CONNECTIONS_CLIENTS_GROUP));
    // A width stored as 0 comes back as 8 pixels, so that a column can still be seen and dragged
    // wider.
    for (int column = 0; column < ConnectionsSettings::kColumns; ++column)
        list_->setColumnWidth(column, std::max(8, settings_.columnWidths[static_cast<size_t>(column)]));
    auto* clientLayout = new QVBoxLayout(clients);
    clientLayout->addWidget(list_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // A button with ApplyRole triggers neither accepted nor rejected, hence its own connection
    // below.
    applyButton_ = buttons->addButton(Text(IDS_CONNECTIONS_APPLY), QDialogButtonBox::ApplyRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &Connections::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &Connections::reject);
    connect(applyButton_, &QPushButton::clicked, this, [this] {
        if (!Apply())
            return;
        // A disabled button gives its focus to the next control, the first
        // field; it goes back where it was instead.
        if (applyButton_->hasFocus() && focusBeforeApply_ && focusBeforeApply_->isEnabled())
            focusBeforeApply_->setFocus(Qt::OtherFocusReason);
        SetApplyEnabled(false);
    });
    // Remembers the control that the focus left for the Apply button. Widgets outside this dialog
    // are ignored, so the focus is never sent back to another window.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (now == applyButton_ && old && old != applyButton_ && isAncestorOf(old))
            focusBeforeApply_ = old;
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(server);
    layout->addWidget(clients, 1);
    layout->addWidget(buttons);
    resize(520, 380);

    // textEdited and clicked come from the user only, not from setText or setChecked, so
    // ShowSettings can fill the fields without enabling Apply.
    for (QLineEdit* edit : {userEdit_, passwordEdit_, portEdit_, limitEdit_})
        connect(edit, &QLineEdit::textEdited, this, &Connections::EnableApply);
    for (QCheckBox* check : {acceptConnectionsCheck_, acceptCommandsCheck_})
        connect(check, &QCheckBox::clicked, this, &Connections::EnableApply);
}

void Connections::ShowSettings()
{
    userEdit_->setText(QString::fromStdString(settings_.userName));
    passwordEdit_->setText(QString::fromStdString(settings_.password));
    portEdit_->setText(QString::number(settings_.port));
    limitEdit_->setText(QString::number(settings_.maxConnections));
    acceptConnectionsCheck_->setChecked(settings_.acceptConnections);
    acceptCommandsCheck_->setChecked(settings_.acceptCommands);
}

void Connections::SetApplyEnabled(bool enabled) { applyButton_->setEnabled(enabled); }

void Connections::StartListening()
{
    // Loopback is the default: with no address configured, or with the name localhost, only
    // programs on this computer can connect.
    QHostAddress address(QHostAddress::LocalHost);
    const QString configured = QString::fromStdString(settings_.listenAddress).trimmed();
    // The one name taken is this computer's own, and it stays on loopback
    // whatever the hosts file says.
    const bool loopbackName = configured.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
                              configured.compare(QLatin1String("localhost."), Qt::CaseInsensitive) == 0;
    // setAddress parses a numeric address and looks up no names, so any other host name ends here
    // with a warning and no listener. On success it has replaced the loopback default.
    if (!configured.isEmpty() && !loopbackName && !address.setAddress(configured)) {
        ReportWarning(FormatStringId(IDS_TCP_SERVER_FAILED,
                                     FormatStringId(IDS_CONNECTIONS_BAD_LISTEN_ADDRESS, configured.toUtf8().constData())
                                         .c_str()));
        return;
    }
    const int port = settings_.port;
    // A port out of range never reaches the socket, which would give no reason.
    if (port < 0 || port > 65535) {
        ReportWarning(FormatStringId(IDS_TCP_SERVER_FAILED, FormatStringId(IDS_CONNECTIONS_BAD_PORT, port).c_str()));
        return;
    }
    // The range check above keeps the cast exact: 70000 would otherwise turn into 4464. Port 0 is
    // allowed and lets the system pick a free port.
    if (!listener_.listen(address, static_cast<quint16>(port))) {
        // Line breaks are taken out so that the system's text fits into a single line of the
        // report.
        QString error = listener_.errorString();
        error.remove(QLatin1Char('\r'));
        error.remove(QLatin1Char('\n'));
        ReportWarning(FormatStringId(IDS_TCP_SERVER_FAILED, error.toUtf8().constData()));
        return;
    }
    // Qt holds at most this many accepted sockets until OnNewConnection takes them; it is no limit
    // on the number of clients.
    listener_.setMaxPendingConnections(5);
    connect(&listener_, &QTcpServer::newConnection, this, &Connections::OnNewConnection);
    connect(&listener_, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        ReportWarning(LoadStringText(IDS_ETHERNET_LOST));
    });
}

void Connections::OnNewConnection()
{
    // One signal can stand for several waiting connections, so all of them are taken; a single
    // call could leave some behind until the next peer connects.
    while (QTcpSocket* socket = listener_.nextPendingConnection())
        AcceptClient(socket);
}

// Both strings are filled in either case; false means that the user name or the password is empty.
bool Connections::GetCredentials(std::string& user, std::string& password) const
{
    user = settings_.userName;
    password = settings_.password;
    return !user.empty() && !password.empty();
}

// Reports the reason, then lets FailureTail report the failed connection and delete the client.
// The pointer is invalid afterwards.
void Connections::RefuseClient(CClientSocket* client, int informationId, int unknownId, bool haveName,
                               const QString& name)
{
    if (haveName)
        ReportInformation(FormatStringId(informationId, name.toUtf8().constData()));
    else
        ReportInformation(LoadStringText(unknownId));
    FailureTail(client, 0, {});
}

// Ends a client that never reached the list: it is deleted directly, which would leave a dangling
// entry in the map for a listed one. The name is read before the deletion, and callers must not
// touch the client again.
void Connections::FailureTail(CClientSocket* client, int code, const QString& systemText)
{
    QString name;
    const bool haveName = client->GetPeerDisplayName(name);
    QString text = systemText;
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    const unsigned value = static_cast<unsigned>(code);
    if (haveName)
        ReportWarning(FormatStringId(IDS_CONNECT_FAILED_FROM, name.toUtf8().constData(), text.toUtf8().constData(),
                                     value));
    else
        ReportWarning(FormatStringId(IDS_CONNECT_FAILED_UNKNOWN, text.toUtf8().constData(), value));
    client->Close();
    delete client;
}

// The client takes over the socket at once, so each early return has to dispose of the client,
// which FailureTail does. Only one that was set up and got its login prompt is added to the list.
bool Connections::AcceptClient(QTcpSocket* socket)
{
    auto* client = new CClientSocket(*this, socket, nextSerial_++);
    QString name;
    const bool haveName = client->GetPeerDisplayName(name);
    if (!settings_.acceptConnections) {
        RefuseClient(client, IDS_CONNECT_REFUSED_FROM, IDS_CONNECT_DECLINED_UNKNOWN, haveName, name);
        return false;
    }
    // Only logged-in clients count towards the limit: one peer that keeps
    // reconnecting must not hold every place before anyone logs in.
    if (list_->CountInState(CClientSocket::kActive) >= settings_.maxConnections) {
        RefuseClient(client, IDS_CONNECT_LIMIT_FROM, IDS_CONNECT_LIMIT_UNKNOWN, haveName, name);
        return false;
    }
    // Makes room among those not logged in by dropping the oldest. With an allowance of 10 and ten
    // waiting, the eleventh connection removes the first; the new client is not in the list yet
    // and cannot be chosen itself.
    if (list_->ClientCount() - list_->CountInState(CClientSocket::kActive) >= AwaitingLoginAllowance())
        if (CClientSocket* oldest = list_->OldestAwaitingLogin()) {
            QString oldestName;
            if (oldest->GetPeerDisplayName(oldestName))
                ReportInformation(FormatStringId(IDS_CONNECT_LIMIT_FROM, oldestName.toUtf8().constData()));
            else
                ReportInformation(LoadStringText(IDS_CONNECT_LIMIT_UNKNOWN));
            list_->RemoveClient(oldest);
        }
    int code = 0;
    QString error;
    if (!client->Prepare(code, error)) {
        FailureTail(client, code, error);
        return false;
    }
    if (!client->SendLoginPrompt()) {
        FailureTail(client, 0, {});
        return false;
    }
    list_->AddClient(client);
    return true;
}

// How long the answer to a login from this address is held back. It is 0 for an unknown address,
// for one whose last failure is older than kLoginFailureMemoryMs, and below kFreeLoginFailures
// failures.
int Connections::LoginAnswerDelayMs(const QString& address)
{
    const auto found = loginFailures_.find(address);
    if (found == loginFailures_.end())
        return 0;
    const qint64 now = clock_.elapsed();
    if (now - found->second.lastMs > kLoginFailureMemoryMs) {
        loginFailures_.erase(found);
        return 0;
    }
    if (found->second.count < kFreeLoginFailures)
        return 0;
    // Reaching kFreeLoginFailures makes this 1 and gives kFirstLoginDelayMs; each further failure
    // doubles it, so two more give four times that. The shift stops at 20, which keeps the 64-bit
    // value from overflowing before kMaxLoginDelayMs caps it.
    const int slowed = found->second.count - kFreeLoginFailures + 1;
    return static_cast<int>(std::min<qint64>(qint64{kFirstLoginDelayMs} << std::min(slowed - 1, 20),
                                             kMaxLoginDelayMs));
}

void Connections::NoteLoginFailure(const QString& address, const QString& displayName)
{
    const qint64 now = clock_.elapsed();
    // Addresses quiet for long enough are forgotten, so the map stays small.
    for (auto it = loginFailures_.begin(); it != loginFailures_.end();)
        it = now - it->second.lastMs > kLoginFailureMemoryMs ? loginFailures_.erase(it) : std::next(it);
    // Creates the record at the first failure. Each failure renews its time, so the memory period
    // runs from the latest one, not the first.
    LoginFailures& failures = loginFailures_[address];
    ++failures.count;
    failures.lastMs = now;
    // The same threshold as in LoginAnswerDelayMs, so the warning comes with the first delay. The
    // mark lives in the record: an address is reported once until it is forgotten.
    if (failures.count >= kFreeLoginFailures && !failures.logged) {
        failures.logged = true;
        ReportWarning(FormatStringId(IDS_LOGIN_FAILURES_SLOWED, displayName.toUtf8().constData()));
    }
}

// Checks the limit again at login, because waiting clients do not count when they connect. With a
// limit of 10 and nine active, two more may both be waiting: the first to log in takes the last
// place and the second is refused here.
bool Connections::HasRoomForLogin(const QString& displayName)
{
    if (list_->CountInState(CClientSocket::kActive) < settings_.maxConnections)
        return true;
    ReportInformation(FormatStringId(IDS_CONNECT_LIMIT_FROM, displayName.toUtf8().constData()));
    return false;
}

// Checks both numbers before it changes any setting, so a failed Apply leaves all of them as they
// were and puts the focus on the wrong field. An empty field fails too, as toInt does not accept
// it. Clients already connected stay, even when the new limit is lower than their number.
bool Connections::Apply()
{
    bool portOk = false, limitOk = false;
    const int port = portEdit_->text().toInt(&portOk);
    const int limit = limitEdit_->text().toInt(&limitOk);
    if (!portOk || port < 0 || port > 65535) {
        QMessageBox::warning(this, windowTitle(), Text(IDS_CONNECTIONS_PORT_RANGE));
        portEdit_->setFocus();
        portEdit_->selectAll();
        return false;
    }
    if (!limitOk || limit < 1 || limit > 99) {
        QMessageBox::warning(this, windowTitle(), Text(IDS_CONNECTIONS_LIMIT_RANGE));
        limitEdit_->setFocus();
        limitEdit_->selectAll();
        return false;
    }
    settings_.userName = userEdit_->text().toStdString();
    settings_.password = passwordEdit_->text().toStdString();
    settings_.port = port; // used from the next start
    settings_.maxConnections = limit;
    settings_.acceptConnections = acceptConnectionsCheck_->isChecked();
    settings_.acceptCommands = acceptCommandsCheck_->isChecked();
    return true;
}

// Invalid input keeps the dialog open. QDialog::accept is not called: hiding leaves the object and
// its server running.
void Connections::accept()
{
    if (!Apply())
        return;
    SetApplyEnabled(false);
    hide();
}

// Also reached by the Escape key. The settings in use stay unchanged and the server goes on.
void Connections::reject() { hide(); }

// The message carries the serial number, not a pointer, so one that arrives after the client was
// removed finds nothing and has no effect.
void Connections::customEvent(QEvent* event)
{
    PrivateMessageEvent* message = AsPrivateMessage(event);
    if (message && message->Message() == UWM_CLIENT_CLOSED) {
        list_->RemoveClient(static_cast<uint64_t>(message->GetWParam()));
        return;
    }
    QDialog::customEvent(event);
}

void Connections::paintEvent(QPaintEvent* event)
{
    // The base class paints first; the header drawn afterwards would otherwise be covered.
    QDialog::paintEvent(event);
    QPainter painter(this);
    PaintDialogHeader(this, painter);
}
