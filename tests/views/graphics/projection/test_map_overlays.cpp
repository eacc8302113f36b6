// The user overlays: the command cases of the overlay tables in one table
// run in order against one set of tables, the hooks' calls, a hook taking
// its table's lock, malformed commands, and commands on a full table while
// a drawing pass holds it.

#include "views/graphics/MapOverlays.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

// Sends text commands through MapOverlays::Execute() and checks the outcome, the stored records
// and the hook calls. A command changes one of three tables, for symbols, lines and texts, and is
// reported through OverlayHooks, whose answer can still turn the outcome into a failure.
// RecordingHooks notes each call as a short string, while LockingHooks calls back into the symbol
// table. One test skips the commands and drives an OverlayTable from several threads. Hooks are
// declared before the MapOverlays that points to them, so they are destroyed after it.
struct RecordingHooks : OverlayHooks {
    std::vector<std::string> calls;
    // Affects symbols only; line and text changes are accepted whatever its value.
    bool refuse = false;
    bool OnSymbolChanged(const std::string& name, const SymbolExtra&) override
    {
        calls.push_back("symbol " + name);
        return !refuse;
    }
    bool OnLineChanged(const std::string& name, const LineExtra&) override
    {
        calls.push_back("line " + name);
        return true;
    }
    bool OnTextChanged(const std::string& name, const TextExtra&) override
    {
        calls.push_back("text " + name);
        return true;
    }
    void OnAllSymbolsDeleted() override { calls.push_back("all symbols"); }
    void OnAllLinesDeleted() override { calls.push_back("all lines"); }
    void OnAllTextsDeleted() override { calls.push_back("all texts"); }
    void OnSymbolDeleted(const std::string& name) override { calls.push_back("del symbol " + name); }
    void OnLineDeleted(const std::string& name) override { calls.push_back("del line " + name); }
    void OnTextDeleted(const std::string& name) override { calls.push_back("del text " + name); }
};

using Outcome = MapOverlays::Outcome;

// One step of a script, not an independent case: the expected sizes depend on all the commands
// before it, so a row cannot be moved or removed without checking those that follow.
struct CommandCase {
    const char* command;
    Outcome want;
    const char* hookCall; // the last hook call the command makes, or "" for none
    std::size_t symbols, lines, texts; // table sizes after
};

