#pragma once
// The observer editor's "Search" page: finds cities of the shipped city
// database (Data/Cities.xml, CityDatabase.h) whose name matches a regular
// expression, in one country or all of them, and lists them in an
// ObserverDatabaseListCtrl, from where they are dragged or copied onto a
// group of the editor's tree.
//
// The pattern is compiled as typed (QRegularExpression) and matched ignoring
// case. The country list and every search are read on a worker thread that
// loads its own document; found rows reach the page in batches through queued
// calls, so the window never waits for the file. One worker at a time: while
// it runs, Search, column clicks and the inputs are off; Cancel sets a flag
// the worker reads at every region and city, and the page's destruction sets
// it and joins. The country chosen is kept in the profile ("OBSERVER_SEARCH",
// "COUNTRY"), read when the page is made and written when it is destroyed.
//
// User-interface thread, except where a member says otherwise.

#include "editors/observers/CityDatabase.h"

#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class ObserverDatabaseListCtrl;
class ProfileStore;
class QComboBox;
class QEvent;
class QLabel;
class QLineEdit;
class QPushButton;

class ObserverEditSearch final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDialogId = 144;
    static constexpr const char* kSection = "OBSERVER_SEARCH";
    static constexpr const char* kCountryKey = "COUNTRY";
    // Rows per hand-over to the window.
    static constexpr std::size_t kBatchSize = 256;

    // Starts reading the country list at once; the inputs stay off until it
    // is in. Without a profile the user's own is used.
    explicit ObserverEditSearch(QWidget* parent = nullptr, ProfileStore* profile = nullptr);
    // Stops a running worker (sets the flag, joins) and writes the country.
    ~ObserverEditSearch() override;

    // "&Search" and Enter in the pattern field; nothing while a worker runs
    // or without a database.
    void StartSearch();
    // "&Cancel": the worker stops at the next region or city; the rows found
    // so far stay.
    void CancelSearch();
    // A header click: ignored while a worker runs; else the sort state
    // follows the column and the rows are sorted.
    void OnColumnClick(int column);
    // Enter in the pattern field, before the editor's own key handling. True
    // when the event was consumed.
    bool PreTranslateMessage(QObject* watched, QEvent* event);

    // The list's font with the desktop's general face, set only when the face
    // differs (the editor calls it before the page is shown).
    void SetResultListFont();

    // A worker (the country list or a search) is running.
    bool IsBusy() const { return busy_; }
    // The country list was read; false while it is read and after it failed.
    bool IsDatabaseLoaded() const { return loaded_; }
    // The selected country's value (0: all countries).
    uint16_t SelectedCountry() const;

    ObserverDatabaseListCtrl* List() const { return list_; }
    QLineEdit* PatternField() const { return pattern_; }
    QPushButton* SearchButton() const { return search_; }
    QPushButton* CancelButton() const { return cancel_; }
    QComboBox* CountryList() const { return countries_; }

signals:
    // The page is idle again after a search (finished, cancelled or failed).
    void SearchEnded();
    // The country list was read (true) or not (false).
    void CountriesLoaded(bool loaded);

protected:
    // Enter in the pattern field when the page stands alone.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs a job on the worker thread; the previous worker has ended.
    void StartWorker(std::function<void()> job);
    void OnCountriesRead(const std::optional<std::vector<CityCountry>>& countries, const std::string& path);
    void OnBatch(uint64_t serial, std::vector<ObserverDatabaseEntry>& batch);
    void OnSearchEnded(uint64_t serial);
    void SetInputsEnabled(bool enabled);
    // Worker thread: one search from start to its end message.
    void RunSearch(uint64_t serial, const QString& pattern, uint16_t country, const std::string& path);

    std::unique_ptr<ProfileStore> ownProfile_;
    ProfileStore* profile_ = nullptr;
    ObserverDatabaseListCtrl* list_ = nullptr;
    QComboBox* countries_ = nullptr;
    QPushButton* search_ = nullptr;
    QLineEdit* pattern_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* countryLabel_ = nullptr;
    int savedCountry_ = 0;
    bool loaded_ = false;
    bool busy_ = false;
    // The search whose rows the list takes; batches of an earlier one are
    // dropped.
    uint64_t serial_ = 0;
    std::atomic<bool> stop_{false};
    std::thread worker_;
};
