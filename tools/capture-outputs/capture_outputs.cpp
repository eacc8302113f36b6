// capture_outputs <output folder> [<element-set and observer folder>]
//
// Starts the application in-process as the program does (main window, view
// families, reference data), on private settings and user-data folders with a
// fixed catalogue and observers, opens one view of every registered kind at a
// fixed, paused view time and writes what the views give out: the window's
// picture, the saved picture or exported text, the printed page, the replies
// to a fixed script of remote commands, and the document saved with every
// view open (and once more after reading it back). Two builds captured into
// two folders compare byte for byte (README.md).
//
// Left out: the web map (its browser engine is a module that draws
// asynchronously in another process) and the decays view (it downloads from
// the internet on its first recalculation).

#include "app/application/CommandLineInfo.h"
#include "app/application/MainFrame.h"
#include "app/application/SkyvaneApp.h"
#include "app/application/ViewFactoryRegistry.h"
#include "app/frame/AppGraphicServices.h"
#include "app/frame/InstalledTools.h"
#include "app/frame/MainFrameWindow.h"
#include "app/remote/RemoteCommands.h"
#include "app/workspace/Workspace.h"
#include "app/workspace/WorkspaceDocument.h"
#include "model/acquisition/GPDataReaders.h"
#include "model/observers/ObserverRegistry.h"
#include "ui/QtProfileStore.h"
#include "views/framework/ViewBase.h"
#include "views/framework/output/ViewOutputCommands.h"
#include "views/framework/picture/PictureFrame.h"
#include "views/graphics/clocks/ViewClocks.h"
#include "views/graphics/globe/GlobeViews.h"
#include "views/graphics/maps/WorldMapRegistrations.h"
#include "views/graphics/plots/PlotViews.h"
#include "views/graphics/radar/RadarViews.h"
#include "views/graphics/reference/ReferenceData.h"
#include "views/tables/TableViews.h"
#include "tracking/view/TrackingViews.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPageLayout>
#include <QPageSize>
#include <QPixmap>
#include <QPrinter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// 2024-01-01 18:00 UTC, six hours after the test element sets' epoch.
constexpr double kViewDate = 2460311.25;
constexpr const char* kViewDateText = "2460311.25";

// Kinds whose output cannot be captured here (see the top of the file).
const std::set<std::string> kSkippedKinds = {"ViewGoogleMapsEmbedded", "ViewWebMap", "ViewDecays"};

template <class Condition>
bool PumpUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::minutes(3))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void Drain()
{
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Answers every output dialog with the next file names and fixed choices.
class CaptureDialogs final : public ViewExportDialogs {
public:
    bool ChoosePrinter(ViewBase&, QPrinter& printer) override
    {
        chosen = pdfPath;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfPath);
        printer.setResolution(150);
        printer.setPageLayout(QPageLayout(QPageSize(QSize(842, 595), QStringLiteral("Page"), QPageSize::ExactMatch),
                                          QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        printer.setFullPage(true);
        printer.setCreator(QStringLiteral("capture"));
        return true;
    }
    QString ChooseSaveFile(const std::vector<std::pair<QString, QString>>&, int) override
    {
        chosen = textPath;
        return textPath;
    }
    bool ChooseImage(ViewBase&, const QRect&, QString& path, QString& encoder, SaveImageOptions& options) override
    {
        chosen = imagePath;
        path = imagePath;
        encoder = QStringLiteral("png");
        options.width = 960;
        options.height = 600;
        options.timestamp = 1;
        options.timestampFontSize = 2;
        options.timestampColor = 0x00FFFF;
        return true;
    }
    bool ChooseMovie(ViewBase&, const QRect&, QString&, SaveMovieOptions&) override { return false; }

    QString pdfPath, textPath, imagePath, chosen;
};

std::vector<ViewBase*> OpenViews()
{
    Workspace* workspace = Workspace::Current();
    if (!workspace)
        return {};
    std::vector<ViewBase*> views = workspace->MdiViews();
    for (ViewBase* view : workspace->FloatingViews())
        views.push_back(view);
    return views;
}

// A drawing view: two new frames of its own after a request, the second of
// which cannot carry the state before it. A recalculation count would not do:
// a view can count one without publishing a frame (a covered window, a
// frame still on its way), and the picture then shows whatever came before.
// False for a view that publishes no picture.
bool SettleFrames(ViewBase& view)
{
    const auto pictureOf = [&view] { return std::dynamic_pointer_cast<const PictureFrame>(view.HandOver().CurrentResult()); };
    if (!pictureOf())
        return false;
    ViewWorker& worker = view.HandOver().Worker();
    for (int i = 0; i < 2; ++i) {
        const auto old = pictureOf();
        const long before = worker.Recalculations();
        worker.RequestRecalc();
        const auto drawn = [&] {
            const auto frame = pictureOf();
            return frame && frame != old && !frame->image.isNull();
        };
        // A view whose picture would not change draws nothing (a paused
        // clock): a recalculation finished, its posted result delivered and
        // still no new frame means the one shown is current. The result is
        // posted before the count goes up, so the drain delivers it.
        if (!PumpUntil([&] { return drawn() || (worker.Recalculations() > before && !worker.Recalculating()); }))
            std::fprintf(stderr, "capture: %s drew no new frame\n", qPrintable(view.GetViewClassName()));
        Drain();
        if (!drawn())
            PumpUntil(drawn, std::chrono::seconds(1));
    }
    return true;
}

// The view's window on top and wholly inside the main window: a covered
// view sleeps and releases its picture, which would then come from
// whichever frame it drew before it was covered.
void BringToFront(ViewBase& view)
{
    for (QWidget* w = &view; w; w = w->parentWidget())
        if (auto* child = qobject_cast<QMdiSubWindow*>(w)) {
            child->move(0, 0);
            child->raise();
            if (QMdiArea* area = child->mdiArea())
                area->setActiveSubWindow(child);
            break;
        }
    view.window()->raise();
    Drain();
}

// Two recalculations after the last change, each finished, and what they
// posted delivered (a drawing view: two new frames).
void Settle(ViewBase& view)
{
    BringToFront(view);
    Drain();
    ViewWorker& worker = view.HandOver().Worker();
    if (!worker.IsStarted())
        return;
    if (!SettleFrames(view)) {
        for (int i = 0; i < 2; ++i) {
            const long before = worker.Recalculations();
            worker.RequestRecalc();
            if (!PumpUntil([&] { return worker.Recalculations() > before && !worker.Recalculating(); }))
                std::fprintf(stderr, "capture: %s did not settle\n", qPrintable(view.GetViewClassName()));
            Drain();
        }
    }
    // A result the worker posted last may still be on its way: the shown
    // result unchanged for a second of events (at most five: a clock ticks).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    auto shown = view.HandOver().CurrentResult();
    auto since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end && std::chrono::steady_clock::now() - since < std::chrono::seconds(1)) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (view.HandOver().CurrentResult() != shown) {
            shown = view.HandOver().CurrentResult();
            since = std::chrono::steady_clock::now();
        }
    }
}

