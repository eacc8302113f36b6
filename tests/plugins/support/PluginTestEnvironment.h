#pragma once
// Private settings folders for the plug-in tests: the user and the system
// scope each point into one temporary folder, removed at exit.

#include <QString>
#include <QTemporaryDir>

#include <string>

class PluginTestSettings {
public:
    static PluginTestSettings& Instance();

    QString UserFolder() const;
    QString SystemFolder() const;
    // Removes both scopes' settings files.
    void Clear();
    // Points the system scope at a folder that cannot be made (unwritable
    // even for root), or back at the writable one.
    void MakeSystemUnwritable(bool unwritable);

private:
    PluginTestSettings();
    QTemporaryDir root_;
};

// The built test plug-ins.
std::string PlainPluginPath();
std::string FeedbackPluginPath();
// A shared library without the entry points.
std::string NotAPluginPath();
// The folder of the product's plug-ins.
std::string RotorPluginFolder();
