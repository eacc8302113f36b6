// Registration through the plug-ins' own exports, in both settings scopes of
// a temporary folder, and what the host's catalogue makes of it.
#include "PluginTestEnvironment.h"
#include "PluginTestIds.h"

#include "plugins/common/Catalogue.h"
#include "plugins/common/PluginLoader.h"
#include "plugins/common/RotorControl.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <cstdlib>

namespace {

// Resolves links and relative parts, so the result can be compared as text with the path the
// plug-in stored for itself. When realpath fails, for example because the file is missing, the
// path comes back as it was given.
std::string Canonical(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? resolved : path;
}

// Opens one scope by itself. With fallbacks left on, a key missing from the user scope would be
// looked up in the system scope too, and the checks that a scope is empty would see the other
// scope's entries. A QSettings cannot be copied or moved, hence the pointer.
std::unique_ptr<QSettings> ScopeSettings(QSettings::Scope scope)
{
    auto s = std::make_unique<QSettings>(QSettings::NativeFormat, scope, kCatalogueOrganisation, kCatalogueApplication);
    s->setFallbacksEnabled(false);
    return s;
}

class Registration : public ::testing::Test {
protected:
    // Both libraries stay open for the whole test, so their exports are called directly and not
    // through the host's loader. A failed assertion here skips the test body, but TearDown still
    // runs.
    void SetUp() override
    {
        PluginTestSettings::Instance().Clear();
        std::string error;
        ASSERT_EQ(OpenPluginLibrary(PlainPluginPath(), plain_, error), S_OK) << error;
        ASSERT_EQ(OpenPluginLibrary(FeedbackPluginPath(), feedback_, error), S_OK) << error;
    }
    void TearDown() override
    {
        // Undone here and not in the test that sets it, so a test that stops early cannot leave
        // the system scope unwritable for the next one.
        PluginTestSettings::Instance().MakeSystemUnwritable(false);
        ClosePluginLibrary(plain_);
        ClosePluginLibrary(feedback_);
        PluginTestSettings::Instance().Clear();
    }

    // Returns a pointer into the given list, or null when the class is not in it. The list must
    // outlive the pointer: tests that read the entry keep the list in a variable, and those
    // passing a temporary just compare the result with null.
    const RotorCatalogueEntry* Listed(const std::vector<RotorCatalogueEntry>& list, const CLSID& clsid)
    {
        for (const RotorCatalogueEntry& e : list)
            if (e.clsid == clsid)
                return &e;
        return nullptr;
    }

    PluginLibrary plain_;
    PluginLibrary feedback_;
};

TEST_F(Registration, SystemEntryHoldsNameClsidAndLibrary)
{
    ASSERT_EQ(plain_.registerServer(), S_OK);
    auto s = ScopeSettings(QSettings::SystemScope);
    // Keys are relative from here on: "Name" reads RotorControls/<ProgID>/Name.
    s->beginGroup(QString("RotorControls/") + kPlainProgId);
    EXPECT_EQ(s->value("Name").toString().toStdString(), kPlainName);
    EXPECT_EQ(s->value("CLSID").toString().toStdString(), "{1DE3BF25-F803-4D3D-AD6E-AC255B81CE9B}");
    EXPECT_EQ(s->value("Library").toString().toStdString(), Canonical(PlainPluginPath()));
    // The count makes a key written beyond the three checked above show up as a failure.
    EXPECT_EQ(s->childKeys().size(), 3);
    // Nothing in the user scope.
    EXPECT_TRUE(ScopeSettings(QSettings::UserScope)->allKeys().isEmpty());
}

TEST_F(Registration, UnregisteringOneLeavesTheOther)
{
    ASSERT_EQ(plain_.registerServer(), S_OK);
    ASSERT_EQ(feedback_.registerServer(), S_OK);
    ASSERT_EQ(plain_.unregisterServer(), S_OK);
    const auto list = ListRotorControls();
    EXPECT_EQ(Listed(list, kPlainClsid), nullptr);
    const RotorCatalogueEntry* other = Listed(list, kFeedbackClsid);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->name, kFeedbackName);
    // Unregistering again is harmless.
    EXPECT_EQ(plain_.unregisterServer(), S_OK);
}

TEST_F(Registration, RegisteringAgainReplacesTheGroupWhole)
{
    ASSERT_EQ(plain_.registerServer(), S_OK);
    {
        // The inner block destroys this QSettings, which writes its changes out, before the
        // plug-in registers again.
        auto s = ScopeSettings(QSettings::SystemScope);
        s->setValue(QString("RotorControls/") + kPlainProgId + "/Extra", "by hand");
        s->setValue(QString("RotorControls/") + kPlainProgId + "/Name", "Renamed by hand");
    }
    ASSERT_EQ(plain_.registerServer(), S_OK);
    auto s = ScopeSettings(QSettings::SystemScope);
    // A registration that merely overwrote its own three keys would leave Extra behind.
    EXPECT_FALSE(s->contains(QString("RotorControls/") + kPlainProgId + "/Extra"));
    EXPECT_EQ(s->value(QString("RotorControls/") + kPlainProgId + "/Name").toString().toStdString(), kPlainName);
}

