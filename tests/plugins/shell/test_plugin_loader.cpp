// The host's loader: faults fail clearly, and a library is unloaded only when
// no object and no thread of it is left.
#include "PluginTestEnvironment.h"
#include "PluginTestIds.h"
#include "RecordingMessageFeedback.h"

#include "plugins/common/Catalogue.h"
#include "plugins/common/PluginLoader.h"
#include "plugins/common/RotorControl.h"

#include <QSettings>

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Whether the process has the library mapped (without loading it).
bool Mapped(const std::string& path)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

// The module's own answer, asked without keeping the library loaded.
HRESULT CanUnloadNow(const std::string& path)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return E_UNEXPECTED;
    auto fn = reinterpret_cast<DllCanUnloadNowFn>(dlsym(handle, kDllCanUnloadNow));
    const HRESULT hr = fn ? fn() : E_UNEXPECTED;
    dlclose(handle);
    return hr;
}

class Loader : public ::testing::Test {
protected:
    void SetUp() override
    {
        PluginTestSettings::Instance().Clear();
        // The host's loader keeps what the tests before this one created
        // through it loaded until it is asked to let go; their objects are
        // gone by now.
        RotorPluginLoader::Instance().FreeUnusedLibraries();
        std::string error;
        PluginLibrary library;
        for (const std::string& path : {PlainPluginPath(), FeedbackPluginPath()}) {
            ASSERT_EQ(OpenPluginLibrary(path, library, error), S_OK) << error;
            ASSERT_EQ(library.install(1, u"user"), S_OK);
            ClosePluginLibrary(library);
        }
        ASSERT_FALSE(Mapped(PlainPluginPath()));
    }
    void TearDown() override
    {
        // A loader that goes leaves its libraries loaded (an object of theirs
        // may live on): the tests after this one must not find them mapped.
        loader_.FreeUnusedLibraries();
        PluginTestSettings::Instance().Clear();
    }

    RotorPluginLoader loader_;
};

TEST_F(Loader, MissingFileFailsWithTheLoadersText)
{
    ComPtr<IRotorControl> rotor;
    std::string error;
    const std::string path = PlainPluginPath() + ".missing";
    EXPECT_EQ(loader_.CreateFromLibrary(path, kPlainClsid, nullptr, IID_IRotorControl, rotor.PutVoid(), &error),
              CO_E_DLLNOTFOUND);
    EXPECT_FALSE(rotor);
    EXPECT_NE(error.find(".missing"), std::string::npos) << error;
}

TEST_F(Loader, LibraryWithoutEntryPointsFailsAndIsClosed)
{
    ComPtr<IRotorControl> rotor;
    std::string error;
    EXPECT_EQ(loader_.CreateFromLibrary(NotAPluginPath(), kPlainClsid, nullptr, IID_IRotorControl, rotor.PutVoid(),
                                        &error),
              CO_E_ERRORINDLL);
    EXPECT_NE(error.find("DllGetClassObject"), std::string::npos) << error;
    EXPECT_FALSE(Mapped(NotAPluginPath()));
    EXPECT_FALSE(loader_.IsLoaded(NotAPluginPath()));
}

