// The workspace document: a round trip of views, floating views, defaults,
// observers and masks; the reading cases with their warnings; and a failed
// save that keeps the old file, the modified flag and the program open.

#include "workspace_test_support.h"

#include "app/workspace/DocumentFile.h"
#include "model/acquisition/StoredPassword.h"
#include "model/core/StringTable.h"
#include "model/core/Xml.h"
#include "model/observers/ObserverRegistry.h"

#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using wstest::Drain;
using wstest::TestView;
using wstest::TestViewFactories;

class DocumentTest : public wstest::WorkspaceFixture {
protected:
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = (dir_.path() + "/").toStdString() + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> ViewNames(const std::vector<ViewBase*>& views)
    {
        std::vector<std::string> names;
        for (ViewBase* view : views)
            names.push_back(view->Name().toStdString());
        return names;
    }

    QTemporaryDir dir_;
};

TEST_F(DocumentTest, RoundTripRestoresStackingOrderPlacementsDefaultsObserversAndMasks)
{
    ObserverRegistry& observers = app_->Observers();
    CSharedPtr<Observer> home = Observer::CreateShared(observers, 7, "Home", GeodeticPosition(0.1, 0.8, 120.0));
    ASSERT_TRUE(home);
    auto* mask = new HorizonMask(&observers, HorizonMaskEntryList{{0.0f, 2.0f}, {180.0f, 5.0f}, {359.0f, 2.0f}});
    mask->Rename("Hill");
    observers.Masks().AddOrReplace("Hill", mask);

    SatelliteInstance::Style style = app_->DefaultSatellite().GetStyle();
    style.footprint = !style.footprint;
    style.lineFootprint = 3;
    app_->DefaultSatellite().SetStyle(style);

    TestView* a = MakeView("A", false, QRect(10, 20, 300, 200));
    TestView* b = MakeView("B", false, QRect(40, 60, 320, 210));
    TestView* c = MakeView("C", false, QRect(80, 90, 330, 220));
    TestView* f = MakeView("F", true, QRect(200, 150, 400, 300));
    ASSERT_TRUE(a && b && c && f);
    a->observerId = 7;
    a->observer = observers.Database().LookupRef(7);
    c->centerMask = "Hill";
    // B on top, then A, then C at the bottom.
    workspace_->MdiArea()->setActiveSubWindow(dynamic_cast<QMdiSubWindow*>(FrameOf(c)->FrameWidget()));
    workspace_->MdiArea()->setActiveSubWindow(dynamic_cast<QMdiSubWindow*>(FrameOf(a)->FrameWidget()));
    workspace_->MdiArea()->setActiveSubWindow(dynamic_cast<QMdiSubWindow*>(FrameOf(b)->FrameWidget()));
    Drain();
    ASSERT_EQ(ViewNames(workspace_->MdiViewsInStackingOrder()), (std::vector<std::string>{"C", "A", "B"}));
    const QRect placedA = FrameOf(a)->FrameWidget()->geometry();

    const std::string path = (dir_.path() + "/work.skv").toStdString();
    app_->SetModified();
    ASSERT_TRUE(workspace_->Document().SaveDocument(QString::fromStdString(path)));
    EXPECT_FALSE(app_->IsModified());
    EXPECT_EQ(app_->RecentFiles().GetPath(0), path);

    pugi::xml_document saved;
    ASSERT_TRUE(LoadXmlFile(path, saved));
    const pugi::xml_node root = saved.document_element();
    EXPECT_STREQ(root.name(), "Skyvane");
    EXPECT_STREQ(root.attribute("VERSION").value(), "1.2.3.4");
    EXPECT_STREQ(root.attribute("FORMAT").value(), "0");
    std::vector<std::string> children;
    for (pugi::xml_node child : root.children())
        children.push_back(child.name());
    EXPECT_EQ(children, (std::vector<std::string>{"Defaults", "Observers", "HorizonMasks", "Views"}));
    std::vector<std::string> savedViews;
    for (pugi::xml_node view : root.child("Views").children())
        savedViews.push_back(view.attribute("NAME").value());
    EXPECT_EQ(savedViews, (std::vector<std::string>{"C", "A", "B", "F"}));
    EXPECT_TRUE(root.child("HorizonMasks").first_child()) << "the centre's mask is saved";

    // A fresh program opens it.
    workspace_.reset();
    Drain();
    home.Reset();
    a = b = c = f = nullptr;
    TestViewFactories::Made().clear(); // the views made so far are gone
    app_.reset();
    app_ = std::make_unique<wstest::TestApp>();
    DocumentServices services = app_->Services();
    services.warning = [this](const std::string& text) { warnings_.push_back(text); };
    workspace_ = std::make_unique<Workspace>(hooks_, std::move(services));
    window_->setCentralWidget(workspace_->Client());
    Drain();
    EXPECT_NE(app_->DefaultSatellite().GetStyle().lineFootprint, 3);

    ASSERT_TRUE(workspace_->Document().OpenDocument(QString::fromStdString(path)));
    Drain();
    EXPECT_TRUE(warnings_.empty());
    EXPECT_EQ(workspace_->Document().Path().toStdString(), path);
    EXPECT_FALSE(app_->IsModified()) << "a document opened with a clean flag stays clean";
    EXPECT_EQ(ViewNames(workspace_->MdiViewsInStackingOrder()), (std::vector<std::string>{"C", "A", "B"}));
    EXPECT_EQ(ViewNames(workspace_->FloatingViews()), (std::vector<std::string>{"F"}));
    EXPECT_EQ(app_->DefaultSatellite().GetStyle().lineFootprint, 3);
    EXPECT_EQ(app_->DefaultSatellite().GetStyle().footprint, style.footprint);
    EXPECT_TRUE(app_->Observers().Database().Contains(7));
    EXPECT_TRUE(app_->Observers().Masks().Contains("Hill"));
    TestView* reopenedA = nullptr;
    for (TestView* view : TestViewFactories::Made())
        if (view->Name() == "A")
            reopenedA = view;
    ASSERT_TRUE(reopenedA);
    EXPECT_EQ(reopenedA->observerId, 7u);
    EXPECT_EQ(FrameOf(reopenedA)->FrameWidget()->geometry(), placedA);
    EXPECT_TRUE(FrameOf(TestViewFactories::Made().back())->IsFloating());

    // Opening again adds the document's views to those open.
    app_->SetModified();
    ASSERT_TRUE(workspace_->Document().OpenDocument(QString::fromStdString(path)));
    Drain();
    EXPECT_EQ(workspace_->MdiViews().size(), 6u);
    EXPECT_EQ(workspace_->FloatingViews().size(), 2u);
    EXPECT_TRUE(app_->IsModified()) << "a modified workspace stays modified";
}

