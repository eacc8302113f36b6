// The shape and line pickers on the offscreen platform: their items, the rows
// they draw, the selection field, and choosing with the mouse and the keys.

#include "ui/LineCombo.h"
#include "ui/MarkerShapes.h"
#include "ui/ShapeCombo.h"

#include "GdiFigures.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionComboBox>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Distinct colours for every role the pickers paint with.
const QColor kWindow(250, 250, 240);
const QColor kWindowText(10, 10, 10);
const QColor kHighlight(20, 60, 200);
const QColor kButtonFace(210, 210, 210);
const QColor kGrayText(128, 128, 128);
// Fills the image around a row before drawing. No palette role set below uses it, so a pixel that
// still has it was not painted.
const QColor kOutside(255, 0, 255);

// Starts from the application's palette and replaces the roles that the tests look for, so that a
// pixel's colour tells which role painted it.
QPalette PickerPalette()
{
  QPalette palette = TestApplication().palette();
  palette.setColor(QPalette::Base, kWindow);
  palette.setColor(QPalette::Text, kWindowText);
  palette.setColor(QPalette::Highlight, kHighlight);
  palette.setColor(QPalette::Disabled, QPalette::Button, kButtonFace);
  // Must come after the Text colour above: setting a role without a group covers every group, the
  // disabled one included, and would overwrite this grey.
  palette.setColor(QPalette::Disabled, QPalette::Text, kGrayText);
  return palette;
}

template <typename Combo>
std::unique_ptr<Combo> MakePicker()
{
  // Called first because Qt needs its application object before any widget is constructed.
  TestApplication();
  auto combo = std::make_unique<Combo>();
  combo->setPalette(PickerPalette());
  combo->FillItems();
  // A fixed size keeps the field's geometry the same in each test, whatever the size hint says.
  combo->resize(140, 26);
  return combo;
}

// The pixels of an image region, split into those of one colour and the rest.
struct Painted {
  PixelSet background;
  PixelSet ink;
  PixelSet other;
};

// Tells pixels apart by exact colour, so a blended edge pixel lands in other, which the tests
// require to be empty. Images should be Format_RGB32, whose pixels read back opaque like
// QColor::rgb().
Painted Classify(const QImage& image, const QRect& area, QColor background, QColor ink)
{
  Painted p;
  // QRect's right() and bottom() are the last column and row inside it, hence the inclusive
  // bounds.
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb c = image.pixel(x, y);
      (c == background.rgb() ? p.background : c == ink.rgb() ? p.ink : p.other).insert({x, y});
    }
  return p;
}

// Centre of a row with an exclusive right and bottom edge, halves truncated.
QPoint RowCenter(const QRect& r)
{
  // Differs from QRect::center() for even sizes: QRect(0, 0, 60, 12) gives (30, 6) here, but (29,
  // 5) there. For QRect(5, 24, 61, 13) both give (35, 30).
  return {(2 * r.left() + r.width()) / 2, (2 * r.top() + r.height()) / 2};
}

// The 5 x 5 sample (half-size 2) of a shape centred in a row: exactly its
// figure; the circle, whose pixels are the rasteriser's, within its box and
// touching the middle of each side.
void ExpectShapeSample(int item, const QRect& row, const PixelSet& ink)
{
  const QPoint c = RowCenter(row);
  if (item != ShapeCircle) {
    // A negative item means no item and must leave no ink; the figure table is asked only from 0
    // upwards.
    const PixelSet want = item >= 0 ? *ExpectedGdiFigure(item, c.x(), c.y(), 2) : PixelSet{};
    EXPECT_EQ(ink, want) << "item " << item << "\n" << DrawDifference(want, ink);
    return;
  }
  // Bounds first: no pixel may lie more than 2 from the centre on either axis. Alone this would
  // also accept an empty sample, which the four points below rule out.
  for (const Pixel& p : ink) {
    EXPECT_LE(std::abs(p.first - c.x()), 2);
    EXPECT_LE(std::abs(p.second - c.y()), 2);
  }
  for (const Pixel& p : {Pixel{c.x() - 2, c.y()}, Pixel{c.x() + 2, c.y()}, Pixel{c.x(), c.y() - 2}, Pixel{c.x(), c.y() + 2}})
    EXPECT_TRUE(ink.count(p)) << "circle misses (" << p.first << ", " << p.second << ")";
}

