// Documents opened as the program opens them (the workspace's document, the
// view factory's table views, the document's observers merged first): the
// passes views get the document's observers and the Sun and Moon when the
// groups sit inside "ViewBase", as the program saves them; groups placed
// beside "ViewBase" are no part of the view, which then opens empty.
#include "support/table_view_support.h"

#include "app/application/ViewFactoryRegistry.h"
#include "app/workspace/ChildFrame.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/bodies/SPICEBodyKernels.h"
#include "model/core/Paths.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverDatabase.h"
#include "views/tables/HeaderTabBar.h"
#include "views/tables/TableViews.h"
#include "views/tables/ViewPasses.h"
#include "views/tables/ViewPassesSummary.h"

#include <QFile>
#include <QPointer>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace tabletest;

namespace {

const char kObservers[] =
    R"(<Observers><ID1 NAME="Zurich" LON="8.5" LAT="47.4" ALT="500" MSK=""/>)"
    R"(<ID2 NAME="Quito" LON="-78.5" LAT="-0.2" ALT="2800" MSK=""/></Observers>)";
const char kGroups[] = "<ObserverGroup><ID1/><ID2/></ObserverGroup><SPICEBodyGroup><ID10/><ID301/></SPICEBodyGroup>";

// The two passes views with the groups inside "ViewBase", or beside it.
std::string Document(bool groupsInside)
{
    std::string views;
    for (const auto& [element, name, top] :
         {std::tuple{"ViewPassesSummary", "Passes summary", 0}, std::tuple{"ViewPasses", "Passes", 340}}) {
        const std::string base = std::string("<ViewBase NAME=\"") + name + "\" SHOWCMD=\"1\" LEFT=\"0\" TOP=\"" +
                                 std::to_string(top) + "\" RIGHT=\"1000\" BOTTOM=\"" + std::to_string(top + 300) +
                                 "\"";
        views += std::string("<") + element + ">" +
                 (groupsInside ? base + ">" + kGroups + "</ViewBase>" : base + "/>" + kGroups) + "</" + element +
                 ">";
    }
    return std::string(R"(<?xml version="1.0"?><Skyvane VERSION="1" FORMAT="0">)") + kObservers + "<Views>" + views +
           "</Views></Skyvane>";
}

class DocumentViewsTest : public KernelTableViewFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kernelsLoaded_);
        TableViewFixture::SetUp();
        services_.bodies = bodies_;
        // As the program registers them.
        for (const ViewRegistration& view : TableViewRegistrations()) {
            ViewFactoryRegistry::Instance().Register(view);
            registered_.push_back(view.elementName);
        }
    }
    void TearDown() override
    {
        TableViewFixture::TearDown();
        for (const std::string& name : registered_)
            ViewFactoryRegistry::Instance().Unregister(name);
    }

    // Opens the text as a document file; the views it added.
    std::vector<ViewBase*> Open(const std::string& text, const QString& name)
    {
        const std::vector<ViewBase*> before = workspace_->MdiViews();
        QFile file(TempPath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
        file.close();
        EXPECT_TRUE(workspace_->Document().OpenDocument(TempPath(name)));
        Drain();
        std::vector<ViewBase*> added;
        for (ViewBase* view : workspace_->MdiViews())
            if (std::find(before.begin(), before.end(), view) == before.end())
                added.push_back(view);
        return added;
    }
    template <class View>
    static View* Find(const std::vector<ViewBase*>& views)
    {
        for (ViewBase* view : views)
            if (auto* found = dynamic_cast<View*>(view))
                return found;
        return nullptr;
    }
    static std::vector<uint32_t> ObserverIds(ViewBase& view)
    {
        std::lock_guard lock(view.HandOver().Worker().GroupLock());
        return view.GetObserverGroup().GetIds();
    }
    static std::vector<uint32_t> BodyIds(ViewBase& view)
    {
        std::lock_guard lock(view.HandOver().Worker().GroupLock());
        return view.GetSPICEBodyGroup().GetKeys();
    }
    static std::vector<QString> TabTexts(ViewPasses& view)
    {
        std::vector<QString> texts;
        for (int i = 0; i < view.Header()->count(); ++i)
            texts.push_back(view.Header()->tabText(i));
        return texts;
    }

    std::vector<std::string> registered_;
};

TEST_F(DocumentViewsTest, GroupsInsideViewBaseReachTheViewsAndGroupsBesideItAreNoPartOfThem)
{
    struct Case {
        const char* label;
        bool groupsInside;
        std::vector<uint32_t> observers;
        std::vector<uint32_t> bodies;
        std::vector<QString> tabs;
    } cases[] = {
        {"inside ViewBase", true, {1, 2}, {10, 301}, {"Zurich", "Quito"}},
        {"beside ViewBase", false, {}, {}, {QString()}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<ViewBase*> views =
            Open(Document(c.groupsInside), QStringLiteral("doc%1.skv").arg(index++));
        ASSERT_EQ(views.size(), 2u);
        auto* summary = Find<ViewPassesSummary>(views);
        auto* passes = Find<ViewPasses>(views);
        ASSERT_TRUE(summary && passes);
        EXPECT_EQ(summary->Name(), "Passes summary");
        EXPECT_EQ(passes->Name(), "Passes");
        // The document's observers are merged either way.
        EXPECT_TRUE(services_.observers.Database().Contains(1));
        EXPECT_TRUE(services_.observers.Database().Contains(2));
        for (ViewBase* view : views) {
            EXPECT_EQ(ObserverIds(*view), c.observers) << view->Name().toStdString();
            EXPECT_EQ(BodyIds(*view), c.bodies) << view->Name().toStdString();
        }
        // The passes view's tabs come with its results.
        EXPECT_TRUE(PumpUntil([&] { return TabTexts(*passes) == c.tabs; }));
        EXPECT_EQ(TabTexts(*passes), c.tabs);
        // The next round's views are told apart from these by address: these
        // must be gone first.
        std::vector<QPointer<ViewBase>> closing(views.begin(), views.end());
        for (ViewBase* view : views)
            if (ViewFrame* frame = FrameOf(view))
                frame->FrameWidget()->close();
        EXPECT_TRUE(PumpUntil([&] {
            return std::all_of(closing.begin(), closing.end(), [](const QPointer<ViewBase>& v) { return v.isNull(); });
        }));
        Drain();
    }
}

TEST_F(DocumentViewsTest, ObserversRenumberedOnMergeAreTheOnesTheViewsGet)
{
    // Identifier 1 is already someone else: the document's Zurich takes the
    // first free identifier (2), so its Quito clashes in turn and moves on;
    // the views' groups follow both.
    CSharedPtr<Observer> mine = Observer::CreateShared(services_.observers, 1, "Mine", GeodeticPosition());
    const std::vector<ViewBase*> views = Open(Document(true), QStringLiteral("clash.skv"));
    ASSERT_EQ(views.size(), 2u);
    for (ViewBase* view : views) {
        std::vector<std::string> names;
        for (uint32_t id : ObserverIds(*view))
            if (CSharedPtr<Observer> observer = services_.observers.Database().LookupRef(id))
                names.push_back(observer->GetName());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"Quito", "Zurich"})) << view->Name().toStdString();
        EXPECT_EQ(ObserverIds(*view), (std::vector<uint32_t>{2, 3})) << view->Name().toStdString();
    }
    EXPECT_EQ(mine->GetName(), "Mine");
    EXPECT_EQ(services_.observers.IdRemap().GetCount(), 0u) << "the remap is emptied after reading";
}

} // namespace