// Runs one output command; when it chose a file, waits for the view's jobs
// and the file. Returns the file written, or empty.
QString RunOutput(ViewBase& view, CaptureDialogs& dialogs, void (ViewOutput::*command)())
{
    dialogs.chosen.clear();
    (view.Output().*command)();
    const QString path = dialogs.chosen;
    if (path.isEmpty())
        return {};
    Drain();
    PumpUntil([&] { return view.HandOver().Worker().JobIdleEvent().IsSet(); });
    if (!PumpUntil([&] { return QFileInfo::exists(path); }, std::chrono::seconds(60)))
        std::fprintf(stderr, "capture: %s wrote no %s\n", qPrintable(view.GetViewClassName()), qPrintable(path));
    Drain();
    return path;
}

class ReplyLog {
public:
    explicit ReplyLog(const fs::path& path) : out_(path, std::ios::binary) {}
    void Run(const RemoteCommandHost& host, const std::string& line)
    {
        std::string reply;
        const bool ok = ExecuteRemoteCommand(host, line, reply);
        out_ << line << "\n  -> " << (ok ? 1 : 0) << " " << reply << "\n";
    }
    void Direct(ViewBase& view, const QString& command)
    {
        QString reply;
        const bool ok = view.ExecuteCommand(command, reply);
        out_ << view.GetViewClassName().toStdString() << " direct " << command.toStdString() << "\n  -> "
             << (ok ? 1 : 0) << " " << reply.toStdString() << "\n";
    }
    void Note(const std::string& text) { out_ << text << "\n"; }

private:
    std::ofstream out_;
};

void ImportElementSets(CSkyvaneApp& app, const fs::path& data)
{
    for (const char* file : {"satellites/pass_cases.tle", "eclipses/real_sets.tle", "approaches/pairs.tle"})
        if (!GPReadFromFile::ImportFile((data / file).string(), CatalogRecordSink(app.Satellites())))
            std::fprintf(stderr, "capture: %s not imported\n", (data / file).c_str());
}

