/*
 * Runs a city search page around background jobs. The constructor builds the widgets and starts a
 * worker that reads the country list; once OnCountriesRead has filled the combo box, StartSearch
 * hands each search to a new worker. A job gets copies of its input and sends its results back
 * through queued calls, so the widgets, busy_, loaded_ and serial_ are used on the interface
 * thread alone, and the atomic stop_ is the one data member shared with a running worker. A job
 * has to end by posting a call that clears busy_, or the page stays locked.
 */
#include "editors/observers/ObserverEditSearch.h"

#include "editors/observers/ObserverDatabaseListCtrl.h"
#include "model/core/ProfileStore.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"
#include "ui/AppText.h"
#include "ui/QtProfileStore.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// The page's margin and spacing, in pixels.
constexpr int kMargin = 4;

} // namespace

ObserverEditSearch::ObserverEditSearch(QWidget* parent, ProfileStore* profile) : QWidget(parent), profile_(profile)
{
    setObjectName(QString::number(kDialogId));
    // When the page makes its own store, profile_ points into ownProfile_, which lives as long as
    // the page, so the destructor can still write through it.
    if (!profile_) {
        ownProfile_ = std::make_unique<QtProfileStore>();
        profile_ = ownProfile_.get();
    }
    // Kept in a member because the combo box cannot select a country before the list has been
    // read.
    savedCountry_ = profile_->GetInt(kSection, kCountryKey, 0);

    search_ = new QPushButton(Text(IDS_CITY_SEARCH_BUTTON), this);
    search_->setObjectName(QStringLiteral("1068"));
    search_->setAutoDefault(false);
    pattern_ = new QLineEdit(this);
    pattern_->setObjectName(QStringLiteral("1067"));
    // The pattern is what the button beside it searches for.
    pattern_->setAccessibleName(AccessibleText(IDS_CITY_SEARCH_BUTTON));
    cancel_ = new QPushButton(Text(IDS_CITY_SEARCH_CANCEL), this);
    cancel_->setObjectName(QStringLiteral("1069"));
    cancel_->setAutoDefault(false);
    cancel_->setEnabled(false);
    countryLabel_ = new QLabel(Text(IDS_CITY_SEARCH_COUNTRY), this);
    countries_ = new QComboBox(this);
    countries_->setObjectName(QStringLiteral("1012"));
    countries_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    countries_->setMinimumContentsLength(16);
    countryLabel_->setBuddy(countries_);
    list_ = new ObserverDatabaseListCtrl(this);
    list_->setAccessibleName(AccessibleText(IDS_CITY_SEARCH_RESULTS));
    list_->SetupColumns();

    auto* row = new QHBoxLayout;
    row->setSpacing(kMargin);
    row->addWidget(search_);
    // Only the country list and the result list widen with the page.
    pattern_->setMinimumWidth(pattern_->fontMetrics().averageCharWidth() * 32);
    row->addWidget(pattern_);
    row->addWidget(cancel_);
    row->addWidget(countryLabel_);
    row->addWidget(countries_, 1);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    page->setSpacing(kMargin);
    page->addLayout(row);
    page->addWidget(list_, 1);

    connect(search_, &QPushButton::clicked, this, [this] { StartSearch(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { CancelSearch(); });
    connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int column) { OnColumnClick(column); });
    pattern_->installEventFilter(this);

    // Each item carries its country code as data. The entry for all countries has code 0 and stays
    // at index 0, and OnCountriesRead relies on both.
    countries_->addItem(Text(IDS_CITY_ALL_COUNTRIES), 0);
    countries_->setCurrentIndex(0);
    SetInputsEnabled(false);
    list_->setEnabled(false);
    const std::string path = CityDatabasePath();
    StartWorker([this, path] {
        std::optional<std::vector<CityCountry>> countries = ReadCityCountries(path);
        // The page is the context of the queued call: it runs on the page's thread, and Qt drops
        // it if the page is destroyed first.
        QMetaObject::invokeMethod(
            this, [this, countries = std::move(countries), path] { OnCountriesRead(countries, path); },
            Qt::QueuedConnection);
    });
}

ObserverEditSearch::~ObserverEditSearch()
{
    // The flag comes before the join so that a running search ends early. The join has to happen
    // here, since the job still uses this object and destroying a joinable std::thread ends the
    // program.
    stop_ = true;
    if (worker_.joinable())
        worker_.join();
    // Only a list that was read holds the user's choice.
    if (loaded_)
        profile_->WriteInt(kSection, kCountryKey, SelectedCountry());
}

void ObserverEditSearch::StartWorker(std::function<void()> job)
{
    // The previous worker posted its end as its last step, so this returns
    // at once.
    if (worker_.joinable())
        worker_.join();
    // Set before the thread starts. The job's end message is queued, so it cannot clear the flag
    // until control is back in the event loop.
    busy_ = true;
    worker_ = std::thread(std::move(job));
}

