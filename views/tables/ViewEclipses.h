#pragma once
// The eclipses table: for every satellite of the view a fixed number of
// rows, one per coming eclipse in time order (the one in progress at the
// view's time first): entry and exit of the shadow and of the umbra, the
// durations, the sunlit time to the next eclipse and the share of the cycle
// in shadow and in umbra.
//
// Threads: the worker keeps each instance's eclipse cache at the committed
// count and publishes the rows as copies (EclipseRows.h); the cells are
// formatted from those copies when painted or printed.

#include "views/framework/tables/ViewBaseTextual.h"
#include "views/framework/properties/ViewPropertyPage.h"
#include "views/tables/EclipseRows.h"

#include <memory>

class QSpinBox;
class ViewEclipses;

// The own page: the number of eclipses (edit 1092 with its spin), the time
// offset, the font and the name.
class ViewEclipsesPP final : public ViewPropertyPage {
    Q_OBJECT
public:
    static constexpr int kCountEditId = 1092;
    explicit ViewEclipsesPP(ViewEclipses* view);
    QSpinBox* CountEdit() const { return count_; }

private:
    QSpinBox* count_ = nullptr;
};

class ViewEclipses final : public TextualRowsView<EclipseRow> {
    Q_OBJECT
public:
    explicit ViewEclipses(const pugi::xml_node* element = nullptr);
    ~ViewEclipses() override;

    QString GetViewClassName() const override { return QStringLiteral("ViewEclipses"); }
    QString GetTitlePrefix() const override;
    void StartWorkerThread() override { HandOver().StartRecalculationWorker(Groups()); }

    int GetColumnCount() const override { return kEclipseColumnCount; }
    QString GetColumnHeading(int column) const override;
    int GetDefaultColumnWidth(int column) const override;
    QString GetCellText(const ViewResult& result, size_t row, int column) const override;
    int CompareRows(const ViewResult& result, size_t a, size_t b) const override;
    QString GetRowInfoTip(const ViewResult& result, size_t row) const override;
    QString GetPrintDocumentName() const override { return QStringLiteral("Eclipses"); }
    // One section without title; rows without satellite or eclipse print
    // empty cells.
    bool BuildPrintableTable(const TextualPrintSnapshot& snapshot, TextualTable& table) const override;

    // The edited number of eclipses per satellite (TIME_NUM_INTERVALS),
    // clamped to 1-255; the worker takes it over at its next commit.
    int EclipseCount() const;
    void SetEclipseCount(int count);
    int CommittedEclipseCount() const;

    ViewPropertyPage* GetOwnPage() override { return page_.get(); }
    void InitPropertyPage(ViewPropertyPage& page) override;
    bool ApplyPropertyPage(ViewPropertyPage& page) override;

protected:
    void CommitEditedSettings() override;
    std::shared_ptr<const ViewResult> Compute(const ViewObjectSnapshot& snapshot) override;
    void SaveProperties(pugi::xml_node& properties) override;
    void LoadProperties(const pugi::xml_node& properties) override;

private:
    std::unique_ptr<ViewEclipsesPP> page_;
    int eclipseCount_ = kDefaultEclipseCount;          // user-interface thread, settings lock
    int committedEclipseCount_ = kDefaultEclipseCount; // worker, settings lock
    // Worker thread: the last complete rows, handed back when nothing changed.
    std::shared_ptr<const EclipseRowsResult> lastRows_;
};
