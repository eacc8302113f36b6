#pragma once
// Shared by the settings tests: catalogues to look centres up in, a receiver
// that counts the settings pages' change notices, a stand-in view behind the
// centre fields, and stand-ins for the Observers and Satellites pages that
// the object editors build.

#include "ui/AppMessages.h"
#include "ui/PrivateMessages.h"
#include "ui/CenterFields.h"
#include "ui/ColorButton.h"
#include "app/settings/DisplayDefaultsPages.h"
#include "app/settings/SettingsPageNotice.h"
#include "catalog_fixture.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/objects/ReferenceCatalogs.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

#include <cstdlib>
#include <string>
#include <vector>

namespace settingstest {

// Satellites 1-3, the solar-system bodies and two observers (7 "Home", 9
// "Field station").
struct Catalogues {
    // Both observers are created with the same position, so a test has to tell them apart by
    // number or name and never by place.
    Catalogues()
    {
        for (const auto& g : catalog_fixture::Generate(3))
            satellites.UpdateFromElements(g.record, false, true);
        bodies.LoadBodies();
        GeodeticPosition home;
        // West is negative: -0.1 is 0.1 degrees West.
        home.SetLongitudeDeg(-0.1);
        home.SetLatitudeDeg(51.5);
        Observer::Create(observers, 7, "Home", home);
        Observer::Create(observers, 9, "Field station", home);
    }
    // The result holds pointers into this object, so the Catalogues must outlive every page or
    // form that is given it.
    ViewCenterSources Sources() const { return {&satellites, &bodies, &observers.Database()}; }
    // The shared pointer keeps the satellite alive while its name is copied. An unknown number
    // gives an empty string, which would also equal an empty name field, so compare only with
    // numbers the catalogue holds.
    std::string SatelliteName(uint32_t number) const
    {
        CSharedPtr<Satellite> satellite = satellites.LookupShared(number);
        return satellite ? satellite->GetName() : std::string();
    }

    // Must stay above satellites, whose initialiser takes its address. Members are built in this
    // order and destroyed in reverse, so references also outlives satellites.
    ReferenceCatalogs references;
    SatelliteCatalog satellites{&references};
    SPICEBodyCatalog bodies;
    ObserverRegistry observers;
};

// Counts UWM_SETTINGS_PAGE_CHANGED.
class NoticeCounter : public QObject {
public:
    int count = 0;

protected:
    // Qt routes events of user-defined types here. Anything that is not a private message gives a
    // null pointer and is skipped; for the rest the comparison adds 1 or 0, so other private
    // messages leave the count alone.
    void customEvent(QEvent* event) override
    {
        if (PrivateMessageEvent* message = AsPrivateMessage(event))
            count += message->Message() == UWM_SETTINGS_PAGE_CHANGED;
    }
};

// A view behind centre fields: records the drops it is handed and the
// recalculations asked for.
class StandInView : public CenterDropReceiver {
public:
    // Records the control id before answering, so a drop refused through dropResult still appears
    // in the list. The data itself is not looked at.
    bool OnDropOnCenterBar(const ClipboardData&, int controlId) override
    {
        trackableDrops.push_back(controlId);
        return dropResult;
    }
    bool OnDropObserverOnCenterBar(const ClipboardData&, int controlId) override
    {
        observerDrops.push_back(controlId);
        return dropResult;
    }
    void OnCenterDropped() override { ++recalcs; }
    // Returns the public member by reference, so a test can edit center in place and the next call
    // sees the change.
    const ViewCenter& FieldCenter() const override { return center; }

