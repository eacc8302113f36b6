#include "views/framework/properties/InstanceListCtrls.h"

#include "ui/ClipboardMime.h"
#include "ui/AppText.h"
#include "model/core/ClipboardBytes.h"
#include "model/core/StringIds.h"
#include "model/instances/ClipboardFormats.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/observers/ObserverDatabase.h"
#include "model/observers/ObserverRegistry.h"
#include "views/framework/ViewBase.h"
#include "views/framework/ViewServices.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <set>

namespace {

constexpr int kIdRole = Qt::UserRole;

template <class Instance>
bool AppendRecord(std::vector<uint8_t>& out, uint32_t index, const Instance& instance)
{
    std::vector<uint8_t> record;
    ByteWriter(record).PutUInt32(index);
    if (!instance.WriteToStream(record))
        return false;
    out.insert(out.end(), record.begin(), record.end());
    return true;
}

int CompareNumbers(double a, double b)
{
    if (a == b)
        return 0;
    return a < b ? -1 : 1;
}

} // namespace

// ---- InstanceListCtrl ---------------------------------------------------------------

InstanceListCtrl::InstanceListCtrl(ViewBase* view, QWidget* parent) : QTreeWidget(parent), view_(view)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
    setDragEnabled(false);
}

void InstanceListCtrl::SelectOnly(ObjectId id)
{
    clearSelection();
    const int row = RowOf(id);
    if (row < 0)
        return;
    QTreeWidgetItem* item = topLevelItem(row);
    item->setSelected(true);
    setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    scrollToItem(item);
    // A page opened for this selection is laid out after this call, and the
    // scroll range of the list's old size cannot reach the row: scroll again
    // once the layout has run.
    QTimer::singleShot(0, this, [this, id] {
        if (const int shown = RowOf(id); shown >= 0)
            scrollToItem(topLevelItem(shown));
    });
}

void InstanceListCtrl::InitColumnTitles(const QStringList& titles)
{
    setColumnCount(static_cast<int>(titles.size()));
    setHeaderLabels(titles);
    for (int i = 0; i < titles.size(); ++i)
        headerItem()->setTextAlignment(i, Qt::AlignLeft | Qt::AlignVCenter);
    FitColumns();
}

void InstanceListCtrl::FitColumns()
{
    const int count = columnCount();
    if (count <= 0)
        return;
    const int scroll = verticalScrollBar() ? verticalScrollBar()->sizeHint().width() : 0;
    const int each = std::max(20, (width() - scroll - 3) / count);
    for (int i = 0; i < count; ++i)
        setColumnWidth(i, each);
}

void InstanceListCtrl::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    FitColumns();
}

void InstanceListCtrl::AddRow(const QStringList& texts, ObjectId id)
{
    auto* item = new QTreeWidgetItem(texts);
    item->setData(0, kIdRole, QVariant::fromValue(static_cast<quint32>(id)));
    // New rows go on top; the sort that ends a fill orders them.
    insertTopLevelItem(0, item);
}

ObjectId InstanceListCtrl::IdOfRow(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? static_cast<ObjectId>(item->data(0, kIdRole).toUInt()) : kNoObjectId;
}

int InstanceListCtrl::RowOf(ObjectId id) const
{
    for (int row = 0; row < topLevelItemCount(); ++row)
        if (IdOfRow(row) == id)
            return row;
    return -1;
}

bool InstanceListCtrl::SetSortColumn(int column)
{
    if (column == sortColumn_) {
        descending_ = !descending_;
    } else {
        sortColumn_ = column;
        descending_ = false;
    }
    return descending_;
}

int InstanceListCtrl::Compare(const QTreeWidgetItem& a, const QTreeWidgetItem& b, int column) const
{
    return a.text(column).compare(b.text(column), Qt::CaseInsensitive);
}

