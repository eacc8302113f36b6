/*
 * Lays out the plug-in's settings form and runs the folder browser behind its "..." button. The
 * constructor builds the fields, watches those the user edits directly, then fills them through
 * the setters. A setter writes both the widget's copy and the field, while a getter reads the
 * field, so Apply gets what the user typed. A picked log folder is checked by LogFolderDialog
 * before OnBrowseLogFolder puts it in the field.
 */
#include "plugins/meos/Properties.h"

#include "plugins/meos/MeosRotor.h"

#include "plugins/common/PluginStrings.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {

QString PluginText(int id) { return QString::fromUtf8(PluginStringText(id)); }

} // namespace

CProperties::CProperties(QWidget* notify) : RotorPropertiesWidget(notify)
{
    auto* layout = new QGridLayout(this);
    layout->setColumnStretch(1, 1);

    url_ = new QLineEdit(this);
    url_->setObjectName(QStringLiteral("url"));
    url_->setAccessibleName(QStringLiteral("URL"));
    port_ = new QLineEdit(this);
    port_->setObjectName(QStringLiteral("port"));
    port_->setAccessibleName(QStringLiteral("Port"));
    // Digits only, five at most, keeps a prefix such as 0x from being typed, yet an empty field or
    // 99999 still can be; GetPort turns both into 80.
    port_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), port_));
    port_->setMaxLength(5);
    port_->setMaximumWidth(port_->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
    secure_ = new QCheckBox(this);
    secure_->setObjectName(QStringLiteral("secure"));
    secure_->setAccessibleName(QStringLiteral("Secure"));
    logFolder_ = new QLineEdit(this);
    logFolder_->setObjectName(QStringLiteral("logFolder"));
    logFolder_->setAccessibleName(QStringLiteral("Log folder"));
    // Read-only, so a folder the user picks has gone through the check in LogFolderDialog::accept.
    logFolder_->setReadOnly(true);
    browse_ = new QPushButton(QStringLiteral("..."), this);
    browse_->setObjectName(QStringLiteral("browse"));
    browse_->setAccessibleName(PluginText(IDS_SELECT_LOG_FOLDER));
    // Inside a QDialog a push button is auto-default, so Enter in a field could open the browser.
    browse_->setAutoDefault(false);
    browse_->setFixedWidth(browse_->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);

    const auto label = [this](const char* text, QWidget* buddy) {
        auto* made = new QLabel(QString::fromUtf8(text), this);
        made->setBuddy(buddy);
        return made;
    };
    layout->addWidget(label("URL:", url_), 0, 0);
    layout->addWidget(url_, 0, 1, 1, 2);
    layout->addWidget(label("Port:", port_), 1, 0);
    layout->addWidget(port_, 1, 1, Qt::AlignLeft);
    layout->addWidget(label("Secure:", secure_), 2, 0);
    layout->addWidget(secure_, 2, 1, Qt::AlignLeft);
    layout->addWidget(label("Log folder:", logFolder_), 3, 0);
    layout->addWidget(logFolder_, 3, 1);
    layout->addWidget(browse_, 3, 2);
    layout->setRowStretch(4, 1);

    setTabOrder(url_, port_);
    setTabOrder(port_, secure_);
    setTabOrder(secure_, logFolder_);
    setTabOrder(logFolder_, browse_);

    Watch(url_);
    Watch(port_);
    Watch(secure_);
    // The folder field is not watched: the user changes it through this button, and
    // OnBrowseLogFolder calls NotifyChanged itself.
    connect(browse_, &QPushButton::clicked, this, [this] { OnBrowseLogFolder(); });

    // Filled from the widget's own copies; Edit then shows the stored settings.
    SetUrl(urlCopy_);
    SetPort(portCopy_);
    SetSecure(secureCopy_);
    SetLogFolder(logFolderCopy_);
}

QString CProperties::GetUrl() const { return url_->text(); }

std::uint16_t CProperties::GetPort() const { return ParseMeosPortText(port_->text().toStdString()); }

bool CProperties::GetSecure() const { return secure_->isChecked(); }

QString CProperties::GetLogFolder() const { return logFolder_->text(); }

void CProperties::SetUrl(const QString& url)
{
    urlCopy_ = url;
    url_->setText(url);
    // setText leaves the cursor at the end; position 0 shows the start of a long URL.
    url_->setCursorPosition(0);
}

void CProperties::SetPort(std::uint16_t port)
{
    portCopy_ = port;
    // Written without leading zeros, so that GetPort reads the text back as decimal and not as
    // octal.
    port_->setText(QString::number(port));
}

void CProperties::SetSecure(bool secure)
{
    secureCopy_ = secure;
    secure_->setChecked(secure);
}

void CProperties::SetLogFolder(const QString& folder)
{
    logFolderCopy_ = folder;
    logFolder_->setText(folder);
    logFolder_->setCursorPosition(0);
}

void CProperties::OnBrowseLogFolder()
{
    LogFolderDialog dialog(this, logFolder_->text());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return;
    logFolder_->setText(QDir::toNativeSeparators(chosen.first()));
    logFolder_->setCursorPosition(0);
    NotifyChanged();
}

LogFolderDialog::LogFolderDialog(QWidget* parent, const QString& folder)
    : QFileDialog(parent, PluginText(IDS_SELECT_LOG_FOLDER))
{
    setObjectName(QStringLiteral("logFolderBrowser"));
    // Qt wants this option set before the dialog's other properties.
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::ShowDirsOnly);
    setFileMode(QFileDialog::Directory);
    setAcceptMode(QFileDialog::AcceptOpen);
    // An empty path or a folder that is gone leaves the dialog in its default directory.
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        setDirectory(folder);
}

// Returning without calling QFileDialog::accept keeps the dialog open, so exec() in
// OnBrowseLogFolder gives Accepted only after the first selected path was found to be a folder.
void LogFolderDialog::accept()
{
    const QStringList chosen = selectedFiles();
    if (chosen.isEmpty() || !QFileInfo(chosen.first()).isDir()) {
        QMessageBox box(QMessageBox::Critical, windowTitle(), PluginText(IDS_LOG_FOLDER_MISSING), QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("logFolderMissing"));
        box.exec();
        return;
    }
    QFileDialog::accept();
}