TEST_F(Registration, UnwritableSystemScopeGivesAccessDenied)
{
    PluginTestSettings::Instance().MakeSystemUnwritable(true);
    EXPECT_EQ(plain_.registerServer(), E_ACCESSDENIED);
    // The user's scope still takes it.
    EXPECT_EQ(plain_.install(1, u"user"), S_OK);
    EXPECT_NE(Listed(ListRotorControls(), kPlainClsid), nullptr);
}

TEST_F(Registration, UserScopeThroughDllInstall)
{
    // The first argument installs with 1 and removes with 0, and the second names the scope. The
    // removal below spells it "USER", so case does not matter. Another word or a null scope gives
    // E_INVALIDARG.
    ASSERT_EQ(feedback_.install(1, u"user"), S_OK);
    auto user = ScopeSettings(QSettings::UserScope);
    EXPECT_EQ(user->value(QString("RotorControls/") + kFeedbackProgId + "/Name").toString().toStdString(),
              kFeedbackName);
    EXPECT_TRUE(ScopeSettings(QSettings::SystemScope)->allKeys().isEmpty());
    EXPECT_EQ(feedback_.install(0, u"USER"), S_OK);
    EXPECT_EQ(Listed(ListRotorControls(), kFeedbackClsid), nullptr);
    EXPECT_EQ(feedback_.install(1, u"machine"), E_INVALIDARG);
    EXPECT_EQ(feedback_.install(1, nullptr), E_INVALIDARG);
}

TEST_F(Registration, EntryInBothScopesIsListedOnceWithTheSystemName)
{
    ASSERT_EQ(plain_.registerServer(), S_OK);
    ASSERT_EQ(plain_.install(1, u"user"), S_OK);
    {
        auto user = ScopeSettings(QSettings::UserScope);
        // The two entries now differ in name, so the name in the list tells which scope won.
        user->setValue(QString("RotorControls/") + kPlainProgId + "/Name", "User's name");
    }
    const auto list = ListRotorControls();
    int count = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const RotorCatalogueEntry& e : list)
        count += e.clsid == kPlainClsid;
    EXPECT_EQ(count, 1);
    const RotorCatalogueEntry* entry = Listed(list, kPlainClsid);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, kPlainName);
    EXPECT_EQ(entry->scope, CatalogueScope::System);
}

TEST_F(Registration, SystemEntriesComeFirst)
{
    // The user entry is registered first, so a list in order of registration would fail the checks
    // below.
    ASSERT_EQ(feedback_.install(1, u"user"), S_OK);
    ASSERT_EQ(plain_.registerServer(), S_OK);
    const auto list = ListRotorControls();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].clsid, kPlainClsid);
    EXPECT_EQ(list[1].clsid, kFeedbackClsid);
}

TEST_F(Registration, GroupsWithoutNameOrWithABadClsidAreLeftOut)
{
    ASSERT_EQ(plain_.registerServer(), S_OK);
    {
        auto s = ScopeSettings(QSettings::SystemScope);
        // This group has a well-formed CLSID but no Name. The next one has a Name, but its CLSID
        // text cannot be parsed.
        s->setValue("RotorControls/Skyvane.RotorControl.NoName/CLSID", "{79A27941-DEA3-42F6-94BC-04C3BC9928B3}");
        s->setValue("RotorControls/Skyvane.RotorControl.BadClsid/Name", "Bad");
        s->setValue("RotorControls/Skyvane.RotorControl.BadClsid/CLSID", "not a guid");
    }
    const auto list = ListRotorControls();
    // Fatal, because list[0] is read next and an empty list would have no such element.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].progId, kPlainProgId);
}

