/*
 * Shows a view's observers in a list above an editor for their display style, and carries edits
 * between the two. A selection change starts a short timer, whose end makes ApplyToView gather the
 * selected styles and load them into the editor; a control change comes back as a private message
 * and OnAttribute writes that one attribute to the selected instances. Instance access in these
 * paths happens under the view's instance group lock. The list and drop target exist from
 * construction, the editor only after OnInitDialog, so methods check IsInitialized or the editor
 * pointer first. A refill asked for too early stays marked as pending until the page is shown.
 */
#include "views/framework/ViewObserversPP.h"

#include "app/core/AppMessages.h"
#include "app/core/ClipboardMime.h"
#include "app/core/ColorButton.h"
#include "app/core/PrivateMessages.h"
#include "editors/InstanceListCtrls.h"
#include "editors/ObserverEditDefaults.h"
#include "views/framework/ViewBase.h"
#include "views/framework/ViewDrops.h"
#include "views/framework/ViewServices.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPalette>
#include <QVBoxLayout>

#include <functional>

// Handed to EnableForView, which gets it with true when rows are selected and with false when none
// are, so these controls switch together.
const std::array<EditorControlEntry, 6> ViewObserversPP::kControlTable = {{
    {1099, 1094, 0},
    {0, 1023, 0},
    {0, 1182, 0},
    {0, 1090, 0},
    {0, 1185, 0},
    {1037, 1081, 0},
}};

namespace {

// Folds one attribute over several instances. Taking 3, 3, 5 leaves value 5 and mixed true; once
// set, mixed stays set. If nothing is taken, value keeps its initial content and mixed is false.
template <class T>
struct Mixed {
    T value{};
    bool mixed = false;
    bool seen = false;
    void Take(const T& next)
    {
        // The first value has nothing to differ from, so seen keeps it from being compared with
        // the initial content.
        if (seen && !(next == value))
            mixed = true;
        value = next;
        seen = true;
    }
};

} // namespace

// An unaccepted key press travels from a widget to its parents as the same event object, and the
// filter sits on several of them. The stored receiver stays the first one, so grandparents are
// recognised too. Without this, one Ctrl+V could paste once per watched level. The event pointer
// is only compared, not dereferenced, since the event may be gone by then.
bool ViewObserversPP::SeenKey(QObject* watched, QEvent* event)
{
    // The same event reaching a parent of the widget that saw it first.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (event == lastKey_ && lastKeyReceiver_ && widget && widget != lastKeyReceiver_ &&
        widget->isAncestorOf(lastKeyReceiver_))
        return true;
    lastKey_ = event;
    lastKeyReceiver_ = widget;
    return false;
}

ViewObserversPP::ViewObserversPP(ViewBase* view, QWidget* parent) : ViewPropertyPage(view, parent)
{
    setObjectName(QStringLiteral("139"));
    list_ = new ObserverInstanceListCtrl(view, this);
    dropTarget_ = new ViewDropTarget(this);
    // Starting a running timer restarts it, so a burst of selection changes loads the editor once,
    // after the last of them.
    loadTimer_.setSingleShot(true);
    loadTimer_.setInterval(IDT_OBSERVERS_PAGE_DEFER_MS);
    connect(&loadTimer_, &QTimer::timeout, this, [this] { ApplyToView(); });
}

ViewObserversPP::~ViewObserversPP() = default;