TEST(MapOverlays, CommandCasesInOrder)
{
    RecordingHooks hooks;
    MapOverlays overlays(&hooks);
    // Command words ignore case and names do not: " A " is trimmed and replaces A, while "a"
    // becomes a third symbol. A line needs two complete triples of numbers, so five numbers fail,
    // and a seventh is left over without harm. Deleting an unknown name fails but still reaches
    // the hook. PRESET is refused while the table holds records and when repeated, and 65536 is
    // the largest count accepted. Words such as "west" pass as coordinates, but nan, inf and the
    // overflowing 1e999 do not.
    const CommandCase cases[] = {
        {"ADD|SYMBOL|A|two\\nlines|1|10|FF0000||0|51.5", Outcome::Succeeded, "symbol A", 1, 0, 0},
        {"ADD|SYMBOL|A|x|12|10|FF0000||0|0", Outcome::Failed, "", 1, 0, 0},
        {"ADD|SYMBOL|B|x|11|10|FF0000|000000|0|0|100|90", Outcome::Succeeded, "symbol B", 2, 0, 0},
        {"ADD|SYMBOL| A |again|2|10|00FF00||1|2", Outcome::Succeeded, "symbol A", 2, 0, 0},
        {"add|symbol|a|lower|2|10|00FF00||1|2", Outcome::Succeeded, "symbol a", 3, 0, 0},
        {"ADD|LINE|L|00FF00|0|0|0|10|10", Outcome::Failed, "", 3, 0, 0},
        {"ADD|LINE|L|00FF00|0|0|0|10|10|0|20", Outcome::Succeeded, "line L", 3, 1, 0},
        {"ADD|TEXT|T|hello|FFFFFF|000000|0.5|0.1", Outcome::Succeeded, "text T", 3, 1, 1},
        {"ADD|TEXT|U|hello|FFFFFF||0.5|0.1|center|left", Outcome::Succeeded, "text U", 3, 1, 2},
        {"ADD|TEXT|V|hello|FFFFFF||0.5|0.1|middle", Outcome::Succeeded, "text V", 3, 1, 3},
        {"DEL|TEXT|nothing", Outcome::Failed, "del text nothing", 3, 1, 3},
        {"DEL|TEXT|all", Outcome::Succeeded, "all texts", 3, 1, 0},
        {"DEL|TEXT|ALL", Outcome::Succeeded, "all texts", 3, 1, 0},
        {"PRESET|TEXT|101", Outcome::Succeeded, "", 3, 1, 0},
        {"PRESET|TEXT|101", Outcome::Failed, "", 3, 1, 0},
        {"PRESET|SYMBOL|101", Outcome::Failed, "", 3, 1, 0},
        {"DEL|SYMBOL|ALL", Outcome::Succeeded, "all symbols", 0, 1, 0},
        {"PRESET|SYMBOL|101", Outcome::Succeeded, "", 0, 1, 0},
        {"PRESET|LINE|65537", Outcome::Failed, "", 0, 1, 0},
        {"DEL|LINE|L", Outcome::Succeeded, "del line L", 0, 0, 0},
        {"PRESET|LINE|65537", Outcome::Failed, "", 0, 0, 0},
        {"PRESET|LINE|65536", Outcome::Succeeded, "", 0, 0, 0},
        {"PRESET|LINE|0", Outcome::Failed, "", 0, 0, 0},
        {"PRESET|LINE|-5", Outcome::Failed, "", 0, 0, 0},
        {"ADD", Outcome::Failed, "", 0, 0, 0},
        {"  del  ", Outcome::Failed, "", 0, 0, 0},
        {"ADD|CIRCLE|C|x", Outcome::Failed, "", 0, 0, 0},
        {"NAME|x", Outcome::NotOverlay, "", 0, 0, 0},
        {"ADD|SYMBOL|N|x|1|10|FF0000||nan|0", Outcome::Failed, "", 0, 0, 0},
        {"ADD|SYMBOL|N|x|1|10|FF0000||0|inf", Outcome::Failed, "", 0, 0, 0},
        {"ADD|SYMBOL|N|x|1|10|FF0000||0|1e999", Outcome::Failed, "", 0, 0, 0},
        {"ADD|SYMBOL|N|x|11|10|FF0000||0|0|0|nan", Outcome::Failed, "", 0, 0, 0},
        {"ADD|LINE|N|FF0000|0|0|0|1|1|inf", Outcome::Failed, "", 0, 0, 0},
        {"ADD|TEXT|N|x|FF0000||1e999|0", Outcome::Failed, "", 0, 0, 0},
        {"ADD|SYMBOL|Z|x|1|10|FF0000", Outcome::Failed, "", 0, 0, 0},
        {"ADD|SYMBOL|Z|x|abc|10|FF0000||west|north", Outcome::Succeeded, "symbol Z", 1, 0, 0},
    };
    for (const CommandCase& c : cases) {
        // Without this, a command that calls no hook would be compared with the call of an earlier
        // row.
        hooks.calls.clear();
        EXPECT_EQ(overlays.Execute(c.command), c.want) << c.command;
        // Only the last call is compared; no call at all counts as the empty string used in the
        // table.
        EXPECT_EQ(hooks.calls.empty() ? std::string() : hooks.calls.back(), c.hookCall) << c.command;
        EXPECT_EQ(overlays.Symbols().Size(), c.symbols) << c.command;
        EXPECT_EQ(overlays.Lines().Size(), c.lines) << c.command;
        EXPECT_EQ(overlays.Texts().Size(), c.texts) << c.command;
    }
}

