/*
 * Edits the collection of web links through a list and three fields that show the selected link.
 * Selecting a row loads its link from the collection by name, and Apply writes the fields back,
 * renaming the entry if the name changed. While the editing flag is set, a selection model of its
 * own asks the dialog before each change and refuses it, so the fields keep belonging to the
 * selected row. Changes reach the collection at once, but the file is written only by the
 * destructor, when the save flag was set.
 */
#include "app/tools/WebsiteEdit.h"

#include "ui/AppText.h"
#include "app/dialogs/Browser.h"
#include "app/dialogs/Help.h"

#include "model/core/StringTable.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QKeyEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <set>

namespace {

constexpr int kLinkRole = Qt::UserRole;

// A selection model that asks the editor before the selection changes.
class GuardedSelectionModel final : public QItemSelectionModel {
public:
    GuardedSelectionModel(QAbstractItemModel* model, WebsiteEdit* editor, QObject* parent)
        : QItemSelectionModel(model, parent), editor_(editor)
    {
    }

    void select(const QModelIndex& index, SelectionFlags command) override
    {
        // Both overloads end in the one below, so there is a single place where the guard decides.
        select(QItemSelection(index, index), command);
    }
    void select(const QItemSelection& selection, SelectionFlags command) override
    {
        if (Allowed(selection, command))
            QItemSelectionModel::select(selection, command);
    }

private:
    static std::set<int> Rows(const QModelIndexList& indexes)
    {
        std::set<int> rows;
        for (const QModelIndex& index : indexes)
            rows.insert(index.row());
        return rows;
    }

    // Works out which rows the command would leave selected and asks the editor only if that
    // differs from now. With row 2 selected, ClearAndSelect on row 5 turns {2} into {5}: row 2 is
    // lost and the editor may show its message.
    bool Allowed(const QItemSelection& selection, SelectionFlags command)
    {
        const std::set<int> before = Rows(selectedIndexes());
        // Clear takes effect before the rows are added, as in ClearAndSelect; without it the
        // command builds on the present selection.
        std::set<int> after = command.testFlag(Clear) ? std::set<int>{} : before;
        for (const int row : Rows(selection.indexes())) {
            if (command.testFlag(Toggle)) {
                if (!after.erase(row))
                    after.insert(row);
            } else if (command.testFlag(Deselect))
                after.erase(row);
            else if (command.testFlag(Select))
                after.insert(row);
        }
        // Clicking the row that is already selected passes even while edits are pending, since
        // nothing would change for the fields.
        if (after == before)
            return true;
        // Going from no selection to some row loses nothing; the editor still decides, but without
        // a message.
        const bool loses = std::any_of(before.begin(), before.end(), [&](int row) { return !after.count(row); });
        return editor_->AllowSelectionChange(loses);
    }

    WebsiteEdit* editor_;
};

} // namespace

WebsiteEdit::WebsiteEdit(QWidget* parent) : WebsiteEdit(WebLinks(), {}, parent) {}

WebsiteEdit::WebsiteEdit(Websites& links, WebsiteEditHooks hooks, QWidget* parent)
    : QDialog(parent), links_(links), hooks_(std::move(hooks))
{
    setWindowTitle(tr("Websites"));
    InstallHelpKey(this, QStringLiteral("ToolsWebsites.htm"));
    BuildControls();
    OnInitDialog();
}

WebsiteEdit::~WebsiteEdit()
{
    if (save_) {
        links_.Save();
        save_ = false;
    }
}

const WebBrowserAccess& WebsiteEdit::Browsers() const { return hooks_.browsers ? hooks_.browsers() : WebBrowsers(); }

uint64_t WebsiteEdit::TickMs() const
{
    if (hooks_.tickMs)
        return hooks_.tickMs();
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void WebsiteEdit::ShowMessage(int textId, bool warning)
{
    // An installed hook replaces the modal box altogether, so no nested event loop runs here.
    if (hooks_.message) {
        hooks_.message(textId, warning);
        return;
    }
    QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::NoIcon, windowTitle(), Text(textId),
                    QMessageBox::Ok, this);
    box.exec();
}