TEST_F(Registration, ProgIdAndClsidConvert)
{
    ASSERT_EQ(plain_.registerServer(), S_OK);
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(RotorClsidFromProgId(kPlainProgId, clsid), S_OK);
    EXPECT_EQ(clsid, kPlainClsid);
    // Reset so that the result of the call before cannot pass for the result of the next one.
    clsid = GUID_NULL;
    // The ProgID is also accepted with the version suffix ".1", while ".2" is refused as not
    // registered.
    EXPECT_EQ(RotorClsidFromProgId(std::string(kPlainProgId) + ".1", clsid), S_OK);
    EXPECT_EQ(clsid, kPlainClsid);
    EXPECT_EQ(RotorClsidFromProgId(std::string(kPlainProgId) + ".2", clsid), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(RotorClsidFromProgId("Skyvane.RotorControl.Missing", clsid), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(RotorClsidFromProgId("", clsid), REGDB_E_CLASSNOTREG);
    std::string progId;
    EXPECT_EQ(RotorProgIdFromClsid(kPlainClsid, progId), S_OK);
    EXPECT_EQ(progId, kPlainProgId);
    // The feedback library is open but was not registered in this test, so the lookup goes by the
    // catalogue and not by what is loaded.
    EXPECT_EQ(RotorProgIdFromClsid(kFeedbackClsid, progId), REGDB_E_CLASSNOTREG);
}

TEST_F(Registration, ClassObjectOnlyForTheModulesOwnClass)
{
    // Starts as a non-null value, so the null check below proves that a refused call clears the
    // pointer.
    void* factory = reinterpret_cast<void*>(1);
    EXPECT_EQ(plain_.getClassObject(kFeedbackClsid, IID_IClassFactory, &factory), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(factory, nullptr);
    EXPECT_EQ(feedback_.getClassObject(kPlainClsid, IID_IClassFactory, &factory), CLASS_E_CLASSNOTAVAILABLE);
    ASSERT_EQ(plain_.getClassObject(kPlainClsid, IID_IClassFactory, &factory), S_OK);
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(plain_.canUnloadNow(), S_FALSE); // the factory reference counts
    static_cast<IClassFactory*>(factory)->Release();
    EXPECT_EQ(plain_.canUnloadNow(), S_OK);
    // The class is right, but its class object does not offer the control's own interface.
    EXPECT_EQ(plain_.getClassObject(kPlainClsid, IID_IRotorControl, &factory), E_NOINTERFACE);
}

// An outer object that aggregates a plug-in object.
class Outer final : public IUnknown {
public:
    // Answers IUnknown with itself, which makes the outer the identity of the whole aggregate.
    // Other requests go to the inner object's own IUnknown.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown) {
            *object = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        // Everything else from the inner object.
        return inner ? inner->QueryInterface(iid, object) : E_NOINTERFACE;
    }
    ULONG AddRef() override { return count.Increment(); }
    // Nothing is deleted at zero, because the object lives on the test's stack. The count starts
    // at 1 for that owner.
    ULONG Release() override { return count.Decrement(); }

    RefCount count{1};
    // Holds the one reference to the inner object's own IUnknown. It is a raw pointer, so the test
    // releases it by hand.
    IUnknown* inner = nullptr;
};

TEST_F(Registration, AggregatedObjectHandsIUnknownToItsOuter)
{
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(feedback_.getClassObject(kFeedbackClsid, IID_IClassFactory, factory.PutVoid()), S_OK);
    Outer outer;
    void* refused = nullptr;
    // COM lets an aggregated object be created with IUnknown alone, as the outer needs the inner's
    // own IUnknown to control its lifetime.
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IRotorControl, &refused), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(refused, nullptr);

    ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), S_OK);
    ASSERT_NE(outer.inner, nullptr);
    EXPECT_NE(outer.inner, static_cast<IUnknown*>(&outer));
    EXPECT_EQ(outer.count.Value(), 1u); // the inner object did not count on its outer

    IRotorControl* rotor = nullptr;
    ASSERT_EQ(outer.inner->QueryInterface(IID_IRotorControl, reinterpret_cast<void**>(&rotor)), S_OK);
    EXPECT_EQ(outer.count.Value(), 2u); // its interfaces count on the outer
    IUnknown* identity = nullptr;
    ASSERT_EQ(rotor->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    // Asking an inner interface for IUnknown must lead to the outer, or the aggregate would have
    // two identities. The query takes the outer's count from 2 to 3, and the Release below takes
    // it back.
    EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
    identity->Release();
    // The outer's other interfaces are reached through the inner one's.
    IRotorControlFeedback* feedback = nullptr;
    ASSERT_EQ(rotor->QueryInterface(IID_IRotorControlFeedback, reinterpret_cast<void**>(&feedback)), S_OK);
    feedback->Release();
    rotor->Release();
    EXPECT_EQ(outer.count.Value(), 1u);

    // The factory keeps the module in use as well, so it goes first. The S_FALSE below is then
    // owed to the inner object.
    factory.Reset();
    EXPECT_EQ(feedback_.canUnloadNow(), S_FALSE); // the inner object lives
    // The inner's own IUnknown does not count on the outer, so this Release ends the inner object
    // and the module can be unloaded.
    outer.inner->Release();
    outer.inner = nullptr;
    EXPECT_EQ(feedback_.canUnloadNow(), S_OK);
}

} // namespace