void InstanceListCtrl::Sort()
{
    if (sortColumn_ < 0 || sortColumn_ >= columnCount())
        return;
    const std::vector<ObjectId> selected = SelectedIds();
    const std::set<ObjectId> chosen(selected.begin(), selected.end());
    const ObjectId current = currentItem() ? static_cast<ObjectId>(currentItem()->data(0, kIdRole).toUInt()) : kNoObjectId;
    std::vector<QTreeWidgetItem*> items;
    while (topLevelItemCount() > 0)
        items.push_back(takeTopLevelItem(0));
    const int column = sortColumn_;
    const bool descending = descending_;
    std::stable_sort(items.begin(), items.end(), [&](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        const int order = Compare(*a, *b, column);
        return descending ? order > 0 : order < 0;
    });
    for (QTreeWidgetItem* item : items)
        addTopLevelItem(item);
    for (QTreeWidgetItem* item : items) {
        const auto id = static_cast<ObjectId>(item->data(0, kIdRole).toUInt());
        if (chosen.count(id))
            item->setSelected(true);
        if (id == current)
            setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    }
}

void InstanceListCtrl::RemoveItem(ObjectId id)
{
    const int row = RowOf(id);
    if (row >= 0)
        delete takeTopLevelItem(row);
}

void InstanceListCtrl::RemoveSelectedFromView(ViewBase& view)
{
    // Each removal deletes a row and shifts the others: start again from
    // the first selected row until a walk removes nothing.
    bool removed = true;
    while (removed) {
        removed = false;
        for (int row = 0; row < topLevelItemCount(); ++row) {
            if (!topLevelItem(row)->isSelected())
                continue;
            const ObjectId id = IdOfRow(row);
            view.RemoveObject(id, true);
            // The page drops the row; a list without a page drops it here.
            RemoveItem(id);
            removed = true;
            break;
        }
    }
}

void InstanceListCtrl::SelectAllRows()
{
    for (int row = 0; row < topLevelItemCount(); ++row)
        if (!topLevelItem(row)->isSelected())
            topLevelItem(row)->setSelected(true);
}

int InstanceListCtrl::GetSelectedCount() const
{
    int count = 0;
    for (int row = 0; row < topLevelItemCount(); ++row)
        if (topLevelItem(row)->isSelected())
            ++count;
    return count;
}

std::vector<ObjectId> InstanceListCtrl::SelectedIds() const
{
    std::vector<ObjectId> ids;
    for (int row = 0; row < topLevelItemCount(); ++row)
        if (topLevelItem(row)->isSelected())
            ids.push_back(IdOfRow(row));
    return ids;
}

bool InstanceListCtrl::CopySelectedToClipboard()
{
    ClipboardData data;
    if (!PutSelectionOnDataSource(data))
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setMimeData(ToMimeData(data).release());
    return true;
}

void InstanceListCtrl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_C && event->modifiers().testFlag(Qt::ControlModifier)) {
        if (CopySelectedToClipboard()) {
            event->accept();
            return;
        }
    }
    QTreeWidget::keyPressEvent(event);
}

void InstanceListCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // The press keeps the selection and opens the view's list menu.
        QTreeWidgetItem* item = itemAt(event->position().toPoint());
        if (item && view_) {
            const auto id = static_cast<ObjectId>(item->data(0, kIdRole).toUInt());
            if (ObjectExists(id)) {
                const QPoint point = view_->mapFromGlobal(viewport()->mapToGlobal(event->position().toPoint()));
                view_->Objects().ShowInstanceListContextMenu(id, point);
            }
        }
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        pressPoint_ = event->position().toPoint();
        pressed_ = true;
    }
    QTreeWidget::mousePressEvent(event);
}

void InstanceListCtrl::mouseMoveEvent(QMouseEvent* event)
{
    QTreeWidget::mouseMoveEvent(event);
    if (!pressed_ || !event->buttons().testFlag(Qt::LeftButton))
        return;
    if ((event->position().toPoint() - pressPoint_).manhattanLength() < QApplication::startDragDistance())
        return;
    pressed_ = false;
    ClipboardData data;
    if (!PutSelectionOnDataSource(data))
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(ToMimeData(data).release());
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
}

// ---- SatelliteInstanceListCtrl --------------------------------------------------------

