#pragma once
// The decays view: satellites that re-entered lately or are predicted to,
// from the catalogue's decay and re-entry (TIP) records that the view's own
// Space-Track downloads keep current. No objects of its own, no centre, no
// time controls.
//
// The worker downloads when the view starts, when the credentials in use
// change (then a refused login is reported at once), and on each tick of
// the refresh timer, which runs only once the own page has been applied.
// Rows are rebuilt after every successful download and when the span
// changes, and published as one immutable copy (DecayRows.h).
//
// Threads: the edited settings belong to the user-interface thread and are
// guarded by HandOver().SettingsLock(); the worker copies them in its commit. Closing
// the view cancels a running download at once.

#include "views/framework/tables/ViewBaseTextual.h"
#include "views/tables/DecayDownload.h"
#include "views/tables/DecayRows.h"
#include "views/tables/DecaySettings.h"

#include <QTimer>

#include <atomic>
#include <memory>
#include <set>
#include <utility>

class ViewDecaysPP;

class ViewDecays final : public TextualRowsView<DecayRow> {
    Q_OBJECT
public:
    // IDT_DECAY_UPDATE
    static constexpr int kUpdateTimerId = 112;

    // element: the view's document element; null for a new view, which takes
    // the GP Data Updates tool's current Space-Track login as its own.
    explicit ViewDecays(const pugi::xml_node* element = nullptr);
    ~ViewDecays() override;

    QString GetViewClassName() const override { return QStringLiteral("ViewDecays"); }
    QString GetTitlePrefix() const override;
    void StartWorkerThread() override;
    void MarkInstancesDeleted() override;

    // Table.
    int GetColumnCount() const override { return kDecayColumnCount; }
    QString GetColumnHeading(int column) const override;
    QString GetCellText(const ViewResult& result, size_t row, int column) const override;
    int CompareRows(const ViewResult& result, size_t a, size_t b) const override;
    TextualCellColors GetCellColors(const ViewResult& result, size_t row, int column, bool selected) const override;
    QString GetRowInfoTip(const ViewResult& result, size_t row) const override;
    QString GetPrintDocumentName() const override;
    // A new sort column starts ascending; the document is not changed.
    void OnColumnClick(int column) override;

    // Printing and CSV through the table framework, with the choices of
    // the main menu's dialogs; offered with no rows too (an empty list is
    // the view's answer, worth printing).
    bool ReadyToOutput(ViewOutputKind) const override { return true; }
    void StartPrint() override;
    void StartSave() override;

    // Property page.
    ViewPropertyPage* GetOwnPage() override;
    ViewDecaysPP* OwnPage() const { return ownPage_.get(); }
    void InitPropertyPage(ViewPropertyPage& page) override;
    bool ApplyPropertyPage(ViewPropertyPage& page) override;

    // The edited settings (a copy, under the settings lock) and a way to set
    // them as the page does (tests, commands).
    DecaySettings EditedSettings() const;
    void SetEditedSettings(const DecaySettings& settings);
    // What applying the own page does after reading it (tests, commands):
    // the worker wakes and the refresh timer (re)starts with the period.
    void ApplySettings(const DecaySettings& settings);
    // The refresh timer (running only after the page was applied).
    const QTimer& UpdateTimer() const { return updateTimer_; }
    // Sets the download event (what a timer tick does).
    void RequestDownload();

protected:
    void CommitEditedSettings() override;
    std::shared_ptr<const ViewResult> Compute(const ViewObjectSnapshot& snapshot) override;
    void SaveProperties(pugi::xml_node& properties) override;
    void LoadProperties(const pugi::xml_node& properties) override;

private:
    void LogRejections(const std::vector<DecayRejection>& rejected);
    static const DecayRow& RowOf(const ViewResult& result, size_t row) { return EntryOf(result, row).row; }

    std::unique_ptr<ViewDecaysPP> ownPage_;
    QTimer updateTimer_;

    // Under HandOver().SettingsLock().
    DecaySettings edited_;

    // Made before the worker starts; the downloader is cancelled from any
    // thread.
    SatelliteCatalog* catalog_ = nullptr;
    std::unique_ptr<DecayDownloader> downloader_;

    // Worker only.
    DecaySettings committed_;
    bool rebuild_ = true;
    int builtForNumDays_ = 0;
    std::shared_ptr<const DecayRows> lastRows_;
    std::set<std::pair<uint32_t, std::string>> loggedRejections_;

    std::atomic<bool> downloadRequested_{false};
};
