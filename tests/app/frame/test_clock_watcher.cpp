// The watcher behind UWM_TIME_CHANGED: a zone change is seen, also when the
// zone file is replaced rather than written. Clock steps are not made here
// (tests never set the system clock); the timerfd must at least be armed.

#include "app/frame/SystemClockWatcher.h"
#include "app_test_support.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

TEST(SystemClockWatcher, AZoneChangeIsSeenAlsoAfterTheFileWasReplaced)
{
    QTemporaryDir dir;
    const QString zone = dir.filePath(QStringLiteral("localtime"));
    WriteFile(zone, "TZif-one");
    SystemClockWatcher watcher(nullptr, zone);
    EXPECT_TRUE(watcher.IsWatchingClock());
    QSignalSpy spy(&watcher, &SystemClockWatcher::timeChanged);

    WriteFile(zone, "TZif-two");
    ASSERT_TRUE(spy.wait(10000)) << "a written zone file";

    // The way zone tools do it: a new file renamed over the old one.
    const QString replacement = dir.filePath(QStringLiteral("localtime.new"));
    WriteFile(replacement, "TZif-three");
    ASSERT_EQ(std::rename(replacement.toLocal8Bit().constData(), zone.toLocal8Bit().constData()), 0);
    const int before = spy.count();
    ASSERT_TRUE(spy.count() > before || spy.wait(10000)) << "a replaced zone file";

    WriteFile(zone, "TZif-four");
    const int afterReplace = spy.count();
    EXPECT_TRUE(spy.count() > afterReplace || spy.wait(10000)) << "still watched after the replacement";
}

} // namespace