void ViewObserversPP::OnInitDialog()
{
    // A later call finds the widgets, layout and connections still in place; building again would
    // connect the signals twice. Only the contents are renewed.
    if (built_) {
        RefreshList();
        loadTimer_.start();
        return;
    }
    built_ = true;
    list_->InitColumns();
    dropTarget_->SetAcceptSatellites(false);
    // For a view without an observers page the list is disabled and is not registered as a drop
    // target.
    if (View() && View()->HasObserversPage()) {
        dropTarget_->Register(list_);
        dropTarget_->SetOwner(View());
    } else {
        dropTarget_->SetAcceptObservers(false);
        list_->setEnabled(false);
    }
    if (!editor_)
        editor_ = new ObserverEditDefaults(this, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addWidget(editor_, 0, Qt::AlignLeft);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { loadTimer_.start(); });
    connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        list_->SetSortColumn(column);
        list_->Sort();
    });
    WatchKeys(this);
    WatchKeys(list_);
    // The search is recursive, and it has to follow the editor's creation. Controls added to the
    // editor later would not be watched.
    for (QWidget* child : editor_->findChildren<QWidget*>())
        WatchKeys(child);
    RefreshList();
    // Started explicitly, because filling the list need not change the selection, and the editor
    // must still be enabled or disabled to match.
    loadTimer_.start();
}

void ViewObserversPP::WatchKeys(QWidget* widget)
{
    widget->installEventFilter(this);
}

void ViewObserversPP::showEvent(QShowEvent* event)
{
    // Read before the base handler, so that a page becoming initialised during that call is
    // noticed and set up exactly then. Otherwise only a pending refill is made up for.
    const bool was = IsInitialized();
    ViewPropertyPage::showEvent(event);
    if (!was && IsInitialized())
        OnInitDialog();
    else if (IsRefreshing())
        RefreshList();
}

void ViewObserversPP::RefreshList()
{
    // Set before the check: on the early return the flag stays set, and that is what marks the
    // refill as pending for showEvent.
    SetRefreshing(true);
    if (!IsInitialized() || !View())
        return;
    list_->Fill(*View());
    SetRefreshing(false);
}

void ViewObserversPP::RemoveObjectRow(ObjectId id)
{
    // Before initialisation there is no row to take out, so the flag is left set and a full refill
    // replaces the removal.
    SetRefreshing(true);
    if (!IsInitialized())
        return;
    list_->RemoveItem(id);
    SetRefreshing(false);
}

void ViewObserversPP::DeleteSelected()
{
    if (!View())
        return;
    std::lock_guard lock(View()->InstanceGroupLock());
    list_->RemoveSelectedFromView(*View());
}

void ViewObserversPP::CopySelected()
{
    if (!View())
        return;
    std::lock_guard lock(View()->InstanceGroupLock());
    list_->CopySelectedToClipboard();
}

void ViewObserversPP::SelectAll()
{
    if (IsInitialized())
        list_->SelectAllRows();
}

void ViewObserversPP::SelectObserver(uint32_t observerIndex)
{
    if (IsInitialized())
        list_->SelectObserver(observerIndex);
}

int ViewObserversPP::GetSelectedCount() const
{
    return list_->GetSelectedCount();
}

// Loads the editor from the selection, despite its name; nothing is written to the view. It
// returns true even when there is nothing to load.
bool ViewObserversPP::ApplyToView()
{
    if (!IsInitialized() || !editor_)
        return true;
    ++editorLoads_;
    const std::vector<ObjectId> ids = list_->SelectedIds();
    if (ids.empty() || !View()) {
        editor_->EnableForView(View(), kControlTable, false);
        return true;
    }
    editor_->EnableForView(View(), kControlTable, true);
    // The colours start as the palette's disabled text colour, which the editor shows if none of
    // the selected ids leads to an instance.
    const uint32_t gray = RefFromColor(QApplication::palette().color(QPalette::Disabled, QPalette::WindowText));
    Mixed<uint32_t> color{gray}, background{gray};
    Mixed<int32_t> shape;
    Mixed<bool> display, label, opaque;
    {
        // Held only while the styles are copied out; the editor's controls are set after it is
        // released.
        std::lock_guard lock(View()->InstanceGroupLock());
        for (const ObjectId id : ids) {
            CSharedPtr<ObserverInstance> instance;
            // An id in the list may no longer be in the group; it is skipped and does not count
            // towards mixed.
            if (!View()->GetObserverGroup().Lookup(instance, id) || !instance)
                continue;
            const ObserverInstance::Style s = instance->GetStyle();
            color.Take(s.color);
            background.Take(s.colorBackground);
            shape.Take(s.shape);
            display.Take(s.display);
            label.Take(s.displayLabel);
            opaque.Take(s.opaque);
        }
    }
    editor_->SetColor(color.value, color.mixed);
    editor_->SetBackgroundColor(background.value, background.mixed);
    editor_->SetShape(shape.value, shape.mixed);
    editor_->SetDisplay(display.value, display.mixed);
    editor_->SetLabel(label.value, label.mixed);
    editor_->SetBackground(opaque.value, opaque.mixed);
    return true;
}

