#pragma once
// The base of the tracking settings page's tabs: each tab has a title and
// builds its own controls; Enter moves to the next control instead of
// closing the sheet, Escape is the sheet's Escape, and every change of a
// control reaches the settings page that holds the tab.
// User-interface thread only.

#include <QWidget>

class QPoint;

// What a tab reports its changes to: the tracking settings page.
class TrackingSettingsPageLink {
public:
    virtual ~TrackingSettingsPageLink() = default;
    // A control of one of its tabs changed (the page marks itself modified
    // unless it is loading).
    virtual void ControlChanged() = 0;
};

class TrackingTabDialog : public QWidget {
    Q_OBJECT
public:
    explicit TrackingTabDialog(QWidget* parent = nullptr);

    virtual QString GetTabTitle() const { return {}; }
    // Makes the tab's controls (once, by the page when it creates the tab).
    virtual void BuildControls() {}
    // Moves the tab to the point, keeping its size and stacking order.
    virtual void MoveToTabOrigin(const QPoint& point);

    // Set by the owning page once it has made the tab's controls.
    bool IsWindowCreated() const { return windowCreated_; }
    void SetWindowCreated(bool created) { windowCreated_ = created; }

    // The change handler the tabs connect their edits' and check boxes'
    // change signals to.
    void OnControlChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool windowCreated_ = false;
};
