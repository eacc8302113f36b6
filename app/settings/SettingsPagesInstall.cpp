// Compiled into the application's library (see CMakeLists.txt): it knows the
// settings dialog's page interfaces and the shell's launchers.

#include "app/settings/SettingsPagesInstall.h"

#include "app/dialogs/DialogHelpers.h"
#include "app/settings/DisplayDefaultsPages.h"
#include "ui/ObserverEditDefaults.h"
#include "ui/SatelliteEditDefaults.h"
#include "views/framework/objects/ViewObjectMenus.h"

#include <QVBoxLayout>

namespace {

// Fills a tab with one editor and returns it for the tab to keep. The layout puts the editor under
// the tab in Qt's ownership, so the tab deletes it and no one else may. The trailing stretch keeps
// the editor at the top when the tab is taller. Any Editor type needs a constructor taking the
// parent and then the notice receiver.
template <class Editor>
Editor* Embed(QWidget* tab, QObject* notify)
{
    auto* editor = new Editor(tab, notify);
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(editor);
    layout->addStretch(1);
    return editor;
}

// Adapts ObserverEditDefaults to the page interface the settings dialog works with. It keeps no
// values of its own: each getter and setter forwards to the embedded editor, so the editor's
// controls are the only state. The mixed flag is passed on unchanged.
class ObserverDefaultsTab final : public ObserverEditDefaultsPage {
public:
    // The base is constructed before editor_, so this is already a usable widget when Embed puts a
    // layout on it. The receiver goes straight to the editor; the tab keeps no copy of it.
    ObserverDefaultsTab(QObject* notify, QWidget* parent)
        : ObserverEditDefaultsPage(parent), editor_(Embed<ObserverEditDefaults>(this, notify))
    {
    }

    uint32_t GetColor() const override { return editor_->GetColor(); }
    uint32_t GetBackgroundColor() const override { return editor_->GetBackgroundColor(); }
    int GetShape() const override { return editor_->GetShape(); }
    bool IsDisplayChecked() const override { return editor_->IsDisplayChecked(); }
    bool IsLabelChecked() const override { return editor_->IsLabelChecked(); }
    bool IsBackgroundChecked() const override { return editor_->IsBackgroundChecked(); }
    void SetColor(uint32_t color, bool mixed) override { editor_->SetColor(color, mixed); }
    void SetBackgroundColor(uint32_t color, bool mixed) override { editor_->SetBackgroundColor(color, mixed); }
    void SetShape(int index, bool mixed) override { editor_->SetShape(index, mixed); }
    void SetDisplay(bool checked, bool mixed) override { editor_->SetDisplay(checked, mixed); }
    void SetLabel(bool checked, bool mixed) override { editor_->SetLabel(checked, mixed); }
    void SetBackground(bool checked, bool mixed) override { editor_->SetBackground(checked, mixed); }

private:
    // Owned by this tab through Qt's parent link, hence no destructor here.
    ObserverEditDefaults* editor_;
};

// The same adapter for satellites, with line styles, outline, shade, elevations and ground track
// settings added. A new field in the page interface needs its forwarding call here as well as
// support in the editor.
class SatelliteDefaultsTab final : public SatelliteEditDefaultsPage {
public:
    SatelliteDefaultsTab(QObject* notify, QWidget* parent)
        : SatelliteEditDefaultsPage(parent), editor_(Embed<SatelliteEditDefaults>(this, notify))
    {
    }

