#include "plugins/common/SerialPortSettings.h"

#include "plugins/common/Module.h"

#include "model/core/Numbers.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QStandardItemModel>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

namespace {

constexpr int kListMinimumCharacters = 20;
// Set while the selection is the first entry for want of a stored port.
constexpr char kFirstByDefault[] = "serialPortFirstByDefault";

// One look for devices, shared by the lists that wait for it.
class SerialPortScan {
public:
    void Finish(SerialPortListing listing)
    {
        std::lock_guard lock(mutex_);
        listing_ = std::move(listing);
    }
    std::optional<SerialPortListing> Result() const
    {
        std::lock_guard lock(mutex_);
        return listing_;
    }

private:
    mutable std::mutex mutex_;
    std::optional<SerialPortListing> listing_;
};

// What this library's last look found, and the look still running. Only the
// user-interface thread starts looks and reads these; the scan thread writes
// its result into its own SerialPortScan.
struct SerialPortScans {
    std::optional<SerialPortListing> last;
    std::shared_ptr<SerialPortScan> running;
};

SerialPortScans& Scans()
{
    static SerialPortScans scans;
    return scans;
}

std::shared_ptr<SerialPortScan> StartOrJoinScan()
{
    SerialPortScans& scans = Scans();
    if (scans.running && !scans.running->Result())
        return scans.running;
    auto scan = std::make_shared<SerialPortScan>();
    ModuleThread thread;
    if (!thread.Start([scan] { scan->Finish(ScanSerialPorts()); }))
        return nullptr;
    thread.Release(); // the module joins it
    scans.running = scan;
    return scan;
}

// Names listed whole in the tooltip of the entry for devices without a number.
constexpr std::size_t kUnnumberedNamesShown = 20;

void ShowListing(QComboBox* list, const SerialPortListing& listing, const SerialPortListTexts& texts)
{
    list->clear();
    int widest = 0;
    const auto add = [list, &widest](const SerialDevice& port) {
        const QString label = QString::fromStdString(SerialPortLabel(port));
        list->addItem(label, port.number);
        list->setItemData(list->count() - 1, QString::fromStdString(port.path), Qt::ToolTipRole);
        widest = std::max(widest, list->fontMetrics().horizontalAdvance(label));
    };
    for (const SerialDevice& port : listing.present)
        add(port);
    if (!listing.present.empty() && !listing.absent.empty())
        list->insertSeparator(list->count());
    for (const SerialDevice& port : listing.absent)
        add(port);
    if (!listing.unnumbered.empty()) {
        list->insertSeparator(list->count());
        const std::size_t count = listing.unnumbered.size();
        const std::string label = count == 1 ? StrFormat(texts.one.c_str(), listing.unnumbered[0].c_str())
                                             : StrFormat(texts.several.c_str(), static_cast<int>(count));
        QStringList tip;
        for (std::size_t i = 0; i < count && i < kUnnumberedNamesShown; ++i)
            tip << QString::fromStdString(listing.unnumbered[i]);
        if (count > kUnnumberedNamesShown)
            tip << QStringLiteral("...");
        tip << QString() << QString::fromStdString(texts.tip);
        list->addItem(QString::fromStdString(label)); // no number: ComPortChoice reads -1
        const int note = list->count() - 1;
        list->setItemData(note, tip.join('\n'), Qt::ToolTipRole);
        if (auto* model = qobject_cast<QStandardItemModel*>(list->model()))
            if (QStandardItem* item = model->item(note))
                item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
    }
    // The popup shows every entry whole, however narrow the list.
    const int margins = 2 * list->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) +
                        list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + list->fontMetrics().averageCharWidth() * 2;
    list->view()->setMinimumWidth(widest + margins);
}

// Fills `list` again from the look's result once it has one and its popup
// is closed.
void WaitForScan(QComboBox* list, std::shared_ptr<SerialPortScan> scan, const SerialPortListTexts& texts)
{
    delete list->findChild<QTimer*>(kComPortScanWaitName, Qt::FindDirectChildrenOnly);
    auto* wait = new QTimer(list);
    wait->setObjectName(kComPortScanWaitName);
    wait->setInterval(10);
    QObject::connect(wait, &QTimer::timeout, list, [list, wait, scan, texts] {
        std::optional<SerialPortListing> listing = scan->Result();
        if (!listing || list->view()->isVisible())
            return;
        Scans().last = *listing;
        const bool firstByDefault = list->property(kFirstByDefault).toBool();
        const int chosen = ComPortChoice(list);
        ShowListing(list, *listing, texts);
        SelectComPort(list, firstByDefault ? -1 : chosen);
        wait->deleteLater();
        wait->setObjectName(QString());
        wait->stop();
    });
    wait->start();
}

} // namespace

SerialPortListing UnscannedSerialPorts()
{
    SerialPortListing listing;
    for (int number = 1; number <= kSerialPortCount; ++number)
        listing.absent.push_back(SerialDeviceForPort(number));
    return listing;
}

SerialPortListing ScanSerialPorts()
{
    SerialPortListing listing;
    RecordSerialPorts(
        AssignSerialPorts(ScanSerialDevices(), ReadSerialPortTable(), SerialDeviceRoot(), &listing.unnumbered));
    for (int number = 1; number <= kSerialPortCount; ++number) {
        SerialDevice device = SerialDeviceForPort(number);
        (SerialDevicePresent(device.path) ? listing.present : listing.absent).push_back(std::move(device));
    }
    return listing;
}

void FillComPortCombo(QComboBox* list, int storedPort, const SerialPortListTexts& texts)
{
    const SerialPortScans& scans = Scans();
    ShowListing(list, scans.last ? *scans.last : UnscannedSerialPorts(), texts);
    SelectComPort(list, storedPort);
    if (!list->property("serialPortWatched").toBool()) {
        list->setProperty("serialPortWatched", true);
        // A long by-id name must not widen the settings widget: the list
        // shows "COM12 (/dev/ttyACM3)" whole and elides longer ones (the
        // tooltip and the popup give them whole).
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        list->setMinimumContentsLength(kListMinimumCharacters);
        // A port the user picks is kept whatever the look finds.
        QObject::connect(list, &QComboBox::activated, list, [list] { list->setProperty(kFirstByDefault, false); });
    }
    if (std::shared_ptr<SerialPortScan> scan = StartOrJoinScan())
        WaitForScan(list, std::move(scan), texts);
}

void SelectComPort(QComboBox* list, int port)
{
    if (list->count() == 0)
        return;
    int index = list->findData(port);
    list->setProperty(kFirstByDefault, index < 0);
    if (index < 0)
        index = 0;
    if (list->currentIndex() != index)
        list->setCurrentIndex(index);
}

int ComPortChoice(const QComboBox* list)
{
    const int index = list->currentIndex();
    if (index < 0)
        return -1;
    bool ok = false;
    const int port = list->itemData(index).toInt(&ok);
    return ok ? port : -1;
}

