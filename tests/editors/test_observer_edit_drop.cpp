// The observer editor's data transfer: observers and groups copied and
// dragged out as OBSERVER ids, observers and cities (payloads built by the
// engine) dropped and pasted onto the groups of the tree.

#include "observer_edit_support.h"

#include "model/instances/ClipboardFormats.h"
#include "model/observers/ObserverInstance.h"
#include "ui/ClipboardMime.h"

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using namespace obsedit;
using namespace satedit;

// Drives the observer editor with synthetic drags, drops and Ctrl+C or Ctrl+V keys, then compares
// what the registry holds with what the tree shows. A case builds a ClipboardData payload, Move
// and Drop turn it into mime data and send the Qt events straight to the editor, and the helpers
// read back members, item ids and recorded refresh kinds. Groups and observers put straight into
// the registry need a BuildTree call before their items can be looked up. State carries over from
// one drop to the next inside a case, so the expected ids and counts depend on the order of the
// steps.
class ObserverEditorTransfer : public ObserverEditor {
protected:
    void SetUp() override
    {
        ObserverEditor::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // checked here before the editor is used.
        if (HasFatalFailure())
            return;
        EditorHooks& hooks = Editor()->Hooks();
        // The capture takes the previous hook before the assignment replaces it, so the wrapper
        // records the kind and forwards to the old hook instead of calling itself.
        hooks.refreshObserverBar = [this, bar = hooks.refreshObserverBar](int kind) {
            refreshes_.push_back(kind);
            if (bar)
                bar(kind);
        };
        // The hook is already wrapped here, so a refresh caused by this command would be recorded
        // too; the first case's exact list of one entry relies on there being none.
        frame_->ExecuteCommand(kObservers);
        apptest::DrainEvents();
    }

