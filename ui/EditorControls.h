#pragma once
// What the two display-default editors share: the host's table of controls
// that a view may not use, the three-state check box whose next state the
// editor decides, the colour chooser (replaceable for tests) and how an
// editor tells its host of a change. User-interface thread.

#include <QCheckBox>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

class QKeyEvent;
class QObject;
class QWidget;

// The host of an editor (a view) says which of the editor's controls it uses.
class EditorControlHost {
public:
    virtual bool ShowsSatellitesPageControl(int controlId) const = 0;

protected:
    ~EditorControlHost() = default;
};

// One row of a host's control table: a label, the control and a further
// control (a group box), by control id; 0 = none.
struct EditorControlEntry {
    int label = 0;
    int control = 0;
    int extra = 0;
};

// Enables each row's controls when enable is set, a host is given and the
// host uses the row's control (ShowsSatellitesPageControl);
// disables them otherwise. The controls are the editor's children named by
// their ids; a group box only shows the state (its children keep theirs).
void EnableEditorControls(QWidget& editor, const EditorControlHost* host, std::span<const EditorControlEntry> table,
                          bool enable);

// Asks for a colour starting at the current one (0x00BBGGRR); nothing when
// cancelled. The default opens the colour dialog.
using EditorColorChooser = std::function<std::optional<uint32_t>(uint32_t current, QWidget* parent)>;
void SetEditorColorChooser(EditorColorChooser chooser);
std::optional<uint32_t> ChooseEditorColor(uint32_t current, QWidget* parent);

// F1 on an editor (without modifiers): opens the editor's help topic through
// the help handler (the views install theirs) and takes the key; false for
// any other key.
bool HandleEditorHelpKey(QKeyEvent* event, const char* topic);
using EditorHelpHandler = std::function<void(const QString& topic)>;
void SetEditorHelpHandler(EditorHelpHandler handler);

// Sends the notice and then UWM_SETTINGS_PAGE_CHANGED to the host (null: none).
void SendEditorNotice(QObject* host, uint32_t message);

// The widget named by its control id, as the control tables find it.
template <class W>
W* Named(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

// A three-state box whose click sets the state the editor's rule gives.
class MixedCheckBox : public QCheckBox {
    Q_OBJECT
public:
    using NextState = Qt::CheckState (*)(Qt::CheckState current);
    MixedCheckBox(const QString& text, NextState next, QWidget* parent = nullptr);

    // Checked when the value is set, indeterminate when mixed.
    void SetValue(bool checked, bool mixed);
    // Checked or indeterminate.
    bool IsOn() const { return checkState() != Qt::Unchecked; }

protected:
    void nextCheckState() override;

private:
    NextState next_;
};
