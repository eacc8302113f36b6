// The SATCAT box-score rows: one per owner of a copy of the box score with
// the owner's name, the counts and their sums, the "All" row's colour and
// place in each order, info tips, and box scores read from odd documents.
#include "views/tables/SatcatRows.h"

#include "model/astro/TimeHelpers.h"
#include "model/objects/ReferenceCatalogs.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>

#include <string>
#include <vector>

namespace {

// The four counts go in as payloads on orbit, payloads decayed, others on orbit, others decayed.
// The "All" entry is given by hand and equals the sum of the four owners, for example 3000 + 1500
// + 700 + 1 = 5201. It is therefore the largest in every count column, which the order tests below
// rely on.
SATCATBoxScore Sample()
{
    SATCATBoxScore score;
    score.SetCounts("US", {3000, 1200, 4000, 9000});
    score.SetCounts("CIS", {1500, 2100, 5000, 11000});
    score.SetCounts("PRC", {700, 50, 3000, 400});
    score.SetCounts("XYZ", {1, 0, 0, 2});
    score.SetCounts("All", {5201, 3350, 12000, 20402});
    score.SetUpdateTime(MakeSystemTime(2026, 11, 30));
    return score;
}

// Passed to Build as the name lookup. By code CIS comes before PRC, but by name "People's" comes
// before "Russia", so the two text columns give different orders and mixing them up shows.
std::string Name(const std::string& code)
{
    if (code == "US")
        return "United States";
    if (code == "CIS")
        return "Russia (Commonwealth of Independent States)";
    if (code == "PRC")
        return "People's Republic of China";
    return code; // as the owner table answers for unknown codes
}

std::vector<std::string> Codes(const SatcatTable& table, const std::vector<uint32_t>& order)
{
    // The order holds indices into table.rows. Turned into codes, it can be compared without
    // assuming where Build put each owner.
    std::vector<std::string> codes;
    for (uint32_t index : order)
        codes.push_back(table.rows[index].code);
    return codes;
}

TEST(SatcatRows, OneRowPerOwnerWithNamesAndSums)
{
    const auto table = SatcatTable::Build(Sample(), true, Name);
    ASSERT_EQ(table->rows.size(), 5u);
    EXPECT_TRUE(table->global);
    double jd = 0;
    ASSERT_TRUE(table->UpdateJulianDate(jd));
    EXPECT_DOUBLE_EQ(jd, SystemTimeToJulianDate(MakeSystemTime(2026, 11, 30)));

    const SatcatRow* us = nullptr;
    for (const SatcatRow& row : table->rows)
        if (row.code == "US")
            us = &row;
    ASSERT_NE(us, nullptr);
    // Four of these numbers went into the box score, the rest are sums: 3000 + 1200 = 4200
    // payloads, 4000 + 9000 = 13000 others, 3000 + 4000 = 7000 on orbit, 1200 + 9000 = 10200
    // decayed and 4200 + 13000 = 17200 in all.
    const std::vector<std::string> want = {"US",   "United States", "3000", "1200", "4200",
                                           "4000", "9000",          "13000", "7000", "10200", "17200"};
    for (int column = 0; column < kSatcatColumnCount; ++column)
        EXPECT_EQ(FormatSatcatCell(*us, column), want[static_cast<size_t>(column)]) << "column " << column;
    // A column number one past the last must give an empty text, for the cell here and for the
    // title below.
    EXPECT_EQ(FormatSatcatCell(*us, kSatcatColumnCount), "");

    const std::vector<std::string> titles = {"Source code",   "Source",         "Payload on orbit", "Payload decayed",
                                             "Payload total", "Other on orbit", "Other decayed",    "Other total",
                                             "All on orbit",  "All decayed",    "All total"};
    for (int column = 0; column < kSatcatColumnCount; ++column)
        EXPECT_EQ(SatcatColumnTitle(column), titles[static_cast<size_t>(column)]);
    EXPECT_EQ(SatcatColumnTitle(kSatcatColumnCount), "");
}

TEST(SatcatRows, LargeCountsStayPositive)
{
    SATCATBoxScore score;
    // 4000000000 is above 2147483647, the largest signed 32-bit value, and the sum of the four
    // counts is above the unsigned 32-bit range too. Signed counts would print negative and a
    // 32-bit sum would wrap.
    score.SetCounts("BIG", {4000000000u, 4000000000u, 4000000000u, 4000000000u});
    // The name lookup is an empty function here, so Build has to cope without one.
    const auto table = SatcatTable::Build(score, false, {});
    EXPECT_EQ(FormatSatcatCell(table->rows[0], kSatcatColumnPayloadOnOrbit), "4000000000");
    EXPECT_EQ(FormatSatcatCell(table->rows[0], kSatcatColumnAllTotal), "16000000000");
    EXPECT_FALSE(table->global);
    double jd = 0;
    EXPECT_FALSE(table->UpdateJulianDate(jd)) << "a box score never downloaded has no date";
}

TEST(SatcatRows, AllRowIsFirstByTextAndLastByCount)
{
    const auto table = SatcatTable::Build(Sample(), true, Name);
    EXPECT_EQ(Codes(*table, SortedSatcatRows(*table, kSatcatColumnSourceCode, false)),
              (std::vector<std::string>{"All", "CIS", "PRC", "US", "XYZ"}));
    EXPECT_EQ(Codes(*table, SortedSatcatRows(*table, kSatcatColumnSourceCode, true)),
              (std::vector<std::string>{"XYZ", "US", "PRC", "CIS", "All"}));
    EXPECT_EQ(Codes(*table, SortedSatcatRows(*table, kSatcatColumnSource, false)),
              (std::vector<std::string>{"All", "PRC", "CIS", "US", "XYZ"}));
    EXPECT_EQ(Codes(*table, SortedSatcatRows(*table, kSatcatColumnSource, true)),
              (std::vector<std::string>{"XYZ", "US", "CIS", "PRC", "All"}));
    // Here the directions are the other way round than for text: "All" ends the ascending order
    // and starts the descending one.
    for (int column = kSatcatColumnPayloadOnOrbit; column < kSatcatColumnCount; ++column) {
        const auto ascending = Codes(*table, SortedSatcatRows(*table, column, false));
        EXPECT_EQ(ascending.back(), "All") << "column " << column;
        EXPECT_EQ(Codes(*table, SortedSatcatRows(*table, column, true)).front(), "All") << "column " << column;
    }
    // The payloads decayed are 0, 50, 1200, 2100 and 3350 in this order. Compared as text, "1200"
    // would come before "50".
    EXPECT_EQ(Codes(*table, SortedSatcatRows(*table, kSatcatColumnPayloadDecayed, false)),
              (std::vector<std::string>{"XYZ", "PRC", "US", "CIS", "All"}));
    // Equal counts keep the box score's order.
    EXPECT_EQ(CompareSatcatRows(table->rows[0], table->rows[0], kSatcatColumnAllTotal, true), 0);
}

TEST(SatcatRows, CodeComparisonIsCaseSensitive)
{
    SATCATBoxScore score;
    score.SetCounts("ab", {});
    score.SetCounts("AC", {});
    score.SetCounts("Ab", {});
    const auto table = SatcatTable::Build(score, true, {});
    // By character code 'C' (67) comes before 'b' (98) and 'A' (65) before 'a' (97), so "AC"
    // precedes "Ab" and both precede "ab". A comparison that ignored case would put "AC" last.
    EXPECT_EQ(Codes(*table, SortedSatcatRows(*table, kSatcatColumnSourceCode, false)),
              (std::vector<std::string>{"AC", "Ab", "ab"}));
}

TEST(SatcatRows, AllRowIsGreenAndTipsNameTheCode)
{
    const auto table = SatcatTable::Build(Sample(), true, Name);
    for (const SatcatRow& row : table->rows) {
        uint32_t color = 0;
        // The return value says whether the row has a background of its own; the colour is only
        // checked for rows where it does. The selected colour differs from the normal one in its
        // highest byte, 7F instead of 00.
        EXPECT_EQ(SatcatRowBackground(row, false, color), row.IsAll()) << row.code;
        if (row.IsAll()) {
            EXPECT_EQ(color, 0x00FF00u);
            EXPECT_TRUE(SatcatRowBackground(row, true, color));
            EXPECT_EQ(color, 0x7FFF00u);
        }
        if (row.code == "US") {
            EXPECT_EQ(FormatSatcatInfoTip(row), "United States (US)");
        }
        if (row.code == "XYZ") {
            EXPECT_EQ(row.name, "XYZ") << "an unknown code names itself";
            EXPECT_EQ(FormatSatcatInfoTip(row), "XYZ (XYZ)");
        }
    }
    SatcatRow empty;
    // Without a code and a name the tip must be empty, not a pair of brackets around nothing. With
    // a code alone, as below, it is the code without brackets.
    EXPECT_EQ(FormatSatcatInfoTip(empty), "");
    SatcatRow nameless;
    nameless.code = "Q";
    EXPECT_EQ(FormatSatcatInfoTip(nameless), "Q");
}

TEST(SatcatRows, EmptyBoxScoreGivesNoRows)
{
    const auto table = SatcatTable::Build(SATCATBoxScore(), true, Name);
    EXPECT_TRUE(table->rows.empty());
    EXPECT_TRUE(SortedSatcatRows(*table, kSatcatColumnSource, false).empty());
}

// Owner codes as a damaged or foreign SATCAT_Global.xml may hold them: empty
// ones are dropped by the reader, long and non-ASCII ones keep rows of their own.
TEST(SatcatRows, OddOwnerCodesFromTheDocument)
{
    // Seven owners go in and four rows come out: one code is empty, one attribute is missing, and
    // both of those carry counts, so a row kept by mistake would not be an empty one.
    const char* document = R"(<Owners UPDATE_TIME_YEAR="2026" UPDATE_TIME_MONTH="12" UPDATE_TIME_DAY="1">
  <Owner ABBR=""><PAYLOAD ON_ORBIT="5" DECAYED="5"/></Owner>
  <Owner><PAYLOAD ON_ORBIT="5" DECAYED="5"/></Owner>
  <Owner ABBR="ABCDEFGHIJKLMNOP1"><PAYLOAD ON_ORBIT="1" DECAYED="2"/></Owner>
  <Owner ABBR="IJKLMNOP1"><PAYLOAD ON_ORBIT="3" DECAYED="4"/></Owner>
  <Owner ABBR="ÄÖÜ€"><OTHER ON_ORBIT="7" DECAYED="8"/></Owner>
  <Owner ABBR="All"><PAYLOAD ON_ORBIT="4" DECAYED="6"/><OTHER ON_ORBIT="7" DECAYED="8"/></Owner>
</Owners>)";
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_string(document));
    SATCATBoxScore score;
    score.ReadXml(xml.document_element());
    const auto table = SatcatTable::Build(score, true, Name);
    std::vector<std::string> codes;
    for (const SatcatRow& row : table->rows) {
        codes.push_back(row.code);
        EXPECT_FALSE(row.code.empty());
        EXPECT_EQ(row.name, row.code);
        EXPECT_EQ(FormatSatcatInfoTip(row), row.code + " (" + row.code + ")");
    }
    // Sorted here because the row order is not what this test checks. In UTF-8 the code with
    // umlauts starts with a byte above all ASCII characters, so it comes last.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<std::string>{"ABCDEFGHIJKLMNOP1", "All", "IJKLMNOP1", "ÄÖÜ€"}));
    // Codes whose last eight characters agree stay apart.
    for (const SatcatRow& row : table->rows) {
        // The sums show that the two similar codes were not merged: 1 + 2 = 3 and 3 + 4 = 7, where
        // a shared row would hold 10.
        if (row.code == "ABCDEFGHIJKLMNOP1") {
            EXPECT_EQ(FormatSatcatCell(row, kSatcatColumnPayloadTotal), "3");
        } else if (row.code == "IJKLMNOP1") {
            EXPECT_EQ(FormatSatcatCell(row, kSatcatColumnPayloadTotal), "7");
        } else if (row.code == "ÄÖÜ€") {
            EXPECT_EQ(FormatSatcatCell(row, kSatcatColumnOtherTotal), "15");
        }
    }
    // This needs more than a plain comparison: 'B' comes before 'l', so "ABCDEFGHIJKLMNOP1" would
    // precede "All" by character code. The "All" row therefore has a fixed place at the start of
    // the ascending text order.
    EXPECT_EQ(Codes(*table, SortedSatcatRows(*table, kSatcatColumnSourceCode, false)).front(), "All");
}

