/*
 * Turns help topics into files of the help folder and opens them in the desktop's browser. The
 * functions build on one another: HelpTopicPath picks the page or falls back to the contents,
 * HelpTopicUrl adds the "#part", and ShowHelpTopic warns and opens. The F1 shortcuts, the contents
 * and index openers and the credits command all end in ShowHelpTopic. Nothing is cached, so the
 * disk is asked again on each call.
 */
#include "app/dialogs/Help.h"

#include "app/application/ApplicationCommands.h"
#include "app/application/ProductInfo.h"
#include "app/dialogs/HelpSearch.h"
#include "ui/WebPage.h"
#include "model/core/Paths.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"

#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>
#include <QUrl>
#include <QWidget>

// "Help" is appended with no separator before it, so this relies on ProgramFolder ending in one.
QString HelpFolderPath() { return QString::fromStdString(ProgramFolder()) + QLatin1String(help_page::kFolder) + '/'; }

namespace {

// The file part of a topic ("ViewsTracking.htm#Rotor" -> "ViewsTracking.htm").
QString TopicFile(const QString& topic)
{
    const qsizetype hash = topic.indexOf(QLatin1Char('#'));
    return hash < 0 ? topic : topic.left(hash);
}

// True when the topic names a page of the help folder that exists.
bool TopicPageExists(const QString& topic)
{
    const QString file = TopicFile(topic);
    // A topic that is just "#Rotor" has an empty file part, so it counts as no page and leads to
    // the contents.
    const bool bareName = !file.isEmpty() && !file.contains(QLatin1Char('/')) && file != QStringLiteral("..") &&
                          file != QStringLiteral(".");
    return bareName && QFileInfo(HelpFolderPath() + file).isFile();
}

} // namespace

QString HelpTopicPath(const QString& topic)
{
    if (TopicPageExists(topic))
        return HelpFolderPath() + TopicFile(topic);
    const QString contents = HelpFolderPath() + QLatin1String(help_page::kContents);
    return QFileInfo(contents).isFile() ? contents : QString();
}

QUrl HelpTopicUrl(const QString& topic)
{
    const QString path = HelpTopicPath(topic);
    if (path.isEmpty())
        return {};
    QUrl url = QUrl::fromLocalFile(path);
    // The part is set only for the topic's own page: after a fall back to the contents it would
    // name a place in the wrong file. The '#' itself is skipped, since setFragment takes the text
    // after it.
    if (const qsizetype hash = topic.indexOf(QLatin1Char('#')); hash >= 0 && TopicPageExists(topic))
        url.setFragment(topic.mid(hash + 1));
    return url;
}

bool ShowHelpTopic(const QString& topic)
{
    // An empty address means that neither the topic nor the contents page is there, so the warning
    // names the full path of the contents file that was looked for.
    const QUrl url = HelpTopicUrl(topic);
    if (url.isEmpty()) {
        const QString contents = HelpFolderPath() + QLatin1String(help_page::kContents);
        ReportWarning(FormatStringId(IDS_HELP_MISSING, contents.toStdString().c_str()));
        return false;
    }
    // This is a notice, not a failure: the address already points to the contents page, and the
    // result is still that of opening it.
    if (!TopicPageExists(topic))
        ReportWarning(FormatStringId(IDS_HELP_TOPIC_MISSING, topic.toStdString().c_str()));
    return OpenOnDesktop(url, url.toString());
}

void InstallHelpKey(QWidget* window, std::function<QString()> topic)
{
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), window);
    // The window's own: whichever of its controls has the focus, or none.
    key->setContext(Qt::WindowShortcut);
    // The function is called at each key press, so the topic can follow the window's current
    // state. With the window as context, the connection ends when the window is destroyed.
    QObject::connect(key, &QShortcut::activated, window, [topic = std::move(topic)] {
        if (const QString chosen = topic(); !chosen.isEmpty())
            ShowHelpTopic(chosen);
    });
}

void InstallHelpKey(QWidget* window, const QString& topic)
{
    InstallHelpKey(window, [topic] { return topic; });
}

bool ShowHelpContents() { return ShowHelpTopic(QLatin1String(help_page::kContents)); }

bool ShowHelpIndex() { return ShowHelpTopic(QLatin1String(help_page::kIndex)); }

bool RunHelpCommand(int commandId)
{
    switch (commandId) {
    case command_id::kHelp:
    case command_id::kHelpContents:
        return ShowHelpContents();
    case command_id::kHelpIndex:
        return ShowHelpIndex();
    case command_id::kHelpSearch:
        // Success here means that there is a search window, not that anything was found.
        return ShowHelpSearch() != nullptr;
    case command_id::kHelpCredits:
        return ShowHelpTopic(QLatin1String(help_page::kCredits));
    case command_id::kWebsite:
    {
        // No address configured: the command is greyed and does nothing.
        const std::string address = product::WebAddress();
        return !address.empty() && OpenWebPage(QString::fromStdString(address));
    }
    default:
        return false;
    }
}
