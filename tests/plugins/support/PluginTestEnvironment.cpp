/*
 * Redirects a test process's settings into one temporary folder and hands out the paths of the
 * built plug-in libraries. The first call of Instance creates the folder and points both QSettings
 * scopes into it; Clear and MakeSystemUnwritable work on that set-up. The scope paths are
 * process-wide, so a test that blocks the system scope has to unblock it itself, as Clear only
 * deletes stored files.
 */
#include "PluginTestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <cstdlib>

PluginTestSettings& PluginTestSettings::Instance()
{
    static PluginTestSettings settings;
    return settings;
}

PluginTestSettings::PluginTestSettings()
{
    QDir(root_.path()).mkpath("user");
    QDir(root_.path()).mkpath("system");
    // Anything that reads the environment instead of the paths set below
    // lands in the temporary folder too.
    setenv("XDG_CONFIG_HOME", UserFolder().toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_DIRS", SystemFolder().toLocal8Bit().constData(), 1);
    // QSettings objects that already exist keep their old paths, so this has to run before the
    // first one is made.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, UserFolder());
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, SystemFolder());
}

QString PluginTestSettings::UserFolder() const { return root_.path() + "/user"; }
QString PluginTestSettings::SystemFolder() const { return root_.path() + "/system"; }

void PluginTestSettings::Clear()
{
    for (const QString& folder : {UserFolder(), SystemFolder()})
        QDir(folder + "/Corvane Technology Limited").removeRecursively();
}

void PluginTestSettings::MakeSystemUnwritable(bool unwritable)
{
    if (unwritable) {
        // A plain file where the folder would have to be.
        QFile blocker(root_.path() + "/blocked");
        blocker.open(QIODevice::WriteOnly);
        // No folder can be made below a plain file, whoever asks, while removed permissions would
        // not stop root.
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, root_.path() + "/blocked/system");
    } else {
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, SystemFolder());
    }
}

std::string PlainPluginPath() { return SKYVANE_TEST_PLAIN_PLUGIN; }
std::string FeedbackPluginPath() { return SKYVANE_TEST_FEEDBACK_PLUGIN; }
std::string NotAPluginPath() { return SKYVANE_NOT_A_PLUGIN; }
std::string RotorPluginFolder() { return SKYVANE_ROTOR_PLUGIN_DIR; }
