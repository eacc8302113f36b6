/*
 * Handles what reaches the empty area behind the child windows: file drops, the tiled title and
 * the right-click menu. Drag, drop and mouse events arrive through viewportEvent; a drop goes on
 * to DropMimeData, which keeps local files, and DropFiles, which sorts them into documents and
 * element-set imports. Opening, importing and window commands are all passed to the workspace,
 * whose reference must outlive this object.
 */
#include "app/workspace/MainClient.h"

#include "app/workspace/Workspace.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include <algorithm>

CMainClient::CMainClient(Workspace& workspace, QWidget* parent) : QMdiArea(parent), workspace_(workspace)
{
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

void CMainClient::DropFiles(const QStringList& paths)
{
    // Collected over the whole loop, so that the files go out in one import call after the
    // documents have been opened.
    std::vector<std::string> others;
    for (const QString& path : paths) {
        if (path.isEmpty())
            continue;
        const QFileInfo info(path);
        if (!info.exists()) {
            // Gone between the drag and the drop: the user is told, rather
            // than left wondering why the drop did nothing.
            const std::string text = FormatStringId(IDS_DROPPED_FILE_GONE, path.toStdString().c_str());
            // The warning service is optional; without it the same text goes through
            // ReportWarning.
            if (workspace_.Services().warning)
                workspace_.Services().warning(text);
            else
                ReportWarning(text);
            continue;
        }
        if (info.suffix().compare(QStringLiteral("skv"), Qt::CaseInsensitive) == 0) {
            // The && order matters: the path joins the recent files only after OpenDocument
            // returned true, and only if that service is set.
            if (workspace_.Document().OpenDocument(info.absoluteFilePath()) && workspace_.Services().addToRecentFiles)
                workspace_.Services().addToRecentFiles(info.absoluteFilePath().toStdString());
            continue;
        }
        others.push_back(info.absoluteFilePath().toStdString());
    }
    if (!others.empty())
        workspace_.Hooks().ImportElementSetFiles(others);
}

void CMainClient::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        QMdiArea::dragEnterEvent(event);
}

void CMainClient::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        QMdiArea::dragMoveEvent(event);
}

void CMainClient::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasUrls()) {
        QMdiArea::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    DropMimeData(event->mimeData());
}

void CMainClient::DropMimeData(const QMimeData* mime)
{
    // URLs that are not local files are left out here. If none remains, DropFiles gets an empty
    // list and does nothing.
    QStringList paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    DropFiles(paths);
}

void CMainClient::paintEvent(QPaintEvent* event)
{
    // The base class fills the background first; painting the title before it would lose the
    // pattern.
    QMdiArea::paintEvent(event);
    QPainter painter(viewport());
    const QString title = QString::fromUtf8(LoadStringText(IDS_APP_TITLE));
    if (title.isEmpty())
        return;
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(80);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const QColor base = background().color();
    // Clamping keeps each channel valid near the ends: 230 + 50 becomes 255, and 30 - 50 becomes
    // 0.
    const auto shift = [](const QColor& c, int delta) {
        return QColor(std::clamp(c.red() + delta, 0, 255), std::clamp(c.green() + delta, 0, 255),
                      std::clamp(c.blue() + delta, 0, 255));
    };
    const QColor light = shift(base, 50);
    const QColor dark = shift(base, -50);
    const QString tile = QStringLiteral(" %1  ").arg(title);
    // At least 1, because both are loop steps below: a zero step would never end the loops.
    const int tileWidth = std::max(1, metrics.horizontalAdvance(tile));
    const int tileHeight = std::max(1, metrics.height());
    const QString first = QStringLiteral(" ") + title.left(1);
    const QString second = title.mid(1) + QStringLiteral(" ");
    // The first letter is drawn apart from the rest, which starts at nine tenths of its width and
    // so moves closer. With an advance of 100 the rest begins 90 pixels in.
    const int secondX = metrics.horizontalAdvance(first) * 9 / 10;
    const int ascent = metrics.ascent();
    const QRect area = viewport()->rect();
    for (int x = 0; x < area.width(); x += tileWidth) {
        for (int y = 0; y < area.height(); y += tileHeight) {
            // Three passes make the engraving: light at the full offset, dark two pixels up and
            // left, then the background colour between them. The last pass covers the middle, so
            // only thin light and dark rims remain. The order must stay. The ascent is added
            // because drawText takes the baseline, not the top.
            const auto draw = [&](const QString& text, int left) {
                painter.setPen(light);
                painter.drawText(left, y + ascent, text);
                painter.setPen(dark);
                painter.drawText(left - 2, y - 2 + ascent, text);
                painter.setPen(base);
                painter.drawText(left - 1, y - 1 + ascent, text);
            };
            draw(first, x);
            draw(second, x + secondX);
        }
    }
}

QMenu* CMainClient::BuildWindowMenu()
{
    if (!workspace_.ActiveChildView())
        return nullptr;
    auto* menu = new QMenu(this);
    // The menu frees itself when it closes, so a caller must not keep the pointer after that;
    // until then this widget owns it as parent.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* title = menu->addAction(QString::fromUtf8(LoadStringText(IDS_WORKSPACE_MENU_WINDOW)));
    // Disabled, since this entry serves as a heading and has no command.
    title->setEnabled(false);
    menu->addSeparator();
    const struct {
        int text;
        int command;
    } items[] = {
        {IDS_WORKSPACE_MENU_CASCADE, command_id::kCascade},
        {IDS_WORKSPACE_MENU_TILE_HORIZONTALLY, command_id::kTileHorizontally},
        {IDS_WORKSPACE_MENU_TILE_VERTICALLY, command_id::kTileVertically},
        {IDS_WORKSPACE_MENU_ARRANGE_ICONS, command_id::kArrangeIcons},
        {IDS_WORKSPACE_MENU_BORDERS, command_id::kBorders},
    };
    for (const auto& item : items) {
        QAction* action = menu->addAction(QString::fromUtf8(LoadStringText(item.text)));
        action->setData(item.command);
        if (item.command == command_id::kBorders) {
            action->setCheckable(true);
            // The check mark is read once while the menu is built, so a fresh menu is needed to
            // show a later state.
            action->setChecked(workspace_.Hooks().IsWindowCommandChecked(command_id::kBorders));
        }
        // Copied so that the lambda holds its own value; items is gone by the time an action is
        // triggered.
        const int command = item.command;
        connect(action, &QAction::triggered, this, [this, command] { workspace_.Hooks().RunWindowCommand(command); });
    }
    return menu;
}

bool CMainClient::viewportEvent(QEvent* event)
{
    // Drag events of a scroll area go to its viewport, so they are handed to the handlers here.
    // Returning true ends their handling and keeps the base class from processing them a second
    // time.
    switch (event->type()) {
    case QEvent::DragEnter: dragEnterEvent(static_cast<QDragEnterEvent*>(event)); return true;
    case QEvent::DragMove: dragMoveEvent(static_cast<QDragMoveEvent*>(event)); return true;
    case QEvent::Drop: dropEvent(static_cast<QDropEvent*>(event)); return true;
    default: break;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            // popup returns at once, unlike exec, so the press still goes on to the base class
            // below.
            if (QMenu* menu = BuildWindowMenu())
                menu->popup(mouse->globalPosition().toPoint());
        }
    }
    return QMdiArea::viewportEvent(event);
}
