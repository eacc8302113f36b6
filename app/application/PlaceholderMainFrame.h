#pragma once
// The main frame that stands in until the program's own main window exists:
// a window with the application's commands in its menus, an empty workspace
// and a status bar that shows each report for 7.5 seconds. It receives the
// frame's private messages like the real one.

#include "app/application/MainFrame.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QMainWindow;

class PlaceholderMainFrame final : public QObject, public MainFrame {
    Q_OBJECT
public:
    explicit PlaceholderMainFrame(CSkyvaneApp& app);
    ~PlaceholderMainFrame() override;

    MessageTargetPtr Target() const override { return target_.Get(); }
    bool LoadFrame() override;
    QMainWindow* Window() const override;
    void PostToAllViews(uint32_t, WParam, LParam) override {}
    bool IsViewIdInUse(int) const override { return false; }
    void RefreshBarsAndStartClock() override;
    void SetClockInterval(int ms) override { clockIntervalMs_ = ms; }
    bool OpenDocument(const QString& path) override;
    bool ExecuteViewCommand(const QString& topic, const QString& arguments, QString& reply) override;

    // The reports received, oldest first (at most 1000).
    const QStringList& LogLines() const { return logLines_; }
    int ClockIntervalMs() const { return clockIntervalMs_; }

protected:
    void customEvent(QEvent* event) override;

private:
    class FrameWindow;

    CSkyvaneApp& app_;
    std::unique_ptr<FrameWindow> window_;
    QStringList logLines_;
    QString idleText_;
    int clockIntervalMs_ = -1;
    OwnedMessageTarget target_{this};
};
