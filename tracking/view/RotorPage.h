#pragma once
// The tracking view's "Rotor" page: which plug-in the view drives (or none),
// with the chosen plug-in's own settings widget embedded in the page.
//
// The page keeps two selections: the shown one (the object whose settings
// the user sees) and the applied one (the object the view uses). The view's
// host takes the shown selection over on apply (RotorHost::ApplyRotorPage)
// and selects its own plug-in on fill (RotorHost::FillRotorPage). A cache of
// property values per class lets a new object of a class start with the
// values last read on this page from another object of that class.
//
// Settings widgets are the plug-in's (IRotorControl::Edit): the page
// reparents them into its "Settings" frame and hides or shows them, but never
// deletes one; a plug-in deletes its widget on the next Edit or when its
// object goes, and holds it through a guarded pointer in case the page goes
// first. User-interface thread only.

#include "tracking/RotorHost.h"
#include "views/framework/properties/ViewPropertyPage.h"

#include "plugins/common/Catalogue.h"
#include "plugins/common/RotorControl.h"

#include <QComboBox>
#include <QPointer>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QGroupBox;
class QScrollArea;
class RotorPluginFactory;

// The plug-in list: tells the page when a choice ends, whether from the
// popup (closed with or without a change) or from a key or wheel turn on the
// closed list.
class RotorPluginCombo final : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void hidePopup() override;

signals:
    void choiceEnded();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

class ViewRotorPP final : public ViewPropertyPage, public RotorPageLink {
    Q_OBJECT
public:
    static constexpr int kListId = 1012;
    static constexpr int kSettingsFrameId = 1156;

    // One selectable catalogue entry; key 0 is "<None>" with GUID_NULL.
    struct Entry {
        unsigned long key = 0;
        CLSID clsid = GUID_NULL;
        QString name;
    };
    using Discovery = std::function<std::vector<RotorCatalogueEntry>()>;

    // factory: where the page creates plug-in objects (the view's).
    // discovery: the installed plug-ins (null: the settings catalogue).
    ViewRotorPP(ViewBase* view, RotorPluginFactory& factory, Discovery discovery = nullptr);
    // Releases both selections and frees the cache.
    ~ViewRotorPP() override;

    // Where the installed plug-ins are listed from (null: the settings
    // catalogue); read at the first showing.
    void SetDiscovery(Discovery discovery) { discovery_ = std::move(discovery); }

    // ---- The host's side -------------------------------------------------
    void SetLoading(bool loading) override { SetUpdating(loading); }
    // Selects the class's entry and runs the selection handling; false,
    // changing nothing, before the page is shown; false with "<None>"
    // selected (and no handling) when the class is not listed.
    bool SelectRotorControl(const CLSID& clsid) override;
    // S_OK with a class other than GUID_NULL; E_FAIL for "<None>", no
    // selection or a page not shown.
    HRESULT GetSelectedClsid(CLSID& clsid) override;
    // The shown object (an owned reference, may be null) becomes the applied
    // one; without one the applied selection is cleared.
    IRotorControl* CommitSelection() override;
    // The view's own plug-in from its document: applied; the shown selection
    // is cleared. Nothing for null.
    void SetAppliedRotorControl(IRotorControl* plugin, const CLSID& clsid) override;

    // The first fill after the page is shown builds its list and selections,
    // then the view fills it. Before the page is shown nothing is filled or
    // applied: the view's plug-in stays as it is.
    void LoadFromView() override;
    bool ApplyToView() override;

    // ---- What the page holds (tests, the view) -----------------------------
    RotorPluginCombo* List() const { return list_; }
    QGroupBox* SettingsFrame() const { return frame_; }
    const std::vector<Entry>& Catalogue() const { return catalogue_; }
    IRotorControl* ShownObject() const { return shown_.object.Get(); }
    CLSID ShownClsid() const { return shown_.clsid; }
    QWidget* ShownWidget() const { return shown_.widget.data(); }
    IRotorControl* AppliedObject() const override { return applied_.object.Get(); }
    CLSID AppliedClsid() const { return applied_.clsid; }
    QWidget* AppliedWidget() const { return applied_.widget.data(); }
    // The values last read from an object of the class, or null.
    const std::vector<Variant>* CachedProperties(const CLSID& clsid) const;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Selection {
        ComPtr<IRotorControl> object;
        CLSID clsid = GUID_NULL;
        QPointer<QWidget> widget;
        void Clear()
        {
            object.Reset();
            clsid = GUID_NULL;
            widget = nullptr;
        }
    };

    void Discover();
    void FillList();
    const Entry* SelectedEntry() const;
    // The close-up and keyboard handling: the eight steps.
    void HandleSelection();
    void CaptureShownProperties();
    void RestoreCachedProperties(IRotorControl& object) const;
    void Embed(QWidget* widget);
    // The page's window went: both selections are released.
    void ReleaseSelections();

    RotorPluginFactory& factory_;
    Discovery discovery_;
    RotorPluginCombo* list_ = nullptr;
    QGroupBox* frame_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* holder_ = nullptr; // the scroll area's content: the settings widgets' parent
    Selection shown_;
    Selection applied_;
    std::vector<std::pair<CLSID, std::vector<Variant>>> cache_;
    std::vector<Entry> catalogue_;
    bool built_ = false; // the list and selections were made since the page was shown
};