// The reading cases: (document text or no file) -> result, warnings, views.
TEST_F(DocumentTest, ReadingCases)
{
    ObserverRegistry& observers = app_->Observers();
    CSharedPtr<Observer> mine = Observer::CreateShared(observers, 1, "Mine", GeodeticPosition(0.2, 0.5, 10.0));
    std::string clash;
    {
        // The same id held by a different observer in the document.
        ObserverRegistry other;
        CSharedPtr<Observer> theirs = Observer::CreateShared(other, 1, "Theirs", GeodeticPosition(1.0, 0.3, 5.0));
        pugi::xml_document document;
        pugi::xml_node root = document.append_child("Skyvane");
        other.Database().WriteXml(root);
        pugi::xml_node view = root.append_child("Views").append_child("TestView");
        view.append_attribute("NAME") = "V";
        view.append_attribute("OBSERVER") = 1;
        clash = XmlToString(document);
        theirs.Reset();
    }
    pugi::xml_document probe;
    ASSERT_TRUE(LoadXmlText(clash, probe));

    const std::string notFound = FormatStringId(IDS_DOCUMENT_NOT_FOUND, "%PATH%");
    // A file that exists but does not parse is not reported as missing.
    const auto unreadable = [](const char* why) { return FormatStringId(IDS_DOCUMENT_UNREADABLE, "%PATH%", why); };
    struct Case {
        const char* label;
        const char* text; // null: no file
        bool want;
        std::vector<std::string> wantWarnings;
        size_t wantViews;
    } cases[] = {
        {"missing file", nullptr, false, {notFound}, 0},
        {"unparsable", "<Skyvane><Views>", false, {unreadable("Start-end tags mismatch at line 1, column 16")}, 0},
        {"a bad attribute on the second line", "<Skyvane>\n<Views a=1/>\n</Skyvane>", false,
         {unreadable("Error parsing element attribute at line 2, column 10")}, 0},
        // A reference to NUL ended the value it stood in ("V" for "V&#0;W")
        // without a word; XML has no such character.
        {"a reference to NUL", "<Skyvane>\n<Views><TestView NAME=\"V&#0;W\"/></Views>\n</Skyvane>", false,
         {unreadable("a reference to the NUL character in the attribute NAME of <TestView> at line 2, column 9")}, 0},
        // Text there, not a reference: read, the other references decoded.
        {"a reference to NUL in a comment and in CDATA",
         "<Skyvane><!-- &#0; --><Views><TestView NAME=\"x&#65;\"><![CDATA[&#0;]]></TestView></Views></Skyvane>",
         true, {}, 1},
        {"root in other case", "<skyvane><Views><TestView NAME=\"x\"/></Views></skyvane>", false,
         {LoadStringText(IDS_DOCUMENT_NOT_VALID)}, 0},
        {"children in other case", "<Skyvane><views><TestView NAME=\"x\"/></views></Skyvane>", true, {}, 1},
        {"two Views", "<Skyvane><Views><TestView NAME=\"x\"/></Views><VIEWS><TestView NAME=\"y\"/></VIEWS></Skyvane>",
         true, {}, 2},
        {"one empty Views", "<Skyvane><Views><TestView NAME=\"x\"/></Views><Views/></Skyvane>", true,
         {LoadStringText(IDS_DOCUMENT_NO_VIEWS)}, 1},
        {"only unknown views", "<Skyvane><Views><NoView/><Unheard/></Views></Skyvane>", false,
         {LoadStringText(IDS_DOCUMENT_NO_VIEWS)}, 0},
        {"no Views", "<Skyvane><Defaults/><Observers/></Skyvane>", false, {}, 0},
        {"observer clash", clash.c_str(), true, {}, 1},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string path = c.text ? Write("case" + std::to_string(index++) + ".skv", c.text)
                                        : (dir_.path() + "/absent.skv").toStdString();
        warnings_.clear();
        const size_t before = TestViewFactories::Made().size();
        const bool result = workspace_->Document().OpenDocument(QString::fromStdString(path));
        Drain();
        EXPECT_EQ(result, c.want) << c.label;
        std::vector<std::string> want;
        for (std::string w : c.wantWarnings) {
            if (const size_t at = w.find("%PATH%"); at != std::string::npos)
                w.replace(at, 6, path);
            want.push_back(w);
        }
        EXPECT_EQ(warnings_, want) << c.label;
        EXPECT_EQ(TestViewFactories::Made().size() - before, c.wantViews) << c.label;
        EXPECT_EQ(observers.IdRemap().GetCount(), 0u) << c.label << ": the remap is emptied";
        if (std::string(c.label) == "observer clash") {
            TestView* view = TestViewFactories::Made().back();
            EXPECT_NE(view->observerId, 1u) << "remapped before the view read it";
            EXPECT_TRUE(observers.Database().Contains(view->observerId));
        }
    }
}

