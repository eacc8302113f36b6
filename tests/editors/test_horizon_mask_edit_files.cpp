// The horizon-mask editor's writes of HrznMasks.xml and what the rest of the
// program hears: a write only after the collection changed, once; the passes
// view searching again after Apply; and damaged or oversized mask files.

#include "horizon_mask_edit_support.h"

#include "app/application/ApplicationCommands.h"
#include "event_pump.h"
#include "app/application/ViewFactoryRegistry.h"
#include "views/tables/TableViews.h"
#include "views/tables/ViewPasses.h"

#include <QLineEdit>

#include <pugixml.hpp>

#include <cmath>
#include <sstream>

namespace {

using namespace maskedit;
using namespace command_id;

// The masks of a written HrznMasks.xml by name, with their entries.
std::map<std::string, HorizonMaskEntryList> ReadMasksFile(const fs::path& path)
{
    std::map<std::string, HorizonMaskEntryList> masks;
    pugi::xml_document document;
    if (!document.load_file(path.c_str()))
        return masks;
    for (const pugi::xml_node& mask : document.document_element().children("HorizonMask")) {
        HorizonMaskEntryList& entries = masks[mask.attribute("NAME").value()];
        for (const pugi::xml_node& entry : mask.children())
            entries.push_back({entry.attribute("AZ").as_float(), entry.attribute("ALT").as_float()});
    }
    return masks;
}

TEST_F(MaskEditor, HoveringAndZoomingWriteNothing)
{
    AddMask("Hills", {{90.0f, 5.0f}, {270.0f, 8.0f}});
    ASSERT_TRUE(ClosingWrites()) << "listing a mask the collection gained counts as a change";
    Edit("Hills");
    Hover(PointOf(90.0f, 5.0f));
    ASSERT_EQ(Editor()->HotEntry(), 0);
    Key(Qt::Key_I);
    Key(Qt::Key_O);
    Key(Qt::Key_O);
    EXPECT_TRUE(frame_->ExecuteCommand(kHorizonMaskZoomIn));
    Hover(PointOf(270.0f, 8.0f));
    Hover(QPoint(-5, -5));
    EXPECT_FALSE(Editor()->EditsPending());
    EXPECT_FALSE(ClosingWrites());
    // Edits pending but neither applied nor cancelled are no change of the
    // collection either, and stay for the next showing.
    Hover(PointOf(90.0f, 5.0f));
    Key(Qt::Key_Up, Qt::ControlModifier);
    ASSERT_TRUE(Editor()->EditsPending());
    EXPECT_FALSE(ClosingWrites());
    EXPECT_TRUE(Editor()->EditsPending());
    EXPECT_FLOAT_EQ(Editor()->Entries()[0].elevation, 6.0f);
}

TEST_F(MaskEditor, NewDeleteApplyAndADocumentMergeEachWriteTheFileOnce)
{
    AddMask("Hills", {{90.0f, 5.0f}, {270.0f, 8.0f}});
    ASSERT_TRUE(ClosingWrites());
    struct Step {
        const char* what;
        std::function<void()> run;
    };
    const std::vector<Step> steps = {
        {"new", [&] { frame_->ExecuteCommand(kHorizonMaskNew); }},
        {"apply",
         [&] {
             Edit("Hills");
             Hover(PointOf(90.0f, 5.0f));
             Key(Qt::Key_Up, Qt::ControlModifier);
             frame_->ExecuteCommand(kHorizonMaskApply);
         }},
        {"delete",
         [&] {
             Edit("Horizon (0)");
             frame_->ExecuteCommand(kHorizonMaskDelete);
         }},
        {"document merge",
         [&] {
             pugi::xml_document document;
             ASSERT_TRUE(document.load_string(
                 "<HorizonMasks><HorizonMask NAME=\"Quarry\"><Entry AZ=\"10\" ALT=\"3\"/></HorizonMask>"
                 "<HorizonMask NAME=\"Hills\"><Entry AZ=\"10\" ALT=\"30\"/></HorizonMask></HorizonMasks>"));
             Masks().MergeFromDocument(document.document_element());
             // The collection announces the merge through the main window.
             apptest::DrainEvents();
             EXPECT_EQ(Editor()->MaskList()->findItems("Quarry", Qt::MatchExactly).size(), 1);
         }},
    };
    std::map<std::string, HorizonMaskEntryList> written;
    for (const Step& step : steps) {
        step.run();
        apptest::DrainEvents();
        EXPECT_TRUE(ClosingWrites()) << step.what;
        written = ReadMasksFile(MasksPath());
        EXPECT_FALSE(ClosingWrites()) << step.what << ": written again without a change";
    }
    ASSERT_EQ(written.size(), 2u);
    ASSERT_TRUE(written.count("Hills"));
    ASSERT_EQ(written.at("Hills").size(), 2u);
    EXPECT_FLOAT_EQ(written.at("Hills")[0].elevation, 6.0f) << "the applied edit; the document's Hills loses";
    EXPECT_TRUE(written.count("Quarry"));
}

TEST_F(MaskEditor, TheProgramsEndWritesAChangedCollection)
{
    frame_->ExecuteCommand(kHorizonMaskNew);
    fs::remove(MasksPath());
    apptest::StopProgram(app_);
    frame_ = nullptr;
    EXPECT_EQ(ReadMasksFile(MasksPath()).count("Horizon (0)"), 1u);
}

TEST_F(MaskEditor, ThePassesViewSearchesAgainAfterApply)
{
    AddMask("Hills", {{90.0f, 5.0f}, {270.0f, 8.0f}});
    AddObserverUsing(301, "Ridge station", "Hills");
    Edit("Hills");
    // The table views, as the program registers them.
    std::vector<std::string> registered;
    for (const ViewRegistration& view : TableViewRegistrations()) {
        ViewFactoryRegistry::Instance().Register(view);
        registered.push_back(view.elementName);
    }
    struct Unregister {
        std::vector<std::string>& names;
        ~Unregister()
        {
            for (const std::string& name : names)
                ViewFactoryRegistry::Instance().Unregister(name);
        }
    } unregister{registered};
    app_->Commands().UpdateActions();
    ASSERT_TRUE(app_->Commands().Execute(kNewPasses));
    apptest::DrainEvents();
    ViewPasses* view = nullptr;
    for (ViewBase* v : frame_->MdiViews())
        if (auto* passes = dynamic_cast<ViewPasses*>(v))
            view = passes;
    ASSERT_NE(view, nullptr);
    // The view clock's tick wakes every view: it stays still meanwhile.
    app_->SetUpdateRate(3600 * 1000);
    // Settled: the first computation is over and no other is asked for.
    ASSERT_TRUE(apptest::PumpUntil([&] { return view->HandOver().Worker().Recalculations() > 0; }));
    ASSERT_TRUE(apptest::PumpUntilSettled(*view));
    const long settled = view->HandOver().Worker().Recalculations();

    // Hovering, zooming and unapplied edits leave the view alone.
    Hover(PointOf(90.0f, 5.0f));
    Key(Qt::Key_O);
    Hover(PointOf(90.0f, 5.0f));
    Key(Qt::Key_Up, Qt::ShiftModifier);
    apptest::PumpUntil([] { return false; }, 100);
    EXPECT_EQ(view->HandOver().Worker().Recalculations(), settled);

    frame_->ExecuteCommand(kHorizonMaskApply);
    EXPECT_TRUE(apptest::PumpUntil([&] { return view->HandOver().Worker().Recalculations() > settled; }));
    // A rename is a change of shape for the views as well.
    const long applied = view->HandOver().Worker().Recalculations();
    Editor()->NameField()->setText("Ridge");
    frame_->ExecuteCommand(kHorizonMaskApply);
    EXPECT_TRUE(apptest::PumpUntil([&] { return view->HandOver().Worker().Recalculations() > applied; }));
}

// HrznMasks.xml as a damaged or hand-made file may hold it: a mask far above
// the engine's entry limit, one at the limit, values the reader refuses (NaN,
// out of range, missing) and text that is no number among good ones, a mask without one good entry,
// and a name twice.
class DamagedMaskFile : public MaskEditor {
protected:
    std::string MasksFile() const override
    {
        std::ostringstream file;
        file << "<HorizonMasks>";
        const auto mask = [&file](const char* name, int count) {
            file << "<HorizonMask NAME=\"" << name << "\">";
            for (int i = 0; i < count; ++i)
                file << "<Entry AZ=\"" << 360.0 * i / count << "\" ALT=\"" << (i % 7) << "\"/>";
            file << "</HorizonMask>";
        };
        mask("Huge", 10000);
        mask("Limit", static_cast<int>(HorizonMask::kMaxEntries));
        file << "<HorizonMask NAME=\"Noisy\">"
                "<Entry AZ=\"nan\" ALT=\"4\"/><Entry AZ=\"20\" ALT=\"NaN\"/><Entry AZ=\"30\" ALT=\"-inf\"/>"
                "<Entry AZ=\"400\" ALT=\"5\"/><Entry AZ=\"40\" ALT=\"95\"/><Entry AZ=\"-1\" ALT=\"5\"/>"
                "<Entry AZ=\"fifty\" ALT=\"x\"/><Entry ALT=\"3\"/>"
                "<Entry AZ=\"60\" ALT=\"6\"/><Entry AZ=\"120\" ALT=\"79.5\"/></HorizonMask>"
                "<HorizonMask NAME=\"Hollow\"><Entry AZ=\"nan\" ALT=\"nan\"/></HorizonMask>"
                "<HorizonMask NAME=\"Twin\"><Entry AZ=\"10\" ALT=\"1\"/></HorizonMask>"
                "<HorizonMask NAME=\"Twin\"><Entry AZ=\"20\" ALT=\"2\"/><Entry AZ=\"30\" ALT=\"3\"/></HorizonMask>"
                "</HorizonMasks>";
        return file.str();
    }
};

TEST_F(DamagedMaskFile, LoadsWhatTheEngineAcceptsAndDrawsEveryMask)
{
    QStringList listed;
    for (int row = 0; row < Editor()->MaskList()->count(); ++row)
        listed << Editor()->MaskList()->RowText(row);
    EXPECT_EQ(listed, (QStringList{"Limit", "Noisy", "Twin"}));

    Edit("Noisy");
    // Text that is no number reads as 0, as C's strtod gives it.
    ASSERT_EQ(Editor()->Entries().size(), 3u) << "only the entries in range";
    EXPECT_FLOAT_EQ(Editor()->Entries()[0].azimuth, 0.0f);
    EXPECT_FLOAT_EQ(Editor()->Entries()[0].elevation, 0.0f);
    EXPECT_FLOAT_EQ(Editor()->Entries()[1].azimuth, 60.0f);
    EXPECT_FLOAT_EQ(Editor()->Entries()[2].elevation, 79.5f);
    EXPECT_EQ(Editor()->Scale(), 80);
    Edit("Twin");
    ASSERT_EQ(Editor()->Entries().size(), 2u) << "the later mask of a name";
    EXPECT_FLOAT_EQ(Editor()->Entries()[0].azimuth, 20.0f);

    // Every mask draws, the largest too, and stays editable.
    for (const char* name : {"Limit", "Noisy", "Twin"}) {
        Edit(name);
        const QImage& buffer = Editor()->Graph()->Buffer();
        ASSERT_EQ(buffer.size(), Editor()->Graph()->size()) << name;
        const MaskGraphRect plot = Editor()->Graph()->Plot();
        const QColor fill = Editor()->Graph()->palette().color(QPalette::ButtonText);
        int filled = 0;
        for (int y = plot.top; y <= plot.bottom; ++y)
            for (int x = plot.left; x <= plot.right; ++x)
                filled += buffer.pixelColor(x, y) == fill;
        EXPECT_GT(filled, plot.Width()) << name << ": the area below the mask is filled";
        Hover(PointOf(Editor()->Entries()[0].azimuth, Editor()->Entries()[0].elevation));
        EXPECT_GE(Editor()->HotEntry(), 0) << name;
        Key(Qt::Key_Right, Qt::ShiftModifier);
        EXPECT_TRUE(Editor()->EditsPending()) << name;
        Editor()->OnCancelEdits();
    }

    // Nothing the editor showed is lost when it writes the collection, nor
    // the mask too large to use, which goes back as it was read.
    Edit("Limit");
    Hover(PointOf(Editor()->Entries()[0].azimuth, Editor()->Entries()[0].elevation));
    Key(Qt::Key_Up, Qt::ControlModifier);
    frame_->ExecuteCommand(kHorizonMaskApply);
    ASSERT_TRUE(ClosingWrites());
    const auto written = ReadMasksFile(MasksPath());
    ASSERT_EQ(written.size(), 4u);
    EXPECT_EQ(written.at("Huge").size(), 10000u);
    EXPECT_FALSE(written.count("Hollow")) << "no usable entry: left out, with a warning";
    EXPECT_EQ(written.at("Limit").size(), HorizonMask::kMaxEntries);
    EXPECT_FLOAT_EQ(written.at("Limit")[0].elevation, 1.0f);
    EXPECT_EQ(written.at("Noisy").size(), 3u);
    EXPECT_EQ(written.at("Twin").size(), 2u);
}

} // namespace
