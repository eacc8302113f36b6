/*
 * Shows the servers in a list widget whose item texts are the only store: SetServers fills it,
 * Texts reads it raw and GetServers filters that reading. Key presses on the list pass through
 * eventFilter to InsertServer and DeleteSelectedServer, while typed text passes through the
 * delegate before it reaches an item. Done calls the owner's handler while the list still holds
 * the edits, so the owner can fetch them from inside it.
 */
#include "app/timesync/ChronolinkEdit.h"

#include "app/dialogs/Help.h"
#include "app/timesync/Chronolink.h"

#include "app/application/SkyvaneApp.h"
#include "model/core/Formatting.h"
#include "model/core/StringTable.h"
#include "app/timesync/TimeServerList.h"
#include "ui/AppText.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Keeps an edited text only when it names a server.
class ServerAddressDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Returning without setData is what rejects an edit, because the item then keeps its former
    // text. Trimming comes first, so blanks around an address are neither checked nor stored.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        const auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line)
            return;
        const QString text = line->text().trimmed();
        if (!text.isEmpty() && IsValidServerAddress(text.toStdString()))
            model->setData(index, text, Qt::EditRole);
    }
};

QListWidgetItem* MakeItem(const QString& text)
{
    auto* item = new QListWidgetItem(text);
    // A new list item is not editable by default, and neither the edit triggers nor editItem open
    // an editor without this flag.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

}  // namespace

CChronolinkEdit::CChronolinkEdit(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(kTemplateId));
    setWindowTitle(tr("Time Servers"));

    auto* label = new QLabel(tr("&Time servers:"), this);
    list_ = new QListWidget(this);
    list_->setObjectName(QString::number(kListId));
    list_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // A view does not take ownership of its delegate, so the list is made the parent that deletes
    // it.
    list_->setItemDelegate(new ServerAddressDelegate(list_));
    // The filter sees a key press before the list does, which lets it consume Insert and Delete;
    // F2 is left to the edit trigger above.
    list_->installEventFilter(this);
    list_->setToolTip(tr("Insert adds a server, Delete removes it, F2 edits it."));
    SetLabelBuddy(label, list_);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* done = buttons->addButton(tr("&Done"), QDialogButtonBox::AcceptRole);
    done->setObjectName("1");
    done->setDefault(true);
    QPushButton* cancel = buttons->addButton(tr("&Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName("2");
    QPushButton* help = buttons->addButton(tr("&Help"), QDialogButtonBox::HelpRole);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (onDone_)
            onDone_();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    const QString topic = QLatin1String(kTimeSyncHelpTopic) + QStringLiteral("#servers");
    // The topic is copied into the lambda, which runs long after this constructor's local is gone.
    connect(help, &QPushButton::clicked, this, [topic] { ShowHelpTopic(topic); });
    InstallHelpKey(this, topic);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
    resize(300, 280);
}

void CChronolinkEdit::SetServers(const std::vector<std::string>& servers)
{
    // Replaces the whole list, including edits kept from an earlier cancel. The texts are not
    // checked here: an invalid one is shown, but GetServers leaves it out.
    list_->clear();
    for (const std::string& server : servers)
        list_->addItem(MakeItem(QString::fromStdString(server)));
}

std::vector<std::string> CChronolinkEdit::Texts() const
{
    std::vector<std::string> texts;
    for (int row = 0; row < list_->count(); ++row)
        texts.push_back(list_->item(row)->text().toStdString());
    return texts;
}

std::vector<std::string> CChronolinkEdit::GetServers() const { return UniqueServerAddresses(Texts()); }

void CChronolinkEdit::InsertServer()
{
    QListWidgetItem* item = MakeItem(QString::fromUtf8(LoadStringText(IDS_NEW_TIME_SERVER)));
    // The placeholder goes in without passing the delegate, so it stays as an entry when the edit
    // is abandoned or its text rejected.
    list_->insertItem(0, item);
    list_->setCurrentItem(item);
    list_->editItem(item);
}

void CChronolinkEdit::DeleteSelectedServer()
{
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty())
        return;
    // takeItem gives up the list's ownership, so the item must be deleted here. Taking the first
    // is enough, as SingleSelection allows no more than one.
    delete list_->takeItem(list_->row(selected.front()));
}

bool CChronolinkEdit::eventFilter(QObject* watched, QEvent* event)
{
    // While an entry is edited its keys go to the editor, not to the list.
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Insert) {
            InsertServer();
            // True ends the event here, so the list does not act on the key as well.
            return true;
        }
        if (key == Qt::Key_Delete) {
            DeleteSelectedServer();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
