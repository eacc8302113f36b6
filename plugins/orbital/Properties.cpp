/*
 * Builds the settings form and moves values between its fields and plain numbers or text. The
 * constructor creates the three lists and two text fields, lays them out, fills in the initial
 * values and then hands each field to Watch. After that the setters and getters work straight on
 * the fields, so no second copy of the settings is kept here. List entries are found by the value
 * attached to them and not by position, because sorting changes the positions.
 */
#include "plugins/orbital/Properties.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace {

// The dialog's own values before the stored settings are shown.
constexpr int kInitialTrackingMode = 1;
constexpr int kInitialSource = 1;
constexpr char16_t kInitialAddress[] = u"192.168.1.1";
constexpr std::uint16_t kInitialPort = 7007;
constexpr int kPortDigits = 5;

QComboBox* MakeList(QWidget* parent, const char* name, std::initializer_list<std::pair<const char*, int>> items)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    for (const auto& [text, value] : items)
        list->addItem(QString::fromUtf8(text), value);
    // Sorting by text separates position from value: "Orbital GPS" (2) comes before "Skyvane" (1),
    // so index 0 holds value 2. Code must therefore go through Select and Chosen.
    list->model()->sort(0);
    return list;
}

void Select(QComboBox* list, int value)
{
    // findData gives -1 for an unknown value, and setting index -1 would clear the selection.
    const int index = list->findData(value);
    if (index >= 0)
        list->setCurrentIndex(index);
}

int Chosen(const QComboBox* list)
{
    const QVariant data = list->currentData();
    return data.isValid() ? data.toInt() : 1;
}

} // namespace

CProperties::CProperties(QWidget* notify) : RotorPropertiesWidget(notify)
{
    setObjectName("OrbitalProperties");
    trackingMode_ = MakeList(this, "trackingMode", {{"Direct", 1}, {"TLE", 2}});
    address_ = new QLineEdit(this);
    address_->setObjectName("address");
    port_ = new QLineEdit(this);
    port_->setObjectName("port");
    port_->setMaxLength(kPortDigits);
    // The empty text matches too, so the field can be left blank. Five digits allow up to 99999,
    // more than a port holds, which Port() cuts down.
    port_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), port_));
    locationSource_ = MakeList(this, "locationSource", {{"Skyvane", 1}, {"Orbital GPS", 2}});
    timeSource_ = MakeList(this, "timeSource", {{"Skyvane", 1}, {"Orbital GPS", 2}});

    auto* layout = new QFormLayout(this);
    layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const auto addRow = [&](const char* caption, QWidget* field) {
        auto* label = new QLabel(QString::fromUtf8(caption), this);
        // The buddy makes the caption's & letter move the focus to the field. T, I, P, L and M are
        // all different, so none is ambiguous.
        label->setBuddy(field);
        layout->addRow(label, field);
    };
    addRow("&Tracking mode:", trackingMode_);
    addRow("&IP address:", address_);
    addRow("&Port number:", port_);
    addRow("System &location source:", locationSource_);
    addRow("System ti&me source:", timeSource_);
    setTabOrder(trackingMode_, address_);
    setTabOrder(address_, port_);
    setTabOrder(port_, locationSource_);
    setTabOrder(locationSource_, timeSource_);

    Select(trackingMode_, kInitialTrackingMode);
    Select(locationSource_, kInitialSource);
    Select(timeSource_, kInitialSource);
    address_->setText(QString::fromStdU16String(kInitialAddress));
    port_->setText(QString::number(kInitialPort));

    // Watching starts only once the initial values are in place.
    for (QComboBox* list : {trackingMode_, locationSource_, timeSource_})
        Watch(list);
    Watch(address_);
    Watch(port_);
}

void CProperties::SetTrackingMode(int mode) { Select(trackingMode_, mode); }
void CProperties::SetAddress(const std::u16string& address) { address_->setText(QString::fromStdU16String(address)); }
void CProperties::SetPort(std::uint16_t port) { port_->setText(QString::number(port)); }
void CProperties::SetLocationSource(int source) { Select(locationSource_, source); }
void CProperties::SetTimeSource(int source) { Select(timeSource_, source); }

int CProperties::TrackingMode() const { return Chosen(trackingMode_); }
int CProperties::LocationSource() const { return Chosen(locationSource_); }
int CProperties::TimeSource() const { return Chosen(timeSource_); }
std::u16string CProperties::Address() const { return address_->text().toStdU16String(); }

std::uint16_t CProperties::Port() const
{
    // "7007" builds up as 7, 70, 700, 7007. Five digits cannot overflow the unsigned value, and
    // the mask then keeps the low 16 bits.
    unsigned value = 0;
    for (QChar c : port_->text()) {
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + static_cast<unsigned>(c.unicode() - u'0');
    }
    return static_cast<std::uint16_t>(value & 0xFFFFu);
}