// Pins the fault where a document that could not be read was reported as
// one that does not exist.
TEST_F(DocumentTest, AFolderInPlaceOfTheDocumentIsReportedAsNoFile)
{
    const std::string path = (dir_.path() + "/folder.skv").toStdString();
    ASSERT_TRUE(std::filesystem::create_directory(path));
    warnings_.clear();
    EXPECT_FALSE(workspace_->Document().OpenDocument(QString::fromStdString(path)));
    Drain();
    EXPECT_EQ(warnings_, (std::vector<std::string>{FormatStringId(IDS_DOCUMENT_NOT_A_FILE, path.c_str(), "a folder")}));
    EXPECT_TRUE(workspace_->Document().Path().isEmpty());
}

TEST_F(DocumentTest, FailedSaveWarnsKeepsOldFileModifiedFlagAndStaysOpen)
{
    MakeView("A", false, QRect(0, 0, 200, 100));
    const std::string folder = (dir_.path() + "/locked").toStdString();
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/old.skv";
    ASSERT_TRUE(workspace_->Document().SaveDocument(QString::fromStdString(path)));
    const std::string before = ReadAll(path);
    MakeView("B", false, QRect(10, 10, 200, 100));
    app_->SetModified();
    // Root writes into read-only folders anyway; there the rename is made
    // to fail instead, by a non-empty folder where the new document goes.
    ::chmod(folder.c_str(), 0555);
    const bool readOnlyBinds = ::access(folder.c_str(), W_OK) != 0;
    std::string target = path;
    if (!readOnlyBinds) {
        ::chmod(folder.c_str(), 0755);
        // The new document cannot replace a non-empty folder of that name.
        target = folder + "/busy.skv";
        std::filesystem::create_directory(target);
        std::ofstream(target + "/keep") << "x";
    }

    warnings_.clear();
    EXPECT_FALSE(workspace_->Document().SaveDocument(QString::fromStdString(target)));
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find(target), std::string::npos) << warnings_[0];
    EXPECT_NE(warnings_[0].find(std::strerror(readOnlyBinds ? EACCES : EISDIR)), std::string::npos) << warnings_[0];
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_TRUE(app_->IsModified());
    size_t leftovers = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        leftovers += entry.path().filename().string().starts_with(".");
    EXPECT_EQ(leftovers, 0u) << "no temporary file is left behind";

    // Closing: "Yes" saves (Save As here, as no document was opened), which
    // fails: stay open.
    workspace_->Document().SetSaveChooser([target](QWidget*) { return QString::fromStdString(target); });
    int asked = 0;
    EXPECT_FALSE(workspace_->Document().SaveModified(
        [&asked] {
            ++asked;
            return QMessageBox::Yes;
        },
        window_.get()));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_TRUE(app_->IsModified());
    EXPECT_TRUE(workspace_->Document().SaveModified([] { return QMessageBox::No; }, window_.get()));
    EXPECT_FALSE(workspace_->Document().SaveModified([] { return QMessageBox::Cancel; }, window_.get()));
    ::chmod(folder.c_str(), 0755);
}

