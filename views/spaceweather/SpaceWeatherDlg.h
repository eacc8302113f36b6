#pragma once
// The "Space Weather" tool dialog: which NOAA alert codes to report and how
// often to check. Made hidden with the main frame; its check timer runs
// while it exists, visible or not. Each check downloads the alerts product
// on its own thread (one at a time, joined); the product is read on the
// user-interface thread, and each new message of a ticked code issued within
// the last 24 hours goes to the message log once with the space-weather
// severity.
//
// Settings: section "SPACE_WEATHER", "UPDATE_PERIOD" (minutes, 0 = no
// checks) and "ALERT_<code>" (0 or 1) per code.
//
// Threads: user-interface thread; the download thread only posts.

#include "ui/PrivateMessages.h"
#include "views/spaceweather/SpaceWeatherDownload.h"
#include "views/spaceweather/SpaceWeatherProducts.h"

#include <QDialog>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

class ProfileStore;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPainter;
class QPushButton;

class SpaceWeatherDlg final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 219;
    static constexpr int kPeriodEditId = 1241, kListId = 1240, kAllId = 1243, kNoneId = 1244, kApplyId = 3;

    struct Services {
        // The application's dialog header, painted over the dialog (none: nothing).
        std::function<void(const QWidget* window, QPainter& painter)> paintHeader;
        // Now, seconds since 1970 UTC (none: the system clock).
        std::function<int64_t()> now;
    };

    SpaceWeatherDlg(ProfileStore& profile, Services services, QWidget* parent = nullptr);
    ~SpaceWeatherDlg() override;

    int CheckPeriodMinutes() const { return checkPeriodMinutes_; }
    bool IsAlertEnabled(const std::string& code) const;
    const QTimer& CheckTimer() const { return timer_; }
    bool IsDownloading() const { return downloading_; }
    long Downloads() const { return downloads_.load(); }
    // OK applies, then hides; Cancel hides.
    void accept() override;
    void reject() override;
    // Apply: false (nothing changed) when the period is not an integer.
    bool Apply();
    // The check timer's action: a download unless one runs.
    void OnCheckTimer();
    // Reads one product as a download hands it over; source names it in the
    // log (tests call it directly).
    void ProcessProduct(const std::string& text, const std::string& source);

    QLineEdit* PeriodEdit() const { return period_; }
    QListWidget* List() const { return list_; }
    QPushButton* ApplyButton() const { return apply_; }

protected:
    void customEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void LoadSettings();
    void SaveSettings();
    void TransferToControls();
    void SetAllTicks(bool ticked);
    void ArmTimer();
    int64_t Now() const;

    ProfileStore& profile_;
    Services services_;
    std::map<std::string, bool> alertEnabled_;
    int checkPeriodMinutes_ = 0;
    spaceweather::AlertTracker tracker_;

    QLineEdit* period_ = nullptr;
    QListWidget* list_ = nullptr;
    QPushButton* apply_ = nullptr;
    bool updating_ = false;
    QTimer timer_;
    bool downloading_ = false;
    std::atomic<long> downloads_{0};
    OwnedMessageTarget target_{this};
    // Last: joined first when the dialog goes.
    spaceweather::ProductDownloadThread download_;
};