// Leaves a margin of 9 pixels to the right and below, as right() and bottom() are inside the row,
// plus whatever lies above and to the left. Drawing outside the row then shows as lost outside
// colour.
QImage DrawOneItem(const SampleComboBox& combo, const QRect& row, int item, bool selected)
{
  QImage image(row.right() + 10, row.bottom() + 10, QImage::Format_RGB32);
  image.fill(kOutside);
  QPainter painter(&image);
  combo.DrawItem(painter, row, item, selected);
  painter.end();
  return image;
}

// Even sides at the origin, odd sides away from it, and a row only 7 pixels wide that just holds
// the 5-pixel sample. Together they exercise the rounding of the centre and the use of the row's
// offset.
const QRect kRows[] = {QRect(0, 0, 60, 12), QRect(5, 24, 61, 13), QRect(3, 1, 7, 12)};

}  // namespace

// Item n is value n, named by it: a screen reader on Linux names a drop-down
// by its current entry, so the chosen shape or style reads as its name (it
// read "0" to "10" before). The names do not widen the picker: its field
// shows the sample, as wide as the values' numbers took.
template <typename Combo>
void ExpectNamedItems(const std::vector<const char*>& names)
{
  auto combo = MakePicker<Combo>();
  combo->FillItems();  // a second fill replaces the first
  // MakePicker has filled the list once already, so a fill that only appended would give twice
  // this count.
  ASSERT_EQ(combo->count(), static_cast<int>(names.size()));
  // A plain drop-down holding just the numbers serves as the yardstick for the size hints. It
  // needs the same font, since the hints depend on text width.
  QComboBox numbered;
  numbered.setFont(combo->font());
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(combo->itemText(static_cast<int>(i)).toStdString(), names[i]);
    // The accessible name follows the current entry, so each item is chosen before its name is
    // read.
    combo->setCurrentIndex(static_cast<int>(i));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(combo.get());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), names[i]);
    numbered.addItem(QString::number(i));
  }
  // Compared only after the loop, when the plain drop-down holds as many entries as the picker.
  EXPECT_EQ(combo->sizeHint(), numbered.sizeHint());
  EXPECT_EQ(combo->minimumSizeHint(), numbered.minimumSizeHint());
}

TEST(ShapeCombo, FillItemsGivesElevenItemsNamedByShape)
{
  ExpectNamedItems<ShapeCombo>({"No symbol", "Circle", "Square", "Triangle", "Inverted triangle", "Cross", "Plus",
                                "Diamond", "Asterisk", "Triangle pointing right", "Triangle pointing left"});
}

TEST(LineCombo, FillItemsGivesSixItemsNamedByStyle)
{
  ExpectNamedItems<LineCombo>({"No line", "Solid", "Dash", "Dot", "Dash dot", "Dash dot dot"});
}

TEST(ShapeCombo, ItemsDrawTheirShapeCentredInTheRowInTheStatesColours)
{
  auto combo = MakePicker<ShapeCombo>();
  // A selected row swaps to the highlight as background and takes the window colour as ink. The
  // two disabled rows expect the same colours.
  const struct {
    bool enabled;
    bool selected;
    QColor background;
    QColor ink;
  } states[] = {
      {true, false, kWindow, kWindowText},
      {true, true, kHighlight, kWindow},
      {false, false, kButtonFace, kGrayText},
      {false, true, kButtonFace, kGrayText},  // disabled wins over selected
  };
  for (const auto& state : states) {
    combo->setEnabled(state.enabled);
    for (const QRect& row : kRows)
      for (int item = -1; item <= 11; ++item) {
        // Items run from -1 to 11, one beyond the list at each end, so drawing must also cope with
        // values that have no entry.
        const QImage image = DrawOneItem(*combo, row, item, state.selected);
        const Painted p = Classify(image, row, state.background, state.ink);
        SCOPED_TRACE("enabled " + std::to_string(state.enabled) + " selected " + std::to_string(state.selected));
        ExpectShapeSample(item, row, p.ink);
        EXPECT_TRUE(p.other.empty()) << "item " << item << ": a colour that is neither background nor ink";
        // The count must match exactly: too few means paint outside the row, too many means part
        // of the row was left bare. For QRect(0, 0, 60, 12) the image is 69 x 21, so 1449 - 720 =
        // 729 pixels keep the outside colour.
        EXPECT_EQ(PixelsOf(image, kOutside).size(),
                  static_cast<size_t>(image.width() * image.height() - row.width() * row.height()))
            << "item " << item << " painted outside its row";
      }
  }
}