// A save killed before its rename (kill -9, a power cut) leaves its hidden
// temporary file beside the document; the next save of that document
// removes it. It removes nothing else: not a save that is running (its
// file locked: another copy of the program saving the same document), not
// another document's, not the user's own hidden files. Pins the fault where
// such files piled up beside the document for good.
TEST_F(DocumentTest, ASaveRemovesWhatAKilledSaveOfTheSameDocumentLeft)
{
    MakeView("A", false, QRect(0, 0, 200, 100));
    const std::string path = Write("a.skv", "old");
    // What a killed save leaves: a part of the document, locked by no one.
    const std::string killed = Write(".a.skv.saving-Kd4Xq9", "<Skyvane VERSION=");
    const std::string running = Write(".a.skv.saving-Rn7Yt2", "<Skyvane");
    const std::string others[] = {
        Write(".b.skv.saving-Kd4Xq9", "another document's"),
        Write(".a.skv.backup", "the user's"),
        Write(".a.skv.saving-short", "not a temporary's name"),
        Write(".a.skv.saving-Kd4Xq9.keep", "not a temporary's name"),
    };
    // A save in progress holds its file locked.
    const int held = ::open(running.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    ASSERT_TRUE(workspace_->Document().SaveDocument(QString::fromStdString(path)));

    EXPECT_FALSE(std::filesystem::exists(killed)) << "the killed save's file is removed";
    EXPECT_EQ(ReadAll(running), "<Skyvane") << "a running save's file stays";
    for (const std::string& other : others)
        EXPECT_TRUE(std::filesystem::exists(other)) << other;
    EXPECT_NE(ReadAll(path).find("<Skyvane"), std::string::npos);
    ::close(held);
    // No file of its own is left.
    size_t temporaries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path().toStdString()))
        temporaries += entry.path().filename().string().starts_with(".a.skv.saving-");
    EXPECT_EQ(temporaries, 3u) << "the running save's and the two wrongly named ones";
}

