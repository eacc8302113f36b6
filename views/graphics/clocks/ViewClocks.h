#pragma once
// The digital and the analog clock: views without objects or centre that show
// the view's time. The worker draws a whole frame into its own image and
// publishes it only when the text or the layout changed (the analog clock:
// a new minute, or second with the second hand), so idle clocks cost a
// comparison per tick.

#include "views/framework/ViewBase.h"
#include "views/framework/ViewRegistration.h"
#include "views/framework/ViewSettingsPair.h"
#include "views/framework/properties/ViewPropertyPage.h"
#include "views/framework/picture/PictureViewPart.h"
#include "views/graphics/clocks/ClockLayout.h"

#include <QFont>
#include <QImage>

#include <pugixml.hpp>

#include <atomic>
#include <memory>
#include <functional>
#include <mutex>
#include <string>

// What both clocks share: no objects, pages of objects, output or centre; the
// window paints the newest frame; the worker draws through DrawFrame.
class ClockViewBase : public ViewBase {
    Q_OBJECT
public:
    explicit ClockViewBase(QWidget* parent = nullptr);

    bool ShowsSatellitesPageControl(int /*controlId*/) const override { return false; }
    void StartWorkerThread() override { HandOver().StartRecalculationWorker(Groups()); }
    void SaveToXml(pugi::xml_node& parent) override;

    std::shared_ptr<const PictureFrame> CurrentFrame() const;
    // How many frames the worker has drawn (tests, benchmark).
    long Drawings() const { return drawings_.load(); }

protected:
    void OnTimeChange() override;
    std::shared_ptr<const ViewResult> Compute(const ViewObjectSnapshot& snapshot) override;
    void OnResult() override { update(); }
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // Worker: the frame for the rectangle at the view's Julian date, or null
    // when nothing changed since the last one. Runs after the commit.
    virtual std::shared_ptr<PictureFrame> DrawFrame(const QRect& rect, double julianDate) = 0;

    // The committed font at a size in points.
    QFont ClockFont(double points) const;

private:
    PictureViewPart picture_{*this};
    std::atomic<long> drawings_{0};
};

// The clock's layout as last drawn: redrawn when any part changes.
struct ClockLayoutKey {
    QRect rect;
    FontSettings font;
    bool operator==(const ClockLayoutKey&) const = default;
};

// A clock over its settings: edited on the page (group lock), committed for
// drawing (settings lock), and the layout last drawn (worker only).
template <class Settings>
class ClockViewWith : public ClockViewBase {
public:
    Settings EditedSettings() const { return settings_.Edited(); }
    void SetEditedSettings(const Settings& settings) { settings_.SetEdited(settings); }
    // The size the text is drawn at (worker; tests read it between drawings).
    double FittedFontSize() const { return fittedFontSize_.load(); }
    ViewPropertyPage* GetOwnPage() override { return ownPage_.get(); }

protected:
    void CommitEditedSettings() override
    {
        std::lock_guard lock(HandOver().SettingsLock());
        ViewBase::CommitEditedSettings();
        settings_.Commit();
    }
    // Worker: true when the rectangle, the committed font or settings differ
    // from the last drawn ones, which they then become.
    bool TakeLayout(const QRect& rect)
    {
        const ClockLayoutKey layout{rect, CommittedFont()};
        if (drawnOnce_ && layout == lastLayout_ && settings_.committed == lastSettings_)
            return false;
        lastLayout_ = layout;
        lastSettings_ = settings_.committed;
        drawnOnce_ = true;
        return true;
    }

    std::unique_ptr<ViewPropertyPage> ownPage_;
    ViewSettingsPair<Settings> settings_{*this};
    std::atomic<double> fittedFontSize_{10};

private:
    Settings lastSettings_;
    ClockLayoutKey lastLayout_;
    bool drawnOnce_ = false;
};

class ViewClock : public ClockViewWith<skyvane::clocks::ClockSettings> {
    Q_OBJECT
public:
    explicit ViewClock(const pugi::xml_node* element = nullptr);
    ~ViewClock() override { HandOver().Worker().Stop(); }

    QString GetViewClassName() const override { return QStringLiteral("ViewClock"); }
    QString GetTitlePrefix() const override;
    static bool CreateView(const pugi::xml_node* element);

    void InitPropertyPage(ViewPropertyPage& page) override;
    bool ApplyPropertyPage(ViewPropertyPage& page) override;

protected:
    void SaveProperties(pugi::xml_node& properties) override;
    void LoadProperties(const pugi::xml_node& properties) override;
    std::shared_ptr<PictureFrame> DrawFrame(const QRect& rect, double julianDate) override;

private:
    void FitClockFont(const QRect& rect, const SystemTime& time);

    std::string lastText_;  // worker only
};

class ViewClockAnalog : public ClockViewWith<skyvane::clocks::AnalogClockSettings> {
    Q_OBJECT
public:
    explicit ViewClockAnalog(const pugi::xml_node* element = nullptr);
    ~ViewClockAnalog() override { HandOver().Worker().Stop(); }

    QString GetViewClassName() const override { return QStringLiteral("ViewClockAnalog"); }
    QString GetTitlePrefix() const override;
    static bool CreateView(const pugi::xml_node* element);

    void InitPropertyPage(ViewPropertyPage& page) override;
    bool ApplyPropertyPage(ViewPropertyPage& page) override;

protected:
    void SaveProperties(pugi::xml_node& properties) override;
    void LoadProperties(const pugi::xml_node& properties) override;
    std::shared_ptr<PictureFrame> DrawFrame(const QRect& rect, double julianDate) override;

private:
    void FitAnalogFont(const QRect& area, const SystemTime& time);

    SystemTime lastTime_;  // worker only
};

// The digital and analog clocks as File > New and documents make them.
ViewRegistrations ClockViewRegistrations();