    uint32_t GetColor() const override { return editor_->GetColor(); }
    uint32_t GetBackgroundColor() const override { return editor_->GetBackgroundColor(); }
    int GetShape() const override { return editor_->GetShape(); }
    int GetForwardLineStyle() const override { return editor_->GetForwardLineStyle(); }
    int GetBackwardLineStyle() const override { return editor_->GetBackwardLineStyle(); }
    int GetOutlineLineStyle() const override { return editor_->GetOutlineLineStyle(); }
    bool IsDisplayChecked() const override { return editor_->IsDisplayChecked(); }
    bool IsLabelChecked() const override { return editor_->IsLabelChecked(); }
    bool IsBackgroundChecked() const override { return editor_->IsBackgroundChecked(); }
    bool IsOutlineChecked() const override { return editor_->IsOutlineChecked(); }
    bool IsShadeChecked() const override { return editor_->IsShadeChecked(); }
    // Elevations travel as the editor's text in both directions; nothing is parsed or checked at
    // this level.
    std::string GetElevationsText() const override { return editor_->GetElevationsText(); }
    double GetForwardTrackLength() const override { return editor_->GetForwardTrackLength(); }
    double GetBackwardTrackLength() const override { return editor_->GetBackwardTrackLength(); }
    int GetTrackUnits() const override { return editor_->GetTrackUnits(); }
    int GetTrackStyle() const override { return editor_->GetTrackStyle(); }
    void SetColor(uint32_t color, bool mixed) override { editor_->SetColor(color, mixed); }
    void SetBackgroundColor(uint32_t color, bool mixed) override { editor_->SetBackgroundColor(color, mixed); }
    void SetShape(int index, bool mixed) override { editor_->SetShape(index, mixed); }
    void SetForwardLineStyle(int index, bool mixed) override { editor_->SetForwardLineStyle(index, mixed); }
    void SetBackwardLineStyle(int index, bool mixed) override { editor_->SetBackwardLineStyle(index, mixed); }
    void SetOutlineLineStyle(int index, bool mixed) override { editor_->SetOutlineLineStyle(index, mixed); }
    void SetDisplay(bool checked, bool mixed) override { editor_->SetDisplay(checked, mixed); }
    void SetLabel(bool checked, bool mixed) override { editor_->SetLabel(checked, mixed); }
    void SetBackground(bool checked, bool mixed) override { editor_->SetBackground(checked, mixed); }
    void SetOutline(bool checked, bool mixed) override { editor_->SetOutline(checked, mixed); }
    void SetShade(bool checked, bool mixed) override { editor_->SetShade(checked, mixed); }
    void SetElevationsText(const std::string& text, bool mixed) override { editor_->SetElevationsText(text, mixed); }
    void SetForwardTrackLength(double value, bool mixed) override { editor_->SetForwardTrackLength(value, mixed); }
    void SetBackwardTrackLength(double value, bool mixed) override { editor_->SetBackwardTrackLength(value, mixed); }
    void SetTrackUnits(int value, bool mixed) override { editor_->SetTrackUnits(value, mixed); }
    void SetTrackStyle(int value, bool mixed) override { editor_->SetTrackStyle(value, mixed); }

private:
    // Set once in the constructor and never null afterwards, so the forwarding calls do not test
    // it.
    SatelliteEditDefaults* editor_;
};

} // namespace

// Connects the concrete editors and object launchers to the code that knows them only through
// interfaces. It registers one maker for each defaults tab, and each maker builds an adapter that
// forwards to an embedded editor. It then replaces two entries in the shared view launchers. It
// has to run before the settings dialog is constructed, because the dialog asks for its pages then
// and leaves out a tab that has no maker.
void InstallObjectEditors()
{
    SetObserverDefaultsPageMaker(
        [](QObject* notify, QWidget* parent) -> ObserverEditDefaultsPage* { return new ObserverDefaultsTab(notify, parent); });
    SetSatelliteDefaultsPageMaker([](QObject* notify, QWidget* parent) -> SatelliteEditDefaultsPage* {
        // The new page goes to the caller as a raw pointer; the parent passed in is what ties its
        // lifetime to the dialog's widgets.
        return new SatelliteDefaultsTab(notify, parent);
    });
    // Starts from a copy of the current launchers, so entries other than the two set here keep
    // their values. Storing a fresh structure instead would drop whatever had been installed
    // earlier.
    ViewObjectLaunchers launchers = GetViewObjectLaunchers();
    launchers.showInformation = [](ObjectId id) { ::ShowObjectInformation(id); };
    // The desktop's browser decides between a tab and a window.
    launchers.showNssdcPage = [](ObjectId id, bool) { ::ShowObjectNssdcPage(id); };
    // The changes take effect only here, since the lines above edited a local copy.
    SetViewObjectLaunchers(std::move(launchers));
}