    ViewCenter center;
    // The answer both drop handlers give; set it to false to play a view that refuses.
    bool dropResult = true;
    std::vector<int> trackableDrops, observerDrops;
    int recalcs = 0;
};

// The text is a comma-separated list of satellite numbers, such as "1,999". Nothing is looked up
// here, so numbers missing from the catalogue can be offered on purpose.
inline ClipboardData SatelliteData(const std::string& text)
{
    ClipboardData data;
    PutSatelliteTextOnDataSource(data, text);
    return data;
}

inline ClipboardData ObserverData(const std::string& text)
{
    ClipboardData data;
    PutObserverTextOnDataSource(data, text);
    return data;
}

inline ClipboardData BodyData(const std::string& text)
{
    ClipboardData data;
    PutSpiceBodyTextOnDataSource(data, text);
    return data;
}

inline ClipboardData CityData(const std::vector<ObserverDatabaseEntry>& cities)
{
    ClipboardData data;
    PutObserverDatabaseEntriesOnDataSource(data, cities);
    return data;
}

// The Observers page as the dialog sees it.
class StandInObserverPage : public ObserverEditDefaultsPage {
public:
    // The notices hang on clicked and activated, which Qt emits for user actions but not for
    // setChecked or setCurrentIndex. The setters below can therefore load values without sending a
    // notice. The lambdas keep the bare notify pointer, so the receiver must be alive whenever a
    // control is used.
    explicit StandInObserverPage(QObject* notify)
    {
        auto* form = new QFormLayout(this);
        form->addRow(QStringLiteral("Color:"), color = new ColorButton(this));
        form->addRow(QStringLiteral("Background:"), background = new ColorButton(this));
        form->addRow(QStringLiteral("Symbol:"), shape = new QComboBox(this));
        // Eleven entries whose text equals their index, so a shape number from 0 to 10 can be
        // passed straight to setCurrentIndex.
        for (int i = 0; i <= 10; ++i)
            shape->addItem(QString::number(i));
        form->addRow(display = new QCheckBox(QStringLiteral("Display"), this));
        form->addRow(label = new QCheckBox(QStringLiteral("Label"), this));
        form->addRow(opaque = new QCheckBox(QStringLiteral("Background"), this));
        for (QCheckBox* box : {display, label, opaque})
            connect(box, &QCheckBox::clicked, this, [notify] { SendSettingsPageChanged(notify); });
        connect(shape, &QComboBox::activated, this, [notify] { SendSettingsPageChanged(notify); });
    }
    uint32_t GetColor() const override { return color->GetColor(); }
    uint32_t GetBackgroundColor() const override { return background->GetColor(); }
    int GetShape() const override { return shape->currentIndex(); }
    bool IsDisplayChecked() const override { return display->isChecked(); }
    bool IsLabelChecked() const override { return label->isChecked(); }
    bool IsBackgroundChecked() const override { return opaque->isChecked(); }
    // The second argument is ignored in all the setters: they write the widget and do nothing
    // else.
    void SetColor(uint32_t c, bool) override { color->SetColor(c); }
    void SetBackgroundColor(uint32_t c, bool) override { background->SetColor(c); }
    void SetShape(int index, bool) override { shape->setCurrentIndex(index); }
    void SetDisplay(bool on, bool) override { display->setChecked(on); }
    void SetLabel(bool on, bool) override { label->setChecked(on); }
    void SetBackground(bool on, bool) override { opaque->setChecked(on); }

