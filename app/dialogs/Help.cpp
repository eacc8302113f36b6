#include "app/dialogs/Help.h"

#include "app/application/AppCommands.h"
#include "app/application/ProductInfo.h"
#include "app/core/WebPage.h"
#include "model/core/Paths.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

QString HelpFolderPath() { return QString::fromStdString(ProgramFolder()) + QLatin1String(help_page::kFolder) + '/'; }

QString HelpTopicPath(const QString& topic)
{
    const QString folder = HelpFolderPath();
    const bool bareName = !topic.isEmpty() && !topic.contains(QLatin1Char('/')) && topic != QStringLiteral("..") &&
                          topic != QStringLiteral(".");
    if (bareName && QFileInfo(folder + topic).isFile())
        return folder + topic;
    const QString contents = folder + QLatin1String(help_page::kContents);
    return QFileInfo(contents).isFile() ? contents : QString();
}

bool ShowHelpTopic(const QString& topic)
{
    const QString path = HelpTopicPath(topic);
    if (path.isEmpty()) {
        const QString contents = HelpFolderPath() + QLatin1String(help_page::kContents);
        ReportWarning(FormatStringId(IDS_HELP_MISSING, contents.toStdString().c_str()));
        return false;
    }
    const QUrl url = QUrl::fromLocalFile(path);
    if (QDesktopServices::openUrl(url))
        return true;
    ReportAddressNotOpened(url.toString());
    return false;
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
    case command_id::kHelpSearch:
        return ShowHelpIndex();
    case command_id::kHelpCredits:
        return ShowHelpTopic(QLatin1String(help_page::kCredits));
    case command_id::kWebsite:
        return OpenWebPage(QString::fromUtf8(product::WebAddress()));
    default:
        return false;
    }
}