void ViewObserversPP::OnAttribute(uint32_t message)
{
    if (!View() || !editor_)
        return;
    using Style = ObserverInstance::Style;
    // Holds the change of a single field, with the control's value captured once. The other fields
    // of each instance stay as they are, so editing the colour of a mixed selection does not level
    // its shapes.
    std::function<void(Style&)> change;
    switch (message) {
    case UWM_OBSERVER_COLOR_CHANGED: {
        const uint32_t v = editor_->GetColor();
        change = [v](Style& s) { s.color = v; };
        break;
    }
    case UWM_OBSERVER_SYMBOL_CHANGED: {
        const int v = editor_->GetShape();
        // A negative shape is no choice to apply, so neither the instances nor the modified mark
        // are touched.
        if (v < 0)
            return;
        change = [v](Style& s) { s.shape = v; };
        break;
    }
    case UWM_OBSERVER_DISPLAY_CHANGED: {
        const bool v = editor_->IsDisplayChecked();
        change = [v](Style& s) { s.display = v; };
        break;
    }
    case UWM_OBSERVER_LABEL_CHANGED: {
        const bool v = editor_->IsLabelChecked();
        change = [v](Style& s) { s.displayLabel = v; };
        break;
    }
    case UWM_OBSERVER_BACKGROUND_COLOR_CHANGED: {
        const uint32_t v = editor_->GetBackgroundColor();
        change = [v](Style& s) { s.colorBackground = v; };
        break;
    }
    case UWM_OBSERVER_BACKGROUND_CHANGED: {
        const bool v = editor_->IsBackgroundChecked();
        change = [v](Style& s) { s.opaque = v; };
        break;
    }
    default: return;
    }
    {
        std::lock_guard lock(View()->InstanceGroupLock());
        for (const ObjectId id : list_->SelectedIds()) {
            CSharedPtr<ObserverInstance> instance;
            if (!View()->GetObserverGroup().Lookup(instance, id) || !instance)
                continue;
            const Style before = instance->GetStyle();
            Style after = before;
            change(after);
            // An instance that already has the value gets no SetStyle call.
            if (!(after == before))
                instance->SetStyle(after);
        }
    }
    CurrentViewServices().SetModified();
}

void ViewObserversPP::customEvent(QEvent* event)
{
    // Private messages end here, even those OnAttribute does not know; other custom events go to
    // the base class.
    if (PrivateMessageEvent* message = AsPrivateMessage(event)) {
        OnAttribute(message->Message());
        return;
    }
    ViewPropertyPage::customEvent(event);
}

bool ViewObserversPP::eventFilter(QObject* watched, QEvent* event)
{
    // SeenKey comes last because it records the event: only key presses on an initialised page may
    // reach it.
    if (event->type() == QEvent::KeyPress && IsInitialized() && !SeenKey(watched, event)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete) {
            // Wherever the pointer is.
            DeleteSelected();
            // Consumes the key, so a focused editor control does not act on Delete as well.
            return true;
        }
        // Pasting takes the same path as a drop, at position 0,0. The key is not consumed and may
        // go on to parent widgets, where SeenKey stops a second paste.
        if (key->key() == Qt::Key_V && key->modifiers().testFlag(Qt::ControlModifier))
            if (const QClipboard* clipboard = QApplication::clipboard())
                dropTarget_->OnDrop(FromMimeData(clipboard->mimeData()), QPoint(0, 0));
    }
    return ViewPropertyPage::eventFilter(watched, event);
}