TEST(MapOverlays, StoredRecordsHoldTheFieldsAsRead)
{
    MapOverlays overlays;
    // The doubled backslash puts a backslash and an n into the command, which the parser turns
    // into a real line break in the stored text.
    ASSERT_EQ(overlays.Execute("ADD|SYMBOL|A|two\\nlines|1|10|FF0000||0|51.5"), Outcome::Succeeded);
    SymbolExtra s;
    ASSERT_TRUE(overlays.Symbols().Find("A", s));
    EXPECT_EQ(s.text, "two\nlines");
    EXPECT_EQ(s.shape, 1);
    EXPECT_EQ(s.color, 0x0000FFu); // red as COLORREF 0x00BBGGRR
    // The background field between the two bars is empty, which means no background and leaves its
    // colour at 0.
    EXPECT_FALSE(s.hasBackground);
    EXPECT_EQ(s.backgroundColor, 0u);
    // Longitude comes before latitude in the command, so the second of the two numbers ends up
    // here. Altitude and heading are missing and become 0.
    EXPECT_EQ(s.latitude, 51.5);
    EXPECT_EQ(s.altitude, 0);
    EXPECT_EQ(s.heading, 0);

    ASSERT_EQ(overlays.Execute("ADD|SYMBOL|H|x|11|10|00FF00|0000FF|0|0|0|90"), Outcome::Succeeded);
    ASSERT_TRUE(overlays.Symbols().Find("H", s));
    // The command gives 90 degrees, the record holds half of pi.
    EXPECT_NEAR(s.heading, 1.5707963267948966, 1e-15); // radians
    EXPECT_TRUE(s.hasBackground);
    EXPECT_EQ(s.backgroundColor, 0xFF0000u); // blue
    EXPECT_FALSE(overlays.Symbols().Find("h", s)) << "names are exact";

    ASSERT_EQ(overlays.Execute("ADD|SYMBOL|Big|x|1|99999999999|FF0000||0|0"), Outcome::Succeeded);
    ASSERT_TRUE(overlays.Symbols().Find("Big", s));
    EXPECT_EQ(s.size, kMaxSymbolSize) << "huge sizes are clamped before any scaling";

    ASSERT_EQ(overlays.Execute("ADD|LINE|L|00FF00|0|0|0|10|10|0|20"), Outcome::Succeeded);
    LineExtra l;
    ASSERT_TRUE(overlays.Lines().Find("L", l));
    // The seven numbers make two points of three values each, and the leftover 20 is dropped.
    ASSERT_EQ(l.points.size(), 2u);
    EXPECT_EQ(l.points[1].longitude, 10);
    EXPECT_EQ(l.color, 0x00FF00u);
    // A failed replacement leaves the stored line as it was.
    EXPECT_EQ(overlays.Execute("ADD|LINE|L|FF0000|5|5|5"), Outcome::Failed);
    ASSERT_TRUE(overlays.Lines().Find("L", l));
    EXPECT_EQ(l.color, 0x00FF00u);

    struct TextCase {
        const char* command;
        int vertical, horizontal;
    };
    // The first placement word is vertical (top 1, bottom 2, center 3), the second horizontal
    // (left 1, right 2); case and surrounding blanks do not matter. A missing or unknown word such
    // as "middle" gives 0. All rows replace the same record, so the 0, 0 after 3, 1 also shows
    // that no placement survives a replacement.
    const TextCase texts[] = {
        {"ADD|TEXT|T|hello|FFFFFF|000000|0.5|0.1", 0, 0},
        {"ADD|TEXT|T|hello|FFFFFF|000000|0.5|0.1|center|left", 3, 1},
        {"ADD|TEXT|T|hello|FFFFFF|000000|0.5|0.1|middle", 0, 0},
        {"ADD|TEXT|T|hello|FFFFFF|000000|0.5|0.1| Bottom | RIGHT ", 2, 2},
        {"ADD|TEXT|T|hello|FFFFFF|000000|0.5|0.1|top", 1, 0},
    };
    for (const TextCase& c : texts) {
        ASSERT_EQ(overlays.Execute(c.command), Outcome::Succeeded) << c.command;
        TextExtra t;
        ASSERT_TRUE(overlays.Texts().Find("T", t));
        EXPECT_EQ(t.verticalPlacement, c.vertical) << c.command;
        EXPECT_EQ(t.horizontalPlacement, c.horizontal) << c.command;
    }
}

TEST(MapOverlays, RefusingHookFailsTheCommandButKeepsTheRecord)
{
    RecordingHooks hooks;
    hooks.refuse = true;
    MapOverlays overlays(&hooks);
    EXPECT_EQ(overlays.Execute("ADD|SYMBOL|A|x|1|10|FF0000||0|0"), Outcome::Failed);
    // The change is not rolled back when the hook refuses, so a failed outcome does not prove that
    // the table is unchanged.
    EXPECT_EQ(overlays.Symbols().Size(), 1u);
}

