// MeosAntennaDriver: the plug-in of the Spacetec MEOS antenna control unit.
// CRotor is the Qt-free MeosRotor plus the settings widget (Edit, Apply) and
// the program's HTTP trust setting.

#include "plugins/meos/MeosIdentity.h"
#include "plugins/meos/MeosRotor.h"
#include "plugins/meos/Properties.h"

#include "plugins/common/Catalogue.h"
#include "model/core/NulText.h"
#include "plugins/common/PluginText.h"
#include "plugins/common/RotorPlugin.h"
#include "plugins/common/RotorPropertiesHolder.h"

#include <QSettings>

namespace {

constexpr RotorPluginIdentity kIdentity{kMeosClsid, "Skyvane.RotorControl.MEOS", "Spacetec MEOS"};

QString ToQString(const std::u16string& text) { return QString::fromStdU16String(text); }

class CRotor final : public MeosRotor {
public:
    explicit CRotor(IUnknown* outer) : MeosRotor(outer) {}

    HRESULT Edit(QWidget** widget, QWidget* parent) override
    {
        return properties_.Edit(widget, [&] {
            auto made = std::make_unique<CProperties>(parent);
            const Settings settings = CurrentSettings();
            made->SetUrl(ToQString(settings.host));
            made->SetPort(settings.port);
            made->SetSecure(settings.ssl);
            made->SetLogFolder(ToQString(settings.logFolder));
            return made;
        });
    }

    HRESULT Apply(BSTR* message) override
    {
        HRESULT hr = S_OK;
        CProperties* shown = properties_.ForApply(message, hr);
        if (!shown)
            return hr;
        const bool changed = StoreAppliedSettings(shown->GetUrl().toStdU16String(), shown->GetPort(),
                                                  shown->GetSecure(), shown->GetLogFolder().toStdU16String());
        // Only a new connection restarts the threads; a new log folder is
        // taken by the running telemetry thread with its next record.
        return changed ? StartWorkers() : E_FAIL;
    }

protected:
    void ShowProperty(int property) override
    {
        CProperties* shown = properties_.Current();
        if (!shown)
            return;
        const Settings settings = CurrentSettings();
        switch (property) {
        case kUrl: shown->SetUrl(ToQString(settings.host)); break;
        case kPort: shown->SetPort(settings.port); break;
        case kSsl: shown->SetSecure(settings.ssl); break;
        case kLog: shown->SetLogFolder(ToQString(settings.logFolder)); break;
        default: break;
        }
    }

    // The trust setting of the program's downloads: section HTTP, CA_FILE.
    std::string HttpCaFile() const override
    {
        const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kCatalogueOrganisation,
                                 kCatalogueApplication);
        return WithNulShown(settings.value(QStringLiteral("HTTP/CA_FILE")).toString().toStdString());
    }

private:
    RotorPropertiesHolder<CProperties> properties_;
};

} // namespace

const RotorPluginIdentity& ThisRotorPlugin() { return kIdentity; }

HRESULT CreateRotorObject(IUnknown* outer, REFIID iid, void** object)
{
    return CreateComObject<CRotor>(outer, iid, object);
}
