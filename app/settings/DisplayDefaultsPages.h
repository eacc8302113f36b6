#pragma once
// What the global settings dialog needs of its Observers and Satellites
// pages: the default display attributes of new observers and of new
// satellites (and solar-system bodies). The object editors build the real
// pages and install their factories here; a page sends its change notices
// with SendSettingsPageChanged to the receiver it was made with. Each setter
// takes a "mixed" flag (the page then shows no value: a hatched swatch, no
// selection, an indeterminate check box, an empty box). Colours 0x00BBGGRR.
// User-interface thread only.

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

class ObserverEditDefaultsPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual uint32_t GetColor() const = 0;
    virtual uint32_t GetBackgroundColor() const = 0;
    virtual int GetShape() const = 0; // -1: none
    virtual bool IsDisplayChecked() const = 0;
    virtual bool IsLabelChecked() const = 0;
    virtual bool IsBackgroundChecked() const = 0;

    virtual void SetColor(uint32_t color, bool mixed) = 0;
    virtual void SetBackgroundColor(uint32_t color, bool mixed) = 0;
    virtual void SetShape(int index, bool mixed) = 0;
    virtual void SetDisplay(bool checked, bool mixed) = 0;
    virtual void SetLabel(bool checked, bool mixed) = 0;
    virtual void SetBackground(bool checked, bool mixed) = 0;
};

class SatelliteEditDefaultsPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual uint32_t GetColor() const = 0;
    virtual uint32_t GetBackgroundColor() const = 0;
    virtual int GetShape() const = 0;
    virtual int GetForwardLineStyle() const = 0;
    virtual int GetBackwardLineStyle() const = 0;
    virtual int GetOutlineLineStyle() const = 0;
    virtual bool IsDisplayChecked() const = 0;
    virtual bool IsLabelChecked() const = 0;
    virtual bool IsBackgroundChecked() const = 0;
    virtual bool IsOutlineChecked() const = 0;
    virtual bool IsShadeChecked() const = 0;
    virtual std::string GetElevationsText() const = 0;
    // The leading decimal number of the box, limited to 0..1000.
    virtual double GetForwardTrackLength() const = 0;
    virtual double GetBackwardTrackLength() const = 0;
    // 0 none, 1 orbits, 2 minutes, 3 hours, 4 days; -1 nothing selected.
    virtual int GetTrackUnits() const = 0;
    // 1 ground, 2 aerial, 3 both, 4 both joined; -1 nothing selected.
    virtual int GetTrackStyle() const = 0;

    virtual void SetColor(uint32_t color, bool mixed) = 0;
    virtual void SetBackgroundColor(uint32_t color, bool mixed) = 0;
    virtual void SetShape(int index, bool mixed) = 0;
    virtual void SetForwardLineStyle(int index, bool mixed) = 0;
    virtual void SetBackwardLineStyle(int index, bool mixed) = 0;
    virtual void SetOutlineLineStyle(int index, bool mixed) = 0;
    virtual void SetDisplay(bool checked, bool mixed) = 0;
    virtual void SetLabel(bool checked, bool mixed) = 0;
    virtual void SetBackground(bool checked, bool mixed) = 0;
    virtual void SetOutline(bool checked, bool mixed) = 0;
    virtual void SetShade(bool checked, bool mixed) = 0;
    virtual void SetElevationsText(const std::string& text, bool mixed) = 0;
    virtual void SetForwardTrackLength(double value, bool mixed) = 0;
    virtual void SetBackwardTrackLength(double value, bool mixed) = 0;
    virtual void SetTrackUnits(int value, bool mixed) = 0;
    virtual void SetTrackStyle(int value, bool mixed) = 0;
};

// Makers of the two pages: (receiver of the change notices, parent). A
// missing maker, or one that returns null, leaves the dialog without that tab.
using ObserverDefaultsPageMaker = std::function<ObserverEditDefaultsPage*(QObject* notify, QWidget* parent)>;
using SatelliteDefaultsPageMaker = std::function<SatelliteEditDefaultsPage*(QObject* notify, QWidget* parent)>;

// Installed before the main frame makes its settings dialog (null removes).
void SetObserverDefaultsPageMaker(ObserverDefaultsPageMaker maker);
void SetSatelliteDefaultsPageMaker(SatelliteDefaultsPageMaker maker);
const ObserverDefaultsPageMaker& GetObserverDefaultsPageMaker();
const SatelliteDefaultsPageMaker& GetSatelliteDefaultsPageMaker();