std::vector<uint32_t> CatalogNumbers(CSkyvaneApp& app)
{
    std::vector<uint32_t> numbers;
    app.Satellites().ForEach([&](uint32_t number, Satellite*) { numbers.push_back(number); });
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Every observer of the database, the centre on the first observer, every
// satellite by command, the view time paused at the fixed date. The centre
// comes before the satellites, so that no frame drawn on the way is centred
// elsewhere (a map's tracks are reused between frames of the same centre).
void Populate(CSkyvaneApp& app, ViewBase& view, const std::vector<uint32_t>& numbers, ReplyLog& log)
{
    view.Time().SetPaused(true, kViewDate);
    {
        std::lock_guard lock(view.HandOver().Worker().GroupLock());
        std::vector<uint32_t> ids;
        app.Observers().Database().ForEach([&](uint32_t id, Observer&) { ids.push_back(id); });
        std::sort(ids.begin(), ids.end());
        for (uint32_t id : ids) {
            Observer* observer = nullptr;
            if (app.Observers().Database().Lookup(id, observer) && observer)
                view.GetObserverGroup().AddObserver(id, observer);
        }
    }
    log.Direct(view, QStringLiteral("CENTER_OBSERVER|Greenwich"));
    for (uint32_t number : numbers)
        log.Direct(view, QStringLiteral("ADD_SATELLITE|%1").arg(number));
}

void ViewScript(const RemoteCommandHost& host, ReplyLog& log, const std::string& name)
{
    const std::string date = kViewDateText;
    const std::vector<std::string> commands = {
        "GET_CENTER",         "AOSLOS|25544|" + date,      "AOSLOS_ORBITNUMBER|25544|" + date,
        "AOSLOS|40001|" + date, "POSITION|25544",          "RANGE|25544",
        "LON_LAT_ALT|25544|" + date, "LON_LAT_ALT|40002|" + date, "ORBITNUMBER|25544",
        "POSITION|40001",     "RANGE|40002",               "GET_TIME_OFFSET_SECONDS"};
    for (const std::string& command : commands)
        log.Run(host, name + "|" + command);
}

void GlobalScript(const RemoteCommandHost& host, ReplyLog& log, const std::vector<uint32_t>& numbers)
{
    for (uint32_t number : numbers) {
        log.Run(host, "GP|GET|" + std::to_string(number));
        log.Run(host, "TLE|GETTLE|" + std::to_string(number));
    }
    log.Run(host, "GP|GET|99999");
    log.Run(host, "TLE|GETTLE|99999");
    log.Run(host, "No Such View|GET_CENTER");
}

std::string TwoDigits(size_t n)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02zu", n);
    return text;
}

int Capture(CSkyvaneApp& app, const fs::path& out, const fs::path& data)
{
    ImportElementSets(app, data);
    const std::vector<uint32_t> numbers = CatalogNumbers(app);
    MainFrame* frame = app.Frame();
    Workspace* workspace = Workspace::Current();
    if (!frame || !workspace) {
        std::fprintf(stderr, "capture: no main window\n");
        return 1;
    }
    if (QMainWindow* window = frame->Window()) {
        window->resize(1400, 900);
        Drain();
    }

    RemoteCommandHost host;
    host.catalog = &app.Satellites();
    host.viewCommand = [frame](const std::string& topic, const std::string& arguments, std::string& reply) {
        QString text;
        const bool ok = frame->ExecuteViewCommand(QString::fromStdString(topic), QString::fromStdString(arguments), text);
        reply = text.toStdString();
        return ok;
    };
    ReplyLog log(out / "remote.txt");
    std::ofstream kinds(out / "kinds.txt", std::ios::binary);

    // One view of every kind, in the order of the element names.
    std::vector<std::string> names;
    for (const ViewRegistration& registration : ViewFactoryRegistry::Instance().Registrations())
        names.push_back(registration.elementName);
    std::sort(names.begin(), names.end());
    std::vector<std::pair<std::string, ViewBase*>> made;
    for (const std::string& name : names) {
        if (kSkippedKinds.count(name)) {
            kinds << name << " skipped\n";
            continue;
        }
        const std::vector<ViewBase*> before = OpenViews();
        if (!ViewFactoryRegistry::Instance().Create(name, nullptr)) {
            kinds << name << " not made\n";
            continue;
        }
        Drain();
        ViewBase* view = nullptr;
        for (ViewBase* candidate : OpenViews())
            if (std::find(before.begin(), before.end(), candidate) == before.end())
                view = candidate;
        if (!view) {
            kinds << name << " not found\n";
            continue;
        }
        kinds << name << " " << view->GetViewClassName().toStdString() << "\n";
        view->SetName(QString::fromStdString("Capture " + name));
        log.Note("== " + name);
        Populate(app, *view, numbers, log);
        made.emplace_back(name, view);
    }

    CaptureDialogs dialogs;
    SetViewExportDialogs(&dialogs);
    size_t index = 0;
    for (auto& [name, view] : made) {
        const std::string stem = (out / (TwoDigits(++index) + "-" + name)).string();
        Settle(*view);
        view->grab().toImage().convertToFormat(QImage::Format_RGB32).save(QString::fromStdString(stem + ".screen.png"),
                                                                           "PNG");
        dialogs.imagePath = QString::fromStdString(stem + ".picture.png");
        dialogs.textPath = QString::fromStdString(stem + ".export.csv");
        dialogs.pdfPath = QString::fromStdString(stem + ".print.pdf");
        RunOutput(*view, dialogs, &ViewOutput::SaveViewToFile);
        RunOutput(*view, dialogs, &ViewOutput::PrintView);
        log.Note("== " + name);
        ViewScript(host, log, view->Name().toStdString());
    }
    GlobalScript(host, log, numbers);

    const QString document = QString::fromStdString((out / "document.skv").string());
    const QString again = QString::fromStdString((out / "document-reread.skv").string());
    if (!workspace->Document().SaveDocument(document))
        std::fprintf(stderr, "capture: the document was not saved\n");
    workspace->DestroyAllFrames();
    Drain();
    PumpUntil([&] { return !workspace->HasViews() && workspace->RetiredViews() == 0; });
    if (!workspace->Document().OpenDocument(document))
        std::fprintf(stderr, "capture: the document was not read back\n");
    Drain();
    if (!workspace->Document().SaveDocument(again))
        std::fprintf(stderr, "capture: the document read back was not saved\n");
    workspace->DestroyAllFrames();
    PumpUntil([&] { return !workspace->HasViews() && workspace->RetiredViews() == 0; });
    SetViewExportDialogs(nullptr);
    return 0;
}