void WebsiteEdit::BuildControls()
{
    auto* layout = new QVBoxLayout(this);

    menuBar_ = new QMenuBar(this);
    QMenu* newMenu = menuBar_->addMenu(tr("&New"));
    QAction* newWebsite = newMenu->addAction(tr("&Website"), this, &WebsiteEdit::OnNewWebsite);
    // The id is stored as the action's data and is the one ExecuteCommand understands; the action
    // itself calls the slot directly.
    newWebsite->setData(command_id::kWebsiteNew);
    QMenu* editMenu = menuBar_->addMenu(tr("&Edit"));
    editMenu->addAction(tr("&Cancel"), this, &WebsiteEdit::OnCancelEdit)->setData(command_id::kWebsiteCancel);
    editMenu->addAction(tr("&Apply"), this, &WebsiteEdit::OnApply)->setData(command_id::kWebsiteApply);
    editMenu->addSeparator();
    editMenu->addAction(tr("&Delete"), this, &WebsiteEdit::OnDeleteWebsite)->setData(command_id::kWebsiteDelete);
    layout->setMenuBar(menuBar_);

    list_ = new QTreeWidget(this);
    list_->setObjectName("websiteList");
    list_->setAccessibleName(windowTitle());
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setAllColumnsShowFocus(true);
    list_->setHeaderLabels({Text(IDS_WEBSITE_COLUMN_NAME), Text(IDS_WEBSITE_COLUMN_URL), Text(IDS_WEBSITE_COLUMN_BROWSER)});
    QItemSelectionModel* oldModel = list_->selectionModel();
    // Qt does not delete the model that is replaced, so the old one is deleted here once the view
    // has let go of it. The connection below has to come afterwards, because it must listen to the
    // new model.
    list_->setSelectionModel(new GuardedSelectionModel(list_->model(), this, list_));
    delete oldModel;
    // A move from one row to another reports both parts in one signal. Clearing has to come first:
    // the other way round it would wipe and disable the fields just loaded for the new row.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                if (!deselected.isEmpty())
                    ClearFields();
                if (!selected.isEmpty())
                    OnSelectionChanged();
            });
    list_->installEventFilter(this);
    layout->addWidget(list_, 1);

    auto* fields = new QFormLayout;
    name_ = new QLineEdit(this);
    name_->setObjectName("name");
    url_ = new QLineEdit(this);
    url_->setObjectName("url");
    browser_ = new QComboBox(this);
    browser_->setObjectName("browser");
    fields->addRow(tr("&Name:"), name_);
    fields->addRow(tr("&URL:"), url_);
    fields->addRow(tr("&Browser:"), browser_);
    layout->addLayout(fields);
    // These signals come from the user's actions only. Filling the fields from code, as
    // LoadWebsite does, therefore does not count as an edit.
    connect(name_, &QLineEdit::textEdited, this, [this] { SetEditing(true); });
    connect(url_, &QLineEdit::textEdited, this, [this] { SetEditing(true); });
    connect(browser_, &QComboBox::activated, this, [this] { SetEditing(true); });

    auto* buttons = new QHBoxLayout;
    apply_ = new QPushButton(tr("&Apply"), this);
    apply_->setObjectName("apply");
    cancel_ = new QPushButton(tr("&Cancel"), this);
    cancel_->setObjectName("cancel");
    open_ = new QPushButton(tr("&Open"), this);
    open_->setObjectName("open");
    done_ = new QPushButton(tr("&Done"), this);
    done_->setObjectName("done");
    // Without this, a focused button would become the dialog's default and take the Enter key from
    // Done.
    for (QPushButton* button : {apply_, cancel_, open_})
        button->setAutoDefault(false);
    done_->setDefault(true);
    buttons->addWidget(apply_);
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    buttons->addWidget(open_);
    buttons->addWidget(done_);
    layout->addLayout(buttons);
    connect(apply_, &QPushButton::clicked, this, &WebsiteEdit::OnApply);
    connect(cancel_, &QPushButton::clicked, this, &WebsiteEdit::OnCancelEdit);
    connect(open_, &QPushButton::clicked, this, &WebsiteEdit::OnOpen);
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);

    resize(560, 380);
}

