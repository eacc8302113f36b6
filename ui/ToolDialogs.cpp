/*
 * Holds the fixed tables of tool dialogs and forwarded commands, together with the factories, time
 * hooks and menu builder that other code installs at run time. A forwarded command is resolved in
 * two lookups: OwnerOfCommand gives the command that shows its dialog, and ToolDialogFactoryOf
 * gives the function registered under that command. The run-time state is shared by the whole
 * program and has no locking.
 */
#include "ui/ToolDialogs.h"

#include "ui/CommandIds.h"
#include "ui/CommandState.h"

#include <array>
#include <map>

namespace {

using namespace command_id;

constexpr std::array<ToolDialogEntry, 12> kToolDialogs = {{
    {kMessages, "MessagesDlg", 148},
    {kSatelliteInformation, "SatelliteInfoDlg", 173},
    {kSatellites, "SatelliteEdit", 145},
    {kObservers, "ObserverEdit", 130},
    {kHorizonMasks, "HorizonMaskEdit", 207},
    {kAutomatedTimeSync, "CChronolink", 132},
    {kAutomatedGPUpdate, "CTLEUpdate", 152},
    {kConnections, "Connections", 182},
    {kSpaceWeather, "SpaceWeather", 219},
    {kSatelliteCreation, "SatelliteCreation", 187},
    {kConfigureWebsites, "WebsiteEdit", 211},
    {kGlobalSettings, "GlobalSettingsDlg", 151},
}};

// Every owner here must also have a row in kToolDialogs. The array size is explicit, so change it
// with the rows: too small a number does not compile, and too large a one leaves zeroed rows at
// the end.
constexpr std::array<ForwardedCommand, 26> kForwardedCommands = {{
    {kUpdateGPData, kAutomatedGPUpdate, "update now"},
    {kUpdateGPDataFromFile, kAutomatedGPUpdate, "update from file"},
    {kObserverNew, kObservers, "new observer"},
    {kObserverNewGroup, kObservers, "new group"},
    {kObserverRename, kObservers, "rename/edit"},
    {kObserverApply, kObservers, "apply"},
    {kObserverCancel, kObservers, "cancel"},
    {kObserverDelete, kObservers, "delete"},
    {kObserverCopy, kObservers, "copy"},
    {kSatelliteNewGroup, kSatellites, "new group"},
    {kSatelliteRename, kSatellites, "rename/edit"},
    {kSatelliteDelete, kSatellites, "delete"},
    {kSatelliteCopy, kSatellites, "copy"},
    {kHorizonMaskNew, kHorizonMasks, "new mask"},
    {kHorizonMaskApply, kHorizonMasks, "apply"},
    {kHorizonMaskCancel, kHorizonMasks, "cancel"},
    {kHorizonMaskDelete, kHorizonMasks, "delete mask"},
    {kHorizonMaskInsertAfter, kHorizonMasks, "insert entry after"},
    {kHorizonMaskInsertBefore, kHorizonMasks, "insert entry before"},
    {kHorizonMaskDeleteEntry, kHorizonMasks, "delete entry"},
    {kHorizonMaskZoomIn, kHorizonMasks, "zoom in"},
    {kHorizonMaskZoomOut, kHorizonMasks, "zoom out"},
    {kWebsiteNew, kConfigureWebsites, "new website"},
    {kWebsiteApply, kConfigureWebsites, "apply"},
    {kWebsiteCancel, kConfigureWebsites, "cancel edit"},
    {kWebsiteDelete, kConfigureWebsites, "delete website"},
}};

// The map is built on first call, so a registration made during static initialisation elsewhere
// still finds it ready. The two accessors below work the same way.
std::map<int, ToolDialogFactory>& Factories()
{
    static std::map<int, ToolDialogFactory> factories;
    return factories;
}

std::function<void(QMenu*)>& WebLinksBuilder()
{
    static std::function<void(QMenu*)> builder;
    return builder;
}

TimeSyncHooks& Hooks()
{
    static TimeSyncHooks hooks;
    return hooks;
}

} // namespace

std::span<const ToolDialogEntry> ToolDialogTable() { return kToolDialogs; }

std::span<const ForwardedCommand> ForwardedCommandTable() { return kForwardedCommands; }

int OwnerOfCommand(int commandId)
{
    // Only forwarded commands match: kObserverCopy gives kObservers, while kObservers itself gives
    // 0.
    for (const ForwardedCommand& row : kForwardedCommands)
        if (row.commandId == commandId)
            return row.ownerCommandId;
    return 0;
}

void RegisterToolDialog(int commandId, ToolDialogFactory factory)
{
    // Registering a command again replaces its earlier factory, and an empty function removes the
    // entry, so the map holds no empty factories.
    if (factory)
        Factories()[commandId] = std::move(factory);
    else
        Factories().erase(commandId);
}

ToolDialogFactory ToolDialogFactoryOf(int commandId)
{
    // find is used because operator[] would insert an empty factory for each unknown command. The
    // caller gets a copy, which a later registration does not change.
    const auto it = Factories().find(commandId);
    return it == Factories().end() ? ToolDialogFactory{} : it->second;
}

void SetTimeSyncHooks(TimeSyncHooks hooks)
{
    // The hooks are stored before the notification, so a listener that reads them again sees the
    // new ones.
    Hooks() = std::move(hooks);
    // The time commands' enabling and shield follow the hooks.
    NotifyCommandStateChanged();
}

// This refers to the live hooks, so a reference that is kept sees later changes.
const TimeSyncHooks& GetTimeSyncHooks() { return Hooks(); }

void SetWebLinksMenuBuilder(std::function<void(QMenu*)> builder) { WebLinksBuilder() = std::move(builder); }

const std::function<void(QMenu*)>& GetWebLinksMenuBuilder() { return WebLinksBuilder(); }