TEST_F(Loader, EntryWithoutLibraryOrUnknownClassFails)
{
    {
        QSettings user(QSettings::NativeFormat, QSettings::UserScope, kCatalogueOrganisation, kCatalogueApplication);
        user.remove(QString("RotorControls/") + kPlainProgId + "/Library");
    }
    ComPtr<IRotorControl> rotor;
    std::string error;
    EXPECT_EQ(loader_.CreateInstance(kPlainClsid, nullptr, IID_IRotorControl, rotor.PutVoid(), &error),
              REGDB_E_CLASSNOTREG);
    EXPECT_NE(error.find("no Library"), std::string::npos) << error;

    const CLSID unknown{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(loader_.CreateInstance(unknown, nullptr, IID_IRotorControl, rotor.PutVoid(), &error),
              REGDB_E_CLASSNOTREG);
    EXPECT_NE(error.find("not registered"), std::string::npos) << error;
}

TEST_F(Loader, WrongClassOrInterfaceGivesTheModulesResult)
{
    ComPtr<IRotorControl> rotor;
    std::string error;
    EXPECT_EQ(loader_.CreateFromLibrary(PlainPluginPath(), kFeedbackClsid, nullptr, IID_IRotorControl,
                                        rotor.PutVoid(), &error),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(loader_.CreateInstance(kPlainClsid, nullptr, IID_IRotorControlFeedback, rotor.PutVoid(), &error),
              E_NOINTERFACE);
    EXPECT_FALSE(rotor);
}

TEST_F(Loader, UnloadsOnlyWhenNoObjectIsLeft)
{
    ComPtr<IRotorControl> rotor;
    std::string error;
    ASSERT_EQ(loader_.CreateInstance(kPlainClsid, nullptr, IID_IRotorControl, rotor.PutVoid(), &error), S_OK) << error;
    EXPECT_TRUE(Mapped(PlainPluginPath()));
    EXPECT_EQ(CanUnloadNow(PlainPluginPath()), S_FALSE);
    loader_.FreeUnusedLibraries();
    EXPECT_TRUE(loader_.IsLoaded(PlainPluginPath()));
    rotor.Reset();
    EXPECT_EQ(CanUnloadNow(PlainPluginPath()), S_OK);
    loader_.FreeUnusedLibraries();
    EXPECT_FALSE(loader_.IsLoaded(PlainPluginPath()));
    EXPECT_FALSE(Mapped(PlainPluginPath()));
}

TEST_F(Loader, UnloadsOnlyWhenNoThreadIsLeft)
{
    RecordingMessageFeedback feedback;
    feedback.CloseGate(); // holds the plug-in's thread inside its first report
    {
        ComPtr<IRotorControl> rotor;
        std::string error;
        ASSERT_EQ(loader_.CreateInstance(kFeedbackClsid, nullptr, IID_IRotorControl, rotor.PutVoid(), &error), S_OK)
            << error;
        ComPtr<IRotorControlFeedback> withFeedback;
        ASSERT_EQ(rotor.As(IID_IRotorControlFeedback, withFeedback), S_OK);
        ASSERT_EQ(withFeedback->SetInterface(&feedback), S_OK);
        BSTR message = nullptr;
        ASSERT_EQ(rotor->Initiate(&message), S_OK);
        ASSERT_TRUE(feedback.WaitForBlockedCall());
        // The object goes without SetInterface(null): its thread is still in the call.
    }
    EXPECT_EQ(CanUnloadNow(FeedbackPluginPath()), S_FALSE);
    loader_.FreeUnusedLibraries();
    EXPECT_TRUE(Mapped(FeedbackPluginPath()));

    feedback.OpenGate(); // the thread finishes its call, sees the stop and ends
    HRESULT hr = S_FALSE;
    for (int i = 0; i < 20000 && hr != S_OK; ++i) {
        hr = CanUnloadNow(FeedbackPluginPath());
        if (hr != S_OK)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(hr, S_OK);
    loader_.FreeUnusedLibraries();
    EXPECT_FALSE(Mapped(FeedbackPluginPath()));
    EXPECT_EQ(feedback.References(), 0u);
}

TEST_F(Loader, ProcessWideLoaderCreatesByClass)
{
    ComPtr<IRotorControl> rotor;
    ASSERT_EQ(RotorPluginLoader::Instance().CreateInstance(kFeedbackClsid, nullptr, IID_IRotorControl,
                                                           rotor.PutVoid()),
              S_OK);
    int count = 0;
    EXPECT_EQ(rotor->GetNumProperties(&count), S_OK);
    EXPECT_EQ(count, 2);
}

} // namespace