SatelliteInstanceListCtrl::SatelliteInstanceListCtrl(ViewBase* view, QWidget* parent) : InstanceListCtrl(view, parent)
{
    setObjectName(QStringLiteral("1057"));
}

void SatelliteInstanceListCtrl::InitColumns()
{
    InitColumnTitles({Text(IDS_LIST_COLUMN_NAME), Text(IDS_LIST_COLUMN_CATALOG_NUMBER)});
}

void SatelliteInstanceListCtrl::Fill(ViewBase& view)
{
    clear();
    {
        std::lock_guard lock(view.InstanceGroupLock());
        SatelliteInstanceGroup& satellites = view.GetSatelliteGroup();
        satellites.ForEach([&](uint32_t number, SatelliteInstance& instance) {
            // A satellite deleted from the catalogue leaves the group here.
            if (Satellite* satellite = instance.GetSatellite(&satellites))
                AddRow({QString::fromStdString(satellite->GetName()), QString::number(number)}, MakeSatelliteId(number));
        });
        SPICEBodyInstanceGroup& bodies = view.GetSPICEBodyGroup();
        bodies.ForEach([&](uint32_t key, SPICEBodyInstance& instance) {
            if (SPICEBody* body = instance.GetBody(&bodies))
                AddRow({QString::fromStdString(body->GetName()), QString()}, MakeSPICEBodyId(key));
        });
    }
    Sort();
}

void SatelliteInstanceListCtrl::SelectObject(ObjectId id)
{
    SelectOnly(ClearIdSubIndex(id));
}

int SatelliteInstanceListCtrl::Compare(const QTreeWidgetItem& a, const QTreeWidgetItem& b, int column) const
{
    if (column != 1)
        return InstanceListCtrl::Compare(a, b, column);
    // By number; bodies after every satellite.
    const auto key = [](const QTreeWidgetItem& item) {
        const auto id = static_cast<ObjectId>(item.data(0, kIdRole).toUInt());
        return std::pair<int, uint32_t>(IsSatelliteId(id) ? 0 : 1, GetIdIndex(id));
    };
    const auto ka = key(a);
    const auto kb = key(b);
    return ka == kb ? 0 : (ka < kb ? -1 : 1);
}

bool SatelliteInstanceListCtrl::ObjectExists(ObjectId id) const
{
    if (IsSatelliteId(id)) {
        SatelliteCatalog* catalog = CurrentViewServices().Satellites();
        Satellite* satellite = nullptr;
        return catalog && catalog->Lookup(GetIdIndex(id), satellite) && satellite && !satellite->IsDeleted();
    }
    if (IsSPICEBodyId(id)) {
        SPICEBodyCatalog* catalog = CurrentViewServices().Bodies();
        return catalog && catalog->Lookup(GetIdIndex(id)) != nullptr;
    }
    return false;
}

bool SatelliteInstanceListCtrl::PutSelectionOnDataSource(ClipboardData& data) const
{
    ViewBase* view = View();
    const std::vector<ObjectId> ids = SelectedIds();
    if (!view || ids.empty())
        return false;
    std::vector<uint8_t> satellites;
    std::vector<uint8_t> bodies;
    bool written = false;
    {
        std::lock_guard lock(view->InstanceGroupLock());
        for (const ObjectId id : ids) {
            if (IsSatelliteId(id)) {
                if (CSharedPtr<SatelliteInstance> instance = view->GetSatelliteGroup().Lookup(id)) {
                    if (!AppendRecord(satellites, GetIdIndex(id), *instance))
                        return false;
                    written = true;
                }
            } else if (IsSPICEBodyId(id)) {
                if (CSharedPtr<SPICEBodyInstance> instance = view->GetSPICEBodyGroup().Lookup(id)) {
                    if (!AppendRecord(bodies, GetIdIndex(id), static_cast<const TrackableObjectInstance&>(*instance)))
                        return false;
                    written = true;
                }
            }
        }
    }
    if (!written)
        return false;
    data.Put(ClipboardFormat::SatelliteInstance, std::move(satellites));
    data.Put(ClipboardFormat::SpiceBodyInstance, std::move(bodies));
    return true;
}

