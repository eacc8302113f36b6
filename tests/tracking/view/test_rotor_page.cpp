// The tracking view's rotor page in the view's real sheet, driven from the
// keyboard, the mouse and the wheel: the plug-in list and its "<None>" entry, the shown and applied
// selections, the property cache per class, the embedded settings widgets
// (never deleted by the page), the settings-changed event, help, and what the
// view attaches when the sheet is applied or cancelled. The plug-ins are
// recording objects with a settings widget of their own, listed through the
// page's discovery hook and made by the view's factory.
#include "support/table_view_support.h"

#include "model/core/Notifications.h"
#include "plugins/common/Catalogue.h"
#include "plugins/common/PluginLoader.h"
#include "plugins/common/PluginText.h"
#include "plugins/common/RotorSettingsEvent.h"
#include "plugins/common/SerialPortSettings.h"
#include "tests/ui/accessible_names.h"
#include "PseudoTerminal.h"
#include "RotorCallGate.h"
#include "tracking/RotorPluginFactory.h"
#include "tracking/view/RotorPage.h"
#include "tracking/view/ViewTracking.h"
#include "views/framework/properties/ViewProperties.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <mutex>
#include <sstream>

#include <pugixml.hpp>

using namespace tabletest;

namespace {

constexpr CLSID kClassA{0x7A7A0001, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr CLSID kClassB{0x7A7A0002, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr CLSID kClassC{0x7A7A0003, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr CLSID kClassD{0x7A7A0004, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

std::string Text(const VARIANT& value)
{
    Variant text;
    VariantChangeType(text.Raw(), &value, 0, VT_BSTR);
    return text.Type() == VT_BSTR ? Utf8FromBstr(text.Get().bstrVal) : std::string("?");
}

// A plug-in with one text property and a settings widget holding an edit for
// it; every user change posts the settings-changed event to Edit's parent.
class PagePlugin final : public IRotorControl {
public:
    struct Options {
        HRESULT editResult = S_OK;
        QSize widgetSize{200, 80};
        std::string applyFailure; // non-empty: Apply fails with this message
    };
    explicit PagePlugin(Options options, std::string value) : options_(options), value_(std::move(value)) {}

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (iid != IID_IUnknown && iid != IID_IRotorControl) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IRotorControl*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++count_; }
    ULONG Release() override
    {
        const ULONG left = --count_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT Initiate(BSTR*) override { return S_OK; }
    HRESULT SetPosition(double, double, BSTR, double, double) override
    {
        if (alive_ != kAlive)
            ++releasedCommands;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++commands;
        return S_OK;
    }
    HRESULT GetPosition(double*, double*) override { return S_FALSE; }
    HRESULT WriteRaw(VARIANT, VARIANT*) override { return E_NOTIMPL; }
    HRESULT GetNumProperties(int* count) override
    {
        *count = 1;
        return S_OK;
    }
    HRESULT GetProperty(int index, VARIANT* value, BSTR* name) override
    {
        if (index != 0)
            return E_FAIL;
        ++reads;
        const std::u16string text = QString::fromStdString(value_).toStdU16String();
        Variant made{std::u16string_view(text)};
        VariantCopy(value, &made.Get());
        *name = BstrFromUtf8("VALUE");
        return S_OK;
    }
    HRESULT SetProperty(int index, VARIANT value) override
    {
        received.push_back(std::to_string(index) + "=" + Text(value));
        if (index == 0)
            value_ = Text(value);
        return S_OK;
    }
    HRESULT Edit(QWidget** widget, QWidget* parent) override
    {
        ++edits;
        *widget = nullptr;
        delete widget_.data();
        if (options_.editResult != S_OK)
            return options_.editResult;
        auto* made = new QWidget;
        auto* layout = new QVBoxLayout(made);
        auto* edit = new QLineEdit(QString::fromStdString(value_), made);
        edit->setObjectName(QStringLiteral("value"));
        layout->addWidget(edit);
        layout->addStretch(1);
        made->resize(options_.widgetSize);
        QObject::connect(edit, &QLineEdit::textEdited, made, [parent] { PostRotorSettingsChanged(parent); });
        widget_ = made;
        *widget = made;
        return S_OK;
    }
    HRESULT Apply(BSTR* message) override
    {
        if (!options_.applyFailure.empty()) {
            *message = BstrFromUtf8(options_.applyFailure);
            return E_FAIL;
        }
        if (widget_)
            value_ = widget_->findChild<QLineEdit*>(QStringLiteral("value"))->text().toStdString();
        return S_OK;
    }

    QWidget* Widget() const { return widget_.data(); }
    const std::string& Value() const { return value_; }
    void SetStoredValue(std::string value) { value_ = std::move(value); }

    // Commands that reached an object already released (none may).
    static inline std::atomic<int> releasedCommands{0};
    std::atomic<int> commands{0};
    int edits = 0;
    int reads = 0;
    std::vector<std::string> received;

private:
    ~PagePlugin()
    {
        alive_ = 0;
        delete widget_.data();
    }
    static constexpr unsigned kAlive = 0xA11CE;
    std::atomic<unsigned> alive_{kAlive};

    Options options_;
    std::string value_;
    std::atomic<ULONG> count_{1};
    QPointer<QWidget> widget_;
};

class PageFactory final : public RotorPluginFactory {
public:
    void Register(const CLSID& clsid, std::string progId, PagePlugin::Options options = {})
    {
        classes_[clsid.Data1] = {std::move(progId), options};
    }
    void FailCreating(const CLSID& clsid) { failing_[clsid.Data1] = true; }

    HRESULT ClsidFromProgId(std::string_view progId, CLSID& clsid) override
    {
        for (const CLSID& id : {kClassA, kClassB, kClassC})
            if (const auto it = classes_.find(id.Data1); it != classes_.end() && it->second.progId == progId) {
                clsid = id;
                return S_OK;
            }
        return REGDB_E_CLASSNOTREG;
    }
    HRESULT ProgIdFromClsid(const CLSID& clsid, std::string& progId) override
    {
        const auto it = classes_.find(clsid.Data1);
        if (it == classes_.end())
            return REGDB_E_CLASSNOTREG;
        progId = it->second.progId;
        return S_OK;
    }
    HRESULT Create(const CLSID& clsid, IRotorControl** plugin, std::string& error) override
    {
        *plugin = nullptr;
        const auto it = classes_.find(clsid.Data1);
        if (it == classes_.end())
            return REGDB_E_CLASSNOTREG;
        if (failing_[clsid.Data1]) {
            error = "not a plug-in";
            return CO_E_DLLNOTFOUND;
        }
        auto* made = new PagePlugin(it->second.options, it->second.progId + " default");
        made->AddRef();
        made_.emplace_back(ComPtr<PagePlugin>::Adopt(made), clsid);
        *plugin = made;
        return S_OK;
    }

    // Lets go of the objects made so far: the page's reference is the last.
    void ForgetMade() { made_.clear(); }

    // The objects made so far, oldest first, of one class.
    std::vector<PagePlugin*> Made(const CLSID& clsid) const
    {
        std::vector<PagePlugin*> objects;
        for (const auto& [object, id] : made_)
            if (id == clsid)
                objects.push_back(object.Get());
        return objects;
    }

private:
    struct Class {
        std::string progId;
        PagePlugin::Options options;
    };
    std::map<std::uint32_t, Class> classes_;
    std::map<std::uint32_t, bool> failing_;
    std::vector<std::pair<ComPtr<PagePlugin>, CLSID>> made_;
};

// The view's sheet shown on the rotor page.
ViewRotorPP* ShowRotorPage(ViewTracking* view)
{
    CViewProperties* sheet = view->Sheet().PropertySheet();
    sheet->show();
    ViewRotorPP* page = view->RotorPage();
    for (int i = 0; i < sheet->PageCount(); ++i)
        if (sheet->Page(i) == page)
            sheet->SetActivePage(i);
    Drain();
    return page;
}

// The user moves the closed list to an entry with the arrow keys.
void ChooseByKeyboard(ViewRotorPP* page, int target)
{
    RotorPluginCombo* list = page->List();
    list->setFocus();
    while (list->currentIndex() != target)
        QTest::keyClick(list, list->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    Drain();
}

// How the user picks an entry: a click on the list and one on the entry in
// its popup; the popup opened with a key and the entry taken with arrows and
// Return; the wheel turned over the closed list.
enum class Gesture { Mouse, PopupKeys, Wheel };

const char* GestureName(Gesture gesture)
{
    switch (gesture) {
    case Gesture::Mouse: return "mouse";
    case Gesture::PopupKeys: return "popup keys";
    default: return "wheel";
    }
}

void ChooseBy(Gesture gesture, ViewRotorPP* page, int target)
{
    RotorPluginCombo* list = page->List();
    QAbstractItemView* popup = list->view();
    switch (gesture) {
    case Gesture::Mouse: {
        // The pointer goes to the list and clicks there, as a hand does: left
        // where an earlier test put it, it might stand on the item already,
        // and reaching the item would then be no move for the popup to see.
        QTest::mouseMove(list);
        QTest::mouseClick(list, Qt::LeftButton);
        ASSERT_TRUE(PumpUntil([&] { return popup->isVisible(); })) << "the click opens the list";
        const QPoint at = popup->visualRect(list->model()->index(target, 0)).center();
        QTest::mouseMove(popup->viewport(), at);
        QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, at);
        break;
    }
    case Gesture::PopupKeys:
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(PumpUntil([&] { return popup->isVisible(); })) << "Alt+Down opens the list";
        while (popup->currentIndex().row() != target)
            QTest::keyClick(popup, popup->currentIndex().row() < target ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(popup, Qt::Key_Return);
        break;
    case Gesture::Wheel:
        while (list->currentIndex() != target) {
            const int notch = list->currentIndex() < target ? -120 : 120; // turning down moves down
            const QPointF at(list->width() / 2.0, list->height() / 2.0);
            QWheelEvent wheel(at, list->mapToGlobal(at), QPoint(), QPoint(0, notch), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(list, &wheel);
        }
        break;
    }
    Drain();
    EXPECT_FALSE(popup->isVisible()) << GestureName(gesture);
    EXPECT_EQ(list->currentIndex(), target) << GestureName(gesture);
}

// The message log's lines with their severity.
class CapturedLog final : public NotificationSink {
public:
    void Post(Notification notification) override
    {
        std::lock_guard lock(mutex_);
        if (notification.message == UWM_LOG_MESSAGE)
            lines_.emplace_back(static_cast<MessageSeverity>(notification.lParam), notification.text);
    }
    std::vector<std::pair<MessageSeverity, std::string>> Lines()
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<MessageSeverity, std::string>> lines_;
};

RotorCatalogueEntry Listed(const CLSID& clsid, std::string name)
{
    return {"Test.RotorControl." + name, clsid, name, "/nowhere/lib.so", CatalogueScope::User};
}

class RotorPageTest : public TableViewFixture {
protected:
    void SetUp() override
    {
        TableViewFixture::SetUp();
        factory_.Register(kClassA, "Test.RotorControl.Alpha");
        factory_.Register(kClassB, "Test.RotorControl.Beta");
        listed_ = {Listed(kClassA, "Alpha"), Listed(kClassB, "Beta")};
    }

    // A view whose page lists `listed_`, its sheet shown on the rotor page.
    ViewTracking* Open()
    {
        view_ = MakeTableView(new ViewTracking(nullptr, &factory_));
        page_ = view_->RotorPage();
        page_->SetDiscovery([this] { return listed_; });
        ShowRotorTab();
        return view_;
    }
    void ShowRotorTab()
    {
        ShowRotorPage(view_);
        sheet_ = view_->Sheet().PropertySheet();
        ASSERT_TRUE(page_->IsInitialized());
    }
    // A plug-in of the class attached to the view as a document would.
    void AttachToView(const CLSID& clsid)
    {
        IRotorControl* made = nullptr;
        std::string error;
        ASSERT_EQ(factory_.Create(clsid, &made, error), S_OK);
        view_->Controller().Host().AttachRotorControl(made, clsid);
        ASSERT_TRUE(view_->Controller().Host().Plugin());
    }
    QStringList Items() const
    {
        QStringList items;
        for (int i = 0; i < page_->List()->count(); ++i)
            items << page_->List()->itemText(i);
        return items;
    }
    // The user picks an entry with the keyboard on the closed list.
    void Choose(const QString& name)
    {
        const int target = page_->List()->findText(name);
        ASSERT_GE(target, 0) << name.toStdString();
        ChooseByKeyboard(page_, target);
    }
    // The popup opened and closed again without a change.
    void OpenAndCloseList()
    {
        page_->List()->showPopup();
        Drain();
        page_->List()->hidePopup();
        Drain();
    }
    void Apply()
    {
        sheet_->OnApplyNow();
        // The view's worker may hold the tracking lock for a moment: the
        // apply then comes with the next retry.
        ASSERT_TRUE(PumpUntil([this] { return !view_->Controller().IsRotorApplyPending(); }));
        Drain();
    }
    bool Shows(QWidget* widget) const
    {
        return widget && widget->isVisible() && page_->SettingsFrame()->isAncestorOf(widget);
    }

    PageFactory factory_;
    std::vector<RotorCatalogueEntry> listed_;
    ViewTracking* view_ = nullptr;
    ViewRotorPP* page_ = nullptr;
    CViewProperties* sheet_ = nullptr;
};

TEST_F(RotorPageTest, ThePageFollowsTheSatellitesPageWithItsControls)
{
    Open();
    EXPECT_EQ(page_->Caption(), "Rotor");
    EXPECT_EQ(sheet_->Page(sheet_->PageCount() - 1), page_);
    EXPECT_EQ(page_->Control<QComboBox>(ViewRotorPP::kListId), page_->List());
    ASSERT_NE(page_->Control<QGroupBox>(ViewRotorPP::kSettingsFrameId), nullptr);
    EXPECT_EQ(page_->SettingsFrame()->title(), "Settings");
    EXPECT_EQ(Items(), (QStringList{"<None>", "Alpha", "Beta"}));
    EXPECT_EQ(page_->List()->currentIndex(), 0);
    // The label names the list as its buddy, so Alt+P reaches it.
    bool buddy = false;
    for (QLabel* label : page_->findChildren<QLabel*>())
        buddy = buddy || label->buddy() == page_->List();
    EXPECT_TRUE(buddy);
    // Keys: "<None>" is key 0, the plug-ins count up from 2.
    ASSERT_EQ(page_->Catalogue().size(), 3u);
    EXPECT_EQ(page_->Catalogue()[0].key, 0u);
    EXPECT_EQ(page_->Catalogue()[0].clsid, GUID_NULL);
    EXPECT_EQ(page_->Catalogue()[1].key, 2u);
    EXPECT_EQ(page_->Catalogue()[2].key, 3u);
    EXPECT_FALSE(page_->IsModified());
}

TEST_F(RotorPageTest, NoneStaysFirstWhateverThePluginsAreCalled)
{
    // Names sorting before "<" and the catalogue's odd ones (empty, very
    // long, a class listed twice) never push "<None>" down or crash.
    const std::string longName(10000, 'x');
    listed_ = {Listed(kClassA, "0rbit"), Listed(kClassB, " Blank"), Listed(kClassC, ""),
               Listed(kClassA, "Again"), Listed(kClassD, longName)};
    factory_.Register(kClassC, "Test.RotorControl.Empty");
    Open();
    EXPECT_EQ(Items(), (QStringList{"<None>", "", " Blank", "0rbit", QString::fromStdString(longName)}));
    EXPECT_EQ(page_->List()->currentIndex(), 0);
    // The list does not grow with its longest name.
    EXPECT_LT(page_->List()->sizeHint().width(), 1000);
    // Filling for a view without a plug-in keeps "<None>", so applying
    // attaches nothing nobody chose.
    page_->SetModified(true);
    Apply();
    EXPECT_EQ(view_->Controller().Host().AttachedClsid(), GUID_NULL);
    EXPECT_TRUE(factory_.Made(kClassA).empty());
    EXPECT_TRUE(factory_.Made(kClassB).empty());
}

TEST_F(RotorPageTest, WithoutPluginsOnlyNoneIsListedAndApplyingDetaches)
{
    listed_.clear();
    Open();
    EXPECT_EQ(Items(), (QStringList{"<None>"}));
    // A plug-in attached afterwards (as a document's would be) is detached
    // by the next apply of "<None>".
    AttachToView(kClassA);
    page_->SetModified(true);
    Apply();
    EXPECT_FALSE(view_->Controller().Host().Plugin());
}

TEST_F(RotorPageTest, AnUnregisteredViewClassSelectsNoneAndTheViewDetaches)
{
    listed_ = {Listed(kClassB, "Beta")};
    view_ = MakeTableView(new ViewTracking(nullptr, &factory_));
    AttachToView(kClassA);
    page_ = view_->RotorPage();
    page_->SetDiscovery([this] { return listed_; });
    ShowRotorTab();
    EXPECT_EQ(page_->List()->currentText(), "<None>");
    EXPECT_FALSE(view_->Controller().Host().Plugin());
}

TEST_F(RotorPageTest, ChoosingByKeyboardShowsThePluginsSettingsAndApplyAttachesIt)
{
    Open();
    Choose("Alpha");
    ASSERT_EQ(factory_.Made(kClassA).size(), 1u);
    PagePlugin* alpha = factory_.Made(kClassA)[0];
    EXPECT_EQ(page_->ShownObject(), alpha);
    EXPECT_EQ(page_->ShownClsid(), kClassA);
    EXPECT_EQ(alpha->edits, 1);
    EXPECT_TRUE(Shows(alpha->Widget()));
    EXPECT_EQ(page_->ShownWidget(), alpha->Widget());
    EXPECT_EQ(alpha->Widget()->pos(), QPoint(0, 0));
    EXPECT_EQ(alpha->Widget()->size(), QSize(200, 80));
    EXPECT_TRUE(page_->IsModified());
    EXPECT_EQ(view_->Controller().Host().AttachedClsid(), GUID_NULL); // nothing applied yet

    // Tab goes from the list into the plug-in's controls; typing posts one
    // event, which marks the page modified.
    page_->SetModified(false);
    auto* edit = alpha->Widget()->findChild<QLineEdit*>(QStringLiteral("value"));
    page_->List()->setFocus();
    QTest::keyClick(page_->List(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    QTest::keyClicks(edit, "9");
    Drain();
    EXPECT_TRUE(page_->IsModified());

    Apply();
    EXPECT_EQ(view_->Controller().Host().AttachedClsid(), kClassA);
    EXPECT_EQ(view_->Controller().Host().Plugin().Get(), alpha);
    EXPECT_EQ(page_->AppliedObject(), alpha);
    EXPECT_EQ(page_->AppliedWidget(), alpha->Widget());
    // Tab selected the edit's text, so the typed digit replaced it.
    EXPECT_EQ(alpha->Value(), "9");

    // The same class applied again exchanges nothing.
    page_->SetModified(true);
    Apply();
    EXPECT_EQ(view_->Controller().Host().Plugin().Get(), alpha);
    EXPECT_EQ(factory_.Made(kClassA).size(), 1u);
}

// The page acts on the entry the gesture took, never on the one before it:
// each pick shows its own plug-in's settings, and OK attaches the object of
// the last pick under its own class.
TEST_F(RotorPageTest, EveryGestureActsOnTheEntryItChose)
{
    for (const Gesture gesture : {Gesture::Mouse, Gesture::PopupKeys, Gesture::Wheel}) {
        SCOPED_TRACE(GestureName(gesture));
        factory_.ForgetMade();
        Open();
        struct Pick {
            const char* name;
            CLSID clsid;
        };
        for (const Pick& pick : {Pick{"Beta", kClassB}, Pick{"Alpha", kClassA}, Pick{"Beta", kClassB}}) {
            SCOPED_TRACE(pick.name);
            ChooseBy(gesture, page_, page_->List()->findText(pick.name));
            ASSERT_FALSE(factory_.Made(pick.clsid).empty());
            PagePlugin* shown = factory_.Made(pick.clsid).back();
            EXPECT_EQ(page_->ShownClsid(), pick.clsid);
            EXPECT_EQ(page_->ShownObject(), shown);
            EXPECT_TRUE(Shows(shown->Widget())) << "its own settings, at once";
            EXPECT_EQ(page_->ShownWidget(), shown->Widget());
            Apply();
            EXPECT_EQ(view_->Controller().Host().AttachedClsid(), pick.clsid);
            EXPECT_EQ(view_->Controller().Host().Plugin().Get(), shown) << "the object shown is the one attached";
            EXPECT_EQ(page_->AppliedWidget(), shown->Widget());
        }
        ChooseBy(gesture, page_, 0);
        EXPECT_EQ(page_->ShownObject(), nullptr);
        Apply();
        EXPECT_EQ(view_->Controller().Host().AttachedClsid(), GUID_NULL) << "<None> detaches";
        Close(view_);
    }
}

TEST_F(RotorPageTest, TheSettingsEventIsIgnoredWhileThePageIsLoading)
{
    Open();
    Choose("Alpha");
    page_->SetModified(false);
    page_->SetLoading(true);
    QCoreApplication::sendEvent(page_, new QEvent(kRotorSettingsChangedEvent));
    EXPECT_FALSE(page_->IsModified());
    page_->SetLoading(false);
    QEvent changed(kRotorSettingsChangedEvent);
    QCoreApplication::sendEvent(page_, &changed);
    EXPECT_TRUE(page_->IsModified());
}

TEST_F(RotorPageTest, ClosingTheListWithoutAChangeReadsThePropertiesAgainAndKeepsTheWidget)
{
    Open();
    Choose("Alpha");
    PagePlugin* alpha = factory_.Made(kClassA)[0];
    QWidget* widget = alpha->Widget();
    const int reads = alpha->reads;
    alpha->SetStoredValue("stored");
    page_->SetModified(false);
    OpenAndCloseList();
    EXPECT_TRUE(page_->IsModified());
    EXPECT_EQ(alpha->reads, reads + 1);
    const std::vector<Variant>* cached = page_->CachedProperties(kClassA);
    ASSERT_NE(cached, nullptr);
    ASSERT_EQ(cached->size(), 1u);
    EXPECT_EQ(Text((*cached)[0].Get()), "stored");
    EXPECT_EQ(alpha->Widget(), widget);
    EXPECT_EQ(alpha->edits, 1);
    EXPECT_EQ(factory_.Made(kClassA).size(), 1u);
}

TEST_F(RotorPageTest, ANewObjectOfAClassStartsWithTheValuesReadFromTheLastOne)
{
    Open();
    Choose("Alpha");
    PagePlugin* first = factory_.Made(kClassA)[0];
    first->SetStoredValue("from the first");
    Choose("Beta");
    ASSERT_EQ(factory_.Made(kClassB).size(), 1u);
    EXPECT_FALSE(Shows(first->Widget()));
    Choose("Alpha");
    ASSERT_EQ(factory_.Made(kClassA).size(), 2u);
    PagePlugin* second = factory_.Made(kClassA)[1];
    EXPECT_EQ(second->received, (std::vector<std::string>{"0=from the first"}));
    EXPECT_EQ(page_->ShownObject(), second);
    EXPECT_TRUE(Shows(second->Widget()));
    // A class never shown before gets nothing restored.
    EXPECT_TRUE(factory_.Made(kClassB)[0]->received.empty());
}

TEST_F(RotorPageTest, APluginReleasedByTheChoiceDeletesItsOwnWidget)
{
    Open();
    Choose("Alpha");
    const QPointer<QWidget> alphaWidget = factory_.Made(kClassA)[0]->Widget();
    ASSERT_TRUE(alphaWidget);
    factory_.ForgetMade();
    // The page held the last reference: the plug-in goes with its widget.
    Choose("Beta");
    EXPECT_FALSE(alphaWidget);
    ASSERT_EQ(factory_.Made(kClassB).size(), 1u);
    EXPECT_TRUE(Shows(factory_.Made(kClassB)[0]->Widget()));
    factory_.ForgetMade();
    Choose("<None>");
    EXPECT_EQ(page_->ShownWidget(), nullptr);
}

TEST_F(RotorPageTest, NoneHidesTheAppliedWidgetAndCancelShowsItAgainWithoutANewEdit)
{
    Open();
    Choose("Alpha");
    Apply();
    PagePlugin* alpha = factory_.Made(kClassA)[0];
    QWidget* widget = alpha->Widget();
    ASSERT_TRUE(Shows(widget));
    const int edits = alpha->edits;

    Choose("<None>");
    EXPECT_FALSE(widget->isVisible());
    EXPECT_EQ(page_->ShownObject(), nullptr);
    EXPECT_EQ(view_->Controller().Host().Plugin().Get(), alpha); // not applied

    sheet_->OnCancel();
    Drain();
    sheet_->show();
    ShowRotorTab();
    EXPECT_EQ(page_->List()->currentText(), "Alpha");
    EXPECT_EQ(alpha->Widget(), widget);
    EXPECT_TRUE(Shows(widget));
    EXPECT_EQ(alpha->edits, edits);
    EXPECT_FALSE(page_->IsModified());
    EXPECT_EQ(view_->Controller().Host().Plugin().Get(), alpha);
}

TEST_F(RotorPageTest, APluginThatCannotBeMadeStaysSelectedWithoutSettingsAndApplyingDetaches)
{
    factory_.FailCreating(kClassB);
    Open();
    Choose("Alpha");
    Apply();
    ASSERT_EQ(view_->Controller().Host().AttachedClsid(), kClassA);
    const size_t warnings = services_.Warnings().size();
    Choose("Beta");
    EXPECT_EQ(page_->List()->currentText(), "Beta");
    EXPECT_EQ(page_->ShownObject(), nullptr);
    EXPECT_EQ(page_->ShownWidget(), nullptr);
    EXPECT_EQ(services_.Warnings().size(), warnings);
    Apply();
    EXPECT_FALSE(view_->Controller().Host().Plugin());
    EXPECT_EQ(page_->AppliedObject(), nullptr);
}

TEST_F(RotorPageTest, APluginWhoseEditFailsCanStillBeApplied)
{
    PagePlugin::Options failing;
    failing.editResult = E_FAIL;
    factory_.Register(kClassB, "Test.RotorControl.Beta", failing);
    Open();
    Choose("Beta");
    ASSERT_EQ(factory_.Made(kClassB).size(), 1u);
    PagePlugin* beta = factory_.Made(kClassB)[0];
    EXPECT_EQ(page_->ShownObject(), beta);
    EXPECT_EQ(page_->ShownWidget(), nullptr);
    Apply();
    EXPECT_EQ(view_->Controller().Host().Plugin().Get(), beta);
}

TEST_F(RotorPageTest, AnApplyFailureIsOneErrorLineAndThePluginStaysAttached)
{
    PagePlugin::Options failing;
    failing.applyFailure = "port\r\nbusy\n";
    factory_.Register(kClassB, "Test.RotorControl.Beta", failing);
    Open();
    Choose("Beta");
    auto log = std::make_shared<CapturedLog>();
    AttachNotificationSink(log);
    Apply();
    AttachNotificationSink(nullptr);
    const auto lines = log->Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, MessageSeverity::Error);
    EXPECT_EQ(lines[0].second, "Rotor configuration failed: portbusy");
    EXPECT_EQ(view_->Controller().Host().AttachedClsid(), kClassB);
}

TEST_F(RotorPageTest, ApplyingWhileTheWorkerCommandsNeverExchangesThePluginMidCommand)
{
    Open();
    PagePlugin::releasedCommands = 0;
    std::atomic<bool> stop{false};
    std::atomic<int> exchangedMidCommand{0};
    std::atomic<int> sent{0};
    // As the view's worker does: each command under the tracking lock.
    std::thread worker([&] {
        RotorHost& host = view_->Controller().Host();
        while (!stop) {
            {
                std::lock_guard lock(host.TrackingLock());
                if (const ComPtr<IRotorControl> plugin = host.Plugin()) {
                    const CLSID before = host.AttachedClsid();
                    plugin->SetPosition(10, 20, nullptr, 0, 45);
                    ++sent;
                    if (host.Plugin().Get() != plugin.Get() || host.AttachedClsid() != before)
                        ++exchangedMidCommand;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    for (int round = 0; round < 6; ++round) {
        for (const char* name : {"Alpha", "Beta", "<None>"}) {
            Choose(name);
            Apply();
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
    }
    stop = true;
    worker.join();
    EXPECT_GT(sent.load(), 0);
    EXPECT_EQ(exchangedMidCommand.load(), 0);
    EXPECT_EQ(PagePlugin::releasedCommands.load(), 0);
}

// A rotor call that holds the tracking lock for seconds (a slow or hung
// rotor) does not hold the sheet: the apply returns at once, and the chosen
// plug-in replaces the attached one once the call has returned.
TEST_F(RotorPageTest, ApplyingWhileARotorCallHoldsTheLockNeverWaits)
{
    Open();
    Choose("Alpha");
    Apply();
    ASSERT_EQ(view_->Controller().Host().AttachedClsid(), kClassA);
    RotorCallGate gate;
    gate.Hold();
    GateWatchdog watchdog(gate, std::chrono::seconds(5));
    std::thread worker([&] {
        std::lock_guard lock(view_->Controller().Host().TrackingLock());
        gate.Pass();
    });
    EXPECT_TRUE(gate.WaitForCaller(std::chrono::seconds(5)));
    Choose("Beta");
    sheet_->OnApplyNow();
    Drain();
    EXPECT_FALSE(watchdog.Fired()) << "the sheet waited for the rotor call";
    EXPECT_TRUE(view_->Controller().IsRotorApplyPending());
    EXPECT_EQ(view_->Controller().Host().AttachedClsid(), kClassA) << "no exchange during the call";
    watchdog.Disarm();
    gate.Open();
    worker.join();
    ASSERT_TRUE(PumpUntil([this] { return !view_->Controller().IsRotorApplyPending(); }));
    EXPECT_EQ(view_->Controller().Host().AttachedClsid(), kClassB);
    ASSERT_TRUE(view_->Controller().Host().Plugin());
    EXPECT_EQ(view_->Controller().Host().Plugin().Get(), page_->AppliedObject());
}

TEST_F(RotorPageTest, ALargeSettingsWidgetScrollsAndStaysReachableByKeyboard)
{
    PagePlugin::Options large;
    large.widgetSize = QSize(3000, 2500);
    factory_.Register(kClassA, "Test.RotorControl.Alpha", large);
    Open();
    Choose("Alpha");
    PagePlugin* alpha = factory_.Made(kClassA)[0];
    auto* scroll = page_->SettingsFrame()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(alpha->Widget()->size(), QSize(3000, 2500));
    EXPECT_LT(page_->SettingsFrame()->width(), 3000);
    EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    auto* edit = alpha->Widget()->findChild<QLineEdit*>(QStringLiteral("value"));
    page_->List()->setFocus();
    QTest::keyClick(page_->List(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), edit);
}

TEST_F(RotorPageTest, HelpOpensTheRotorTopic)
{
    Open();
    services_.helpPages.clear();
    QTest::keyClick(page_->List(), Qt::Key_F1);
    ASSERT_FALSE(services_.helpPages.empty());
    EXPECT_EQ(services_.helpPages.back(), "ViewsTracking.htm#Rotor");
}

TEST_F(RotorPageTest, ThePageNeverShownLeavesTheViewsPluginAlone)
{
    view_ = MakeTableView(new ViewTracking(nullptr, &factory_));
    page_ = view_->RotorPage();
    page_->SetDiscovery([this] { return listed_; });
    AttachToView(kClassA);
    sheet_ = view_->Sheet().PropertySheet();
    sheet_->show();
    Drain();
    ASSERT_FALSE(page_->IsInitialized());
    sheet_->OnApplyNow();
    sheet_->OnCancel();
    Drain();
    EXPECT_EQ(view_->Controller().Host().AttachedClsid(), kClassA);
}

TEST_F(RotorPageTest, TheSheetGoingReleasesThePagesSelectionsButNotTheViewsPlugin)
{
    Open();
    Choose("Alpha");
    Apply();
    Choose("Beta");
    PagePlugin* beta = factory_.Made(kClassB)[0];
    ASSERT_EQ(page_->ShownObject(), beta);
    view_->Sheet().DestroyPropertySheet();
    Drain();
    EXPECT_FALSE(page_->IsInitialized());
    EXPECT_EQ(page_->ShownObject(), nullptr);
    EXPECT_EQ(page_->AppliedObject(), nullptr);
    EXPECT_EQ(view_->Controller().Host().AttachedClsid(), kClassA);
    // Shown again: the list is built anew and selects the view's plug-in.
    sheet_ = view_->Sheet().PropertySheet();
    sheet_->show();
    ShowRotorTab();
    EXPECT_EQ(page_->List()->currentText(), "Alpha");
    EXPECT_EQ(page_->AppliedObject(), view_->Controller().Host().Plugin().Get());
}

// The program's catalogue and loader with the real Rot2Prog library,
// registered in a temporary settings folder for both scopes.
class RotorPageCatalogueTest : public TableViewFixture {
protected:
    void SetUp() override
    {
        TableViewFixture::SetUp();
        ASSERT_TRUE(settings_.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.filePath("user"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, settings_.filePath("system"));
        PluginLibrary library;
        std::string error;
        ASSERT_EQ(OpenPluginLibrary(std::string(SKYVANE_TEST_ROTOR_PLUGIN_DIR) + "/Rot2ProgDriver.so", library, error),
                  S_OK)
            << error;
        ASSERT_EQ(library.install(1, u"user"), S_OK);
        ClosePluginLibrary(library);
        ASSERT_EQ(RotorClsidFromProgId("Skyvane.RotorControl.Rot2Prog", rot2prog_), S_OK);
        // The plug-in's look for devices sees an empty folder (a test may
        // name its own): the machine's serial ports would join the list.
        ASSERT_TRUE(noDevices_.isValid());
        qputenv("SKYVANE_SERIAL_DEVICE_ROOT", noDevices_.path().toLocal8Bit());
        // COM5 and COM6 are pseudo-terminals, the other ports do not exist.
        ASSERT_TRUE(com5_.Valid() && com6_.Valid());
        QSettings ports(QSettings::NativeFormat, QSettings::UserScope, kCatalogueOrganisation, kCatalogueApplication);
        for (int n = 1; n <= 12; ++n)
            ports.setValue(QString("SerialPorts/COM%1").arg(n),
                           n == 5   ? QString::fromStdString(com5_.SlavePath())
                           : n == 6 ? QString::fromStdString(com6_.SlavePath())
                                    : QString("/nonexistent/skyvane-tty%1").arg(n));
        ports.sync();
    }

    void TearDown() override
    {
        qunsetenv("SKYVANE_SERIAL_DEVICE_ROOT");
        TableViewFixture::TearDown();
    }

    QTemporaryDir settings_;
    QTemporaryDir noDevices_;
    CLSID rot2prog_ = GUID_NULL;
    PseudoTerminal com5_;
    PseudoTerminal com6_;
};

// Counts the settings-changed events the page receives.
class ChangeCounter final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == kRotorSettingsChangedEvent)
            ++count;
        return false;
    }
    int count = 0;
};

TEST_F(RotorPageCatalogueTest, Rot2ProgChosenEditedAndAppliedIsSavedAndComesBack)
{
    auto* view = MakeTableView(new ViewTracking);
    ViewRotorPP* page = ShowRotorPage(view);
    ASSERT_TRUE(page->IsInitialized());
    const int entry = page->List()->findText("SPID Rot2Prog");
    ASSERT_GT(entry, 0);
    EXPECT_EQ(page->List()->itemText(0), "<None>");
    ChooseByKeyboard(page, entry);
    ASSERT_EQ(page->ShownClsid(), rot2prog_);
    ASSERT_NE(page->ShownWidget(), nullptr);

    auto* port = page->ShownWidget()->findChild<QComboBox*>(QStringLiteral("comPort"));
    ASSERT_NE(port, nullptr);
    ChangeCounter counter;
    page->installEventFilter(&counter);
    page->SetModified(false);
    port->setFocus();
    // The list is filled again once the plug-in has looked for the devices.
    // This page's own look, not the list of an earlier one that the plug-in
    // shows meanwhile.
    ASSERT_TRUE(PumpUntil([port] { return !ComPortScanPending(port) && port->count() == 13; }))
        << "every port, the two present ones first";
    ASSERT_FALSE(port->itemData(2).isValid()) << "the separator after the present ones";
    QTest::keyClick(port, port->currentIndex() == 0 ? Qt::Key_Down : Qt::Key_Up);
    Drain();
    EXPECT_EQ(counter.count, 1);
    EXPECT_TRUE(page->IsModified());
    const QVariant chosenPort = port->currentData();

    view->Sheet().PropertySheet()->OnApplyNow();
    ASSERT_TRUE(PumpUntil([view] { return !view->Controller().IsRotorApplyPending(); }));
    Drain();
    EXPECT_EQ(view->Controller().Host().AttachedClsid(), rot2prog_);
    ASSERT_TRUE(view->Controller().Host().Plugin());
    EXPECT_EQ(view->Controller().Host().Plugin().Get(), page->AppliedObject());

    pugi::xml_document document;
    pugi::xml_node root = document.append_child("Views");
    view->SaveToXml(root);
    pugi::xml_node element = root.first_child();
    ASSERT_TRUE(element);
    std::ostringstream saved;
    element.print(saved);
    ASSERT_TRUE(element.child("RotorSettings")) << saved.str();

    // The first view holds the port until it goes.
    Close(view);
    auto* reopened = MakeTableView(new ViewTracking(&element));
    EXPECT_EQ(reopened->Controller().Host().AttachedClsid(), rot2prog_) << saved.str();
    ViewRotorPP* again = ShowRotorPage(reopened);
    EXPECT_EQ(again->List()->currentText(), "SPID Rot2Prog");
    ASSERT_NE(again->ShownWidget(), nullptr);
    auto* reopenedPort = again->ShownWidget()->findChild<QComboBox*>(QStringLiteral("comPort"));
    ASSERT_NE(reopenedPort, nullptr);
    EXPECT_EQ(reopenedPort->currentData(), chosenPort);
    EXPECT_FALSE(again->IsModified());
}

// A machine with six USB serial adapters and no port set up anywhere: the
// user picks the sixth adapter in the Rot2Prog settings with the mouse,
// shown by its /dev/serial/by-id name, and applies; the plug-in opens that
// adapter. The view saved and opened again after the adapters came back in
// another order still reaches the same adapter. No file is edited by hand;
// a folder of links to pseudo-terminals stands in for /dev.
TEST_F(RotorPageCatalogueTest, TheSixthUsbAdapterIsChosenWithTheMouseAndKeptAfterAReplug)
{
    {
        QSettings ports(QSettings::NativeFormat, QSettings::UserScope, kCatalogueOrganisation, kCatalogueApplication);
        ports.remove("SerialPorts");
    }
    QTemporaryDir dev;
    ASSERT_TRUE(dev.isValid());
    QDir(dev.path()).mkpath("serial/by-id");
    std::vector<std::unique_ptr<PseudoTerminal>> adapters;
    const auto byId = [&](int adapter) {
        return dev.filePath(QString("serial/by-id/usb-FTDI_Rotor_Adapter_%1-if00-port0").arg(adapter));
    };
    const auto plug = [&](int adapter, int node) {
        const QString path = dev.filePath(QString("ttyUSB%1").arg(node));
        QFile::remove(path);
        QFile::remove(byId(adapter));
        return QFile::link(QString::fromStdString(adapters[adapter]->SlavePath()), path) &&
               QFile::link(QString("../../ttyUSB%1").arg(node), byId(adapter));
    };
    for (int i = 0; i < 6; ++i) {
        adapters.push_back(std::make_unique<PseudoTerminal>());
        ASSERT_TRUE(adapters.back()->Valid());
        ASSERT_TRUE(plug(i, i));
    }
    qputenv("SKYVANE_SERIAL_DEVICE_ROOT", dev.path().toLocal8Bit());
    struct RootReset {
        ~RootReset() { qunsetenv("SKYVANE_SERIAL_DEVICE_ROOT"); }
    } rootReset;

    auto* view = MakeTableView(new ViewTracking);
    ViewRotorPP* page = ShowRotorPage(view);
    ASSERT_TRUE(page->IsInitialized());
    ChooseBy(Gesture::Mouse, page, page->List()->findText("SPID Rot2Prog"));
    Drain();
    ASSERT_EQ(page->ShownClsid(), rot2prog_);
    ASSERT_NE(page->ShownWidget(), nullptr);
    auto* port = page->ShownWidget()->findChild<QComboBox*>(QStringLiteral("comPort"));
    ASSERT_NE(port, nullptr);
    const QString sixth = "COM2 (" + byId(5) + ")";
    ASSERT_TRUE(PumpUntil(
        [&] { return !ComPortScanPending(port) && port->findText(sixth) >= 0 && port->count() == 13; }))
        << "six adapters, a separator, six other numbers";

    // A click on the list, one on the sixth adapter in its popup.
    QAbstractItemView* popup = port->view();
    QTest::mouseMove(port);
    QTest::mouseClick(port, Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([&] { return popup->isVisible(); })) << "the click opens the list";
    const QPoint at = popup->visualRect(port->model()->index(port->findText(sixth), 0)).center();
    QTest::mouseMove(popup->viewport(), at);
    QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(PumpUntil([&] { return !popup->isVisible(); }));
    EXPECT_EQ(port->currentText(), sixth);
    EXPECT_TRUE(page->IsModified());

    view->Sheet().PropertySheet()->OnApplyNow();
    ASSERT_TRUE(PumpUntil([view] { return !view->Controller().IsRotorApplyPending(); }));
    Drain();
    ASSERT_EQ(view->Controller().Host().AttachedClsid(), rot2prog_);
    EXPECT_TRUE(PumpUntil([&] { return adapters[5]->Line().exclusive; })) << "the plug-in opened the sixth adapter";
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(adapters[i]->Line().exclusive) << "adapter " << i;

    pugi::xml_document document;
    pugi::xml_node root = document.append_child("Views");
    view->SaveToXml(root);
    pugi::xml_node element = root.first_child();
    Close(view);
    ASSERT_TRUE(PumpUntil([&] { return !adapters[5]->Line().exclusive; })) << "closing the view lets it go";

    // Unplugged and plugged in again in the other order: the sixth adapter
    // is now ttyUSB0, and its number still leads to it.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(plug(i, 5 - i));
    auto* reopened = MakeTableView(new ViewTracking(&element));
    ASSERT_EQ(reopened->Controller().Host().AttachedClsid(), rot2prog_);
    EXPECT_TRUE(PumpUntil([&] { return adapters[5]->Line().exclusive; }))
        << "the reopened view reaches the sixth adapter under its new node";
    Close(reopened);
}

// The RC2800P (newer protocol) settings fit the page's "Settings" frame: no
// scroll bar across, and the long text of its check box whole, wrapped,
// clicking the box as the box's own text would.
TEST_F(RotorPageCatalogueTest, TheRc2800pNewSettingsFitTheFrame)
{
    PluginLibrary library;
    std::string error;
    ASSERT_EQ(OpenPluginLibrary(std::string(SKYVANE_TEST_ROTOR_PLUGIN_DIR) + "/Rc2800PNewDriver.so", library, error),
              S_OK)
        << error;
    ASSERT_EQ(library.install(1, u"user"), S_OK);
    ClosePluginLibrary(library);

    auto* view = MakeTableView(new ViewTracking);
    ViewRotorPP* page = ShowRotorPage(view);
    ASSERT_TRUE(page->IsInitialized());
    ChooseBy(Gesture::Mouse, page, page->List()->findText("M2RC2800P [New]"));
    Drain();
    QWidget* widget = page->ShownWidget();
    ASSERT_NE(widget, nullptr);
    auto* port = widget->findChild<QComboBox*>(QStringLiteral("comPort"));
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(PumpUntil([port] { return !ComPortScanPending(port) && port->count() == 13; }));
    Drain();
    auto* scroll = page->SettingsFrame()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_LE(widget->width(), scroll->viewport()->width());
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << "no scroll bar across";

    auto* box = widget->findChild<QCheckBox*>(QStringLiteral("stopStuck"));
    ASSERT_NE(box, nullptr);
    QLabel* text = nullptr;
    for (QLabel* label : widget->findChildren<QLabel*>())
        if (label->buddy() == box)
            text = label;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "&Stop unit if reports indicate motor running with no change in position.");
    const QRect shown(text->mapTo(scroll->viewport(), QPoint(0, 0)), text->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << "the whole text is in sight";
    EXPECT_LE(text->sizeHint().width(), text->width());
    EXPECT_FALSE(box->isChecked());
    QTest::mouseClick(text, Qt::LeftButton);
    EXPECT_TRUE(box->isChecked()) << "a click on the text clicks the box";
    Close(view);
}

TEST_F(RotorPageCatalogueTest, OddCatalogueEntriesAreListedOrSkippedWithoutHarm)
{
    const std::string longName(10000, 'n');
    const RotorPluginIdentity odd[] = {
        {{0x0DD00001, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}}, "Odd.RotorControl.Empty", ""},
        {{0x0DD00002, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}}, "Odd.RotorControl.Long", longName.c_str()},
        // A second ProgID of the same class: listed once.
        {{0x0DD00002, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}}, "Odd.RotorControl.LongAgain", "Again"},
        {{0x0DD00003, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}}, "Odd.RotorControl.NotAPlugin", "1 Not a plug-in"},
    };
    for (const RotorPluginIdentity& identity : odd)
        ASSERT_EQ(WriteCatalogueEntry(CatalogueScope::User, identity, "/bin/true"), S_OK);
    // A class listed in both scopes keeps the system scope's name.
    const RotorPluginIdentity system{rot2prog_, "Skyvane.RotorControl.Rot2Prog", "Rot2Prog (all users)"};
    ASSERT_EQ(WriteCatalogueEntry(CatalogueScope::System, system, "/nowhere/Rot2ProgDriver.so"), S_OK);

    auto* view = MakeTableView(new ViewTracking);
    ViewRotorPP* page = ShowRotorPage(view);
    QStringList items;
    for (int i = 0; i < page->List()->count(); ++i)
        items << page->List()->itemText(i);
    EXPECT_EQ(items.front(), "<None>");
    EXPECT_EQ(items.count(QString::fromStdString(longName)) + items.count("Again"), 1);
    EXPECT_TRUE(items.contains("Rot2Prog (all users)"));
    EXPECT_FALSE(items.contains("SPID Rot2Prog"));
    // The library that is no plug-in: selected, nothing shown or reported,
    // and applying it leaves the view without a plug-in.
    const int notPlugin = page->List()->findText("1 Not a plug-in");
    ASSERT_GT(notPlugin, 0);
    ChooseByKeyboard(page, notPlugin);
    EXPECT_EQ(page->List()->currentIndex(), notPlugin);
    EXPECT_EQ(page->ShownObject(), nullptr);
    EXPECT_EQ(page->ShownWidget(), nullptr);
    view->Sheet().PropertySheet()->OnApplyNow();
    ASSERT_TRUE(PumpUntil([view] { return !view->Controller().IsRotorApplyPending(); }));
    Drain();
    EXPECT_FALSE(view->Controller().Host().Plugin());
}

// Every installed plug-in's settings, chosen on the page as a user chooses
// them, name each of their inputs to a screen reader.
TEST_F(RotorPageCatalogueTest, EveryPluginsSettingsNameTheirInputs)
{
    for (const char* file : {"Rc2800PDriver.so", "Rc2800PNewDriver.so", "Rc2800PrkDriver.so", "MeosAntennaDriver.so",
                             "OrbitalAntennaDriver.so"}) {
        PluginLibrary library;
        std::string error;
        ASSERT_EQ(OpenPluginLibrary(std::string(SKYVANE_TEST_ROTOR_PLUGIN_DIR) + "/" + file, library, error), S_OK)
            << error;
        ASSERT_EQ(library.install(1, u"user"), S_OK) << file;
        ClosePluginLibrary(library);
    }
    auto* view = MakeTableView(new ViewTracking);
    ViewRotorPP* page = ShowRotorPage(view);
    ASSERT_EQ(page->List()->count(), 7) << "<None> and the six plug-ins";
    accessible_names::Survey survey;
    survey.Walk("rotor page", page);
    for (int entry = 1; entry < page->List()->count(); ++entry) {
        const std::string name = page->List()->itemText(entry).toStdString();
        ChooseByKeyboard(page, entry);
        ASSERT_NE(page->ShownWidget(), nullptr) << name;
        survey.Walk(name, page->ShownWidget());
    }
    EXPECT_EQ(survey.Count(), 0) << survey.Report();
    Close(view);
}

} // namespace
