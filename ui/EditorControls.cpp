/*
 * Switches editor controls on and off by id, asks for a colour, answers F1 and tells a host of
 * changes. The colour chooser and the help handler are single functions shared by the whole
 * program, empty until set and looked up at each call. Without a chooser the colour dialog opens;
 * without a help handler F1 is still taken.
 */
#include "ui/EditorControls.h"

#include "ui/AppMessages.h"
#include "ui/ColorButton.h"
#include "ui/PrivateMessages.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>

namespace {

EditorColorChooser& Chooser()
{
    static EditorColorChooser chooser;
    return chooser;
}

EditorHelpHandler& HelpHandler()
{
    static EditorHelpHandler handler;
    return handler;
}

void SetState(QWidget& editor, int id, bool enabled)
{
    if (id == 0)
        return;
    // The search covers all levels of children, so a control inside a group box is found too.
    QWidget* widget = editor.findChild<QWidget*>(QString::number(id));
    if (!widget)
        return;
    if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        // Disabling a group box would disable what it holds: its title only
        // shows the state.
        group->setProperty("skyvaneShownEnabled", enabled);
        group->setStyleSheet(enabled ? QString() : QStringLiteral("QGroupBox::title { color: palette(mid); }"));
        return;
    }
    widget->setEnabled(enabled);
}

} // namespace

void EnableEditorControls(QWidget& editor, const EditorControlHost* host, std::span<const EditorControlEntry> table,
                          bool enable)
{
    for (const EditorControlEntry& entry : table) {
        const bool on = enable && host && host->ShowsSatellitesPageControl(entry.control);
        SetState(editor, entry.label, on);
        SetState(editor, entry.control, on);
        SetState(editor, entry.extra, on);
    }
}

void SetEditorHelpHandler(EditorHelpHandler handler)
{
    HelpHandler() = std::move(handler);
}

void SetEditorColorChooser(EditorColorChooser chooser)
{
    Chooser() = std::move(chooser);
}

std::optional<uint32_t> ChooseEditorColor(uint32_t current, QWidget* parent)
{
    if (Chooser())
        return Chooser()(current, parent);
    const QColor color = QColorDialog::getColor(ColorFromRef(current), parent, QString());
    if (!color.isValid())
        return std::nullopt;
    return RefFromColor(color);
}

void SendEditorNotice(QObject* host, uint32_t message)
{
    if (!host)
        return;
    // sendEvent returns only after the host has handled the event and takes no ownership. So both
    // events can live on the stack, and the notice is dealt with before the second one goes out.
    PrivateMessageEvent notice(message, 0, 0);
    QCoreApplication::sendEvent(host, &notice);
    PrivateMessageEvent changed(UWM_SETTINGS_PAGE_CHANGED, 0, 0);
    QCoreApplication::sendEvent(host, &changed);
}

MixedCheckBox::MixedCheckBox(const QString& text, NextState next, QWidget* parent)
    : QCheckBox(text, parent), next_(next)
{
    setTristate(true);
}

void MixedCheckBox::SetValue(bool checked, bool mixed)
{
    setCheckState(mixed ? Qt::PartiallyChecked : (checked ? Qt::Checked : Qt::Unchecked));
}

void MixedCheckBox::nextCheckState()
{
    // Qt calls this on a click, and the rule replaces its own cycle through the states. SetValue
    // does not pass here, so a stored value is shown as given.
    setCheckState(next_(checkState()));
}

bool HandleEditorHelpKey(QKeyEvent* event, const char* topic)
{
    if (event->key() != Qt::Key_F1 || event->modifiers() != Qt::NoModifier)
        return false;
    if (HelpHandler())
        HelpHandler()(QString::fromLatin1(topic));
    event->accept();
    return true;
}
