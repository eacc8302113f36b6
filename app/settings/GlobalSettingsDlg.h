#pragma once
// The global settings dialog: the settings that hold for the whole program
// (clock period, global time offset, display time zone, default view centre,
// default display attributes of new observers, satellites and bodies, map
// layer transparency, table colours, 3-D interface, refraction) on seven
// tabs. Modeless: the main frame makes it once and shows and hides it; it
// fills its pages when made and never refills them by itself (a document's
// "Defaults" refill the Observers and Satellites pages through
// RefillDisplayDefaults). Apply stores through the application object, in
// memory; the application writes the profile at exit. User-interface thread
// only.

#include "app/application/AppSettings.h"
#include "app/settings/SettingsPages.h"
#include "model/instances/SatelliteInstance.h"
#include "model/instances/ViewCenter.h"
#include "model/observers/ObserverInstance.h"

#include <QDialog>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class CSkyvaneApp;
class DefaultObserver;
class ObserverEditDefaultsPage;
class QPushButton;
class QTabWidget;
class SatelliteEditDefaultsPage;

// Everything Apply stores, as read from the pages. The display defaults are
// the application's with the page's fields over them; absent without their
// page.
struct GlobalSettingsRecord {
    struct SatelliteDefaults {
        TrackableObjectInstance::Attributes attributes;
        SatelliteInstance::Style style;
    };

    int updateRateMs = 0;
    GlobalTimeOffsetValue timeOffset;
    int timeZone = 0;
    ViewCenter defaultCenter;
    std::optional<SatelliteDefaults> satellite;
    std::optional<ObserverInstance::Style> observer;
    std::array<int, SettingsVisual::kAlphaCount> alpha{};              // by SettingsVisual::Alpha
    std::array<ColorRefValue, SettingsTextual::kSwatchCount> tableColors{}; // by SettingsTextual::Swatch
    bool refractionCorrection = false;
    int api3D = 0;
};

// Stores the record through the application, in this order: clock period,
// global time offset and display time zone (each tells the views when it
// changed), default centre, default satellite and with it the bodies (they
// take the satellite page's display attributes), default observer, map
// layers, table colours, refraction and 3-D interface.
void ApplyGlobalSettings(CSkyvaneApp& app, const GlobalSettingsRecord& record);

class GlobalSettingsDlg : public QDialog {
    Q_OBJECT
public:
    // Builds the pages (the Observers and Satellites pages from their
    // installed makers; without one that tab is left out) and fills them
    // from the application; Apply starts disabled.
    explicit GlobalSettingsDlg(CSkyvaneApp& app, QWidget* parent = nullptr);
    ~GlobalSettingsDlg() override;

    // The main frame's extra clock tick after every Apply (called from the
    // event loop right after Apply, as a posted timer message would be).
    void SetClockTickHandler(std::function<void()> tick) { clockTick_ = std::move(tick); }
    // How the refusal of a page is shown (default: a warning box).
    void SetPromptHandler(std::function<void(const QString&)> prompt) { prompt_ = std::move(prompt); }
    // How a help topic is opened (default: the topic's page beside the help
    // file, in the desktop's browser).
    void SetHelpHandler(std::function<void(const QString& topic)> help) { help_ = std::move(help); }

    // Validates the pages in tab order (the first refusal shows its page,
    // disables Apply and stores nothing), then stores the pages' record
    // (ApplyGlobalSettings), disables Apply and asks for the extra clock
    // tick. True when stored.
    bool Apply();
    // The pages as one record. Reading the Default Center page shows its
    // values again as they will be stored.
    GlobalSettingsRecord ReadPages();
    // A page changed: Apply becomes enabled.
    void OnSettingsChanged();
    // Shows the page of the tab index (none past the end).
    void ShowPage(int index);
    // Fills the Observers and Satellites pages from the application's default
    // instances again (after a document replaced them).
    void RefillDisplayDefaults();
    // F1: the help topic of the selected tab.
    void OnCommandHelp();
    QString CurrentHelpTopic() const;

    QTabWidget* Tabs() const { return tabs_; }
    QPushButton* ApplyButton() const { return applyButton_; }
    QPushButton* OkButton() const { return okButton_; }
    QPushButton* CancelButton() const { return cancelButton_; }
    SettingsGeneral* General() const { return general_; }
    DefaultObserver* DefaultCenter() const { return defaultCenter_; }
    ObserverEditDefaultsPage* Observers() const { return observers_; }
    SatelliteEditDefaultsPage* Satellites() const { return satellites_; }
    SettingsVisual* Visual() const { return visual_; }
    SettingsTextual* Textual() const { return textual_; }
    SettingsAdvanced* Advanced() const { return advanced_; }

    // The help topic of a tab's title string, empty for any other.
    static QString HelpTopicOf(int titleId);

public slots:
    // OK: Apply, and hide only when it stored.
    void accept() override;
    // Cancel, Escape and the close box: hide; the typed edits stay.
    void reject() override;

protected:
    void customEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void AddPage(QWidget* page, int titleId);
    void FillPages();

    CSkyvaneApp& app_;
    QTabWidget* tabs_;
    std::vector<QWidget*> pages_;
    SettingsGeneral* general_ = nullptr;
    DefaultObserver* defaultCenter_ = nullptr;
    ObserverEditDefaultsPage* observers_ = nullptr;
    SatelliteEditDefaultsPage* satellites_ = nullptr;
    SettingsVisual* visual_ = nullptr;
    SettingsTextual* textual_ = nullptr;
    SettingsAdvanced* advanced_ = nullptr;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
    QPushButton* applyButton_;
    std::function<void()> clockTick_;
    std::function<void(const QString&)> prompt_;
    std::function<void(const QString&)> help_;
};
