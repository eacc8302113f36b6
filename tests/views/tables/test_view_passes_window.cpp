// The passes view shown: rows and cells of its tabs, sorting by clicks,
// printing and CSV export, its document and bad documents, and a removal
// while the worker computes.

#include "passes_view_support.h"

#include "model/astro/TimeHelpers.h"
#include "model/core/Xml.h"
#include "views/framework/output/FontSettings.h"
#include "views/tables/HeaderIntervalsPages.h"
#include "views/framework/tables/TextualTable.h"
#include "views/tables/ViewPasses.h"

#include <QCheckBox>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <thread>

using namespace passes_test;

namespace {

class PassesView : public ViewTest {
protected:
    // Two observers ("Zurich, CH" and "Quito") and two satellites, settled.
    ViewPasses* TwoObserversTwoSatellites(int passCount)
    {
        ViewPasses* view = Make<ViewPasses>(kEpoch);
        view->SetPassCount(passCount);
        AddObserver(*view, 1, "Zurich, CH", kZurich);
        AddObserver(*view, 2, "Quito", kQuito);
        AddSatellite(*view, "ISS-LIKE");
        AddSatellite(*view, "MOLNIYA-LIKE");
        EXPECT_TRUE(Settle(*view));
        return view;
    }
};

std::string ReadAll(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll().toStdString();
}

std::vector<std::string> CrLfLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

TEST_F(PassesView, OneObserverAndTwoSatellitesShowAHundredRowsOfTheEnginesPasses)
{
    ViewPasses* view = Make<ViewPasses>(kEpoch);
    AddObserver(*view, 1, "Zurich", kZurich);
    AddSatellite(*view, "ISS-LIKE");
    AddSatellite(*view, "MOLNIYA-LIKE");
    AddSatellite(*view, "LOW-INCLINATION");
    ASSERT_TRUE(Settle(*view));
    ASSERT_EQ(Rows(*view), 150);
    const auto& result = static_cast<const PassesResult&>(*view->HandOver().CurrentResult());
    int dashes = 0;
    for (int r = 0; r < Rows(*view); ++r) {
        const size_t index = view->List()->Model().ResultRow(r);
        const PassRow& row = result.rows[index];
        if (GetIdIndex(row.id) == 40003) {
            ++dashes;
            EXPECT_EQ(Cell(*view, r, kPassColumnAos), "---");
            EXPECT_EQ(Cell(*view, r, kPassColumnDuration), "---");
            EXPECT_EQ(Cell(*view, r, kPassColumnName), "LOW-INCLINATION");
            continue;
        }
        EXPECT_TRUE(row.hasPass);
        for (int c = 0; c < kPassColumnCount; ++c)
            EXPECT_EQ(Cell(*view, r, c).toStdString(), PassCellText(row, c, false)) << r << "," << c;
    }
    EXPECT_EQ(dashes, 50);
}

TEST_F(PassesView, SortingByAosKeepsRowsWithoutAPassLastAndNameTwiceReverses)
{
    ViewPasses* view = Make<ViewPasses>(kEpoch);
    view->SetPassCount(5);
    AddObserver(*view, 1, "Zurich", kZurich);
    AddSatellite(*view, "LOW-INCLINATION");
    AddSatellite(*view, "ISS-LIKE");
    AddSatellite(*view, "MOLNIYA-LIKE");
    ASSERT_TRUE(Settle(*view));
    for (int click = 0; click < 2; ++click) {
        view->OnColumnClick(kPassColumnAos);
        if (view->SortColumn() != kPassColumnAos)
            view->OnColumnClick(kPassColumnAos);
        // The worker sorts: the rows follow with its result.
        ASSERT_TRUE(Settle(*view));
        std::vector<QString> column;
        for (int r = 0; r < Rows(*view); ++r)
            column.push_back(Cell(*view, r, kPassColumnAos));
        ASSERT_EQ(column.size(), 15u);
        for (int r = 10; r < 15; ++r)
            EXPECT_EQ(column[r], "---") << "reverse " << view->SortReverse();
        for (int r = 0; r < 10; ++r)
            EXPECT_NE(column[r], "---");
    }
    view->OnColumnClick(kPassColumnName);
    ASSERT_TRUE(Settle(*view));
    const bool firstReverse = view->SortReverse();
    const QString first = Cell(*view, 0, kPassColumnName);
    view->OnColumnClick(kPassColumnName);
    ASSERT_TRUE(Settle(*view));
    EXPECT_NE(view->SortReverse(), firstReverse);
    EXPECT_NE(Cell(*view, 0, kPassColumnName), first);
    EXPECT_EQ(Cell(*view, Rows(*view) - 1, kPassColumnName), first);
}

// The rows come sorted from the worker, after a click on a heading too: the
// list never reorders them itself, and the selected row stays selected
// wherever the new order puts it.
TEST_F(PassesView, TheWorkerSortsAfterAHeadingClickAndTheSelectionFollowsItsRow)
{
    ViewPasses* view = Make<ViewPasses>(kEpoch);
    view->SetPassCount(5);
    AddObserver(*view, 1, "Zurich", kZurich);
    AddSatellite(*view, "ISS-LIKE");
    AddSatellite(*view, "MOLNIYA-LIKE");
    ASSERT_TRUE(Settle(*view));
    TextualListCtrl* list = view->List();
    ASSERT_TRUE(list->Model().InWorkerOrder());
    list->selectRow(3);
    const std::vector<ObjectId> selected = list->SelectedIds();
    ASSERT_EQ(selected.size(), 1u);
    for (const int column : {kPassColumnMaxElevation, kPassColumnMaxElevation, kPassColumnLosAzimuth}) {
        const std::vector<ObjectId> before = view->PrintOrder();
        view->OnColumnClick(column);
        EXPECT_EQ(view->PrintOrder(), before) << "the list does not sort by itself";
        ASSERT_TRUE(Settle(*view));
        const auto* result = dynamic_cast<const PassesResult*>(view->HandOver().CurrentResult().get());
        ASSERT_TRUE(result && result->rows.size() == 10u);
        for (size_t r = 0; r + 1 < result->rows.size(); ++r)
            EXPECT_LE(ComparePassRows(result->rows[r], result->rows[r + 1], column, view->SortReverse()), 0)
                << "column " << column << " row " << r;
        for (int r = 0; r < Rows(*view); ++r)
            EXPECT_EQ(Cell(*view, r, column).toStdString(), PassCellText(result->rows[static_cast<size_t>(r)], column, false));
        EXPECT_EQ(list->SelectedIds(), selected) << "column " << column;
    }
}

TEST_F(PassesView, TheCountIsClampedAndBadDocumentsOpenWithinRange)
{
    const struct {
        const char* count;
        int want;
    } cases[] = {{"300", 255}, {"0", 1}, {"-1", 1}, {"text", 50}, {"12", 12}, {"", 50}};
    for (const auto& c : cases) {
        pugi::xml_document document;
        ASSERT_TRUE(LoadXmlText(std::string("<ViewPasses><Properties TIME_NUM_INTERVALS=\"") + c.count +
                                    "\" SATELLITE_ON_HEADER=\"1\"/></ViewPasses>",
                                document));
        const pugi::xml_node element = DocumentElement(document);
        ViewPasses view(&element);
        EXPECT_EQ(view.GetIntervalCount(), c.want) << c.count;
        EXPECT_TRUE(view.IsSatelliteOnHeader());
    }
    ViewPasses view;
    EXPECT_EQ(view.GetIntervalCount(), 50);
    for (const auto& [given, shown] : std::vector<std::pair<long long, int>>{{0, 1}, {999, 255}, {-5, 1}, {77, 77}}) {
        view.SetPassCount(given);
        EXPECT_EQ(view.GetIntervalCount(), shown);
    }
}

TEST_F(PassesView, TheDocumentElementKeepsCountHeaderKindAndColumns)
{
    pugi::xml_document document;
    pugi::xml_node parent = document.append_child("Views");
    {
        ViewPasses* view = Make<ViewPasses>(kEpoch);
        view->SetPassCount(12);
        view->SetSatelliteOnHeader(true);
        ASSERT_TRUE(Settle(*view));
        view->SaveToXml(parent);
    }
    const pugi::xml_node element = parent.child("ViewPasses");
    ASSERT_TRUE(element);
    EXPECT_STREQ(element.child("Properties").attribute("TIME_NUM_INTERVALS").value(), "12");
    EXPECT_STREQ(element.child("Properties").attribute("SATELLITE_ON_HEADER").value(), "1");
    EXPECT_STREQ(element.child("Columns").attribute("NUM_COLS").value(), "7");
    ViewPasses reopened(&element);
    EXPECT_EQ(reopened.GetIntervalCount(), 12);
    EXPECT_TRUE(reopened.IsSatelliteOnHeader());
}

TEST_F(PassesView, CsvHasOneSectionPerObserverInTheOrderAndColumnsShown)
{
    ViewPasses* view = TwoObserversTwoSatellites(3);
    ASSERT_FALSE(HasFailure());
    view->OnColumnClick(kPassColumnLos);
    if (view->SortReverse())
        view->OnColumnClick(kPassColumnLos);
    ASSERT_TRUE(Settle(*view));
    // The user moves the LoS column first.
    QHeaderView* header = view->List()->horizontalHeader();
    header->moveSection(header->visualIndex(kPassColumnLos), 0);

    QTemporaryDir folder;
    const QString path = folder.filePath("passes.csv");
    ASSERT_TRUE(view->StartSaveTableCsv(path));
    view->WaitForTableJob();
    const std::vector<std::string> lines = CrLfLines(ReadAll(path));
    // Title, empty line, headings, 6 rows; twice.
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[0], "\"Zurich, CH\"");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2].substr(0, 14), "LoS,Satellite,");
    EXPECT_EQ(lines[9], "Quito");
    // The first section is the selected tab: its rows as shown.
    for (int r = 0; r < 6; ++r) {
        const std::string want = Cell(*view, r, kPassColumnLos).toStdString() + "," +
                                 Cell(*view, r, kPassColumnName).toStdString() + "," +
                                 Cell(*view, r, kPassColumnAos).toStdString();
        EXPECT_EQ(lines[3 + r].substr(0, want.size()), want) << r;
    }
    // The other section is that tab's own table, in the columns shown.
    const std::vector<std::vector<std::string>> tabs = EveryTabShown(*view, 0);
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 12, lines.end()), tabs[1]);
}

