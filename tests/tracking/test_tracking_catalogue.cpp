// The tracking host with real plug-ins through the settings catalogue and the
// loader, in private settings scopes: the test plug-in and the Rot2Prog library.

#include "PluginTestEnvironment.h"
#include "RecordingTrackingSink.h"
#include "Rot2ProgProgId.h"

#include "tracking/CatalogueRotorPluginFactory.h"
#include "tracking/RotorHost.h"
#include "tracking/RotorSettingsElement.h"

#include "plugins/common/Catalogue.h"
#include "plugins/common/PluginLoader.h"

#include "model/core/Xml.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// The ProgID without a version. The first test loads a document that names it with ".1" appended
// and expects this form back when the settings are saved.
constexpr char kFeedbackProgId[] = "Skyvane.RotorControl.TestFeedback";

// Registers the library through its own install function in the user scope, then closes it, so the
// tests reach it through the factory alone. A failed ASSERT returns only from this helper; since
// SetUp calls it, gtest then skips the test body.
void RegisterForUser(const std::string& path)
{
    PluginLibrary library;
    std::string error;
    ASSERT_EQ(OpenPluginLibrary(path, library, error), S_OK) << error;
    ASSERT_EQ(library.install(1, u"user"), S_OK) << path;
    ClosePluginLibrary(library);
}

// Lists the attributes as name=value in document order, so comparing the vectors checks order and
// completeness as well as the values: COMPORT="3" becomes "COMPORT=3".
std::vector<std::string> AttributesOf(const pugi::xml_node& element)
{
    std::vector<std::string> attributes;
    for (const pugi::xml_attribute a : element.attributes())
        attributes.push_back(std::string(a.name()) + "=" + a.value());
    return attributes;
}

// The hosts are locals of the test bodies, so they are gone before TearDown clears the settings
// and before sink_ and factory_, which they were given, are destroyed.
class TrackingCatalogue : public ::testing::Test {
protected:
    void SetUp() override
    {
        PluginTestSettings::Instance().Clear();
        RegisterForUser(FeedbackPluginPath());
        RegisterForUser(RotorPluginFolder() + "/Rot2ProgDriver.so");
    }
    void TearDown() override { PluginTestSettings::Instance().Clear(); }

    void Load(RotorHost& host, const std::string& xml)
    {
        // The tree lives in a member, so it outlasts this call; a second Load replaces it.
        ASSERT_TRUE(LoadXmlText(xml, document_)) << xml;
        host.LoadRotorSettings(DocumentElement(document_), nullptr);
    }

    RecordingTrackingSink sink_;
    CatalogueRotorPluginFactory factory_;
    pugi::xml_document document_;
};

} // namespace

