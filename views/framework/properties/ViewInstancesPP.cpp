/*
 * Runs a property page around an instance list and leaves the parts that depend on the kind of
 * instance (columns, filling, loading and writing the editor) to virtual methods of the derived
 * page. Control starts in showEvent: when the page becomes initialised the controls are built or
 * reused, and a later showing refills the list if the refreshing flag is still set. From then on a
 * selection change goes through loadTimer_ to ApplyToView, an editor notice through customEvent to
 * OnAttribute, and a key press through eventFilter.
 */
#include "views/framework/properties/ViewInstancesPP.h"

#include "ui/ClipboardMime.h"
#include "ui/ColorButton.h"
#include "ui/PrivateMessages.h"
#include "ui/EditorControls.h"
#include "views/framework/properties/InstanceListCtrls.h"
#include "views/framework/ViewBase.h"
#include "views/framework/objects/ViewDrops.h"
#include "views/framework/ViewServices.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPalette>
#include <QVBoxLayout>

#include <algorithm>

ViewInstancesPP::ViewInstancesPP(ViewBase* view, InstanceListCtrl* list, int loadDelayMs, const char* helpTopic,
                                 QWidget* parent)
    : ViewPropertyPage(view, parent), list_(list), helpTopic_(helpTopic)
{
    list_->setParent(this);
    dropTarget_ = new ViewDropTarget(this);
    loadTimer_.setSingleShot(true);
    loadTimer_.setInterval(loadDelayMs);
    connect(&loadTimer_, &QTimer::timeout, this, [this] { ApplyToView(); });
}

ViewInstancesPP::~ViewInstancesPP() = default;

uint32_t ViewInstancesPP::GrayTextColor()
{
    return RefFromColor(QApplication::palette().color(QPalette::Disabled, QPalette::WindowText));
}

bool ViewInstancesPP::SeenKey(QObject* watched, QEvent* event)
{
    // The same event reaching a parent of the widget that saw it first.
    auto* widget = qobject_cast<QWidget*>(watched);
    // An ignored key press reaches each parent as the same event object, so pointer and ancestry
    // together mark a repeat. lastKeyReceiver_ stays the first widget while the event climbs, and
    // a new event that happens to reuse the address on that same widget is still handled.
    if (event == lastKey_ && lastKeyReceiver_ && widget && widget != lastKeyReceiver_ &&
        widget->isAncestorOf(lastKeyReceiver_))
        return true;
    lastKey_ = event;
    lastKeyReceiver_ = widget;
    return false;
}

void ViewInstancesPP::OnInitDialog()
{
    // A page that was deinitialised and is shown again keeps its controls; running the code below
    // twice would double the connections, so a header click would sort twice.
    if (built_) {
        RefreshList();
        loadTimer_.start();
        return;
    }
    built_ = true;
    QWidget* editor = BuildControls();
    auto* layout = new QVBoxLayout(this);
    // The editor below is tall; the list keeps room for a useful number of
    // rows instead of what is left over.
    const int rowHeight = std::max(list_->fontMetrics().height() + 4, list_->sizeHintForRow(0));
    // sizeHintForRow gives -1 while the list has no row, hence the floor taken from the font. With
    // a 24 pixel header, 20 pixel rows and a 1 pixel frame the minimum is 24 + 8 * 20 + 2 = 186.
    list_->setMinimumHeight(list_->header()->sizeHint().height() + kMinimumVisibleRows * rowHeight +
                            2 * list_->frameWidth());
    layout->addWidget(list_, 1);
    layout->addWidget(editor, 0, Qt::AlignLeft);
    // Starting a running timer restarts it, so the editor loads once the selection has rested for
    // the whole delay: with 100 ms, changes at 0 and 60 ms give one load at 160 ms.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { loadTimer_.start(); });
    connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        list_->SetSortColumn(column);
        list_->Sort();
    });
    installEventFilter(this);
    list_->installEventFilter(this);
    for (QWidget* child : editor->findChildren<QWidget*>())
        child->installEventFilter(this);
    RefreshList();
    loadTimer_.start();
}

void ViewInstancesPP::showEvent(QShowEvent* event)
{
    const bool was = IsInitialized();
    ViewPropertyPage::showEvent(event);
    if (!was && IsInitialized())
        OnInitDialog();
    else if (IsRefreshing())
        RefreshList();
}

void ViewInstancesPP::RefreshList()
{
    // Set before the checks on purpose: an early return leaves the flag standing, and showEvent
    // takes it as the request to refill.
    SetRefreshing(true);
    if (!IsInitialized() || !View())
        return;
    FillList();
    SetRefreshing(false);
}

void ViewInstancesPP::RemoveObjectRow(ObjectId id)
{
    // Same flag as in RefreshList: if the row cannot be removed yet, the next showing rebuilds the
    // whole list instead.
    SetRefreshing(true);
    if (!IsInitialized())
        return;
    list_->RemoveItem(id);
    SetRefreshing(false);
}

void ViewInstancesPP::DeleteSelected()
{
    if (!View())
        return;
    std::lock_guard lock(View()->HandOver().Worker().GroupLock());
    list_->RemoveSelectedFromView(*View());
}

void ViewInstancesPP::CopySelected()
{
    if (!View())
        return;
    std::lock_guard lock(View()->HandOver().Worker().GroupLock());
    list_->CopySelectedToClipboard();
}

void ViewInstancesPP::SelectAll()
{
    if (IsInitialized())
        list_->SelectAllRows();
}

int ViewInstancesPP::GetSelectedCount() const
{
    return list_->GetSelectedCount();
}

void ViewInstancesPP::customEvent(QEvent* event)
{
    if (PrivateMessageEvent* message = AsPrivateMessage(event)) {
        OnAttribute(message->Message());
        return;
    }
    ViewPropertyPage::customEvent(event);
}

bool ViewInstancesPP::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && IsInitialized() && !SeenKey(watched, event)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete) {
            if (DeleteKeyApplies()) {
                DeleteSelected();
                return true;
            }
        } else if (key->key() == Qt::Key_V && key->modifiers().testFlag(Qt::ControlModifier)) {
            // Pasted as if dropped on the list; the key goes on.
            if (const QClipboard* clipboard = QApplication::clipboard())
                dropTarget_->OnDrop(FromMimeData(clipboard->mimeData()), QPoint(0, 0));
        }
    }
    return ViewPropertyPage::eventFilter(watched, event);
}

void ViewInstancesPP::keyPressEvent(QKeyEvent* event)
{
    // The editor answers F1 with its own topic; the rest of the page here.
    if (!HandleEditorHelpKey(event, helpTopic_))
        ViewPropertyPage::keyPressEvent(event);
}