void WebsiteEdit::OnInitDialog()
{
    FillList();
    // The browsers, sorted by name as the box keeps them.
    std::vector<BrowserChoice> choices = Browsers().browsers;
    std::stable_sort(choices.begin(), choices.end(),
                     [](const BrowserChoice& a, const BrowserChoice& b) { return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0; });
    // The box must be filled before a row is selected below, because loading a link looks for its
    // browser kind among these entries.
    browser_->clear();
    for (const BrowserChoice& choice : choices)
        browser_->addItem(choice.name, choice.kind);
    if (browser_->count() > 0)
        browser_->setCurrentIndex(0);
    if (list_->topLevelItemCount() == 0) {
        ClearFields();
    } else {
        SelectRow(0);
        list_->setFocus();
    }
    SetEditing(false);
}

void WebsiteEdit::FillList()
{
    list_->clear();
    std::vector<std::pair<std::string, WebsitePtr>> links = links_.Snapshot();
    // Names are compared byte by byte, so upper case sorts before lower case: "Zoo" comes before
    // "alpha". The menu built by Websites ignores case and can show another order.
    std::stable_sort(links.begin(), links.end(), [](const auto& a, const auto& b) {
        return a.second->GetName() < b.second->GetName();
    });
    for (const auto& [name, link] : links) {
        auto* row = new QTreeWidgetItem(list_);
        row->setText(0, QString::fromStdString(name));
        SetRow(row, link);
    }
}

void WebsiteEdit::SetRow(QTreeWidgetItem* row, const WebsitePtr& link)
{
    row->setText(0, QString::fromStdString(link->GetName()));
    row->setText(1, QString::fromStdString(link->GetUrl()));
    // A kind that the browser list does not contain leaves this column empty.
    row->setText(2, BrowserName(Browsers(), link->GetBrowserKind()));
    // The list holds no reference: the collection does.
    row->setData(0, kLinkRole, QVariant::fromValue(reinterpret_cast<quintptr>(link.Get())));
}

// Sets the widths at each showing, because the viewport has its real size only then; widths the
// user dragged are replaced. A viewport of 400 pixels gives 99, 199 and 99, together 397, so the
// columns stay within it.
void WebsiteEdit::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    const int width = list_->viewport()->width();
    list_->setColumnWidth(0, width / 4 - 1);
    list_->setColumnWidth(1, width / 2 - 1);
    list_->setColumnWidth(2, width / 4 - 1);
}

