#include "tracking/view/RotorPage.h"

#include "tracking/RotorPluginFactory.h"
#include "ui/AppText.h"
#include "model/core/StringIds.h"
#include "views/framework/ViewServices.h"

#include "plugins/common/RotorSettingsEvent.h"

#include <QAbstractItemView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A list of very long plug-in names must not stretch the sheet.
constexpr int kListMinimumCharacters = 32;

} // namespace

// ---- The list ---------------------------------------------------------------------------

void RotorPluginCombo::hidePopup()
{
    // Hiding the list hides its popup too, open or not: only a popup that
    // was open closes up. The popup closes before the combo box takes the
    // item clicked or entered in it, so the choice ends once the events of
    // this close-up are through (a page gone by then gets nothing).
    const bool open = view()->isVisible();
    QComboBox::hidePopup();
    if (open)
        QMetaObject::invokeMethod(this, [this] { emit choiceEnded(); }, Qt::QueuedConnection);
}

void RotorPluginCombo::keyPressEvent(QKeyEvent* event)
{
    const int before = currentIndex();
    QComboBox::keyPressEvent(event);
    // Keys that open the popup end nothing yet; its close does.
    if (currentIndex() != before && !view()->isVisible())
        emit choiceEnded();
}

void RotorPluginCombo::wheelEvent(QWheelEvent* event)
{
    const int before = currentIndex();
    QComboBox::wheelEvent(event);
    if (currentIndex() != before && !view()->isVisible())
        emit choiceEnded();
}

// ---- The page ---------------------------------------------------------------------------

ViewRotorPP::ViewRotorPP(ViewBase* view, RotorPluginFactory& factory, Discovery discovery)
    : ViewPropertyPage(view), factory_(factory), discovery_(std::move(discovery))
{
    SetCaption(Text(IDS_ROTOR_PAGE_CAPTION));
    auto* layout = new QVBoxLayout(this);

    auto* rotorBox = new QGroupBox(Text(IDS_ROTOR_PAGE_CAPTION), this);
    auto* rotorLayout = new QHBoxLayout(rotorBox);
    auto* label = new QLabel(Text(IDS_ROTOR_PAGE_PLUGIN), rotorBox);
    list_ = new RotorPluginCombo(rotorBox);
    SetControlId(list_, kListId);
    list_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list_->setMinimumContentsLength(kListMinimumCharacters);
    label->setBuddy(list_);
    rotorLayout->addWidget(label);
    rotorLayout->addWidget(list_, 1);
    layout->addWidget(rotorBox);

    frame_ = new QGroupBox(Text(IDS_ROTOR_PAGE_SETTINGS), this);
    SetControlId(frame_, kSettingsFrameId);
    auto* frameLayout = new QVBoxLayout(frame_);
    scroll_ = new QScrollArea(frame_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The holder is the scroll area's own widget; the settings widgets are
    // its children, so replacing one never makes the scroll area delete it.
    holder_ = new QWidget;
    scroll_->setWidget(holder_);
    scroll_->setWidgetResizable(false);
    frameLayout->addWidget(scroll_);
    layout->addWidget(frame_, 1);

    connect(list_, &RotorPluginCombo::choiceEnded, this, &ViewRotorPP::HandleSelection);
}

ViewRotorPP::~ViewRotorPP()
{
    ReleaseSelections();
}

const std::vector<Variant>* ViewRotorPP::CachedProperties(const CLSID& clsid) const
{
    for (const auto& [cached, values] : cache_)
        if (cached == clsid)
            return &values;
    return nullptr;
}

// ---- Discovery and the list ---------------------------------------------------------------

void ViewRotorPP::Discover()
{
    catalogue_.push_back({0, GUID_NULL, Text(IDS_NONE_CHOICE)});
    const std::vector<RotorCatalogueEntry> entries = discovery_ ? discovery_() : ListRotorControls();
    for (const RotorCatalogueEntry& entry : entries) {
        if (entry.clsid == GUID_NULL)
            continue;
        const bool listed = std::any_of(catalogue_.begin(), catalogue_.end(),
                                        [&](const Entry& e) { return e.clsid == entry.clsid; });
        if (listed)
            continue;
        const auto key = static_cast<unsigned long>(catalogue_.size() + 1);
        catalogue_.push_back({key, entry.clsid, QString::fromStdString(entry.name)});
    }
}

void ViewRotorPP::FillList()
{
    if (catalogue_.empty())
        Discover();
    std::vector<const Entry*> sorted;
    for (const Entry& entry : catalogue_)
        if (entry.key != 0)
            sorted.push_back(&entry);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Entry* a, const Entry* b) {
        return QString::localeAwareCompare(a->name, b->name) < 0;
    });
    // "<None>" leads whatever the plug-ins are called: a name sorting before
    // it would otherwise be the fall-back selection and get attached unasked.
    const QSignalBlocker block(list_);
    list_->clear();
    list_->addItem(catalogue_.front().name, QVariant::fromValue(0UL));
    for (const Entry* entry : sorted)
        list_->addItem(entry->name, QVariant::fromValue(entry->key));
    SelectRotorControl(GUID_NULL);
}

