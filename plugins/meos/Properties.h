#pragma once
// CProperties: the MEOS plug-in's settings widget: the unit's host (URL),
// port and HTTPS, and the folder of the CSV logs, chosen with a folder
// browser. Every user change posts UWM_ROTOR_SETTINGS_CHANGED; the setters
// (stored settings shown by code) post nothing. User-interface thread only.

#include "plugins/common/RotorPropertiesWidget.h"

#include <QFileDialog>
#include <QString>

#include <cstdint>

class QCheckBox;
class QLineEdit;
class QPushButton;

class CProperties final : public RotorPropertiesWidget {
public:
    explicit CProperties(QWidget* notify);

    QString GetUrl() const;
    std::uint16_t GetPort() const;
    bool GetSecure() const;
    QString GetLogFolder() const;

    void SetUrl(const QString& url);
    void SetPort(std::uint16_t port);
    void SetSecure(bool secure);
    void SetLogFolder(const QString& folder);

private:
    void OnBrowseLogFolder();

    QLineEdit* url_;
    QLineEdit* port_;
    QCheckBox* secure_;
    QLineEdit* logFolder_;
    QPushButton* browse_;

    // The widget's own copies of what it shows.
    QString urlCopy_ = QStringLiteral("192.168.1.1");
    std::uint16_t portCopy_ = 80;
    bool secureCopy_ = false;
    QString logFolderCopy_;
};

// The folder browser of the log folder: Qt's own directory dialog (the same
// on every desktop). A typed path that is not an existing folder keeps it
// open with an error message.
class LogFolderDialog final : public QFileDialog {
public:
    LogFolderDialog(QWidget* parent, const QString& folder);

protected:
    void accept() override;
};