// The file is written row by row as the rows are formatted; its text is
// exactly that of the whole printable table.
TEST_F(PassesView, CsvIsThePrintableTableWrittenRowByRow)
{
    ViewPasses* view = TwoObserversTwoSatellites(4);
    ASSERT_FALSE(HasFailure());
    for (int column : {kPassColumnAos, kPassColumnMaxElevation}) {
        view->OnColumnClick(column);
        ASSERT_TRUE(Settle(*view));
        TextualTable table;
        ASSERT_TRUE(view->BuildPrintableTable(view->TakePrintSnapshot(), table));
        QTemporaryDir folder;
        const QString path = folder.filePath("passes.csv");
        ASSERT_TRUE(view->StartSaveTableCsv(path));
        view->WaitForTableJob();
        EXPECT_EQ(ReadAll(path), TextualTableCsv(table)) << "sorted by column " << column;
    }
}

// The LoS of each row as shown, from the result the table holds ("---":
// none).
std::vector<double> ShownLos(ViewBaseTextual& view)
{
    TextualTableModel& model = view.List()->Model();
    const auto& result = static_cast<const PassesResult&>(*model.Result());
    std::vector<double> los;
    for (int r = 0; r < model.rowCount(); ++r) {
        const PassRow& row = result.rows[model.ResultRow(r)];
        los.push_back(row.hasPass && row.losKnown ? row.los : -1.0);
    }
    return los;
}

