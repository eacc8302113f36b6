/*
 * Keeps the rotor-control registrations in QSettings, one group per ProgID, and answers look-ups
 * from them. Both writers open one scope, read the group's registration history, let the history
 * helpers revise it, store the result and sync to learn whether that worked. Readers all go
 * through ReadScope, which skips unusable groups; listing and look-up differ in which scope they
 * take first. Nothing is cached between calls, so each call sees the settings as they then are.
 */
#include "plugins/common/Catalogue.h"

#include "model/core/NulText.h"

#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>

namespace {

constexpr char kName[] = "Name";
constexpr char kClsid[] = "CLSID";
constexpr char kLibrary[] = "Library";
// The libraries of earlier installs this registration replaced, oldest first.
constexpr char kEarlier[] = "Earlier";
constexpr std::string_view kVersionSuffix = ".1";

std::unique_ptr<QSettings> OpenScope(CatalogueScope scope)
{
    auto settings = std::make_unique<QSettings>(QSettings::NativeFormat,
                                                scope == CatalogueScope::System ? QSettings::SystemScope
                                                                                : QSettings::UserScope,
                                                kCatalogueOrganisation, kCatalogueApplication);
    // A user-scope object would otherwise also read the system's values.
    settings->setFallbacksEnabled(false);
    return settings;
}

QString GroupOf(std::string_view progId)
{
    return QString(kRotorControlsGroup) + '/' + QString::fromUtf8(progId.data(), static_cast<qsizetype>(progId.size()));
}

// The sync writes pending changes out and brings the status up to date; without it a failed write
// would go unnoticed by the caller. A format error ends up as E_FAIL.
HRESULT Finish(QSettings& settings)
{
    settings.sync();
    switch (settings.status()) {
    case QSettings::NoError: return S_OK;
    case QSettings::AccessError: return E_ACCESSDENIED;
    default: return E_FAIL;
    }
}

// The scope's entries in the order the settings list the groups.
std::vector<RotorCatalogueEntry> ReadScope(CatalogueScope scope)
{
    std::vector<RotorCatalogueEntry> entries;
    auto settings = OpenScope(scope);
    settings->beginGroup(kRotorControlsGroup);
    for (const QString& progId : settings->childGroups()) {
        settings->beginGroup(progId);
        const QVariant name = settings->value(kName);
        const std::string clsidText = settings->value(kClsid).toString().toStdString();
        // The CLSID is only a placeholder here; the check below fills it in from the text.
        RotorCatalogueEntry entry{progId.toStdString(), GUID_NULL, name.toString().toStdString(),
                                  WithNulShown(settings->value(kLibrary).toString().toStdString()), scope};
        // The group is closed before the entry is judged, so a skipped entry leaves the nesting
        // right for the next ProgID.
        settings->endGroup();
        if (!name.isValid() || FAILED(GuidFromString(clsidText, entry.clsid)))
            continue;
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Keys that are absent read as empty text and an empty list, so a first registration needs no case
// of its own.
RegistrationHistory ReadHistory(const QSettings& settings, const QString& group)
{
    RegistrationHistory history;
    history.current = WithNulShown(settings.value(group + '/' + kLibrary).toString().toStdString());
    for (const QString& earlier : settings.value(group + '/' + kEarlier).toStringList())
        history.earlier.push_back(WithNulShown(earlier.toStdString()));
    return history;
}

// Uses the full key path, so the caller must have no group open, or the path would nest inside it.
// An empty list removes the key instead of storing an empty value.
void WriteEarlier(QSettings& settings, const QString& group, const RegistrationHistory& history)
{
    QStringList earlier;
    for (const std::string& path : history.earlier)
        earlier.push_back(QString::fromStdString(path));
    if (earlier.isEmpty())
        settings.remove(group + '/' + kEarlier);
    else
        settings.setValue(group + '/' + kEarlier, earlier);
}

// Both scopes, the user's first: the order of look-ups.
std::vector<RotorCatalogueEntry> ReadForLookup()
{
    std::vector<RotorCatalogueEntry> all = ReadScope(CatalogueScope::User);
    std::vector<RotorCatalogueEntry> system = ReadScope(CatalogueScope::System);
    all.insert(all.end(), std::make_move_iterator(system.begin()), std::make_move_iterator(system.end()));
    return all;
}

} // namespace

HRESULT WriteCatalogueEntry(CatalogueScope scope, const RotorPluginIdentity& plugin, const std::string& library)
{
    auto settings = OpenScope(scope);
    if (!settings->isWritable())
        return E_ACCESSDENIED;
    const QString group = GroupOf(plugin.progId);
    // Must be read before the group is removed below, as the removal takes the old Library and
    // Earlier values with it.
    RegistrationHistory history = ReadHistory(*settings, group);
    RecordRegistration(history, library, RegisteredFileExists);
    settings->remove(group);
    settings->beginGroup(group);
    settings->setValue(kName, QString::fromUtf8(plugin.name));
    settings->setValue(kClsid, QString::fromStdString(GuidToString(plugin.clsid)));
    settings->setValue(kLibrary, QString::fromStdString(library));
    settings->endGroup();
    // Comes after endGroup, because WriteEarlier adds the group name itself.
    WriteEarlier(*settings, group, history);
    return Finish(*settings);
}

HRESULT RemoveCatalogueEntry(CatalogueScope scope, std::string_view progId, const RegistrationPathTest& leaving)
{
    auto settings = OpenScope(scope);
    settings->beginGroup(kRotorControlsGroup);
    // childGroups gives names relative to the open group, so the bare ProgID is compared here,
    // while GroupOf builds the full path used further down.
    const bool present = settings->childGroups().contains(QString::fromUtf8(progId.data(), static_cast<qsizetype>(progId.size())));
    settings->endGroup();
    if (!present)
        return S_OK;
    const QString group = GroupOf(progId);
    RegistrationHistory history = ReadHistory(*settings, group);
    // False means the history holds nothing to withdraw, and the stored group stays as it is. This
    // comes before the write check, so a read-only scope with nothing to remove still gives S_OK.
    if (!WithdrawRegistrations(history, leaving, RegisteredFileExists))
        return S_OK;
    if (!settings->isWritable())
        return E_ACCESSDENIED;
    // An empty current library after the withdrawal means that no earlier install is left to take
    // over.
    if (history.current.empty()) {
        settings->remove(group);
    } else {
        // The earlier install's library takes the name back; the class and
        // its name are the plug-in's own, the same in every install.
        settings->setValue(group + '/' + kLibrary, QString::fromStdString(history.current));
        WriteEarlier(*settings, group, history);
    }
    return Finish(*settings);
}

std::vector<RotorCatalogueEntry> ListRotorControls()
{
    std::vector<RotorCatalogueEntry> listed;
    for (CatalogueScope scope : {CatalogueScope::System, CatalogueScope::User}) {
        for (RotorCatalogueEntry& entry : ReadScope(scope)) {
            // Duplicates are judged by CLSID alone, whatever their ProgIDs. The first entry seen
            // stays, so a user entry shows only when the system scope has no entry of that class,
            // and repeats within one scope collapse too.
            bool known = false;
            for (const RotorCatalogueEntry& e : listed)
                known = known || e.clsid == entry.clsid;
            if (!known)
                listed.push_back(std::move(entry));
        }
    }
    return listed;
}

std::string CatalogueSettingsFile(CatalogueScope scope, bool* writable)
{
    auto settings = OpenScope(scope);
    if (writable)
        *writable = settings->isWritable();
    return settings->fileName().toStdString();
}

std::vector<RotorCatalogueEntry> ListRotorControlsIn(CatalogueScope scope)
{
    return ReadScope(scope);
}

// The name as given is tried in both scopes before the suffix is cut, so an entry really stored
// under a name ending in ".1" wins. Otherwise "Skyvane.RotorControl.Rot2Prog.1" is looked up again
// as "Skyvane.RotorControl.Rot2Prog". On failure clsid is left untouched.
HRESULT RotorClsidFromProgId(std::string_view progId, CLSID& clsid)
{
    const std::vector<RotorCatalogueEntry> entries = ReadForLookup();
    // The pointer returned refers into entries, which therefore has to outlive it.
    auto find = [&entries](std::string_view name) -> const RotorCatalogueEntry* {
        for (const RotorCatalogueEntry& e : entries)
            if (e.progId == name)
                return &e;
        return nullptr;
    };
    const RotorCatalogueEntry* found = find(progId);
    // The size must exceed the suffix's, so ".1" alone is never cut down to an empty name.
    if (!found && progId.size() > kVersionSuffix.size() && progId.ends_with(kVersionSuffix))
        found = find(progId.substr(0, progId.size() - kVersionSuffix.size()));
    if (!found)
        return REGDB_E_CLASSNOTREG;
    clsid = found->clsid;
    return S_OK;
}

// Takes the first match in look-up order, so a user entry hides a system one of the same class.
// The match is moved out of a temporary list; entry is unchanged when none is found.
HRESULT FindRotorControl(const CLSID& clsid, RotorCatalogueEntry& entry)
{
    for (RotorCatalogueEntry& e : ReadForLookup()) {
        if (e.clsid == clsid) {
            entry = std::move(e);
            return S_OK;
        }
    }
    return REGDB_E_CLASSNOTREG;
}

// Follows FindRotorControl's order of scopes and writes progId only on success.
HRESULT RotorProgIdFromClsid(const CLSID& clsid, std::string& progId)
{
    RotorCatalogueEntry entry;
    const HRESULT hr = FindRotorControl(clsid, entry);
    if (SUCCEEDED(hr))
        progId = entry.progId;
    return hr;
}
