#include "app/frame/WindowList.h"

#include "model/core/StringIds.h"
#include "ui/AppText.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A title's ampersands are text, not mnemonics.
QString MenuText(int number, const QString& title)
{
    QString escaped = title;
    escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
    return QStringLiteral("&%1 %2").arg(number).arg(escaped);
}

} // namespace

MdiWindowList::MdiWindowList(QMdiArea* area, QMenu* menu, QWidget* window)
    : QObject(menu), area_(area), menu_(menu)
{
    connect(menu_, &QMenu::aboutToShow, this, &MdiWindowList::Rebuild);
    auto addKeys = [this, window](int textId, bool forward, const QList<QKeySequence>& keys) {
        auto* action = new QAction(Text(textId), window);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, forward] { Step(forward); });
        window->addAction(action);
    };
    addKeys(IDS_NEXT_WINDOW, true,
            {QKeySequence(Qt::CTRL | Qt::Key_F6), QKeySequence(Qt::CTRL | Qt::Key_Tab)});
    addKeys(IDS_PREVIOUS_WINDOW, false,
            {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)});
}

std::vector<QMdiSubWindow*> MdiWindowList::ListedWindows() const
{
    std::vector<QMdiSubWindow*> windows;
    if (!area_)
        return windows;
    // A hidden child (a view being made or closed) is not a window to go to.
    for (QMdiSubWindow* window : area_->subWindowList(QMdiArea::CreationOrder))
        if (!window->isHidden())
            windows.push_back(window);
    return windows;
}

void MdiWindowList::Activate(QMdiSubWindow* window)
{
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    if (QMdiArea* area = window->mdiArea())
        area->setActiveSubWindow(window);
    window->raise();
    if (QWidget* inside = window->widget())
        inside->setFocus(Qt::OtherFocusReason);
}

void MdiWindowList::Rebuild()
{
    for (QAction* entry : entries_) {
        menu_->removeAction(entry);
        entry->deleteLater();
    }
    entries_.clear();
    const std::vector<QMdiSubWindow*> windows = ListedWindows();
    if (windows.empty())
        return;
    entries_.push_back(menu_->addSeparator());
    QMdiSubWindow* active = area_->currentSubWindow();
    const size_t shown = std::min(windows.size(), static_cast<size_t>(kMenuEntries));
    std::vector<QMdiSubWindow*> listed(windows.begin(), windows.begin() + static_cast<std::ptrdiff_t>(shown));
    // An active view past the ninth takes the last place, so the menu always
    // shows which view is active.
    if (active && std::find(listed.begin(), listed.end(), active) == listed.end() &&
        std::find(windows.begin(), windows.end(), active) != windows.end())
        listed.back() = active;
    for (size_t i = 0; i < shown; ++i) {
        QPointer<QMdiSubWindow> window = listed[i];
        QAction* entry = menu_->addAction(MenuText(static_cast<int>(i) + 1, window->windowTitle()));
        // Only the active view carries a mark, without empty boxes beside the others.
        entry->setCheckable(window == active);
        entry->setChecked(window == active);
        connect(entry, &QAction::triggered, this, [window] { Activate(window); });
        entries_.push_back(entry);
    }
    if (windows.size() > shown) {
        QAction* more = menu_->addAction(Text(IDS_MENU_MORE_WINDOWS));
        connect(more, &QAction::triggered, this, &MdiWindowList::ShowMoreWindows);
        entries_.push_back(more);
    }
}

void MdiWindowList::Step(bool forward)
{
    const std::vector<QMdiSubWindow*> windows = ListedWindows();
    if (windows.empty())
        return;
    const auto at = std::find(windows.begin(), windows.end(), area_->currentSubWindow());
    size_t next = 0;
    if (at == windows.end())
        next = forward ? 0 : windows.size() - 1;
    else {
        const size_t i = static_cast<size_t>(at - windows.begin());
        next = forward ? (i + 1) % windows.size() : (i + windows.size() - 1) % windows.size();
    }
    // Stepping keeps a minimised view minimised, as the desktop's own
    // window switching does; choosing one by name restores it.
    QMdiSubWindow* window = windows[next];
    area_->setActiveSubWindow(window);
    if (QWidget* inside = window->widget(); inside && !window->isMinimized())
        inside->setFocus(Qt::OtherFocusReason);
}

void MdiWindowList::ShowMoreWindows()
{
    if (moreWindows_) {
        moreWindows_->raise();
        moreWindows_->activateWindow();
        return;
    }
    auto* dialog = new QDialog(menu_->parentWidget() ? menu_->parentWidget()->window() : nullptr);
    dialog->setObjectName(QStringLiteral("SelectWindow"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(Text(IDS_SELECT_WINDOW_TITLE));
    auto* list = new QListWidget(dialog);
    list->setObjectName(QStringLiteral("Windows"));
    list->setAccessibleName(dialog->windowTitle());
    std::vector<QPointer<QMdiSubWindow>> windows;
    QMdiSubWindow* active = area_ ? area_->currentSubWindow() : nullptr;
    for (QMdiSubWindow* window : ListedWindows()) {
        list->addItem(window->windowTitle());
        if (window == active)
            list->setCurrentRow(list->count() - 1);
        windows.emplace_back(window);
    }
    if (list->currentRow() < 0 && list->count() > 0)
        list->setCurrentRow(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(list);
    layout->addWidget(buttons);
    // As wide as the longest title (with room for the scroll bar), within
    // the screen the dialog opens on; longer titles end in "...".
    const QScreen* screen = dialog->parentWidget() ? dialog->parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QMargins margins = layout->contentsMargins();
    const int chrome = 2 * list->frameWidth() + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    const int most = screen ? screen->availableGeometry().width() - margins.left() - margins.right() - 2 * chrome
                            : QWIDGETSIZE_MAX;
    list->ensurePolished();
    int widest = 0;
    for (int row = 0; row < list->count(); ++row)
        widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->item(row)->text()));
    // An item's text margins, as the style lays a list's items out.
    const int textMargins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    const int wanted = std::max(widest + textMargins + chrome, list->sizeHint().width());
    list->setMinimumWidth(std::min(wanted, std::max(most, 1)));
    list->setTextElideMode(Qt::ElideMiddle);
    // As tall as the list of titles, within the screen's height less the
    // buttons, the margins and the window's title bar: forty views show
    // all at once on a screen that holds them.
    int listed = 2 * list->frameWidth();
    for (int row = 0; row < list->count(); ++row)
        listed += list->sizeHintForRow(row);
    const int around = buttons->sizeHint().height() + layout->spacing() + margins.top() + margins.bottom() +
                       dialog->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, dialog) + 2 * chrome;
    const int tallest = screen ? screen->availableGeometry().height() - around : QWIDGETSIZE_MAX;
    list->setMinimumHeight(std::max(std::min(listed, tallest), list->sizeHint().height() / 2));
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(list, &QListWidget::itemActivated, dialog, &QDialog::accept);
    connect(dialog, &QDialog::accepted, this, [list, windows] {
        const int row = list->currentRow();
        if (row >= 0 && static_cast<size_t>(row) < windows.size())
            Activate(windows[static_cast<size_t>(row)]);
    });
    moreWindows_ = dialog;
    // Window-modal without a nested event loop: the views go on drawing.
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    list->setFocus();
}
