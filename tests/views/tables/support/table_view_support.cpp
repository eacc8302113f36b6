/*
 * Gives the table view tests their application services, readers for printed PDF files, test
 * satellites and the steps that drive a view. The fixture registers the services, opens a
 * workspace, and then places views in it; each step pumps events until the view's worker has
 * delivered or the view is gone. A test that changes a view's input calls Recalculate before it
 * looks at the table. Printing and saving wait for the job to end, so their output can be read at
 * once. The PDF readers run pdftotext and pdfinfo as separate processes.
 */
#include "table_view_support.h"
#include "TestPaths.h"

#include "app/workspace/ChildFrame.h"
#include "model/astro/TimeHelpers.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/bodies/SPICEBodyKernels.h"
#include "model/core/Numbers.h"
#include "model/core/Paths.h"
#include "model/elements/OrbitMeanElementsMessage.h"

#include <QFile>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

#include <cmath>

namespace tabletest {

bool TableServices::PlaceViewInFrame(ViewBase& view)
{
    return apptest::PlaceViewInFrame(workspace, view);
}

void TableServices::ToggleTopLevel(ViewBase& view)
{
    if (workspace)
        workspace->ToggleTopLevel(&view);
}

// Returns a copy made under the lock, so the caller keeps no reference to data that SetListColors
// may replace.
TextualListColors TableServices::ListColors() const
{
    std::lock_guard lock(mutex_);
    return colors_;
}

void TableServices::SetListColors(const TextualListColors& colors)
{
    std::lock_guard lock(mutex_);
    colors_ = colors;
}

void TableServices::ReportWarning(const QString& text)
{
    std::lock_guard lock(mutex_);
    warnings_.push_back(text);
}

std::vector<QString> TableServices::Warnings() const
{
    std::lock_guard lock(mutex_);
    return warnings_;
}

// Empty when pdftotext cannot be started, takes over a minute or ends with an error, so check the
// page count before indexing.
std::vector<std::string> PdfPageTexts(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    const QByteArray text = process.readAllStandardOutput();
    std::vector<std::string> pages;
    // Two pages come as "A\fB\f" and split into "A", "B" and an empty rest, which is dropped
    // below. Only one piece is dropped, so a blank last page still counts.
    for (const QByteArray& page : text.split('\f'))
        pages.push_back(page.toStdString());
    // pdftotext ends the last page with a form feed too.
    if (!pages.empty() && pages.back().find_first_not_of(" \n") == std::string::npos)
        pages.pop_back();
    return pages;
}

std::vector<PdfWord> PdfWords(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    std::vector<PdfWord> words;
    // The first page tag raises this to 0, and words take the number of the latest tag.
    int page = -1;
    // Matches one word per line and keeps its left and top edges. The text is taken as written, so
    // escapes such as &amp; are not decoded.
    const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    for (const QByteArray& raw : process.readAllStandardOutput().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.contains(QStringLiteral("<page ")))
            ++page;
        const QRegularExpressionMatch match = word.match(line);
        if (match.hasMatch())
            words.push_back({page, match.captured(3).toStdString(), match.captured(1).toDouble(),
                             match.captured(2).toDouble()});
    }
    return words;
}

int PdfPageCount(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return -1;
    // For "Pages:          3" the six characters of the label are cut off and the rest, trimmed,
    // gives 3.
    for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// An empty result can mean an untitled document as well as a failed pdfinfo run.
QString PdfTitle(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {path});
    if (!process.waitForFinished(60000))
        return {};
    for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
        if (line.startsWith("Title:"))
            return QString::fromUtf8(line.mid(6).trimmed());
    return {};
}