TEST_F(TrackingCatalogue, TestPluginFromTheDocumentReportsAndWritesItsProperties)
{
    RotorHost host(sink_, factory_);
    Load(host, R"(<ViewTracking><RotorSettings ROTOR_PROGID="Skyvane.RotorControl.TestFeedback.1" )"
               R"(TEST_HOST="rotor.example" TEST_PORT="4533"/></ViewTracking>)");
    ASSERT_TRUE(host.Plugin());
    EXPECT_TRUE(host.HasTLETracking());
    // Its worker reports through the feedback interface the host handed it.
    for (int i = 0; i < 2000 && sink_.Reports().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The loop gives the worker 2000 waits of 5 ms, at least 10 s in all, before this check fails;
    // it ends at the first report.
    ASSERT_FALSE(sink_.Reports().empty());
    EXPECT_EQ(sink_.Reports()[0].first, MessageSeverity::Information);

    pugi::xml_document out;
    pugi::xml_node view = out.append_child("ViewTracking");
    host.SaveRotorSettings(view);
    // ROTOR_PROGID comes first, then the plug-in's properties; the ".1" of the loaded document is
    // gone.
    EXPECT_EQ(AttributesOf(view.child("RotorSettings")),
              (std::vector<std::string>{std::string("ROTOR_PROGID=") + kFeedbackProgId, "TEST_HOST=rotor.example",
                                        "TEST_PORT=4533"}));
    host.AttachRotorControl(nullptr, GUID_NULL);
}

TEST_F(TrackingCatalogue, Rot2ProgPropertiesInIndexOrderWithTheirTypes)
{
    CLSID clsid;
    ASSERT_EQ(factory_.ClsidFromProgId(kRot2ProgProgId, clsid), S_OK);
    IRotorControl* created = nullptr;
    std::string error;
    ASSERT_EQ(factory_.Create(clsid, &created, error), S_OK) << error;
    // Adopt takes over the reference Create handed out without adding one, so the test's reference
    // is released when it ends.
    ComPtr<IRotorControl> plugin = ComPtr<IRotorControl>::Adopt(created);

    pugi::xml_document stored;
    ASSERT_TRUE(LoadXmlText(R"(<RotorSettings ROTOR_PROGID="Skyvane.RotorControl.Rot2Prog" COMPORT="3" )"
                            R"(DEGREES_PER_IMPULSE_FLAG="2" INTERCOMMAND_DELAY_MS="250" BAUD_RATE="600"/>)",
                            stored));
    EXPECT_EQ(PushRotorSettings(DocumentElement(stored), *plugin.Get()), S_OK);

    pugi::xml_document out;
    pugi::xml_node view = out.append_child("ViewTracking");
    ASSERT_TRUE(SaveRotorSettings(view, *plugin.Get(), kRot2ProgProgId));
    // SaveRotorSettings is given the plug-in but not the stored element, so these values must have
    // gone into the plug-in and come back out.
    EXPECT_EQ(AttributesOf(view.child("RotorSettings")),
              (std::vector<std::string>{std::string("ROTOR_PROGID=") + kRot2ProgProgId, "COMPORT=3",
                                        "DEGREES_PER_IMPULSE_FLAG=2", "INTERCOMMAND_DELAY_MS=250", "BAUD_RATE=600"}));

    // A value its type cannot hold fails the push (the host then detaches).
    pugi::xml_document bad;
    ASSERT_TRUE(LoadXmlText(R"(<RotorSettings INTERCOMMAND_DELAY_MS="99999"/>)", bad));
    EXPECT_TRUE(FAILED(PushRotorSettings(DocumentElement(bad), *plugin.Get())));
}

TEST_F(TrackingCatalogue, UnregisteredIsSilentAndAMissingLibraryIsReported)
{
    RotorHost host(sink_, factory_);
    Load(host, R"(<ViewTracking><RotorSettings ROTOR_PROGID="Skyvane.RotorControl.Nobody"/></ViewTracking>)");
    EXPECT_FALSE(host.Plugin());
    EXPECT_TRUE(sink_.Reports().empty());

    // {0C1D2E3F-4A5B-4C6D-8E9F-A0B1C2D3E4F5}
    constexpr RotorPluginIdentity gone{{0x0C1D2E3F, 0x4A5B, 0x4C6D, {0x8E, 0x9F, 0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5}},
                                       "Skyvane.RotorControl.Gone",
                                       "Gone"};
    const std::string missing = FeedbackPluginPath() + ".gone";
    // Written directly, since there is no library file whose install function could do it.
    ASSERT_EQ(WriteCatalogueEntry(CatalogueScope::User, gone, missing), S_OK);
    Load(host, R"(<ViewTracking><RotorSettings ROTOR_PROGID="Skyvane.RotorControl.Gone"/></ViewTracking>)");
    EXPECT_FALSE(host.Plugin());
    // The host and sink are the ones from the silent load, so a count of one covers both loads.
    ASSERT_EQ(sink_.Reports().size(), 1u);
    EXPECT_EQ(sink_.Reports()[0].first, MessageSeverity::Warning);
    EXPECT_NE(sink_.Reports()[0].second.find("Skyvane.RotorControl.Gone could not be loaded: "), std::string::npos)
        << sink_.Reports()[0].second;
    // The path ends in lower-case ".gone" while the ProgID ends in ".Gone", so the ProgID alone
    // cannot satisfy this search.
    EXPECT_NE(sink_.Reports()[0].second.find(".gone"), std::string::npos) << "the loader's text";
}