// While the save question is open (its event loop serves a second start of
// the program, a remote client), no document opens: Yes then saves the
// document it asked about, to the file that document came from, and never
// into another one.
TEST_F(DocumentTest, NothingOpensWhileTheSaveQuestionIsOpenAndYesSavesToTheFileAskedAbout)
{
    const std::string own = Write("own.skv", "<Skyvane><Views><TestView NAME=\"Own\"/></Views></Skyvane>");
    const std::string other = Write("other.skv", "<Skyvane><Views><TestView NAME=\"Other\"/></Views></Skyvane>");
    const std::string otherBefore = ReadAll(other);
    ASSERT_TRUE(workspace_->Document().OpenDocument(QString::fromStdString(own)));
    app_->SetModified();
    warnings_.clear();
    bool opened = true;
    EXPECT_TRUE(workspace_->Document().SaveModified(
        [&] {
            opened = workspace_->Document().OpenDocument(QString::fromStdString(other));
            return QMessageBox::Yes;
        },
        window_.get()));
    EXPECT_FALSE(opened);
    EXPECT_EQ(warnings_, (std::vector<std::string>{FormatStringId(IDS_DOCUMENT_OPEN_WHILE_ASKING, other.c_str())}));
    EXPECT_EQ(workspace_->Document().Path(), QString::fromStdString(own));
    EXPECT_EQ(ReadAll(other), otherBefore) << "the other file is never written";
    EXPECT_NE(ReadAll(own).find("Own"), std::string::npos);
    EXPECT_EQ(ReadAll(own).find("Other"), std::string::npos);
    EXPECT_FALSE(app_->IsModified());

    // Once answered, documents open again.
    EXPECT_TRUE(workspace_->Document().OpenDocument(QString::fromStdString(other)));
    EXPECT_EQ(workspace_->Document().Path(), QString::fromStdString(other));
}

TEST_F(DocumentTest, SaveAsAddsTheExtensionAndAnEmptyChoiceDoesNothing)
{
    MakeView("A");
    workspace_->Document().SetSaveChooser([](QWidget*) { return QString(); });
    EXPECT_FALSE(workspace_->Document().SaveAs(window_.get()));
    EXPECT_TRUE(workspace_->Document().Path().isEmpty());
    const QString base = dir_.path() + "/named";
    workspace_->Document().SetSaveChooser([base](QWidget*) { return base; });
    app_->SetModified();
    EXPECT_TRUE(workspace_->Document().Save(window_.get()));
    EXPECT_EQ(workspace_->Document().Path(), base + ".skv");
    EXPECT_TRUE(std::filesystem::exists((base + ".skv").toStdString()));
    EXPECT_FALSE(app_->IsModified());
}

// A password attribute makes a document owner-only unless it is the
// enciphered empty password: an empty password is no secret.
TEST(DocumentSecret, OnlyAPasswordThatIsNotEmptyIsASecret)
{
    const std::vector<uint8_t> key = DefaultPasswordKeyPhrase();
    const std::vector<uint8_t> otherKey = {'o', 't', 'h', 'e', 'r'};
    const auto enciphered = [](const std::string& plain, const std::vector<uint8_t>& with) {
        std::string text;
        EXPECT_TRUE(EncryptPasswordToBase64(plain, text, with));
        return text;
    };
    struct Case {
        const char* what;
        std::optional<std::string> password; // the PASSWORD attribute, if any
        bool secret;
    };
    const Case cases[] = {
        {"no password attribute", std::nullopt, false},
        {"an empty attribute", std::string(), false},
        {"the enciphered empty password", enciphered("", key), false},
        {"a password", enciphered("hunter2", key), true},
        {"a text the key cannot read", std::string("not*base64"), true},
        {"the empty password under another key", enciphered("", otherKey), true},
    };
    for (const Case& c : cases) {
        pugi::xml_document document;
        pugi::xml_node properties =
            document.append_child("Skyvane").append_child("Views").append_child("ViewDecays").append_child("Properties");
        if (c.password)
            properties.append_attribute("PASSWORD") = c.password->c_str();
        EXPECT_EQ(DocumentHoldsSecret(document, key), c.secret) << c.what;
    }
}

} // namespace
