// Skyvane: the program's entry point.

#include "app/application/CommandLineInfo.h"
#include "app/application/CrashDump.h"
#include "app/application/EndSignals.h"
#include "app/application/MainFrame.h"
#include "app/application/ProductInfo.h"
#include "app/application/SingleInstance.h"
#include "app/application/SkyvaneApp.h"
#include "app/application/StartupTimes.h"
#include "app/application/ViewFactoryRegistry.h"
#include "ui/QtProfileStore.h"
#include "app/frame/ProgramServices.h"
#include "model/core/Paths.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"
#include "views/graphics/maps/WorldMapRegistrations.h"
#include "views/graphics/clocks/ViewClocks.h"
#include "views/graphics/globe/GlobeViews.h"
#include "views/graphics/plots/PlotViews.h"
#include "views/graphics/radar/RadarViews.h"
#include "views/graphics/webmap/WebMapModule.h"
#include "views/graphics/webmap/WebEngineSwitches.h"
#include "views/tables/TableViews.h"
#include "tracking/view/TrackingViews.h"
#include "views/graphics/reference/ReferenceData.h"

#include <QApplication>
#include <QMainWindow>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Window placement, snapping and the splash need window positions, which a
// Wayland session does not give a program: ask for X11 there unless the user
// chose a platform.
void PreferX11OnWayland()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform)
        return;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* session = std::getenv("XDG_SESSION_TYPE");
    if ((wayland && *wayland) || (session && std::strcmp(session, "wayland") == 0))
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
}

} // namespace

int main(int argc, char** argv)
{
    MarkStartupStep("main");
    InstallCrashDumpHandler(product::Version(), CrashDumpFolder());

    // Registration has no counterpart here: it ends before any window or file.
    {
        const CommandLineInfo early = CommandLineInfo::Parse(argc, argv);
        if (early.HasSwitch(CommandLineInfo::kRegServer) || early.HasSwitch(CommandLineInfo::kUnregServer))
            return 0;
    }

    PreferX11OnWayland();
    // The web map's engine shares its GL contexts; Qt asks for this before the
    // application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The web map's browser reads what follows --webEngineArgs: remote
    // debugging is not offered that way either.
    webengine_switches::TakeRemoteDebuggingOutOfArguments(argc, argv);
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QString::fromLatin1(QtProfileStore::kOrganization));
    QApplication::setApplicationName(QString::fromStdString(product::Name()));
    QApplication::setApplicationVersion(QString::fromLatin1(product::Version()));
    MarkStartupStep("application object");

    // Qt has taken its own options out of argv by now.
    const CommandLineInfo commandLine = CommandLineInfo::Parse(argc, argv);

    // One copy per profile: a second one hands its documents to the first
    // and ends. Before anything reads the settings, since a copy whose first
    // does not answer runs on private copies of them.
    CSkyvaneApp* running = nullptr;
    QStringList pendingDocuments;
    const auto openHanded = [&running, &pendingDocuments](const QStringList& arguments, bool raise) {
        // The second copy's command line read as this copy reads its own.
        std::vector<std::string> handed;
        for (const QString& argument : arguments)
            handed.push_back(argument.toStdString());
        if (const std::string document = CommandLineInfo::Parse(handed).FileName(); !document.empty())
            pendingDocuments.append(QString::fromStdString(document));
        MainFrame* frame = running ? running->Frame() : nullptr;
        if (!frame)
            return; // still starting: opened once the main window is there
        for (const QString& document : std::exchange(pendingDocuments, {}))
            frame->OpenDocument(document);
        if (QMainWindow* window = frame->Window(); window && raise) {
            window->raise();
            window->activateWindow();
        }
    };
    const QString settingsFile = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                 QStringLiteral("/%1/%2.conf").arg(QLatin1String(QtProfileStore::kOrganization),
                                                                    QLatin1String(QtProfileStore::kApplication));
    const InstanceStart instance = StartSingleInstance(settingsFile, QString::fromStdString(UserDataFolder()),
                                                       QApplication::arguments().mid(1),
                                                       [&openHanded](const QStringList& arguments) {
                                                           openHanded(arguments, true);
                                                       });
    if (instance.result == HandOverResult::Handed)
        return 0;
    MarkStartupStep("single copy");
    // Documents are handed over only to a copy that shows them: one still
    // starting (it opens them with its main window) or one with its main
    // window, never one that is ending.
    bool ending = false;
    if (instance.server)
        instance.server->SetAcceptance([&running, &ending] {
            if (ending)
                return false;
            return !running || (running->Frame() && running->Frame()->Window());
        });
    int exitCode = 0;
    // SIGTERM, SIGINT and SIGHUP end the program as closing its main window does, so
    // the settings and the placement are saved. An end asked for while
    // starting waits until the main window is there.
    int endRequests = 0;
    EndSignalCatcher endSignals;
    // The first request closes the main window as the user does (which may
    // ask to save); a later one, or one without a main window, ends the
    // event loop whatever waits (and the catcher ends the process if that
    // does not do it).
    const auto endProgram = [&running, &endRequests] {
        QMainWindow* window = running && running->Frame() ? running->Frame()->Window() : nullptr;
        if (endRequests <= 1 && window && window->isVisible()) {
            window->close();
            return;
        }
        QCoreApplication::exit(0);
    };
    endSignals.Install([&running, &endRequests, &endProgram](int count) {
        endRequests = count;
        if (running)
            endProgram();
    });
    // Coastlines, borders, stars and constellations: loaded by start-up,
    // unchanged afterwards, alive until the program ends.
    ReferenceData referenceData;
    // Every kind of view, one line per family (the space-weather view comes
    // with its tool, below).
    const ViewRegistrations families[] = {
        WorldMapRegistrations(),
        PlotViewRegistrations(),
        RadarViewRegistrations(&referenceData),
        GlobeViewRegistrations(),
        WebMapModuleRegistrations(),
        ClockViewRegistrations(),
        TableViewRegistrations(),
        TrackingViewRegistrations(),
    };
    for (const ViewRegistrations& family : families)
        ViewFactoryRegistry::Instance().Register(family);
    {
        CSkyvaneApp app;
        // Every service the views, editors and tools use, in one list
        // (app/frame/ProgramServices.cpp).
        InstallProgramServices(app.Profile(), referenceData);
        if (const std::optional<int> early = app.InitInstance(commandLine)) {
            app.ExitInstance();
            UninstallProgramServices();
            return *early;
        }
        // With the main window made, every service is in place: one that is
        // not is an error in the message log, not a silent stand-in.
        ReportMissingProgramServices();
        if (instance.result == HandOverResult::NoAnswer)
            ReportWarning(LoadStringText(IDS_SECOND_COPY_NO_ANSWER));
        running = &app;
        // The close of the main window ends the program, whatever floats.
        app.Frame()->SetEndHandler([&ending] {
            ending = true;
            QCoreApplication::exit(0);
        });
        openHanded({}, false);
        if (endRequests > 0)
            QTimer::singleShot(0, endProgram);
        exitCode = QApplication::exec();
        ending = true;
        running = nullptr;
        app.ExitInstance();
        UninstallProgramServices();
    }
    return exitCode;
}
