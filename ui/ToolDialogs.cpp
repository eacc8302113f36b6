#include "ui/ToolDialogs.h"

#include "ui/FrameCommands.h"

#include <array>
#include <map>

namespace {

using namespace frame_command;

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

constexpr std::array<ForwardedCommand, 26> kForwardedCommands = {{
    {kUpdateGPData, kAutomatedGPUpdate, "update now"},
    {kUpdateGPDataFromFile, kAutomatedGPUpdate, "update from file"},
    {32787, kObservers, "new observer"},
    {32799, kObservers, "new group"},
    {32789, kObservers, "rename/edit"},
    {32791, kObservers, "apply"},
    {32792, kObservers, "cancel"},
    {32790, kObservers, "delete"},
    {32914, kObservers, "copy"},
    {32801, kSatellites, "new group"},
    {32798, kSatellites, "rename/edit"},
    {32795, kSatellites, "delete"},
    {32912, kSatellites, "copy"},
    {32856, kHorizonMasks, "new mask"},
    {32857, kHorizonMasks, "apply"},
    {32855, kHorizonMasks, "cancel"},
    {32859, kHorizonMasks, "delete mask"},
    {32860, kHorizonMasks, "insert entry after"},
    {32862, kHorizonMasks, "insert entry before"},
    {32864, kHorizonMasks, "delete entry"},
    {32866, kHorizonMasks, "zoom in"},
    {32867, kHorizonMasks, "zoom out"},
    {32877, kConfigureWebsites, "new website"},
    {32880, kConfigureWebsites, "apply"},
    {32879, kConfigureWebsites, "cancel edit"},
    {32881, kConfigureWebsites, "delete website"},
}};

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
    for (const ForwardedCommand& row : kForwardedCommands)
        if (row.commandId == commandId)
            return row.ownerCommandId;
    return 0;
}

void RegisterToolDialog(int commandId, ToolDialogFactory factory)
{
    if (factory)
        Factories()[commandId] = std::move(factory);
    else
        Factories().erase(commandId);
}

ToolDialogFactory ToolDialogFactoryOf(int commandId)
{
    const auto it = Factories().find(commandId);
    return it == Factories().end() ? ToolDialogFactory{} : it->second;
}

void SetTimeSyncHooks(TimeSyncHooks hooks) { Hooks() = std::move(hooks); }

const TimeSyncHooks& GetTimeSyncHooks() { return Hooks(); }

void SetWebLinksMenuBuilder(std::function<void(QMenu*)> builder) { WebLinksBuilder() = std::move(builder); }

const std::function<void(QMenu*)>& GetWebLinksMenuBuilder() { return WebLinksBuilder(); }