void ObserverEditSearch::OnCountriesRead(const std::optional<std::vector<CityCountry>>& countries,
                                         const std::string& path)
{
    busy_ = false;
    if (!countries) {
        ReportWarning(FormatStringId(IDS_CITY_DATABASE_LOAD_FAILED, path.c_str()));
        countries_->setCurrentIndex(0);
        SetInputsEnabled(false);
        cancel_->setEnabled(false);
        list_->setEnabled(false);
        emit CountriesLoaded(false);
        return;
    }
    // Sorted by name, "<All countries>" kept on top.
    std::vector<const CityCountry*> sorted;
    sorted.reserve(countries->size());
    for (const CityCountry& country : *countries)
        sorted.push_back(&country);
    // The pointers refer into the caller's vector and are used only within this call. A stable
    // sort keeps the order read for names that differ only in case.
    std::stable_sort(sorted.begin(), sorted.end(), [](const CityCountry* a, const CityCountry* b) {
        return QString::compare(QString::fromStdString(a->name), QString::fromStdString(b->name),
                                Qt::CaseInsensitive) < 0;
    });
    countries_->setUpdatesEnabled(false);
    for (const CityCountry* country : sorted)
        countries_->addItem(QString::fromStdString(country->name), country->code);
    countries_->setUpdatesEnabled(true);
    // A saved 0 becomes -1 without a lookup, and findData also gives -1 for a code that is no
    // longer listed; both end at index 0. A saved code found at index 3 selects index 3.
    const int saved = savedCountry_ == 0 ? -1 : countries_->findData(savedCountry_);
    countries_->setCurrentIndex(saved > 0 ? saved : 0);
    // An empty list counts as not loaded, so the destructor leaves the country stored in the
    // profile alone.
    loaded_ = !countries->empty();
    SetInputsEnabled(loaded_);
    list_->setEnabled(loaded_);
    if (!loaded_)
        ReportWarning(FormatStringId(IDS_CITY_DATABASE_LOAD_FAILED, path.c_str()));
    emit CountriesLoaded(loaded_);
}

uint16_t ObserverEditSearch::SelectedCountry() const
{
    return static_cast<uint16_t>(countries_->currentIndex() < 0 ? 0 : countries_->currentData().toInt());
}

void ObserverEditSearch::SetInputsEnabled(bool enabled)
{
    countries_->setEnabled(enabled);
    pattern_->setEnabled(enabled);
    search_->setEnabled(enabled);
}

void ObserverEditSearch::StartSearch()
{
    // The guard also covers calls that do not come through the button, such as Enter in the
    // pattern field.
    if (busy_ || !loaded_)
        return;
    // Clears what an earlier cancel left; otherwise the new search would stop at once. No worker
    // is reading the flag here, because busy_ is false.
    stop_ = false;
    list_->DeleteAllRows();
    const QString pattern = pattern_->text();
    const uint16_t country = SelectedCountry();
    SetInputsEnabled(false);
    cancel_->setEnabled(true);
    setCursor(Qt::BusyCursor);
    // Rows and the end message carry this number. After search 5 has started, anything still
    // queued from search 4 no longer matches serial_ and is dropped.
    const uint64_t serial = ++serial_;
    const std::string path = CityDatabasePath();
    StartWorker([this, serial, pattern, country, path] { RunSearch(serial, pattern, country, path); });
}

void ObserverEditSearch::RunSearch(uint64_t serial, const QString& pattern, uint16_t country,
                                   const std::string& path)
{
    // Each way out of this function has to call this, since OnSearchEnded is what clears busy_ and
    // turns the inputs back on.
    const auto ended = [this, serial] {
        QMetaObject::invokeMethod(this, [this, serial] { OnSearchEnded(serial); }, Qt::QueuedConnection);
    };
    if (pattern.isEmpty()) {
        ReportError(LoadStringText(IDS_CITY_SEARCH_EMPTY));
        ended();
        return;
    }
    // As typed: upper-casing would turn \d and \w into \D and \W.
    QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption);
    if (!expression.isValid()) {
        ReportError(FormatStringId(IDS_CITY_SEARCH_PARSE_FAILED, static_cast<int>(expression.patternErrorOffset()),
                                   pattern.toStdString().c_str()));
        ended();
        return;
    }
    expression.optimize();
    // The batches and the end message are posted from one thread to one receiver, so Qt delivers
    // them in order and the last rows arrive before OnSearchEnded runs.
    SearchCities(path, expression, country, stop_, kBatchSize, [this, serial](std::vector<ObserverDatabaseEntry>&& batch) {
        QMetaObject::invokeMethod(
            this, [this, serial, rows = std::move(batch)]() mutable { OnBatch(serial, rows); }, Qt::QueuedConnection);
    });
    ended();
}

void ObserverEditSearch::OnBatch(uint64_t serial, std::vector<ObserverDatabaseEntry>& batch)
{
    if (serial != serial_)
        return;
    list_->AddEntries(std::move(batch));
}

void ObserverEditSearch::OnSearchEnded(uint64_t serial)
{
    if (serial != serial_)
        return;
    busy_ = false;
    SetInputsEnabled(true);
    cancel_->setEnabled(false);
    unsetCursor();
    emit SearchEnded();
}

void ObserverEditSearch::CancelSearch()
{
    // The page stays busy until the worker's end message arrives. serial_ is unchanged, so batches
    // already queued are still added.
    cancel_->setEnabled(false);
    stop_ = true;
}

void ObserverEditSearch::OnColumnClick(int column)
{
    if (busy_)
        return;
    list_->SetSortColumn(column);
    list_->Sort();
}

bool ObserverEditSearch::PreTranslateMessage(QObject* watched, QEvent* event)
{
    if (watched != pattern_ || event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    // The key is consumed even when StartSearch declines to run, so Enter does not travel on to a
    // surrounding window.
    StartSearch();
    event->accept();
    return true;
}

bool ObserverEditSearch::eventFilter(QObject* watched, QEvent* event)
{
    if (PreTranslateMessage(watched, event))
        return true;
    return QWidget::eventFilter(watched, event);
}

void ObserverEditSearch::SetResultListFont()
{
    QFont font = list_->font();
    const QString face = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    if (font.family() == face)
        return;
    font.setFamily(face);
    list_->setFont(font);
}
