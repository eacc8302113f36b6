// The Qt formatter's date and time pictures: the engine's interpreter with the
// locale's digits and names, so in the C locale (English names, AM and PM)
// it writes what the engine's default formatter writes, byte for byte.
#include "model/astro/DateTimeFormat.h"
#include "ui/QtDateTimeFormatter.h"

#include <gtest/gtest.h>

namespace {

TEST(QtDateTimePictures, TheCLocaleWritesWhatTheEnginesDefaultWrites)
{
    const QtDateTimeFormatter qt(QLocale::c());
    const DefaultDateTimeFormatter engine;
    const char* const pictures[] = {"d dd ddd dddd", "M MM MMM MMMM", "y yy yyy yyyy yyyyy", "g gg",
                                    "'quoted d M y' ''", "'unclosed dd", "H HH h hh m mm s ss t tt ttt",
                                    "x-Q.z", ""};
    for (const SystemTime& t : {MakeSystemTime(2026, 5, 2, 14, 3, 9, 250), MakeSystemTime(1999, 12, 31, 0, 0, 0),
                                MakeSystemTime(2024, 2, 29, 12, 59, 59), MakeSystemTime(2001, 1, 7, 9, 5, 1)}) {
        for (const char* picture : pictures) {
            std::string a, b;
            ASSERT_TRUE(qt.FormatDatePicture(t, picture, a)) << picture;
            ASSERT_TRUE(engine.FormatDatePicture(t, picture, b)) << picture;
            EXPECT_EQ(a, b) << "date picture " << picture;
            ASSERT_TRUE(qt.FormatTimePicture(t, picture, a)) << picture;
            ASSERT_TRUE(engine.FormatTimePicture(t, picture, b)) << picture;
            EXPECT_EQ(a, b) << "time picture " << picture;
        }
    }
}

// Text that is no picture letter, outside quotes too, is copied whole: a
// character of several UTF-8 bytes was once cut into invalid halves.
TEST(QtDateTimePictures, TextBesideTheLettersIsCopiedWhole)
{
    const QtDateTimeFormatter german(QLocale(QLocale::German, QLocale::Germany));
    const QtDateTimeFormatter c(QLocale::c());
    const SystemTime t = MakeSystemTime(2026, 5, 2, 14, 3, 9);
    const struct {
        const QtDateTimeFormatter& formatter;
        const char* picture;
        bool date;
        const char* want;
    } cases[] = {
        {c, "yyyy\xE5\xB9\xB4M\xE6\x9C\x88" "d\xE6\x97\xA5", true, "2026\xE5\xB9\xB4" "5\xE6\x9C\x88" "2\xE6\x97\xA5"},
        {german, "d. MMMM \xC2\xB7 dddd", true, "2. Mai \xC2\xB7 Samstag"},
        {german, "HH\xC2\xB0mm", false, "14\xC2\xB0" "03"},
    };
    for (const auto& k : cases) {
        std::string text;
        ASSERT_TRUE(k.date ? k.formatter.FormatDatePicture(t, k.picture, text)
                           : k.formatter.FormatTimePicture(t, k.picture, text));
        EXPECT_EQ(text, k.want) << k.picture;
    }
}

} // namespace