// A hook that walks its own table under the table's lock, as a view that
// mirrors every deletion would: the hooks run with no overlay lock held.
struct LockingHooks : OverlayHooks {
    // Not owned, and set only after construction, because MapOverlays itself takes the hooks as a
    // constructor argument.
    MapOverlays* overlays = nullptr;
    int seen = 0;
    void OnAllSymbolsDeleted() override
    {
        // Counts the symbols still present when the hook runs, which shows whether it is called
        // before or after the table is emptied.
        overlays->Symbols().ForEach([this](const std::string&, const SymbolExtra&) { ++seen; });
    }
    bool OnSymbolChanged(const std::string&, const SymbolExtra&) override
    {
        // Can block for good if Execute() still holds this lock on the same thread.
        std::lock_guard lock(overlays->Symbols().Lock());
        return true;
    }
};

// A lock held during a hook would show as a hang here, not as a failed expectation.
TEST(MapOverlays, HookTakingItsTablesLockDoesNotDeadlock)
{
    LockingHooks hooks;
    MapOverlays overlays(&hooks);
    hooks.overlays = &overlays;
    EXPECT_EQ(overlays.Execute("ADD|SYMBOL|A|x|1|10|FF0000||0|0"), Outcome::Succeeded);
    EXPECT_EQ(overlays.Execute("ADD|SYMBOL|B|x|1|10|FF0000||0|0"), Outcome::Succeeded);
    EXPECT_EQ(overlays.Execute("DEL|SYMBOL|ALL"), Outcome::Succeeded);
    // Both symbols were still in the table when the hook ran: the hook comes before the clearing,
    // so a view can still look up what is about to go.
    EXPECT_EQ(hooks.seen, 2);
}

TEST(MapOverlays, MalformedLinesNeverCrash)
{
    MapOverlays overlays;
    const std::string longName(1024, 'n');
    // The name and text are not valid UTF-8: the first holds bytes that cannot start a character,
    // the second a lead byte followed by a plain bracket.
    const std::string bytes = "ADD|SYMBOL|\xff\xfe\x80|\xc3(|1|10|FF0000||0|0";
    const std::string manyBars(5000, '|');
    // The last entry gives its length of 27 explicitly, because the string would otherwise end at
    // the null byte inside the name.
    const std::string inputs[] = {
        "", "|", "||||", "ADD|", "ADD||", "DEL|", "PRESET|", "PRESET|SYMBOL", "PRESET|SYMBOL|99999999999999999999",
        "ADD|SYMBOL|" + longName + "|x|1|10|FF0000||0|0", bytes, "ADD|LINE|" + manyBars, "ADD|TEXT" + manyBars,
        "ADD|SYMBOL|A|x|-99999999999999999999|1|FFFFFFFFFFFFFFFFFFFF||0|0", std::string("ADD|SYMBOL|A\0B|x|1|1|0||0|0", 27),
    };
    // The outcomes are ignored on purpose, since some of these lines are valid and only survival
    // counts.
    for (const std::string& in : inputs)
        (void)overlays.Execute(in);
    SymbolExtra s;
    // The line with the long name was well formed, so all 1024 characters must have been kept and
    // must work as a key for deletion too.
    EXPECT_TRUE(overlays.Symbols().Find(longName, s));
    EXPECT_EQ(overlays.Execute("DEL|SYMBOL|" + longName), Outcome::Succeeded);
}

