#pragma once
// A table view whose rows the test sets: each row an id, its texts and
// whether it is highlighted. The worker publishes the rows set at its last
// commit as ViewRows<FakeRow>; the comparison is the base's (cell texts).

#include "views/framework/tables/ViewBaseTextual.h"

#include <QStringList>

#include <mutex>
#include <vector>

namespace tabletest {

struct FakeRow {
    ObjectId id = kNoObjectId;
    QStringList cells;
    bool highlighted = false;
};

class FakeTableView final : public TextualRowsView<FakeRow> {
public:
    explicit FakeTableView(int columns = 3, const pugi::xml_node* element = nullptr);
    ~FakeTableView() override;

    QString GetViewClassName() const override { return QStringLiteral("ViewFakeTable"); }
    void StartWorkerThread() override { HandOver().StartRecalculationWorker(Groups()); }
    int GetColumnCount() const override { return columns_; }
    QString GetColumnHeading(int column) const override;
    QString GetCellText(const ViewResult& result, size_t row, int column) const override;
    TextualRowKind GetRowKind(const ViewResult& result, size_t row) const override;

    // The rows of the next recalculation.
    void SetRows(std::vector<FakeRow> rows);
    // Headings other than "Column n".
    void SetHeadings(QStringList headings) { headings_ = std::move(headings); }
    int Commits() const { return commits_; }

protected:
    void CommitEditedSettings() override;
    std::shared_ptr<const ViewResult> Compute(const ViewObjectSnapshot& snapshot) override;

private:
    const int columns_;
    QStringList headings_;
    mutable std::mutex mutex_;
    std::vector<FakeRow> rows_;
    std::vector<FakeRow> committed_;
    std::atomic<int> commits_{0};
};

} // namespace tabletest