const ViewRotorPP::Entry* ViewRotorPP::SelectedEntry() const
{
    const int index = list_->currentIndex();
    if (index < 0)
        return nullptr;
    const QVariant data = list_->itemData(index);
    if (!data.isValid())
        return nullptr;
    const unsigned long key = data.value<unsigned long>();
    for (const Entry& entry : catalogue_)
        if (entry.key == key)
            return &entry;
    return nullptr;
}

// ---- The host's side ------------------------------------------------------------------------

bool ViewRotorPP::SelectRotorControl(const CLSID& clsid)
{
    if (!IsInitialized())
        return false;
    for (int i = 0; i < list_->count(); ++i) {
        const unsigned long key = list_->itemData(i).value<unsigned long>();
        const auto found = std::find_if(catalogue_.begin(), catalogue_.end(),
                                        [&](const Entry& e) { return e.key == key; });
        if (found != catalogue_.end() && found->clsid == clsid) {
            list_->setCurrentIndex(i);
            HandleSelection();
            return true;
        }
    }
    list_->setCurrentIndex(list_->count() > 0 ? 0 : -1);
    return false;
}

HRESULT ViewRotorPP::GetSelectedClsid(CLSID& clsid)
{
    if (!IsInitialized())
        return E_FAIL;
    const Entry* entry = SelectedEntry();
    if (!entry || entry->clsid == GUID_NULL)
        return E_FAIL;
    clsid = entry->clsid;
    return S_OK;
}

IRotorControl* ViewRotorPP::CommitSelection()
{
    if (!shown_.object) {
        applied_.Clear();
        return nullptr;
    }
    applied_ = shown_;
    return ComPtr<IRotorControl>(shown_.object).Detach();
}

void ViewRotorPP::SetAppliedRotorControl(IRotorControl* plugin, const CLSID& clsid)
{
    if (!plugin)
        return;
    applied_.object = ComPtr<IRotorControl>(plugin);
    applied_.clsid = clsid;
    shown_.Clear();
}

// ---- Filling and applying ---------------------------------------------------------------------

void ViewRotorPP::LoadFromView()
{
    // A page never shown has no list to fill from or to apply: its view's
    // plug-in must not be detached by the sheet's Cancel or OK.
    if (!IsInitialized())
        return;
    if (!built_) {
        built_ = true;
        WhileUpdating([this] {
            FillList();
            SelectRotorControl(applied_.clsid);
            HandleSelection();
            applied_ = shown_;
        });
    }
    ViewPropertyPage::LoadFromView();
}

bool ViewRotorPP::ApplyToView()
{
    return IsInitialized() ? ViewPropertyPage::ApplyToView() : true;
}

// ---- Selection handling ------------------------------------------------------------------------