// A drawing pass over a table of a million symbols holds a snapshot for as
// long as it draws: stores and removals are done meanwhile (here the pass
// does not end before they are), and the pass draws the table as it stood.
TEST(OverlayTable, StoresNeverWaitForADrawingPassOverAMillionEntries)
{
    constexpr std::size_t kEntries = 1000000;
    OverlayTable<SymbolExtra> table;
    SymbolExtra symbol;
    // Stops one short of kEntries and stores S0 to S999998, so that the later store of a new name
    // brings the table to a million at most.
    for (std::size_t i = 0; i + 1 < kEntries; ++i)
        table.Store("S" + std::to_string(i), symbol);

    // The first promise tells the test that the pass has begun, the second lets the pass continue.
    // Together they fix the order of events without any sleeping.
    std::promise<void> drawing, release;
    std::shared_future<void> released = release.get_future().share();
    std::size_t drawn = 0;
    std::thread worker([&] {
        bool first = true;
        table.ForEach([&](const std::string&, const SymbolExtra&) {
            ++drawn;
            // Only the first entry signals and waits; setting the promise a second time would
            // throw.
            if (std::exchange(first, false)) {
                drawing.set_value();
                released.wait();
            }
        });
    });
    // The changes must not start earlier, or they could be part of what the pass draws.
    drawing.get_future().wait();
    symbol.latitude = 45;
    auto changes = std::async(std::launch::async, [&] {
        // The chain covers a new name, a replacement, a removal and another replacement, and stops
        // at the first one that fails.
        return table.Store("new", symbol) && table.Store("S5", symbol) && table.Remove("S6") &&
               table.Store("S7", symbol);
    });
    // Bounded only against a hang: the pass is still held when they are done.
    const bool done = changes.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    // Release and join come before the assertion, which leaves the function on failure: destroying
    // a thread that is still joinable would end the whole program. The join also makes it valid to
    // read drawn here.
    release.set_value();
    worker.join();
    ASSERT_TRUE(done) << "the stores waited for the drawing pass";
    EXPECT_TRUE(changes.get());
    // The pass counted S6, which was removed meanwhile, and did not count "new".
    EXPECT_EQ(drawn, kEntries - 1) << "the pass drew the table as it stood when it began";
    // One name added and one removed leave the size where it was; the two replacements do not
    // change it.
    EXPECT_EQ(table.Size(), kEntries - 1);
    SymbolExtra found;
    EXPECT_FALSE(table.Find("S6", found));
    ASSERT_TRUE(table.Find("S5", found));
    // The replacement went into the table itself even though a pass was still reading the older
    // state.
    EXPECT_EQ(found.latitude, 45);
    EXPECT_EQ(table.Size(), kEntries - 1);
}

// Each table refuses a new name once it is full (the command fails);
// replacing and deleting still work, and a freed place is taken again.
TEST(MapOverlays, AFullTableRefusesNewNamesOnly)
{
    constexpr std::size_t kLimit = 50;
    // No hooks are given here, and the limit applies to each table separately: 50 symbols leave
    // room for 50 lines and 50 texts.
    MapOverlays overlays(nullptr, kLimit);
    // Builds the shortest useful command for a kind. The kinds are compared as std::string because
    // comparing the plain pointers would not compare the text.
    const auto add = [](const char* kind, const std::string& name) {
        const std::string command = std::string("ADD|") + kind + "|" + name;
        if (std::string(kind) == "SYMBOL")
            return command + "|x|1|10|FF0000||10|20";
        if (std::string(kind) == "LINE")
            return command + "|00FF00|0|0|0|10|10|0";
        return command + "|t|FFFFFF||0.5|0.5";
    };
    for (const char* kind : {"SYMBOL", "LINE", "TEXT"}) {
        for (std::size_t i = 0; i < kLimit; ++i)
            ASSERT_EQ(overlays.Execute(add(kind, "N" + std::to_string(i))), Outcome::Succeeded) << kind;
        // The order matters. The table is full, so a new name fails while replacing N5 works;
        // deleting N6 frees one place, which the name refused before now takes. N6 is then itself
        // a new name on a full table and fails.
        const struct {
            std::string command;
            Outcome want;
        } cases[] = {
            {add(kind, "one too many"), Outcome::Failed},
            {add(kind, "N5"), Outcome::Succeeded},
            {std::string("DEL|") + kind + "|N6", Outcome::Succeeded},
            {add(kind, "one too many"), Outcome::Succeeded},
            {add(kind, "N6"), Outcome::Failed},
        };
        for (const auto& c : cases)
            EXPECT_EQ(overlays.Execute(c.command), c.want) << c.command;
    }
    // One deletion and one addition per table bring each back to exactly the limit.
    EXPECT_EQ(overlays.Symbols().Size(), kLimit);
    EXPECT_EQ(overlays.Lines().Size(), kLimit);
    EXPECT_EQ(overlays.Texts().Size(), kLimit);
    EXPECT_EQ(overlays.Execute("DEL|TEXT|ALL"), Outcome::Succeeded);
    // Deleting everything must free the places as well, or the table would stay full while empty.
    EXPECT_EQ(overlays.Execute(add("TEXT", "again")), Outcome::Succeeded);
}

} // namespace
