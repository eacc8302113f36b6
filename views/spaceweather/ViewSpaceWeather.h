#pragma once
// The space-weather view: NOAA's R, S and G scales for the chosen days, one
// panel per day. A download thread fetches the scales product at once and
// then every minute (a tick is skipped while one runs) and posts each
// accepted day to the window by value; the window keeps one record per day
// under its own lock; the worker draws a whole frame into its own image and
// publishes it. No objects, centre, time offset or time controls: the view
// stands paused at the time of its last data.
//
// Threads: the user-interface thread edits, stores records and paints; the
// worker commits and draws (group lock, then settings lock, then the
// records' lock); the download thread only posts. Closing the view cancels
// a running download (the frame waits for it through the job-idle event)
// and joins it.

#include "views/framework/ViewBase.h"
#include "views/framework/ViewRegistration.h"
#include "views/framework/ViewSettingsPair.h"
#include "views/framework/picture/PictureViewPart.h"
#include "views/spaceweather/SpaceWeatherDownload.h"
#include "views/spaceweather/SpaceWeatherDrawing.h"
#include "views/spaceweather/SpaceWeatherProducts.h"

#include <QImage>
#include <QTimer>

#include <pugixml.hpp>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

// One finished frame: the picture with where its panels went.
class SpaceWeatherFrame final : public PictureFrame {
public:
    spaceweather::ScalesDrawing drawing;

protected:
    std::shared_ptr<PictureFrame> Copy() const override { return std::make_shared<SpaceWeatherFrame>(*this); }
};

class ViewSpaceWeather : public ViewBase {
    Q_OBJECT
public:
    static constexpr int kViewId = 21;
    static constexpr int kFrameResourceId = 224;
    using Days = std::array<bool, 8>; // by kDayKeys index (days -4..3)

    explicit ViewSpaceWeather(const pugi::xml_node* element = nullptr);
    ~ViewSpaceWeather() override;

    // A new view placed in its frame.
    static bool CreateView(const pugi::xml_node* element);

    QString GetViewClassName() const override { return QStringLiteral("ViewSpaceWeather"); }
    QString GetTitlePrefix() const override;
    bool ShowsSatellitesPageControl(int /*controlId*/) const override { return false; }
    void StartWorkerThread() override;
    void SaveToXml(pugi::xml_node& parent) override;
    ViewPropertyPage* GetOwnPage() override { return ownPage_.get(); }
    void InitPropertyPage(ViewPropertyPage& page) override;
    bool ApplyPropertyPage(ViewPropertyPage& page) override;

    Days EditedDays() const;
    void SetEditedDays(const Days& days);
    // A copy of the records (user-interface thread; tests).
    std::map<int, spaceweather::SpaceWeatherPrediction> Records() const;
    std::shared_ptr<const SpaceWeatherFrame> CurrentFrame() const;
    long Drawings() const { return drawings_.load(); }
    long Downloads() const { return downloads_.load(); }
    bool IsDownloading() const { return downloading_; }
    // The download timer's tick: starts a download unless one runs.
    void OnDownloadTick();
    const QTimer& DownloadTimer() const { return timer_; }

protected:
    void CommitEditedSettings() override;
    std::shared_ptr<const ViewResult> Compute(const ViewObjectSnapshot& snapshot) override;
    void OnResult() override { update(); }
    bool OnPrivateMessage(PrivateMessageEvent& message) override;
    void OnTimeChange() override;
    void SaveProperties(pugi::xml_node& properties) override;
    void LoadProperties(const pugi::xml_node& properties) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<ViewPropertyPage> ownPage_;
    ViewSettingsPair<Days> days_{*this};

    mutable std::mutex recordsLock_;
    std::map<int, spaceweather::SpaceWeatherPrediction> records_;

    PictureViewPart picture_{*this};

    QTimer timer_;
    bool downloading_ = false; // user-interface thread
    spaceweather::ProductDownloadThread download_;
    std::atomic<long> drawings_{0};
    std::atomic<long> downloads_{0};
};

// The view as File > New and documents make it.
ViewRegistrations SpaceWeatherViewRegistrations();