TEST(SatcatRows, LoadCopiesTheChosenBoxScore)
{
    ReferenceCatalogs references;
    // The two calls differ in their flags, and the total over all groups is checked below, so both
    // must have been counted under one owner.
    references.AddToGlobalBoxScore("US", true, false);
    references.AddToGlobalBoxScore("US", false, true);
    references.AddToLocalBoxScore("PRC", 1, false, false);
    references.AddToLocalBoxScore("PRC", 1, false, true); // user-defined: not counted

    const auto global = SatcatTable::Load(references, true);
    const auto local = SatcatTable::Load(references, false);
    // Returns a pointer into the given table, or null when no row has the code. The null result is
    // what shows that the global and the local box score stay separate.
    auto find = [](const SatcatTable& table, const std::string& code) -> const SatcatRow* {
        for (const SatcatRow& row : table.rows)
            if (row.code == code)
                return &row;
        return nullptr;
    };
    ASSERT_NE(find(*global, "US"), nullptr);
    EXPECT_EQ(find(*global, "PRC"), nullptr);
    EXPECT_EQ(FormatSatcatCell(*find(*global, "US"), kSatcatColumnAllTotal), "2");
    ASSERT_NE(find(*local, "PRC"), nullptr);
    EXPECT_EQ(FormatSatcatCell(*find(*local, "PRC"), kSatcatColumnPayloadOnOrbit), "1");
    EXPECT_EQ(find(*local, "US"), nullptr);
    // The copy is the view's: later counts do not reach it.
    references.AddToGlobalBoxScore("US", true, false);
    EXPECT_EQ(FormatSatcatCell(*find(*global, "US"), kSatcatColumnAllTotal), "2");
}

} // namespace