void ViewRotorPP::CaptureShownProperties()
{
    if (shown_.clsid == GUID_NULL || !shown_.object)
        return;
    int count = 0;
    if (shown_.object->GetNumProperties(&count) != S_OK || count < 0)
        return;
    std::vector<Variant> values;
    values.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Variant value;
        Bstr name;
        if (shown_.object->GetProperty(i, value.Put(), name.Put()) != S_OK)
            return;
        values.push_back(std::move(value));
    }
    for (auto& [clsid, cached] : cache_) {
        if (clsid == shown_.clsid) {
            cached = std::move(values);
            return;
        }
    }
    cache_.emplace_back(shown_.clsid, std::move(values));
}

void ViewRotorPP::RestoreCachedProperties(IRotorControl& object) const
{
    const std::vector<Variant>* values = CachedProperties(shown_.clsid);
    if (!values)
        return;
    int index = 0;
    for (const Variant& value : *values)
        object.SetProperty(index++, value.Get());
}

void ViewRotorPP::HandleSelection()
{
    // Guarded: releasing the shown object below may make its plug-in delete it.
    const QPointer<QWidget> previous = shown_.widget;
    CaptureShownProperties();

    CLSID selected = GUID_NULL;
    if (FAILED(GetSelectedClsid(selected))) {
        if (applied_.widget)
            applied_.widget->hide();
        shown_.Clear();
    } else if (selected == applied_.clsid) {
        shown_.object = applied_.object;
        shown_.clsid = selected;
        shown_.widget = applied_.widget;
        if (shown_.widget)
            shown_.widget->show();
    } else {
        if (applied_.widget)
            applied_.widget->hide();
        if (shown_.clsid != selected)
            shown_.Clear();
        if (!shown_.object) {
            IRotorControl* created = nullptr;
            std::string error;
            // A class that cannot be made stays selected without settings;
            // applying it detaches the view's plug-in.
            if (SUCCEEDED(factory_.Create(selected, &created, error)) && created) {
                shown_.object = ComPtr<IRotorControl>::Adopt(created);
                shown_.clsid = selected;
            }
        }
    }
    // A widget the page no longer shows is hidden, never deleted.
    if (previous && previous.data() != shown_.widget.data())
        previous->hide();

    if (shown_.object && !shown_.widget) {
        RestoreCachedProperties(*shown_.object.Get());
        QWidget* widget = nullptr;
        if (shown_.object->Edit(&widget, this) == S_OK && widget)
            Embed(widget);
    }
    if (!IsUpdating())
        SetModified(true);
}

void ViewRotorPP::Embed(QWidget* widget)
{
    const QSize size = widget->testAttribute(Qt::WA_Resized) ? widget->size() : widget->sizeHint();
    widget->setParent(holder_);
    widget->move(0, 0);
    widget->resize(size.expandedTo(QSize(1, 1)));
    holder_->resize(widget->size());
    widget->show();
    // The list, then the plug-in's controls in their own order (a widget
    // moved into the page lands at the end of the sheet's chain).
    QWidget* previous = list_;
    for (QWidget* next = widget->nextInFocusChain(); next && widget->isAncestorOf(next);
         next = next->nextInFocusChain()) {
        if (next->focusPolicy() & Qt::TabFocus) {
            setTabOrder(previous, next);
            previous = next;
        }
    }
    scroll_->ensureVisible(0, 0);
    shown_.widget = widget;
}

void ViewRotorPP::ReleaseSelections()
{
    if (shown_.widget)
        shown_.widget->hide();
    if (applied_.widget)
        applied_.widget->hide();
    shown_.Clear();
    applied_.Clear();
    built_ = false;
}

// ---- Events ---------------------------------------------------------------------------------

bool ViewRotorPP::event(QEvent* event)
{
    if (event->type() == kRotorSettingsChangedEvent) {
        // A plain event: no parameters to read.
        if (!IsUpdating())
            SetModified(true);
        return true;
    }
    // The sheet lets the page go (its window is destroyed): the view keeps
    // its own reference to its plug-in.
    if (event->type() == QEvent::ParentChange && !parentWidget())
        ReleaseSelections();
    return ViewPropertyPage::event(event);
}

void ViewRotorPP::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        CurrentViewServices().ShowHelpPage(QStringLiteral("ViewsTracking.htm#Rotor"));
        event->accept();
        return;
    }
    ViewPropertyPage::keyPressEvent(event);
}