// Private user data (the test observers), settings, home, cache and runtime
// folders under root: the capture never reads or writes the user's own.
void PrepareFolders(const fs::path& root, const fs::path& data)
{
    for (const char* folder : {"user", "config", "config-dirs", "data", "cache", "home", "runtime"})
        fs::create_directories(root / folder);
    fs::permissions(root / "runtime", fs::perms::owner_all);
    for (const char* file : {"ObsValues.xml", "ObsGroups.xml", "HrznMasks.xml"})
        fs::copy_file(data / "observers" / file, root / "user" / file, fs::copy_options::overwrite_existing);
    ::setenv("SKYVANE_DATA_HOME", (root / "user").c_str(), 1);
    ::setenv("HOME", (root / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (root / "config-dirs").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    ::setenv("TZ", "UTC", 1);
    ::setenv("LANG", "C.UTF-8", 1);
}

// The documents name files below the user-data folder (the rotor log's),
// which is new for every capture: written as one fixed name, so that two
// captures compare.
void MaskProfileFolder(const fs::path& file, const fs::path& root)
{
    std::string text;
    {
        std::ifstream in(file, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string from = root.string();
    const std::string to = "/capture-profile";
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: capture_outputs <output folder> [<test data folder>]\n");
        return 2;
    }
    const fs::path out = fs::absolute(argv[1]);
    const fs::path data = fs::absolute(argc > 2 ? argv[2] : CAPTURE_DEFAULT_DATA);
    fs::create_directories(out);
    // A folder of this capture's own: two captures at once keep apart.
    std::string pattern = (fs::temp_directory_path() / "skyvane-capture-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("capture: no profile folder");
        return 1;
    }
    const fs::path root(pattern);
    PrepareFolders(root, data);

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    QApplication::setOrganizationName(QString::fromLatin1(QtProfileStore::kOrganization));
    QApplication::setApplicationName(QStringLiteral("Skyvane"));

    SetMainFrameFactory(CMainFrame::Factory());
    InstallShellTools();
    ReferenceData referenceData;
    InstallReferenceDataLoaders(referenceData, CSkyvaneApp::Services());
    CSkyvaneApp::Services().loadBoundaries = [&referenceData] {
        referenceData.LoadBoundaries();
        AppGraphicServices::Instance().TakeBoundaries(referenceData);
    };
    const ViewRegistrations families[] = {
        WorldMapRegistrations(),       PlotViewRegistrations(), RadarViewRegistrations(&referenceData),
        GlobeViewRegistrations(),      ClockViewRegistrations(), TableViewRegistrations(),
        TrackingViewRegistrations(),
    };
    for (const ViewRegistrations& family : families)
        ViewFactoryRegistry::Instance().Register(family);

    int result = 1;
    {
        CSkyvaneApp app;
        if (const std::optional<int> early = app.InitInstance(CommandLineInfo::Parse({"-nosplash"}))) {
            app.ExitInstance();
            std::fprintf(stderr, "capture: start-up ended early (%d)\n", *early);
            return 1;
        }
        if (!PumpUntil([&] { return app.KernelsLoaded() && !app.IsStarting(); }))
            std::fprintf(stderr, "capture: start-up did not finish\n");
        Drain();
        result = Capture(app, out, data);
        app.ExitInstance();
        for (const char* document : {"document.skv", "document-reread.skv"})
            MaskProfileFolder(out / document, root);
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return result;
}