    // Created in the constructor with the page as parent, so Qt deletes them together with the
    // page.
    ColorButton* color;
    ColorButton* background;
    QComboBox* shape;
    QCheckBox *display, *label, *opaque;
};

// The Satellites page as the dialog sees it.
class StandInSatellitePage : public SatelliteEditDefaultsPage {
public:
    // No control is connected to the receiver here; within this class ChooseColor is the one
    // sender of notices.
    explicit StandInSatellitePage(QObject* notify) : notify_(notify)
    {
        auto* form = new QFormLayout(this);
        form->addRow(QStringLiteral("Color:"), color = new ColorButton(this));
        form->addRow(QStringLiteral("Background:"), background = new ColorButton(this));
        form->addRow(QStringLiteral("Symbol:"), shape = Combo(11));
        form->addRow(display = new QCheckBox(QStringLiteral("Display"), this));
        form->addRow(label = new QCheckBox(QStringLiteral("Label"), this));
        form->addRow(opaque = new QCheckBox(QStringLiteral("Background"), this));
        form->addRow(outline = new QCheckBox(QStringLiteral("Outline"), this), outlineStyle = Combo(5));
        form->addRow(shade = new QCheckBox(QStringLiteral("Shade"), this));
        form->addRow(QStringLiteral("Elevations:"), elevations = new QLineEdit(this));
        form->addRow(QStringLiteral("Units:"), units = Combo(5));
        form->addRow(QStringLiteral("Forward:"), forward = new QLineEdit(this));
        form->addRow(QStringLiteral("Forward line:"), forwardStyle = Combo(5));
        form->addRow(QStringLiteral("Backward:"), backward = new QLineEdit(this));
        form->addRow(QStringLiteral("Backward line:"), backwardStyle = Combo(5));
        form->addRow(QStringLiteral("Style:"), style = new QComboBox(this));
        // The track style is kept as item data, because its numbers start at 1 while combo indexes
        // start at 0. Style 3 sits at index 2.
        for (int i = 1; i <= 4; ++i)
            style->addItem(QString::number(i), i);
    }
    uint32_t GetColor() const override { return color->GetColor(); }
    uint32_t GetBackgroundColor() const override { return background->GetColor(); }
    int GetShape() const override { return shape->currentIndex(); }
    int GetForwardLineStyle() const override { return forwardStyle->currentIndex(); }
    int GetBackwardLineStyle() const override { return backwardStyle->currentIndex(); }
    int GetOutlineLineStyle() const override { return outlineStyle->currentIndex(); }
    bool IsDisplayChecked() const override { return display->isChecked(); }
    bool IsLabelChecked() const override { return label->isChecked(); }
    bool IsBackgroundChecked() const override { return opaque->isChecked(); }
    bool IsOutlineChecked() const override { return outline->isChecked(); }
    bool IsShadeChecked() const override { return shade->isChecked(); }
    std::string GetElevationsText() const override { return elevations->text().toStdString(); }
    // atof gives 0 for empty or non-numeric text, so an empty edit reads as a track length of 0.
    double GetForwardTrackLength() const override { return std::atof(forward->text().toUtf8().constData()); }
    double GetBackwardTrackLength() const override { return std::atof(backward->text().toUtf8().constData()); }
    int GetTrackUnits() const override { return units->currentIndex(); }
    // Reads the item data, not the index, and gives -1 when nothing is selected.
    int GetTrackStyle() const override { return style->currentIndex() < 0 ? -1 : style->currentData().toInt(); }
    void SetColor(uint32_t c, bool) override { color->SetColor(c); }
    void SetBackgroundColor(uint32_t c, bool) override { background->SetColor(c); }
    void SetShape(int i, bool) override { shape->setCurrentIndex(i); }
    void SetForwardLineStyle(int i, bool) override { forwardStyle->setCurrentIndex(i); }
    void SetBackwardLineStyle(int i, bool) override { backwardStyle->setCurrentIndex(i); }
    void SetOutlineLineStyle(int i, bool) override { outlineStyle->setCurrentIndex(i); }
    void SetDisplay(bool on, bool) override { display->setChecked(on); }
    void SetLabel(bool on, bool) override { label->setChecked(on); }
    void SetBackground(bool on, bool) override { opaque->setChecked(on); }
    void SetOutline(bool on, bool) override { outline->setChecked(on); }
    void SetShade(bool on, bool) override { shade->setChecked(on); }
    void SetElevationsText(const std::string& text, bool) override { elevations->setText(QString::fromStdString(text)); }
    // Six significant digits are written, so a longer value comes back rounded: 1234.5678 is shown
    // and read as 1234.57.
    void SetForwardTrackLength(double v, bool) override { forward->setText(QString::number(v, 'g', 6)); }
    void SetBackwardTrackLength(double v, bool) override { backward->setText(QString::number(v, 'g', 6)); }
    void SetTrackUnits(int v, bool) override { units->setCurrentIndex(v); }
    // findData gives -1 for a style outside 1 to 4. That clears the selection, and GetTrackStyle
    // then returns -1.
    void SetTrackStyle(int v, bool) override { style->setCurrentIndex(style->findData(v)); }

    // The page's colour changed by the user.
    void ChooseColor(uint32_t c)
    {
        // The colour is set before the notice goes out, so a receiver that reads the page while
        // handling the notice finds the new colour.
        color->SetColor(c);
        SendSettingsPageChanged(notify_);
    }

    ColorButton* color;
    ColorButton* background;
    QComboBox *shape, *outlineStyle, *units, *forwardStyle, *backwardStyle, *style;
    QCheckBox *display, *label, *opaque, *outline, *shade;
    QLineEdit *elevations, *forward, *backward;

private:
    // Builds a combo whose entries are numbered from 0 to count - 1, so text and index agree. The
    // page is its parent and owns it.
    QComboBox* Combo(int count)
    {
        auto* combo = new QComboBox(this);
        for (int i = 0; i < count; ++i)
            combo->addItem(QString::number(i));
        return combo;
    }
    // Not owned; it has to be alive when ChooseColor is called.
    QObject* notify_;
};

// Installs the stand-in makers while it lives.
class StandInPages {
public:
    StandInPages()
    {
        // The maker captures this and notes each page it builds, so observer points to the latest
        // one. The parent argument is not used.
        SetObserverDefaultsPageMaker([this](QObject* notify, QWidget*) {
            observer = new StandInObserverPage(notify);
            return observer;
        });
        SetSatelliteDefaultsPageMaker([this](QObject* notify, QWidget*) {
            satellite = new StandInSatellitePage(notify);
            return satellite;
        });
    }
    // The installed makers capture this, so they have to be replaced before the object is gone.
    ~StandInPages()
    {
        SetObserverDefaultsPageMaker(nullptr);
        SetSatelliteDefaultsPageMaker(nullptr);
    }
    // Null until the maker has run, and usable only as long as the page it points to exists.
    StandInObserverPage* observer = nullptr;
    StandInSatellitePage* satellite = nullptr;
};

} // namespace settingstest