// Ascending, the rows without a LoS last.
bool InLosOrder(const std::vector<double>& los)
{
    for (size_t r = 1; r < los.size(); ++r)
        if (los[r - 1] < 0.0 ? los[r] >= 0.0 : (los[r] >= 0.0 && los[r] < los[r - 1]))
            return false;
    return true;
}

// A pass ends after the table took a result and before the next one comes:
// the worker has moved the pass caches on already. The print and the CSV
// are of the table's own rows, in its order, and after the next result
// the table is in LoS order again, and so are they.
TEST_F(PassesView, APassThatEndsBetweenTwoResultsLeavesTheTableItsPrintAndItsCsvInLosOrder)
{
    ViewPasses* view = Make<ViewPasses>(kEpoch);
    view->SetPassCount(4);
    AddObserver(*view, 1, "Zurich", kZurich);
    AddSatellite(*view, "ISS-LIKE");
    AddSatellite(*view, "SUN-SYNC");
    AddSatellite(*view, "MOLNIYA-LIKE");
    view->OnColumnClick(kPassColumnLos);
    if (view->SortReverse())
        view->OnColumnClick(kPassColumnLos);
    ASSERT_TRUE(Settle(*view));
    ASSERT_EQ(Rows(*view), 12);
    const std::vector<double> los = ShownLos(*view);
    ASSERT_TRUE(InLosOrder(los));
    ASSERT_GT(los.front(), kEpoch);

    // The table's LoS texts against the first section of a CSV and a print.
    const auto expectOutputsAsShown = [&](const char* when) {
        SCOPED_TRACE(when);
        std::vector<std::string> shown;
        for (int r = 0; r < Rows(*view); ++r)
            shown.push_back(Cell(*view, r, kPassColumnLos).toStdString());
        QTemporaryDir folder;
        const QString path = folder.filePath("passes.csv");
        ASSERT_TRUE(view->StartSaveTableCsv(path));
        view->WaitForTableJob();
        const std::vector<std::string> lines = CrLfLines(ReadAll(path));
        ASSERT_EQ(lines.size(), 3u + shown.size());
        TextualTable table;
        ASSERT_TRUE(view->BuildPrintableTable(view->TakePrintSnapshot(), table));
        ASSERT_EQ(table.Sections().size(), 1u);
        const TextualTableSection& printed = table.Sections().front();
        ASSERT_EQ(printed.GetRowCount(), shown.size());
        for (size_t r = 0; r < shown.size(); ++r) {
            // Name, AoS, LoS, ...: the LoS is the third field.
            const std::string& line = lines[3 + r];
            const size_t first = line.find(',');
            const size_t second = line.find(',', first + 1);
            const size_t third = line.find(',', second + 1);
            EXPECT_EQ(line.substr(second + 1, third - second - 1), shown[r]) << "CSV row " << r << ": " << line;
            EXPECT_EQ(printed.GetCell(static_cast<uint32_t>(r), kPassColumnLos), shown[r]) << "printed row " << r;
        }
    };
    expectOutputsAsShown("a result in");

    // A minute after the first LoS: the worker searches the passes again
    // and posts its result, which the window has not taken yet.
    view->Time().SetPaused(false);
    view->Time().SetPaused(true, los.front() + 1.0 / 1440.0);
    const long computed = view->HandOver().Worker().Recalculations();
    view->HandOver().Worker().RequestRecalc();
    for (int wait = 0; wait < 3000 && view->HandOver().Worker().Recalculations() == computed; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(view->HandOver().Worker().Recalculations(), computed);
    EXPECT_EQ(ShownLos(*view), los) << "the result is still to be taken";
    expectOutputsAsShown("the caches moved on, the result still to be taken");

    // The next result: the ended pass left, the rows in LoS order again.
    ASSERT_TRUE(Settle(*view));
    const std::vector<double> after = ShownLos(*view);
    EXPECT_TRUE(InLosOrder(after));
    EXPECT_GT(after.front(), los.front());
    expectOutputsAsShown("the next result in");
}

// Every tab of a CSV file and of a print is that tab's own table: the rows
// its table shows when it is selected, in that order under the same sort,
// its rows without a pass ("---") among them, whichever tab is shown. Laid
// out along the shown tab's order of objects, the other tab's passes stood
// out of order and its "---" rows among them.
TEST_F(PassesView, EveryTabIsSavedAndPrintedInItsOwnTablesOrder)
{
    ViewPasses* view = Make<ViewPasses>(kEpoch);
    view->SetPassCount(4);
    AddObserver(*view, 1, "Zurich", kZurich);
    AddObserver(*view, 2, "Quito", kQuito);
    // Never up in Zurich, up in Quito.
    for (const char* name : {"ISS-LIKE", "LOW-INCLINATION", "SUN-SYNC", "MOLNIYA-LIKE"})
        AddSatellite(*view, name);
    ASSERT_TRUE(Settle(*view));
    struct Sort {
        int column;
        bool reverse;
    };
    for (const Sort sort : {Sort{kPassColumnLos, false}, Sort{kPassColumnAos, true}}) {
        view->OnColumnClick(sort.column);
        if (view->SortReverse() != sort.reverse)
            view->OnColumnClick(sort.column);
        ASSERT_TRUE(Settle(*view));
        for (const int shown : {0, 1}) {
            SCOPED_TRACE("sorted by " + std::to_string(sort.column) + (sort.reverse ? " down" : " up") +
                         ", tab " + std::to_string(shown) + " shown");
            const std::vector<std::vector<std::string>> tabs = EveryTabShown(*view, shown);
            ASSERT_EQ(tabs.size(), 2u);
            ASSERT_EQ(tabs[0].size(), 16u);
            ASSERT_NE(tabs[0], tabs[1]);
            tabletest::ExpectSavedAndPrintedAs(*view, tabs);
        }
    }
}

TEST_F(PassesView, PrintingGivesOneTitledSectionPerObserver)
{
    ViewPasses* view = Make<ViewPasses>(kEpoch);
    view->SetPassCount(2);
    AddObserver(*view, 1, "Zurich", kZurich);
    AddObserver(*view, 2, "Quito", kQuito);
    AddSatellite(*view, "ISS-LIKE");
    ASSERT_TRUE(Settle(*view));
    QTemporaryDir folder;
    const QString pdf = folder.filePath("passes.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(view->StartPrintTable(&printer));
    view->WaitForTableJob();
    QProcess process;
    process.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_TRUE(text.contains("Zurich")) << text.toStdString();
    EXPECT_TRUE(text.contains("Quito"));
    EXPECT_GE(text.count("ISS-LIKE"), 4);
    EXPECT_EQ(text.count("Maximum elevation (degrees)"), 2);
}

TEST_F(PassesView, AMaskedObserverShowsTheMaskCrossingsAndTheTabNamesTheMask)
{
    AddFlatMask("Trees", 10.0f);
    ViewPasses* view = Make<ViewPasses>(kEpoch);
    view->SetPassCount(5);
    AddObserver(*view, 1, "Zurich", kZurich, "Trees");
    const ObjectId iss = AddSatellite(*view, "ISS-LIKE");
    ASSERT_TRUE(Settle(*view));
    EXPECT_EQ(TabTexts(*view), (std::vector<QString>{"Zurich [Trees]"}));
    CSharedPtr<SatelliteInstance> instance;
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        instance = view->GetSatelliteGroup().Lookup(iss);
        ASSERT_TRUE(instance);
    }
    for (int r = 0; r < Rows(*view); ++r) {
        PassInformation pass;
        ASSERT_TRUE(instance->GetPass(1, static_cast<int>(GetIdSubIndex(view->List()->Model().RowId(r))), pass));
        ASSERT_TRUE(pass.aboveMask);
        std::string text;
        FormatJulianDate(pass.maskAosTime, text, false, false);
        EXPECT_EQ(Cell(*view, r, kPassColumnAos).toStdString(), text);
    }
}

TEST_F(PassesView, ARowObjectRemovedWhileTheWorkerComputesLeavesNoRow)
{
    ViewPasses* view = Make<ViewPasses>(kEpoch);
    AddObserver(*view, 1, "Zurich", kZurich);
    AddSatellite(*view, "ISS-LIKE");
    const ObjectId molniya = AddSatellite(*view, "MOLNIYA-LIKE");
    ASSERT_TRUE(Settle(*view));
    // A longer span makes the worker busy; the removal comes meanwhile.
    view->SetPassCount(255);
    const long before = view->HandOver().Worker().Recalculations();
    apptest::PumpUntil([&] { return !view->HandOver().Worker().RecalcEvent().IsSet(); }, 2000);
    Remove(*view, molniya);
    ASSERT_TRUE(apptest::PumpUntil([&] { return view->HandOver().Worker().Recalculations() > before; }));
    ASSERT_TRUE(Settle(*view));
    for (const ObjectId id : RowIds(*view))
        EXPECT_NE(ClearIdSubIndex(id), molniya);
    EXPECT_EQ(Rows(*view), 255);
}

// A recalculation that changes no pass list and nothing the rows are made of
// keeps the rows shown (at the size of the catalogue, building and sorting
// them again is most of the work); a pass that ends brings new rows, without
// it.
TEST_F(PassesView, RowsAreBuiltAgainOnlyWhenAPassListChanged)
{
    ViewPasses* view = Make<ViewPasses>(kEpoch);
    AddObserver(*view, 1, "Zurich", kZurich);
    AddSatellite(*view, "ISS-LIKE");
    // Twice: what the first rows were made of (the committed font and tabs)
    // can still change once after they are first shown on a loaded machine.
    ASSERT_TRUE(Settle(*view));
    ASSERT_TRUE(Settle(*view));
    const auto* shown = dynamic_cast<const PassesResult*>(view->HandOver().CurrentResult().get());
    ASSERT_TRUE(shown && !shown->rows.empty() && shown->rows[0].valid);
    const double firstLos = shown->rows[0].los;
    const double secondAos = shown->rows[1].aos;

    // Frozen at another date in one step: a computation between the two
    // calls would see the live time, whose passes differ.
    const auto refreeze = [&](double date) {
        std::lock_guard lock(view->HandOver().SettingsLock());
        view->Time().SetPaused(false);
        view->Time().SetPaused(true, date);
    };
    // A second later, nothing changed.
    refreeze(kEpoch + 1.0 / 86400.0);
    // Two computations: the second surely started after the change.
    for (int k = 0; k < 2; ++k) {
        const long before = view->HandOver().Worker().Recalculations();
        view->HandOver().Worker().RequestRecalc();
        ASSERT_TRUE(apptest::PumpUntil([&] { return view->HandOver().Worker().Recalculations() > before; }));
    }
    apptest::Drain();
    EXPECT_EQ(view->HandOver().CurrentResult().get(), shown) << "the same rows stay";

    // After the first pass: new rows, the first pass gone.
    refreeze(firstLos + 1.0 / 1440.0);
    ASSERT_TRUE(Settle(*view));
    const auto* after = dynamic_cast<const PassesResult*>(view->HandOver().CurrentResult().get());
    ASSERT_TRUE(after && after != shown);
    EXPECT_EQ(after->rows[0].aos, secondAos);
}

TEST_F(PassesView, ThePageClampsTheCountToOneTo255AndWritesItBack)
{
    ViewPasses* view = Make<ViewPasses>(kEpoch);
    ViewPropertyPage* page = view->GetOwnPage();
    ASSERT_TRUE(page);
    page->Initialize();
    auto* count = page->Control<QSpinBox>(ViewPassesPP::kCountEditId);
    auto* sort = page->Control<QCheckBox>(ViewPassesPP::kSortBySatelliteId);
    ASSERT_TRUE(count && sort);
    EXPECT_EQ(count->value(), 50);
    EXPECT_FALSE(sort->isChecked());
    // The font size is not the table's: its edit and the label naming it are grey.
    QWidget* size = page->Control(ViewFont::kSizeEditId);
    ASSERT_TRUE(size);
    EXPECT_FALSE(size->isEnabled());
    int sizeLabels = 0;
    for (const QLabel* label : page->findChildren<QLabel*>())
        if (label->buddy() == size) {
            ++sizeLabels;
            EXPECT_FALSE(label->isEnabled());
        }
    EXPECT_EQ(sizeLabels, 1);
    const struct {
        int typed;
        int shown;
    } cases[] = {{0, 1}, {999, 255}, {-5, 1}, {255, 255}, {1, 1}, {73, 73}};
    for (const auto& c : cases) {
        count->setValue(c.typed);
        ASSERT_TRUE(page->ApplyToView());
        EXPECT_EQ(count->value(), c.shown) << c.typed;
        EXPECT_EQ(view->GetIntervalCount(), c.shown);
    }
    // The arrows stay inside 1-255.
    count->setValue(255);
    count->stepBy(5);
    EXPECT_EQ(count->value(), 255);
    count->setValue(1);
    count->stepBy(-1);
    EXPECT_EQ(count->value(), 1);

    sort->setChecked(true);
    ASSERT_TRUE(page->ApplyToView());
    EXPECT_TRUE(view->IsSatelliteOnHeader());
    view->SetPassCount(12);
    page->LoadFromView();
    EXPECT_EQ(count->value(), 12);
    EXPECT_TRUE(sort->isChecked());
}

TEST_F(PassesView, TheWindowShowsTheTabsOverTheTable)
{
    ViewPasses* view = Make<ViewPasses>(kEpoch);
    view->SetPassCount(5);
    AddObserver(*view, 1, "Zurich", kZurich);
    AddObserver(*view, 2, "Quito", kQuito);
    AddSatellite(*view, "ISS-LIKE");
    AddSatellite(*view, "MOLNIYA-LIKE");
    ASSERT_TRUE(Settle(*view));
    const QRect header = view->Header()->geometry();
    const QRect list = view->List()->geometry();
    EXPECT_EQ(header.top(), 0);
    EXPECT_EQ(list.top(), header.bottom() + 1);
    EXPECT_EQ(list.bottom(), view->height() - 1);
    const QImage image = view->grab().toImage();
    EXPECT_FALSE(image.isNull());
    // For a look at the window: SKYVANE_SCREENSHOT_DIR=<folder>.
    if (const QByteArray folder = qgetenv("SKYVANE_SCREENSHOT_DIR"); !folder.isEmpty())
        image.save(QString::fromUtf8(folder) + "/view_passes.png");
}

} // namespace
