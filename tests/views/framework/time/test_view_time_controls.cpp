// The own page's time controls on a bare page: reading the edit and the
// combo, writing them without rewriting what the user typed, and non-finite
// values refused.

#include "view_base_support.h"

#include "views/framework/time/ViewTimeControls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

namespace viewtest {
namespace {

// A bare page with a line edit and a unit combo filled by FillUnits, made anew for each test. The
// tests pass both controls to the static Read and Write, so no view or worker is involved.
class TimeControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The page is the Qt parent of both controls and deletes them, so the raw pointers need no
        // cleanup.
        edit_ = new QLineEdit(&page_);
        combo_ = new QComboBox(&page_);
        ViewTimeControls::FillUnits(*combo_);
    }
    QWidget page_;
    QLineEdit* edit_ = nullptr;
    QComboBox* combo_ = nullptr;
};

TEST_F(TimeControls, ReadTable)
{
    struct Case {
        const char* text;
        int comboIndex;
        bool ok;
        double value;
        ViewOffsetUnit unit;
    };
    // Text that is no number, or none at all, reads as 0 and succeeds; infinity, NaN and the
    // overflowing 1e999 are refused. A combo with no selection (-1) reads as seconds.
    const Case cases[] = {
        {"2.5", 2, true, 2.5, ViewOffsetUnit::Hours},
        {" -10 ", 1, true, -10, ViewOffsetUnit::Minutes},
        {"abc", 3, true, 0, ViewOffsetUnit::Days},
        {"", -1, true, 0, ViewOffsetUnit::Seconds},
        {"inf", 0, false, 7, ViewOffsetUnit::Days},
        {"nan", 0, false, 7, ViewOffsetUnit::Days},
        {"1e999", 0, false, 7, ViewOffsetUnit::Days},
    };
    for (const Case& c : cases) {
        edit_->setText(QString::fromUtf8(c.text));
        combo_->setCurrentIndex(c.comboIndex);
        // Preset to 7 and Days, which the refused rows expect back: a failed Read must leave both
        // outputs untouched.
        double value = 7;
        ViewOffsetUnit unit = ViewOffsetUnit::Days;
        EXPECT_EQ(ViewTimeControls::Read(edit_, combo_, value, unit), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(unit, c.unit) << c.text;
    }
    double value = 0;
    ViewOffsetUnit unit = ViewOffsetUnit::Hours;
    edit_->setText(QStringLiteral("4"));
    EXPECT_TRUE(ViewTimeControls::Read(edit_, nullptr, value, unit));
    EXPECT_EQ(unit, ViewOffsetUnit::Hours) << "without a combo the unit stays";
}

TEST_F(TimeControls, WriteKeepsWhatTheUserTyped)
{
    ViewTimeControls::Write(edit_, combo_, 1.5, ViewOffsetUnit::Minutes);
    EXPECT_EQ(edit_->text(), QStringLiteral("1.5"));
    EXPECT_EQ(combo_->currentData().toInt(), 1);
    // 1.50 and 1.5 are the same number, so Write must compare values rather than text to leave the
    // edit alone.
    edit_->setText(QStringLiteral("1.50"));
    ViewTimeControls::Write(edit_, combo_, 1.5, ViewOffsetUnit::Minutes);
    EXPECT_EQ(edit_->text(), QStringLiteral("1.50")) << "the same number is not rewritten";
    ViewTimeControls::Write(edit_, combo_, 0.1234567, ViewOffsetUnit::Days);
    EXPECT_EQ(edit_->text(), QStringLiteral("0.1234567")) << "every digit the value needs";
    EXPECT_EQ(combo_->currentData().toInt(), 3);
    EXPECT_EQ(combo_->count(), 4);
    EXPECT_EQ(combo_->itemText(0), QStringLiteral("seconds"));
}

// What Write shows, Read gives back exactly: an Apply of an unrelated
// change must not move the view's clock.
TEST_F(TimeControls, WrittenOffsetsReadBackExactly)
{
    struct Case {
        double value;
        const char* shown;
    };
    // The text is the shortest that reads back to the same double: -86400 * 365.25 * 30 is
    // -946728000, shown as -9.46728e+08, while -280613861 needs all nine digits and stays plain.
    const Case cases[] = {
        {-280613861, "-280613861"}, {1.5, "1.5"},          {0.1, "0.1"},
        {123456.789, "123456.789"}, {1e-7, "1e-07"},       {-86400 * 365.25 * 30, "-9.46728e+08"},
        {2.5e20, "2.5e+20"},        {1.0 / 3.0, "0.3333333333333333"}, {0, "0"},
    };
    for (const Case& c : cases) {
        // An empty edit must still be filled for the last row: 0 has to appear as "0", although
        // Read takes empty text as 0 too.
        edit_->clear();
        ViewTimeControls::Write(edit_, combo_, c.value, ViewOffsetUnit::Seconds);
        EXPECT_EQ(edit_->text().toStdString(), c.shown) << c.value;
        // 42 and Days match no expected result, so a Read that succeeded without setting its
        // outputs would show.
        double back = 42;
        ViewOffsetUnit unit = ViewOffsetUnit::Days;
        ASSERT_TRUE(ViewTimeControls::Read(edit_, combo_, back, unit)) << c.shown;
        EXPECT_EQ(back, c.value) << c.shown;
        EXPECT_EQ(unit, ViewOffsetUnit::Seconds);
    }
}

} // namespace
} // namespace viewtest
