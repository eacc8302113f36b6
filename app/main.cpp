// Skyvane: the program's entry point.

#include "app/application/CommandLineInfo.h"
#include "app/application/CrashDump.h"
#include "app/application/EndSignals.h"
#include "app/application/MainFrame.h"
#include "app/application/ProductInfo.h"
#include "app/application/RunningCopy.h"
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
#include <QStandardPaths>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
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
    // does not answer runs on private copies of them. A copy whose first
    // holds its documents (starting, a dialog open, asking whether to save)
    // says so, each time it is told to wait.
    RunningCopy running([] { QCoreApplication::exit(0); });
    const QString settingsFile = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                 QStringLiteral("/%1/%2.conf").arg(QLatin1String(QtProfileStore::kOrganization),
                                                                    QLatin1String(QtProfileStore::kApplication));
    const InstanceStart instance = StartSingleInstance(
        settingsFile, QString::fromStdString(UserDataFolder()), QApplication::arguments().mid(1),
        [&running](const QStringList& arguments) { running.HandOver(arguments); }, kHandOverTimeoutMs,
        [] { std::fprintf(stderr, "skyvane: %s\n", LoadStringText(IDS_SECOND_COPY_HELD)); });
    if (instance.result == HandOverResult::Handed)
        return 0;
    MarkStartupStep("single copy");
    running.AttachServer(instance.server.get());
    int exitCode = 0;
    // SIGTERM, SIGINT and SIGHUP end the program as closing its main window does, so
    // the settings and the placement are saved; the signals one end brings
    // together (a closed terminal's two SIGHUPs) ask once. An end asked for
    // while starting waits until the main window is there.
    EndSignalCatcher endSignals;
    endSignals.Install([&running](int count) { running.EndRequested(count); });
    // An end answered by staying (Cancel, a failed save) is done with: the
    // next signal asks again rather than ending at once.
    running.SetEndKept([&endSignals] { endSignals.EndKept(); });
    // From a while after the question is on screen, another signal insists.
    running.SetQuestionShown([&endSignals] { endSignals.QuestionShown(); });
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
        // The services that need only the profile and the reference data;
        // the application object and the main window set the others
        // (app/frame/ProgramServices.h lists them all).
        InstallProgramServices(app.Profile(), referenceData);
        if (const std::optional<int> early = app.InitInstance(commandLine)) {
            running.Ended();
            app.ExitInstance();
            UninstallProgramServices();
            return *early;
        }
        // With the main window made, every service of the list is in place
        // but the Sun's ephemeris, which follows the kernels: one that is not
        // is an error in the message log, not a silent stand-in (an eclipse
        // asked for before the Sun is there the engine reports itself).
        ReportMissingProgramServices();
        if (instance.result == HandOverResult::NoAnswer)
            ReportWarning(LoadStringText(IDS_SECOND_COPY_NO_ANSWER));
        running.Started(*app.Frame());
        exitCode = QApplication::exec();
        running.Ended();
        app.ExitInstance();
        UninstallProgramServices();
    }
    return exitCode;
}