TEST(LineCombo, ItemsDrawTheirLineAcrossTheMiddleOfTheRow)
{
  auto combo = MakePicker<LineCombo>();
  for (const QRect& row : kRows) {
    const int middle = RowCenter(row).y();
    // All pixels of the middle line. Every style must be a subset of it, and the solid one the
    // whole.
    PixelSet fullRow;
    for (int x = row.left(); x <= row.right(); ++x)
      fullRow.insert({x, middle});
    // A set of pixel sets: two styles that draw the same pixels collapse into one entry, so five
    // entries prove five different looks.
    std::set<PixelSet> patterns;
    for (int item = -1; item <= 6; ++item) {
      const Painted p = Classify(DrawOneItem(*combo, row, item, false), row, kWindow, kWindowText);
      EXPECT_TRUE(p.other.empty()) << "item " << item;
      // Items -1, 0 and 6 have no line to draw, but the background check above still applies to
      // them.
      if (item < LineSolid || item > LineDashDotDot) {
        EXPECT_TRUE(p.ink.empty()) << "item " << item << " is not empty";
        continue;
      }
      // std::includes depends on both sets iterating in sorted order.
      EXPECT_TRUE(std::includes(fullRow.begin(), fullRow.end(), p.ink.begin(), p.ink.end()))
          << "item " << item << " leaves the middle row\n"
          << DrawDifference(fullRow, p.ink);
      EXPECT_TRUE(p.ink.count({row.left(), middle})) << "item " << item << " does not start at the left edge";
      if (item == LineSolid) {
        EXPECT_EQ(p.ink, fullRow) << "the solid line does not cross the row";
      } else if (row.width() > 20) {
        // Skipped for the 7-pixel row, which can be too short to reach a gap. The comparison of
        // the styles below is limited for the same reason.
        EXPECT_LT(p.ink.size(), fullRow.size()) << "item " << item << " has no gaps";
      }
      patterns.insert(p.ink);
    }
    if (row.width() > 20) {
      EXPECT_EQ(patterns.size(), 5u) << "two styles look alike";
    }
  }
}

namespace {

// The popup's rows as the user sees them.
template <typename Combo>
void CheckPopupRows(int items, const std::function<void(int, const QImage&, const QRect&)>& checkRow)
{
  auto combo = MakePicker<Combo>();
  // With no current item, no row opens highlighted, so the callers can expect the normal colours
  // in every row.
  combo->setCurrentIndex(-1);
  combo->show();
  combo->showPopup();
  QAbstractItemView* view = combo->view();
  ASSERT_TRUE(view->isVisible());
  ASSERT_EQ(view->model()->rowCount(), items);
  // Grabs the viewport and not the whole view, because visualRect() gives viewport coordinates;
  // row rectangles then index straight into the image.
  const QImage image = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  for (int item = 0; item < items; ++item) {
    const QRect row = view->visualRect(view->model()->index(item, 0));
    EXPECT_EQ(row.height(), SampleComboBox::kItemHeight) << "item " << item;
    checkRow(item, image, row);
  }
  combo->hidePopup();
}

// The opened list is as wide as the picker, or as the samples need when the
// picker is narrower, as when its entries were numbers: the names, which are
// never drawn, made it as wide as the longest of them (the shapes' list was
// 162 pixels beside a 64-pixel picker, over the fields beside it).
template <typename Combo>
void ExpectListAsWideAsTheSamplesNeed()
{
  auto combo = MakePicker<Combo>();
  const int samples = combo->sizeHint().width();
  combo->show();
  // Covers a picker exactly as wide as its hint, a fixed width, and one too narrow. If the hint
  // were 64, the widths 64, 140 and 32 would expect lists of 64, 140 and 64.
  for (const int width : {samples, 140, samples / 2}) {
    SCOPED_TRACE("picker " + std::to_string(width) + " pixels wide");
    combo->resize(width, 26);
    combo->showPopup();
    ASSERT_TRUE(combo->view()->isVisible());
    // Measures the popup's own window, which is what covers neighbouring fields, and not the view
    // inside it.
    EXPECT_EQ(combo->view()->window()->width(), std::max(width, samples));
    combo->hidePopup();
  }
}

}  // namespace