    // Changes the registry and leaves the tree to the caller's BuildTree. The temporary pointer
    // holds the group just until the end of the statement, so the registry needs its own reference
    // by then.
    void AddGroup(const char* name)
    {
        Registry().Groups().Add(name, CSharedPtr<ObserverGroup>(new ObserverGroup(Registry())).Get());
    }
    // False for an unknown group as well as for a missing id; the short circuit keeps the unfilled
    // pointer from being followed.
    bool Member(const char* group, uint32_t id)
    {
        CSharedPtr<ObserverGroup> found;
        return Registry().Groups().Lookup(group, found) && found->Contains(id);
    }
    // An unknown group gives an empty list, the same as a group without members. The order is the
    // group's own, since nothing is sorted here.
    std::vector<uint32_t> Members(const char* group)
    {
        CSharedPtr<ObserverGroup> found;
        return Registry().Groups().Lookup(group, found) ? found->GetIds() : std::vector<uint32_t>{};
    }
    // Children whose id reads as 0 are skipped, which leaves out the group items under the root.
    // Sorting by id makes the result independent of the tree's order by name; a null parent gives
    // an empty list.
    std::vector<uint32_t> ItemIds(QTreeWidgetItem* parent) const
    {
        std::vector<uint32_t> ids;
        for (int i = 0; parent && i < parent->childCount(); ++i)
            if (const uint32_t id = parent->child(i)->data(0, ObserverEdit::kIdRole).toUInt())
                ids.push_back(id);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    size_t ObserverCount() { return Registry().Database().GetCount(); }

    static ClipboardData Cities(const std::vector<ObserverDatabaseEntry>& entries)
    {
        ClipboardData data;
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(data.Put(ClipboardFormat::ObserverDatabase, BuildObserverDatabasePayload(entries)));
        return data;
    }
    static ClipboardData ObserverText(const char* text)
    {
        ClipboardData data;
        EXPECT_TRUE(PutObserverTextOnDataSource(data, text));
        return data;
    }

    // A drag entering and moving over the item: the effect it shows.
    Qt::DropAction Move(const ClipboardData& data, QTreeWidgetItem* item)
    {
        const std::unique_ptr<QMimeData> mime = ToMimeData(data);
        // Copy, move and link are all offered, so a copy in the result is the editor's choice and
        // not the sole action available.
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QDragEnterEvent enter(ItemPoint(item), offered, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Editor(), &enter);
        QDragMoveEvent move(ItemPoint(item), offered, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Editor(), &move);
        // An event that was not accepted can still carry a proposed action, so a refusal is turned
        // into IgnoreAction explicitly.
        return move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
    }
    // A whole drag ending on the item: whether the drop was taken.
    bool Drop(const ClipboardData& data, QTreeWidgetItem* item)
    {
        // The drop comes after an enter and a move, the order in which Qt delivers a real drag.
        Move(data, item);
        // The mime data made inside Move is gone when it returns, so the drop needs its own.
        const std::unique_ptr<QMimeData> mime = ToMimeData(data);
        QDropEvent drop(ItemPoint(item), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Editor(), &drop);
        apptest::DrainEvents();
        return drop.isAccepted();
    }

    // The OBSERVER text on the clipboard, empty without one.
    static QString ClipboardObserverText()
    {
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        const QByteArray bytes = mime ? mime->data(MimeTypeOf(ClipboardFormat::Observer)) : QByteArray();
        // Two bytes make one UTF-16 unit, so "3,12," is 10 bytes and 5 units. The bytes are copied
        // because a byte array need not be aligned for char16_t. A stored terminator would appear
        // as an extra character in the comparison.
        std::u16string units(static_cast<size_t>(bytes.size()) / 2, u'\0');
        std::memcpy(units.data(), bytes.constData(), units.size() * 2);
        return QString::fromStdU16String(units);
    }

    // Kinds passed to the bar refresh hook, in call order. A drop or paste that changes a group is
    // expected to leave a single 4.
    std::vector<int> refreshes_;
};

// Longitude comes before latitude, then the elevation in metres. No starting observer stands here,
// so the first drop has to create one.
const ObserverDatabaseEntry kBergen{"Bergen", "", "", "", 5.32, 60.39, 12};
// Lima exactly as observer 1 stands.
const ObserverDatabaseEntry kLima{"Lima", "", "", "", -77.04, -12.05, 150};

// Ids 1, 2 and 4 are taken at the start, so Bergen gets the gap at 3, the two changed Limas get 5
// and 6, and Paris gets 7. Reordering the drops would shift these numbers.
TEST_F(ObserverEditorTransfer, CitiesBecomeObserversOnceAndAreReused)
{
    const size_t before = ObserverCount();
    // The same city twice on one group: one new observer with the smallest free id.
    EXPECT_TRUE(Drop(Cities({kBergen}), Group("Home")));
    EXPECT_FALSE(Drop(Cities({kBergen}), Group("Home"))) << "the group holds it already";
    EXPECT_EQ(ObserverCount(), before + 1);
    ASSERT_NE(Find(3), nullptr);
    EXPECT_EQ(Find(3)->GetName(), "Bergen");
    EXPECT_NEAR(Find(3)->GetPosition().GetLatitudeDeg(), 60.39, 1e-12);
    EXPECT_EQ(Find(3)->GetPosition().GetAltitude(), 12.0);
    EXPECT_EQ(Members("Home"), (std::vector<uint32_t>{2, 3, 4}));
    // The tree is checked apart from the registry, since the drop has to update both.
    EXPECT_EQ(ItemIds(Group("Home")), (std::vector<uint32_t>{2, 3, 4}));
    EXPECT_EQ(ItemOf(Group("Home"), 3)->text(0), QString::fromStdString(Find(3)->GetDescription()));
    EXPECT_TRUE(Editor()->IsModified());
    // Two drops, one entry: the refused one must not refresh the bar.
    EXPECT_EQ(refreshes_, (std::vector<int>{4}));

    // On a second group: the same observer.
    EXPECT_TRUE(Drop(Cities({kBergen}), Group("Travel")));
    EXPECT_EQ(ObserverCount(), before + 1);
    EXPECT_EQ(Members("Travel"), (std::vector<uint32_t>{3, 4}));

    // A city standing where an observer of another group stands makes it a member.
    EXPECT_TRUE(Drop(Cities({kLima}), Group("Travel")));
    // Lima matches observer 1 of the root group in name and position, so the count stays at one
    // more than before.
    EXPECT_EQ(ObserverCount(), before + 1);
    EXPECT_EQ(Members("Travel"), (std::vector<uint32_t>{1, 3, 4}));

    // Same name elsewhere, or another name at the same place: new observers;
    // one payload naming a city twice adds it once.
    ObserverDatabaseEntry moved = kLima;
    // One metre of difference, 151 against 150, is enough to make another observer.
    moved.elevationM = 151;
    ObserverDatabaseEntry renamed = kLima;
    // The name differs in case alone, so this expects a case-sensitive match.
    renamed.name = "lima";
    // The first record creates 5 and the second 6; the third finds 5 already there. With Bergen
    // that makes three new observers in total.
    EXPECT_TRUE(Drop(Cities({moved, renamed, moved}), Group("Travel")));
    EXPECT_EQ(ObserverCount(), before + 3);
    EXPECT_EQ(Members("Travel"), (std::vector<uint32_t>{1, 3, 4, 5, 6}));
    EXPECT_EQ(Find(5)->GetPosition().GetAltitude(), 151.0);
    EXPECT_EQ(Find(6)->GetName(), "lima");

    // A city given with an observer item goes to the item's group.
    ObserverDatabaseEntry paris{"Paris", "", "", "", 2.35, 48.86, 35};
    // Calling the method directly accepts an observer item and uses its group, whereas a drag of a
    // city onto such an item is refused.
    EXPECT_TRUE(Editor()->AddCityToGroup(ItemOf(Group("Home"), 2), paris));
    EXPECT_TRUE(Member("Home", 7));
    EXPECT_NE(ItemOf(Group("Home"), 7), nullptr);
}

TEST_F(ObserverEditorTransfer, TheDragShowsACopyOnlyWhereTheGroupGainsSomething)
{
    struct Row {
        const char* what;
        ClipboardData data;
        QTreeWidgetItem* item;
        Qt::DropAction effect;
    };
    // Nothing is dropped while the table runs, so the rows share one starting state: Home holds 2
    // and 4, Travel 4, the root 1. Thus "2,4,1" gains observer 1, but "2,99" gains nothing, as 2
    // is present and 99 is unknown.
    const Row rows[] = {
        {"members of the group", ObserverText("2,4"), Group("Home"), Qt::IgnoreAction},
        {"one new member", ObserverText("2,4,1"), Group("Home"), Qt::CopyAction},
        {"an id the database lacks", ObserverText("2,99"), Group("Home"), Qt::IgnoreAction},
        {"an observer item", ObserverText("1"), ItemOf(Group("Home"), 2), Qt::IgnoreAction},
        {"the root", ObserverText("2"), Root(), Qt::CopyAction},
        {"the root's own member", ObserverText("1"), Root(), Qt::IgnoreAction},
        {"a city", Cities({kBergen}), Group("Travel"), Qt::CopyAction},
        {"a city on an observer item", Cities({kBergen}), ItemOf(Group("Travel"), 4), Qt::IgnoreAction},
        {"no city", Cities({}), Group("Travel"), Qt::IgnoreAction},
    };
    for (const Row& row : rows) {
        ASSERT_NE(row.item, nullptr) << row.what;
        // Starting from observer 1's item, which is no row's target, shows that the drag itself
        // moved the selection.
        Editor()->Tree()->setCurrentItem(ItemOf(Root(), 1));
        apptest::DrainEvents();
        EXPECT_EQ(Move(row.data, row.item), row.effect) << row.what;
        if (row.effect == Qt::CopyAction) {
            EXPECT_EQ(Editor()->SelectedItem(), row.item) << row.what << ": the item under the pointer is selected";
        }
    }
    // A view's observers (OBSERVER_INSTANCE) count as observers.
    ObserverInstanceGroup instances(Registry());
    ASSERT_TRUE(instances.AddObserver(1, Find(1)));
    ClipboardData fromView;
    ASSERT_TRUE(PutObserverInstancesOnDataSource(fromView, instances));
    EXPECT_EQ(Move(fromView, Group("Travel")), Qt::CopyAction);
    EXPECT_TRUE(Drop(fromView, Group("Travel")));
    EXPECT_TRUE(Member("Travel", 1));
    // Observer 4 was there already and 1 has joined it.
    EXPECT_EQ(Labels(Group("Travel")).size(), 2);

    // A pending page edit keeps its selection: the drag does not select.
    Select(ItemOf(Group("Home"), 2));
    // The text is typed but not applied, which leaves the page with a pending edit during the drag
    // below.
    Type(Page()->NameField(), QStringLiteral("Bergen"));
    EXPECT_EQ(Move(Cities({kBergen}), Group("Travel")), Qt::CopyAction);
    EXPECT_EQ(Editor()->SelectedItem(), ItemOf(Group("Home"), 2));
    EXPECT_TRUE(prompts_.warnings.empty()) << "no message in the middle of a drag";
    EXPECT_EQ(Page()->NameField()->text(), QStringLiteral("Bergen"));
}

TEST_F(ObserverEditorTransfer, CopyAndPasteOfObserversAndGroups)
{
    AddGroup("Empty");
    // Added as 12 and then 3, so the copied "3,12," shows that the group's order is not the order
    // of adding.
    AddObserver(12, "Quito", -78.47, -0.18, 2850, {"Pair"});
    AddObserver(3, "Nairobi", 36.82, -1.29, 1795, {"Pair"});
    Editor()->BuildTree();

    // An empty group copies nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    Select(Group("Empty"));
    EXPECT_FALSE(Editor()->CopySelectedToClipboard());
    // The earlier text must survive, because a refused copy may not clear the clipboard.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    ClipboardData nothing;
    EXPECT_FALSE(Editor()->PutItemOnDataSource(Group("Empty"), nothing));
    EXPECT_TRUE(nothing.IsEmpty());

    // A group: every member followed by a comma, in the group's order; an observer: its id.
    Select(Group("Pair"));
    Key(Editor()->Tree(), Qt::Key_C, Qt::ControlModifier);
    // The last id has its comma too; readers of this format must accept the trailing one.
    EXPECT_EQ(ClipboardObserverText(), QStringLiteral("3,12,"));
    ClipboardData one;
    ASSERT_TRUE(Editor()->PutItemOnDataSource(ItemOf(Group("Home"), 4), one));
    EXPECT_EQ(GetObserversFromData(one), (std::vector<uint32_t>{4}));
    EXPECT_EQ(Editor()->SelectedItem(), ItemOf(Group("Home"), 4)) << "the item put is selected";

    // Pasting on an observer item does nothing; on the root it adds.
    Select(Group("Pair"));
    Key(Editor()->Tree(), Qt::Key_C, Qt::ControlModifier);
    // Cleared so that the list below counts the two pastes alone.
    refreshes_.clear();
    Select(ItemOf(Group("Home"), 2));
    Key(Editor()->Tree(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Members("Home"), (std::vector<uint32_t>{2, 4}));
    EXPECT_TRUE(refreshes_.empty());
    Select(Root());
    Key(Editor()->Tree(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Members("Observers"), (std::vector<uint32_t>{1, 3, 12}));
    EXPECT_EQ(ItemIds(Root()), (std::vector<uint32_t>{1, 3, 12}));
    // Two observers joined the root in one paste, yet the bar is refreshed once.
    EXPECT_EQ(refreshes_, (std::vector<int>{4}));
    EXPECT_TRUE(Root()->isExpanded());
    // Sorted: groups first, then observers by name.
    const QStringList labels = Labels(Root());
    EXPECT_TRUE(labels.indexOf(QString::fromStdString(Find(1)->GetDescription())) <
                labels.indexOf(QString::fromStdString(Find(3)->GetDescription())));
    // By name alone "Pair" would come after Lima, so its earlier place comes from the rule that
    // groups go first.
    EXPECT_TRUE(labels.indexOf(QStringLiteral("Pair")) < labels.indexOf(QString::fromStdString(Find(1)->GetDescription())));
}

TEST_F(ObserverEditorTransfer, DamagedCityPayloadsAddOnlyTheCleanRecords)
{
    const ObserverDatabaseEntry quito{"Quito", "", "", "", -78.47, -0.18, 2850};
    const ObserverDatabaseEntry cairo{"Cairo", "", "", "", 31.24, 30.04, 23};
    ObserverDatabaseEntry notANumber{"Nowhere", "", "", "", std::numeric_limits<double>::quiet_NaN(), 10, 0};
    ObserverDatabaseEntry beyond{"Beyond", "", "", "", 10, 91, 0};
    const std::vector<uint8_t> clean = BuildObserverDatabasePayload(std::vector{quito, cairo});
    // The record count is the first 32-bit integer of the payload. The vector is taken by value,
    // so the shared clean payload stays intact for the other rows.
    const auto withCount = [](std::vector<uint8_t> payload, int32_t count) {
        std::memcpy(payload.data(), &count, sizeof count);
        return payload;
    };
    // The last record's name length claims far more than the payload holds.
    std::vector<uint8_t> longName = BuildObserverDatabasePayload(std::vector{quito, cairo, quito});
    // The first two records equal those of the clean payload, so its size is the offset of the
    // third, which begins with its name length.
    const size_t thirdRecord = clean.size();
    const int32_t huge = 0x7FFFFFFF;
    std::memcpy(longName.data() + thirdRecord, &huge, sizeof huge);

    struct Row {
        const char* what;
        std::vector<uint8_t> payload;
        std::vector<std::string> added;
    };
    // The added names are listed alphabetically to match the sorted result. Cutting 5 bytes
    // damages Cairo and leaves Quito whole. The four bytes are a count of 1, read as
    // little-endian, with no record behind it.
    const Row rows[] = {
        {"cut inside the second record", std::vector<uint8_t>(clean.begin(), clean.end() - 5), {"Quito"}},
        {"a count beyond the records", withCount(clean, 1000000), {"Cairo", "Quito"}},
        {"a name length beyond the payload", longName, {"Cairo", "Quito"}},
        {"a negative count", withCount(clean, -2), {}},
        {"NaN and 91 degrees among clean cities",
         BuildObserverDatabasePayload(std::vector{notANumber, quito, beyond, cairo}),
         {"Cairo", "Quito"}},
        {"four bytes", std::vector<uint8_t>{1, 0, 0, 0}, {}},
    };
    int groupNumber = 0;
    for (const Row& row : rows) {
        // A fresh group for each row, because a group that already held Quito or Cairo would hide
        // whether this payload added them.
        const std::string group = "Drop " + std::to_string(++groupNumber);
        AddGroup(group.c_str());
        Editor()->BuildTree();
        const size_t before = ObserverCount();
        ClipboardData data;
        ASSERT_TRUE(data.Put(ClipboardFormat::ObserverDatabase, row.payload));
        // The drop's answer is left aside, as some rows add nothing; the group's members decide.
        Drop(data, Group(group.c_str()));
        std::vector<std::string> names;
        for (const uint32_t id : Members(group.c_str()))
            names.push_back(Find(id)->GetName());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, row.added) << row.what;
        // An upper bound and not an equality: the first row creates Quito, the second creates just
        // Cairo and reuses Quito, and later rows find both in the database.
        EXPECT_LE(ObserverCount(), before + row.added.size()) << row.what;
        EXPECT_EQ(Labels(Group(group.c_str())).size(), static_cast<qsizetype>(row.added.size())) << row.what;
        for (const uint32_t id : Members(group.c_str())) {
            const GeodeticPosition position = Find(id)->GetPosition();
            EXPECT_TRUE(std::isfinite(position.GetLongitude()) && std::isfinite(position.GetLatitude())) << row.what;
        }
    }

    // A whole drag reports a refused city once, not on every move.
    AddGroup("Once");
    Editor()->BuildTree();
    // Recording must start before the first move, since the report may come from there.
    ReportRecorder reports;
    const ClipboardData damaged = Cities({notANumber, cairo});
    // Three moves send six events, and Drop adds an enter, a move and the drop itself: nine events
    // in one drag, one report.
    for (int i = 0; i < 3; ++i)
        Move(damaged, Group("Once"));
    Drop(damaged, Group("Once"));
    const std::vector<std::string> texts = reports.Texts();
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& text) { return text.find("'Nowhere'") != std::string::npos; }),
              1);
    // Cairo, the good record of the same payload, still gets in.
    EXPECT_EQ(Members("Once").size(), 1u);
}

} // namespace
