#pragma once
// Shared by the table views' tests: services that record what the views ask
// of the application (modified marks, menus, catalogue pages, warnings) and
// answer the list colours, and a fixture with a workspace in a main window
// whose child frames are the shell's own. MakeTableView places a view in a
// real child frame and pumps until its first result is shown; PrintToPdf
// prints a view's table into a PDF file read back with pdftotext and pdfinfo.

#include "tests/app/event_pump.h"
#include "tests/app/support/workspace_fixture.h"
#include "app/workspace/MainClient.h"
#include "app/workspace/Workspace.h"
#include "app/workspace/WorkspaceHooks.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/observers/ObserverRegistry.h"
#include "views/framework/tables/TextualServices.h"
#include "views/framework/tables/ViewBaseTextual.h"
#include "views/framework/ViewServices.h"

#include <QMainWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Failed expectations show texts as text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

class SPICEBodyCatalog;

namespace tabletest {

using apptest::Drain;
using apptest::PumpUntil;

class TableServices final : public ViewServices, public TextualServices {
public:
    // ViewServices
    ObserverRegistry& Observers() override { return observers; }
    SatelliteCatalog* Satellites() override { return &satellites; }
    SPICEBodyCatalog* Bodies() override { return bodies; }
    void SetModified() override { ++modified; }
    bool DisplaysLocalTime() const override { return local; }
    double GlobalOffsetDays() const override { return 0.0; }
    void ShowHelpPage(const QString& page) override { helpPages.push_back(page); }
    bool PlaceViewInFrame(ViewBase& view) override;
    void ToggleTopLevel(ViewBase& view) override;
    bool RefractionCorrection() const override { return refraction; }

    // TextualServices
    TextualListColors ListColors() const override;
    void ShowObjectNssdcPage(ObjectId id) override { nssdcPages.push_back(id); }
    void ShowObjectInformation(ObjectId id) override { informationPages.push_back(id); }
    void ShowViewContextMenu(ViewBase&, const QPoint& point) override { viewMenus.push_back(point); }
    void ShowObjectContextMenu(ViewBase&, ObjectId id, const QPoint& point) override
    {
        objectMenus.push_back({id, point});
    }
    void ReportWarning(const QString& text) override;

    void SetListColors(const TextualListColors& colors);
    std::vector<QString> Warnings() const;

    ObserverRegistry observers;
    SatelliteCatalog satellites;
    SPICEBodyCatalog* bodies = nullptr;
    std::atomic<int> modified{0};
    std::atomic<bool> local{false};
    std::atomic<bool> refraction{true};
    std::vector<QString> helpPages;
    std::vector<ObjectId> nssdcPages;
    std::vector<ObjectId> informationPages;
    std::vector<QPoint> viewMenus;
    std::vector<std::pair<ObjectId, QPoint>> objectMenus;
    Workspace* workspace = nullptr;

private:
    mutable std::mutex mutex_;
    TextualListColors colors_;
    std::vector<QString> warnings_;
};

// The text pdftotext -layout gives of a file, one string per page.
std::vector<std::string> PdfPageTexts(const QString& path);
// Every word of a PDF file with its page (from 0) and left and top edges in
// points, as pdftotext -bbox gives them.
struct PdfWord {
    int page = 0;
    std::string text;
    double left = 0.0;
    double top = 0.0;
};
std::vector<PdfWord> PdfWords(const QString& path);
// The page count pdfinfo reports (-1 when it cannot read the file).
int PdfPageCount(const QString& path);
// The title pdfinfo reports (empty when it cannot read the file).
QString PdfTitle(const QString& path);
// A text without its leading and trailing spaces.
std::string Trimmed(const std::string& s);

// The view time of the eclipse tests' satellites: this minute.
double CurrentMinute();
// A near-circular low orbit (eccentricity 0.001) with its epoch at
// epoch, put in the catalogue as number; false when the catalogue refused it.
bool AddLowOrbit(SatelliteCatalog& catalog, double epoch, uint32_t number, const std::string& name,
                 double semiMajorAxisKm, double inclinationDeg, double raanDeg, double meanAnomalyDeg);

class TableViewFixture : public apptest::WorkspaceWindowFixture<> {
protected:
    void SetUp() override;
    void TearDown() override;

    // Places the view in a real child frame and pumps until it shows its
    // first result (a failed expectation when it never does).
    template <class View>
    View* MakeTableView(View* view, bool topLevel = false)
    {
        Place(view, topLevel);
        return view;
    }
    void Place(ViewBaseTextual* view, bool topLevel = false);
    // Asks for a recalculation and pumps until the result of one that
    // started after the call is shown; false when none came or it is the
    // result shown before.
    bool Recalculate(ViewBaseTextual* view);
    // Closes the view's frame and lets it go.
    void Close(ViewBaseTextual* view);
    Satellite* Find(uint32_t number);
    // Adds the catalogue's satellite to the view's group (no recalculation).
    bool AddSatellite(ViewBase* view, uint32_t number);
    // Prints the view's table to a PDF file in the temporary folder and
    // waits for the job; empty when the print did not start.
    QString PrintToPdf(ViewBaseTextual* view, const QString& name = QStringLiteral("table.pdf"));
    // Saves the view's table as CSV and waits; the file's bytes.
    std::string SaveCsv(ViewBaseTextual* view, const QString& name = QStringLiteral("table.csv"));
    QString TempPath(const QString& name) const { return temp_.filePath(name); }

    TableServices services_;
    QTemporaryDir temp_;
};

// Table tests with the Sun, Moon and planets: the shipped SPICE kernels and
// bodies are loaded once per program.
class KernelTableViewFixture : public TableViewFixture {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    static inline bool kernelsLoaded_ = false;
    static inline SPICEBodyCatalog* bodies_ = nullptr;
};

} // namespace tabletest