TEST(ShapeCombo, OpenedListIsNotWidenedByTheShapesNames)
{
  ExpectListAsWideAsTheSamplesNeed<ShapeCombo>();
}

TEST(LineCombo, OpenedListIsNotWidenedByTheStylesNames)
{
  ExpectListAsWideAsTheSamplesNeed<LineCombo>();
}

TEST(ShapeCombo, PopupShowsAnEmptyFirstRowAndTenFigures)
{
  CheckPopupRows<ShapeCombo>(11, [](int item, const QImage& image, const QRect& row) {
    const Painted p = Classify(image, row, kWindow, kWindowText);
    EXPECT_TRUE(p.other.empty()) << "item " << item;
    ExpectShapeSample(item, row, p.ink);
    // Works both ways: the first row must be blank, and every other row must show something.
    EXPECT_EQ(p.ink.empty(), item == 0) << "item " << item;
  });
}

TEST(LineCombo, PopupShowsAnEmptyFirstRowAndFiveLines)
{
  CheckPopupRows<LineCombo>(6, [](int item, const QImage& image, const QRect& row) {
    const Painted p = Classify(image, row, kWindow, kWindowText);
    EXPECT_TRUE(p.other.empty()) << "item " << item;
    EXPECT_EQ(p.ink.empty(), item == 0) << "item " << item;
    // Only the height of each line is checked here; the patterns are compared in the test that
    // draws items directly.
    for (const Pixel& q : p.ink)
      EXPECT_EQ(q.second, RowCenter(row).y()) << "item " << item;
  });
}

namespace {

// Asks the style where the picker shows its current entry, leaving out frame and arrow. The option
// is filled by hand because QComboBox keeps its own initStyleOption() protected.
QRect SelectionField(const QComboBox& combo)
{
  QStyleOptionComboBox option;
  option.initFrom(&combo);
  option.editable = false;
  option.frame = true;
  option.subControls = QStyle::SC_All;
  return combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
}

}  // namespace

TEST(ShapeCombo, UnselectedPickerDrawsOnlyTheBackgroundInItsField)
{
  auto combo = MakePicker<ShapeCombo>();
  combo->setCurrentIndex(-1);
  const QImage image = combo->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect field = SelectionField(*combo);
  // An empty field would let the checks below pass without looking at a single pixel.
  ASSERT_FALSE(field.isEmpty());
  const Painted p = Classify(image, field, kWindow, kWindowText);
  EXPECT_TRUE(p.ink.empty());
  EXPECT_TRUE(p.other.empty());
}

TEST(LineCombo, UnselectedPickerDrawsOnlyTheBackgroundInItsField)
{
  auto combo = MakePicker<LineCombo>();
  combo->setCurrentIndex(-1);
  const QImage image = combo->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const Painted p = Classify(image, SelectionField(*combo), kWindow, kWindowText);
  EXPECT_TRUE(p.ink.empty());
  EXPECT_TRUE(p.other.empty());
}

TEST(ShapeCombo, FieldShowsTheChosenShape)
{
  auto combo = MakePicker<ShapeCombo>();
  // Taken once before the loop, as the field depends on the picker's size and style and not on the
  // chosen entry.
  const QRect field = SelectionField(*combo);
  for (int shape = 0; shape <= 10; ++shape) {
    combo->setCurrentIndex(shape);
    const QImage image = combo->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const Painted p = Classify(image, field, kWindow, kWindowText);
    ExpectShapeSample(shape, field, p.ink);
    EXPECT_TRUE(p.other.empty()) << "shape " << shape;
  }
}

