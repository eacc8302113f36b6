#pragma once
// Rows of an object list chosen and dragged as a user does it: real clicks
// (Ctrl for the rows after the first) and a real press, move and release on
// the list's viewport. What a drag carried is read from the drag object the
// list made, before it goes.

#include "ui/ClipboardMime.h"
#include "ui/ObjectListCtrl.h"

#include <QDrag>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace listdrag {

inline QPoint RowPoint(ObjectListCtrl& list, int row)
{
    const bool there = row >= 0 && row < list.RowCount();
    EXPECT_TRUE(there) << "row " << row;
    if (!there)
        return {};
    list.ScrollToRow(row);
    return list.RowRect(row).center();
}

// The first row clicked alone, the others added with Ctrl held.
inline void ChooseRows(ObjectListCtrl& list, const std::vector<int>& rows)
{
    for (size_t i = 0; i < rows.size(); ++i)
        QTest::mouseClick(list.viewport(), Qt::LeftButton, i == 0 ? Qt::NoModifier : Qt::ControlModifier,
                          RowPoint(list, rows[i]));
}

// The left button pressed on row from, the pointer moved onto row to and
// released there: what the drag carried (nothing when no drag began).
inline std::optional<ClipboardData> DragRows(ObjectListCtrl& list, int from, int to)
{
    const QList<QDrag*> before = list.findChildren<QDrag*>();
    QTest::mousePress(list.viewport(), Qt::LeftButton, Qt::NoModifier, RowPoint(list, from));
    QTest::mouseMove(list.viewport(), RowPoint(list, to));
    std::optional<ClipboardData> dragged;
    for (QDrag* drag : list.findChildren<QDrag*>())
        if (!before.contains(drag) && drag->mimeData())
            dragged = FromMimeData(drag->mimeData());
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, Qt::NoModifier, RowPoint(list, to));
    return dragged;
}

inline std::vector<int> SelectedRows(const ObjectListCtrl& list)
{
    std::vector<int> rows;
    for (int row = 0; row < list.RowCount(); ++row)
        if (list.IsRowSelected(row))
            rows.push_back(row);
    return rows;
}

// The same payloads under the same formats.
inline void ExpectSameData(const ClipboardData& got, const ClipboardData& want)
{
    const std::unique_ptr<QMimeData> a = ToMimeData(got);
    const std::unique_ptr<QMimeData> b = ToMimeData(want);
    EXPECT_EQ(a->formats(), b->formats());
    for (const QString& format : b->formats())
        EXPECT_EQ(a->data(format), b->data(format)) << format.toStdString();
}

// Chooses the rows, then drags from the last of them onto the row beside
// it (not chosen): the drag carries the chosen rows, in list order, and the
// choice stays as it was. want: the list's own payload of those rows.
inline void ExpectDragCarriesTheChoice(ObjectListCtrl& list, const std::vector<int>& rows, int onto,
                                       const ClipboardData& want)
{
    ChooseRows(list, rows);
    std::vector<int> chosen = rows;
    std::sort(chosen.begin(), chosen.end());
    ASSERT_EQ(SelectedRows(list), chosen);
    const std::optional<ClipboardData> dragged = DragRows(list, rows.back(), onto);
    ASSERT_TRUE(dragged.has_value()) << "no drag began";
    ExpectSameData(*dragged, want);
    EXPECT_EQ(SelectedRows(list), chosen) << "the pointer's way selected nothing more";
}

} // namespace listdrag
