/*
 * Keeps a multiple-selection list of group names in a fixed order around one root name. A name
 * becomes an item by DisplayText and then AddText, which finds its row with CompareGroupTexts;
 * GroupName turns an item's text back into the name. FindExact, SelectedTexts and SelectNames work
 * on display texts, blanks included, so a bare group name does not find its indented item. The two
 * subclasses differ only in their root name and object name.
 */
#include "editors/GroupListBox.h"

#include "ui/AppText.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"

#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Highlight colours only: the focus rectangle is left out.
class NoFocusDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem plain(option);
        plain.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, plain, index);
    }
};


} // namespace

int CompareGroupTexts(const QString& root, const QString& a, const QString& b)
{
    if (a == root)
        return -1;
    if (b == root)
        return 1;
    return CompareGroupNames(a, b);
}

int CompareGroupNames(const QString& a, const QString& b)
{
    const int folded = a.compare(b, Qt::CaseInsensitive);
    // "Alpha" and "alpha" are equal to the first comparison; this one separates them and gives 0
    // only for identical texts.
    return folded != 0 ? folded : a.compare(b, Qt::CaseSensitive);
}

GroupListBox::GroupListBox(const QString& rootName, QWidget* parent) : QListWidget(parent), root_(rootName)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    // A view does not own its delegate, so the list is made the parent and deletes it.
    setItemDelegate(new NoFocusDelegate(this));
}

QString GroupListBox::DisplayText(const QString& name) const
{
    // Exactly, as the group map tells names apart: "satellites" is a group
    // of its own beside the root "Satellites".
    if (name == root_)
        return name;
    return QStringLiteral("   ") + name;
}

std::string GroupListBox::GroupName(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && text[start] == QLatin1Char(' '))
        ++start;
    return text.mid(start).toStdString();
}

int GroupListBox::AddText(const QString& text)
{
    // After every item that sorts before it or equal to it.
    int row = count();
    for (int i = 0; i < count(); ++i)
        if (CompareGroupTexts(root_, text, item(i)->text()) < 0) {
            row = i;
            break;
        }
    insertItem(row, text);
    return row;
}

int GroupListBox::FindExact(const QString& text) const
{
    for (int i = 0; i < count(); ++i)
        if (item(i)->text() == text)
            return i;
    return -1;
}

QStringList GroupListBox::SelectedTexts() const
{
    QStringList texts;
    for (int i = 0; i < count(); ++i)
        if (item(i)->isSelected())
            texts.append(item(i)->text());
    return texts;
}

// Adds to the selection already there: nothing is cleared first, and a line without a matching
// item is skipped.
bool GroupListBox::SelectNames(const QString& lines)
{
    bool selected = false;
    for (const QString& line : lines.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int row = FindExact(line);
        if (row < 0)
            continue;
        item(row)->setSelected(true);
        selected = true;
    }
    return selected;
}

int GroupListBox::TopIndex() const
{
    // indexAt takes viewport coordinates, so a point just inside the corner hits the topmost
    // visible row.
    const QModelIndex top = indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : 0;
}

void GroupListBox::SetTopIndex(int row)
{
    // Without items the upper bound below would be -1, under the lower bound 0, which std::clamp
    // does not allow.
    if (count() == 0)
        return;
    scrollToItem(item(std::clamp(row, 0, count() - 1)), QAbstractItemView::PositionAtTop);
}

SatelliteListBox::SatelliteListBox(QWidget* parent) : GroupListBox(Text(IDS_DEFAULT_SATELLITE_GROUP), parent)
{
    setObjectName(QStringLiteral("1025"));
}

ObserverListBox::ObserverListBox(QWidget* parent) : GroupListBox(Text(IDS_DEFAULT_OBSERVER_GROUP), parent)
{
    setObjectName(QStringLiteral("1052"));
}