TEST(LineCombo, FieldShowsTheChosenLineAndGreysOutWhenDisabled)
{
  auto combo = MakePicker<LineCombo>();
  const QRect field = SelectionField(*combo);
  combo->setCurrentIndex(LineSolid);
  Painted p = Classify(combo->grab().toImage().convertToFormat(QImage::Format_RGB32), field, kWindow, kWindowText);
  // A solid line one pixel high that spans the field inks exactly as many pixels as the field is
  // wide.
  EXPECT_EQ(p.ink.size(), static_cast<size_t>(field.width()));
  EXPECT_TRUE(p.other.empty());

  // The same pixels must now appear in the disabled group's colours, with the choice itself
  // unchanged.
  combo->setEnabled(false);
  p = Classify(combo->grab().toImage().convertToFormat(QImage::Format_RGB32), field, kButtonFace, kGrayText);
  EXPECT_EQ(p.ink.size(), static_cast<size_t>(field.width()));
  EXPECT_TRUE(p.other.empty());
}

TEST(ShapeCombo, FocusedFieldIsDrawnSelected)
{
  auto combo = MakePicker<ShapeCombo>();
  combo->setCurrentIndex(ShapeSquare);
  combo->show();
  combo->activateWindow();
  // The order matters: a widget has keyboard focus only while its window is active, and activation
  // arrives asynchronously, so the test waits for it before setting the focus.
  ASSERT_TRUE(QTest::qWaitForWindowActive(combo.get()));
  combo->setFocus();
  ASSERT_TRUE(combo->hasFocus());
  const QRect field = SelectionField(*combo);
  // Background and ink are those of a selected row. The other field tests never show the picker,
  // so they see it without focus.
  const Painted p = Classify(combo->grab().toImage().convertToFormat(QImage::Format_RGB32), field, kHighlight, kWindow);
  ExpectShapeSample(ShapeSquare, field, p.ink);
  EXPECT_TRUE(p.other.empty());
}

namespace {

template <typename Combo>
void ChooseWithTheMouse(int items)
{
  auto combo = MakePicker<Combo>();
  combo->show();
  // Going from the last item down to the first makes each choice differ from the one before, so a
  // click without effect leaves the wrong index behind.
  for (int item = items - 1; item >= 0; --item) {
    // A new spy each round starts at zero, so the count below belongs to this click alone.
    QSignalSpy activated(combo.get(), &QComboBox::activated);
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    ASSERT_TRUE(view->isVisible());
    // The rectangle is read after the popup opens, when the view has laid out its rows, and it is
    // in viewport coordinates like the mouse events below.
    const QPoint at = view->visualRect(view->model()->index(item, 0)).center();
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(combo->currentIndex(), item);
    // An assertion and not an expectation, because the next line reads the first recorded signal
    // and needs it to exist.
    ASSERT_EQ(activated.count(), 1) << "item " << item;
    EXPECT_EQ(activated.at(0).at(0).toInt(), item);
    EXPECT_FALSE(view->isVisible()) << "the list stays open after item " << item;
  }
}

}  // namespace

TEST(ShapeCombo, ChoosingItemNReportsShapeN)
{
  ChooseWithTheMouse<ShapeCombo>(11);
}

TEST(LineCombo, ChoosingItemNReportsStyleN)
{
  ChooseWithTheMouse<LineCombo>(6);
}

TEST(LineCombo, KeysStepThroughTheStyles)
{
  auto combo = MakePicker<LineCombo>();
  combo->show();
  combo->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(combo.get()));
  combo->setFocus();
  combo->setCurrentIndex(LineNone);
  // Created after the starting index is set, so that change is not counted. The keys then go from
  // 0 to 1, 5, 4 and back to 0, giving four signals.
  QSignalSpy changed(combo.get(), &QComboBox::currentIndexChanged);
  QTest::keyClick(combo.get(), Qt::Key_Down);
  EXPECT_EQ(combo->currentIndex(), LineSolid);
  QTest::keyClick(combo.get(), Qt::Key_End);
  EXPECT_EQ(combo->currentIndex(), LineDashDotDot);
  QTest::keyClick(combo.get(), Qt::Key_Up);
  EXPECT_EQ(combo->currentIndex(), LineDashDot);
  QTest::keyClick(combo.get(), Qt::Key_Home);
  EXPECT_EQ(combo->currentIndex(), LineNone);
  ASSERT_EQ(changed.count(), 4);
  // The third signal is the Up key's, from the last style to the one before it.
  EXPECT_EQ(changed.at(2).at(0).toInt(), LineDashDot);
}