std::string Trimmed(const std::string& s)
{
    const size_t first = s.find_first_not_of(' ');
    // A text of spaces only must leave here, because substr throws when it starts at npos.
    // Otherwise "  a b " has first 2 and last 4, which gives the three characters "a b".
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Rounds down to a whole minute: 2461212.501 is 1.44 minutes past midnight and becomes 1 minute
// past. The clock is read at each call, so keep the value when several steps need the same minute.
double CurrentMinute()
{
    return std::floor(CurrentJulianDate() * 1440.0) / 1440.0;
}

bool AddLowOrbit(SatelliteCatalog& catalog, double epoch, uint32_t number, const std::string& name,
                 double semiMajorAxisKm, double inclinationDeg, double raanDeg, double meanAnomalyDeg)
{
    OrbitMeanElementsMessageNameId m;
    m.valid = true;
    m.noradCatId = static_cast<int32_t>(number);
    m.objectName = name;
    const double a = semiMajorAxisKm;
    // The root is the angular rate in radians per second for a in kilometres; the rest turns it
    // into revolutions per day. For a = 7000 this gives about 14.82.
    m.meanMotion = std::sqrt(398600.8 / (a * a * a)) * 86400.0 / (2.0 * 3.14159265358979323846);
    m.eccentricity = 0.001;
    m.inclination = inclinationDeg;
    m.raOfAscNode = raanDeg;
    m.meanAnomaly = meanAnomalyDeg;
    m.bstar = 1e-5;
    // Julian days begin at noon, so midnight falls on .5. An epoch of 2454730.1 splits into day
    // 2454729.5 and fraction 0.6.
    m.epochJulianDay = std::floor(epoch - 0.5) + 0.5;
    m.epochDayFraction = epoch - m.epochJulianDay;
    SystemTime t;
    JulianDateToSystemTime(t, epoch);
    // The text has whole seconds only; the day and fraction above keep the full epoch.
    m.epoch = StrFormat("%04d-%02d-%02dT%02d:%02d:%02d.000000", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return catalog.UpdateFromElements(m, false, true);
}

// The services are registered before the workspace opens, and the workspace pointer is filled in
// once there is one to point to.
void TableViewFixture::SetUp()
{
    ASSERT_TRUE(temp_.isValid());
    SetViewServices(&services_);
    SetTextualServices(&services_);
    OpenWorkspace(services_.observers, {1200, 800});
    services_.workspace = workspace_.get();
}

// The workspace closes first, so that its views are not left running without the services they
// call.
void TableViewFixture::TearDown()
{
    CloseWorkspace();
    SetTextualServices(nullptr);
    SetViewServices(nullptr);
}

void TableViewFixture::Place(ViewBaseTextual* view, bool topLevel)
{
    workspace_->CreateViewFrame(view, topLevel, view->GetViewClassName());
    // Room for the rows the tests look at.
    if (ViewFrame* frame = FrameOf(view))
        frame->FrameWidget()->resize(1000, 600);
    // A missing result fails the test but does not stop it, so the caller still gets its view
    // back.
    EXPECT_TRUE(PumpUntil([&] { return view->HandOver().CurrentResult() != nullptr; })) << "no first result";
    Drain();
}

bool TableViewFixture::Recalculate(ViewBaseTextual* view)
{
    // Held, so that no later result can reuse its address.
    const std::shared_ptr<const ViewResult> before = view->HandOver().CurrentResult();
    // Two computations: one under way now took its snapshot before the
    // caller's change; the second starts after the first ends and sees it.
    for (int pass = 0; pass < 2; ++pass) {
        // Read before the request, so that a computation ending in between is not missed. If the
        // count is 4 with one running, that one may end the first pass at 5; the second pass then
        // waits for 6, which began after the change.
        const long count = view->HandOver().Worker().Recalculations();
        view->HandOver().Worker().RequestRecalc();
        if (!PumpUntil([&] { return view->HandOver().Worker().Recalculations() > count; }))
            return false;
    }
    // Each result is posted before its computation is counted.
    Drain();
    return view->HandOver().CurrentResult() != before;
}

void TableViewFixture::Close(ViewBaseTextual* view)
{
    // The frame goes once the view's worker has ended, which may be after
    // the close returns: a test that looks for a view by name must not find
    // this one on its way out.
    QPointer<ViewBaseTextual> alive = view;
    if (ViewFrame* frame = FrameOf(view))
        frame->FrameWidget()->close();
    // The QPointer turns null when the view is destroyed. The caller's own pointer is dangling
    // from then on and must not be used again.
    EXPECT_TRUE(PumpUntil([&] { return alive.isNull(); })) << "the closed view is still there";
    Drain();
}

Satellite* TableViewFixture::Find(uint32_t number)
{
    Satellite* satellite = nullptr;
    // An unknown number fails the test and leaves the pointer null, which callers have to check.
    EXPECT_TRUE(services_.satellites.Lookup(number, satellite)) << number;
    return satellite;
}

bool TableViewFixture::AddSatellite(ViewBase* view, uint32_t number)
{
    Satellite* satellite = Find(number);
    if (!satellite)
        return false;
    // The view's worker shares the group, so it is changed only under the group lock. Call
    // Recalculate afterwards to see the satellite in the table.
    std::lock_guard lock(view->HandOver().Worker().GroupLock());
    return view->GetSatelliteGroup().AddSatellite(number, satellite);
}

QString TableViewFixture::PrintToPdf(ViewBaseTextual* view, const QString& name)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(TempPath(name));
    printer->setPageSize(QPageSize(QPageSize::A4));
    if (!view->StartPrintTable(printer.get()))
        return {};
    // The job prints through the raw printer pointer, so it has to end before the unique_ptr
    // deletes the printer on return.
    view->WaitForTableJob();
    return TempPath(name);
}

std::string TableViewFixture::SaveCsv(ViewBaseTextual* view, const QString& name)
{
    if (!view->StartSaveTableCsv(TempPath(name)))
        return {};
    view->WaitForTableJob();
    // Opened without text mode, so the CR LF line ends reach the test unchanged. An empty string
    // means that the save did not start or the file could not be opened, or that it was empty.
    QFile file(TempPath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

void KernelTableViewFixture::SetUpTestSuite()
{
    SetProgramFolder(std::string(SKYVANE_BINARY_DIR) + "/bin");
    // The outcome is only stored, so a test that needs the kernels has to check it.
    kernelsLoaded_ = LoadSpiceKernels();
    // The fixture does not hand this catalogue to the services; a test whose view needs bodies
    // sets services_.bodies itself.
    bodies_ = new SPICEBodyCatalog;
    bodies_->LoadBodies();
}

// Runs after the last test of a suite, so no view or service may keep the catalogue's address
// beyond that.
void KernelTableViewFixture::TearDownTestSuite()
{
    delete bodies_;
    bodies_ = nullptr;
}

} // namespace tabletest