void SatelliteInstanceListCtrl::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_I || event->key() == Qt::Key_B) && event->modifiers() == Qt::NoModifier) {
        const std::vector<ObjectId> ids = SelectedIds();
        if (ids.size() == 1 && View()) {
            if (event->key() == Qt::Key_I)
                View()->ShowObjectNssdcPage(ids.front());
            else
                View()->ShowObjectInformation(ids.front());
            event->accept();
            return;
        }
    }
    InstanceListCtrl::keyPressEvent(event);
}

void SatelliteInstanceListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    if (item && View() && event->button() == Qt::LeftButton) {
        View()->ShowObjectNssdcPage(static_cast<ObjectId>(item->data(0, kIdRole).toUInt()));
        event->accept();
        return;
    }
    InstanceListCtrl::mouseDoubleClickEvent(event);
}

// ---- ObserverInstanceListCtrl ----------------------------------------------------------

ObserverInstanceListCtrl::ObserverInstanceListCtrl(ViewBase* view, QWidget* parent) : InstanceListCtrl(view, parent)
{
    setObjectName(QStringLiteral("1061"));
}

void ObserverInstanceListCtrl::InitColumns()
{
    InitColumnTitles({Text(IDS_LIST_COLUMN_NAME), Text(IDS_LIST_COLUMN_LONGITUDE), Text(IDS_LIST_COLUMN_LATITUDE),
                      Text(IDS_LIST_COLUMN_ELEVATION)});
}

void ObserverInstanceListCtrl::Fill(ViewBase& view)
{
    clear();
    ObserverDatabase& database = CurrentViewServices().Observers().Database();
    {
        std::lock_guard lock(view.InstanceGroupLock());
        view.GetObserverGroup().ForEach([&](uint32_t id, ObserverInstance&) {
            CSharedPtr<Observer> observer = database.LookupRef(id);
            if (!observer || observer->IsDeleted())
                return;
            AddRow({QString::fromStdString(observer->GetName()), QString::fromStdString(observer->FormatLongitude()),
                    QString::fromStdString(observer->FormatLatitude()),
                    QString::fromStdString(observer->FormatAltitude())},
                   MakeObserverId(id));
        });
    }
    Sort();
}

void ObserverInstanceListCtrl::SelectObserver(uint32_t observerIndex)
{
    SelectOnly(MakeObserverId(observerIndex));
}

int ObserverInstanceListCtrl::Compare(const QTreeWidgetItem& a, const QTreeWidgetItem& b, int column) const
{
    const std::string ta = a.text(column).toStdString();
    const std::string tb = b.text(column).toStdString();
    switch (column) {
    case 1: return CompareNumbers(ParseLongitudeDms(ta), ParseLongitudeDms(tb));
    case 2: return CompareNumbers(ParseLatitudeDms(ta), ParseLatitudeDms(tb));
    case 3: return CompareNumbers(StringToDouble(ta), StringToDouble(tb));
    default: return InstanceListCtrl::Compare(a, b, column);
    }
}

bool ObserverInstanceListCtrl::ObjectExists(ObjectId id) const
{
    if (!IsObserverId(id))
        return false;
    CSharedPtr<Observer> observer = CurrentViewServices().Observers().Database().LookupRef(GetIdIndex(id));
    return observer && !observer->IsDeleted();
}

bool ObserverInstanceListCtrl::PutSelectionOnDataSource(ClipboardData& data) const
{
    ViewBase* view = View();
    const std::vector<ObjectId> ids = SelectedIds();
    if (!view || ids.empty() || !data.IsRegistered(ClipboardFormat::ObserverInstance))
        return false;
    std::vector<uint8_t> records;
    {
        std::lock_guard lock(view->InstanceGroupLock());
        for (const ObjectId id : ids) {
            CSharedPtr<ObserverInstance> instance;
            if (view->GetObserverGroup().Lookup(instance, id) && instance)
                if (!AppendRecord(records, GetIdIndex(id), *instance))
                    return false;
        }
    }
    return data.Put(ClipboardFormat::ObserverInstance, std::move(records));
}