bool WebsiteEdit::eventFilter(QObject* watched, QEvent* event)
{
    // Only the list is watched, so Delete pressed in a text field still edits the text. Returning
    // true keeps the key from reaching the list as well.
    if (watched == list_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        OnDeleteWebsite();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void WebsiteEdit::closeEvent(QCloseEvent* event)
{
    // The close box hides the dialog; fields, editing state and list stay.
    hide();
    event->ignore();
}

QTreeWidgetItem* WebsiteEdit::SelectedRow() const
{
    // The list is in single-selection mode, so the first selected item is the selection.
    const QList<QTreeWidgetItem*> rows = list_->selectedItems();
    return rows.isEmpty() ? nullptr : rows.front();
}

void WebsiteEdit::SelectRow(int index)
{
    QTreeWidgetItem* row = list_->topLevelItem(index);
    if (!row)
        return;
    const QModelIndex modelIndex = list_->model()->index(index, 0);
    // This goes through the guarded selection model: with edits pending, the selection stays where
    // it was even though the call came from code.
    list_->selectionModel()->setCurrentIndex(modelIndex, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list_->scrollToItem(row);
}

void WebsiteEdit::OnSelectionChanged()
{
    if (QTreeWidgetItem* row = SelectedRow())
        LoadWebsite(row->text(0).toStdString());
}

// Answers the selection model: true when nothing is being edited, otherwise false, with a message
// if a row would lose its selection. The message is held back for kMessageQuietMs: shown at tick
// 10000, it stays away at 12000 and may come again from 15000 on. The refusal itself does not
// depend on the message.
bool WebsiteEdit::AllowSelectionChange(bool losesSelection)
{
    if (!editing_)
        return true;
    if (losesSelection) {
        const uint64_t now = TickMs();
        // No earlier message, or a tick count that went backwards, counts as long ago.
        if (lastMessageMs_ == 0 || now < lastMessageMs_ || now - lastMessageMs_ >= kMessageQuietMs) {
            // Noted before the message opens, since a message box runs an event loop in which
            // further selection attempts can arrive; those then stay silent.
            lastMessageMs_ = now;
            ShowMessage(IDS_ACCEPT_OR_CANCEL_EDITS, false);
        }
    }
    return false;
}

// Fills and enables the fields from the collection, and ends editing. An unknown name returns
// false and leaves fields and editing state as they are.
bool WebsiteEdit::LoadWebsite(const std::string& name)
{
    WebsitePtr link;
    if (!links_.Lookup(name, link))
        return false;
    // Remembers the key the collection uses for this link. The name field may be changed
    // afterwards, and OnApply and OnCancelEdit still find the entry by this key.
    editedName_ = name;
    name_->setEnabled(true);
    url_->setEnabled(true);
    name_->setText(QString::fromStdString(name));
    url_->setText(QString::fromStdString(link->GetUrl()));
    browser_->setEnabled(true);
    const int index = browser_->findData(link->GetBrowserKind());
    // A kind missing from the box leaves its current choice standing.
    if (index >= 0)
        browser_->setCurrentIndex(index);
    SetEditing(false);
    return true;
}

void WebsiteEdit::ClearFields()
{
    name_->clear();
    url_->clear();
    name_->setEnabled(false);
    url_->setEnabled(false);
    browser_->setEnabled(false);
    // Ending the edit also lifts the block on selection changes, which OnDeleteWebsite relies on.
    SetEditing(false);
}

// Keeps the flag that guards the selection and the two buttons in step; code should change the
// flag only through here.
void WebsiteEdit::SetEditing(bool on)
{
    editing_ = on;
    apply_->setEnabled(on);
    cancel_->setEnabled(on);
}

int WebsiteEdit::BrowserKindOfCombo() const
{
    // An empty box has no current entry, so the default kind stands in for it.
    return browser_->currentIndex() >= 0 ? browser_->currentData().toInt() : browser_kind::kDefault;
}

// Writes the fields to the link found under editedName_. With editedName_ "News" and the field
// "Daily", the entry moves to "Daily" if that key is free; if it is taken, a warning appears and
// no link changes. An unchanged name updates the link under its old key. If editedName_ is no
// longer in the collection, no link is written.
void WebsiteEdit::OnApply()
{
    save_ = true;
    const std::string name = name_->text().toStdString();
    const int kind = BrowserKindOfCombo();
    WebsitePtr link;
    const bool held = links_.Lookup(editedName_, link);
    if (name != editedName_) {
        if (held) {
            WebsitePtr other;
            if (links_.Lookup(name, other)) {
                ShowMessage(IDS_WEBSITE_NAME_IN_USE, true);
                name_->setFocus();
                name_->selectAll();
            } else {
                link->SetName(name);
                link->SetUrl(url_->text().toStdString());
                link->SetBrowserKind(kind);
                links_.AddOrReplace(name, link);
                // Removing the old key completes the rename and also marks the menu outdated, so
                // this branch needs no call for that. editedName_ may change only after this line,
                // which still needs the old key.
                links_.Remove(editedName_);
                RefreshSelectedRow(link);
                editedName_ = name;
            }
        }
    } else if (held) {
        link->SetUrl(url_->text().toStdString());
        link->SetBrowserKind(kind);
        links_.AddOrReplace(name, link);
        // AddOrReplace does not mark the menu outdated, and here nothing is removed that would do
        // so.
        links_.SetMenuOutdated();
        RefreshSelectedRow(link);
    }
    SetEditing(false);
}

// Discards the edits by reading the stored link again, into both the row and the fields.
void WebsiteEdit::OnCancelEdit()
{
    WebsitePtr link;
    if (links_.Lookup(editedName_, link)) {
        RefreshSelectedRow(link);
        LoadWebsite(editedName_);
    }
    // Still needed when the lookup failed, because LoadWebsite was not called then and the
    // selection would stay blocked.
    SetEditing(false);
}

void WebsiteEdit::RefreshSelectedRow(const WebsitePtr& link)
{
    if (QTreeWidgetItem* row = SelectedRow())
        SetRow(row, link);
}

void WebsiteEdit::OnNewWebsite()
{
    // Keeps to the limit that Load applies too, so the list does not outgrow what can be read
    // back.
    if (list_->topLevelItemCount() >= static_cast<int>(Websites::kMaxLinks))
        return;
    std::string name;
    WebsitePtr existing;
    // Takes the lowest free number: with the names for 0 and 1 in use, the link gets the one for
    // 2. The string must contain the number, or the loop would not end once its name is in use.
    for (int n = 0;; ++n) {
        name = FormatStringId(IDS_WEBSITE_NEW_NAME, n);
        if (!links_.Lookup(name, existing))
            break;
    }
    WebsitePtr link(new Website(std::string(), browser_kind::kDefault));
    link->SetName(name);
    links_.AddOrReplace(name, link);

    QTreeWidgetItem* selected = SelectedRow();
    // The row goes in above the selected one, or at the top without a selection; the list is not
    // sorted again.
    const int index = selected ? list_->indexOfTopLevelItem(selected) : 0;
    auto* row = new QTreeWidgetItem;
    row->setText(0, QString::fromStdString(name));
    list_->insertTopLevelItem(index, row);
    // If edits are pending, the guard refuses this selection, so the new row appears while the
    // edited link stays selected.
    SelectRow(index);
    list_->setFocus();
    save_ = true;
}

void WebsiteEdit::OnDeleteWebsite()
{
    QTreeWidgetItem* row = SelectedRow();
    if (!row)
        return;
    // Name and index are taken before the row is deleted, since both are needed afterwards.
    const std::string name = row->text(0).toStdString();
    const int index = list_->indexOfTopLevelItem(row);
    // Pending edits go with the row and do not hold its selection.
    ClearFields();
    delete row;
    ClearFields();
    links_.Remove(name);
    save_ = true;
    const int remaining = list_->topLevelItemCount();
    // Selects the row that moved up into the gap, or the new last one. Deleting index 2 of three
    // rows leaves two, and min(2, 1) selects index 1.
    if (remaining > 0)
        SelectRow(std::min(index, remaining - 1));
}

void WebsiteEdit::OnOpen()
{
    QTreeWidgetItem* row = SelectedRow();
    if (!row)
        return;
    WebsitePtr link;
    // Opens the link as stored, so a URL typed but not yet applied is not used.
    if (!links_.Lookup(row->text(0).toStdString(), link))
        return;
    const WebBrowserAccess& browsers = Browsers();
    if (browsers.open)
        browsers.open(QString::fromStdString(link->GetUrl()), link->GetBrowserKind());
}

// Runs the same handlers as the menu actions; false tells the caller that the id belongs to
// someone else.
bool WebsiteEdit::ExecuteCommand(int command)
{
    switch (command) {
    case command_id::kWebsiteNew:
        OnNewWebsite();
        return true;
    case command_id::kWebsiteCancel:
        OnCancelEdit();
        return true;
    case command_id::kWebsiteApply:
        OnApply();
        return true;
    case command_id::kWebsiteDelete:
        OnDeleteWebsite();
        return true;
    default:
        return false;
    }
}
