#pragma once
// The inputs of a window that a screen reader would announce without a
// name, as Qt's accessibility layer reports it (the name the AT-SPI bridge
// sends). Header only: the widget test programs that open the program's
// windows share it.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QString>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace accessible_names {

// Whether the widget is a part of another control (the line of a spin box or
// of an editable list, a list's popup, a table's header): the reader meets
// the control, which carries the name.
inline bool IsPartOfAControl(const QWidget* widget)
{
    if (qobject_cast<const QHeaderView*>(widget) || qobject_cast<const QScrollBar*>(widget))
        return true;
    // The overflow buttons of menu and tool bars.
    if (widget->objectName().startsWith(QLatin1String("qt_")) && widget->objectName().endsWith(QLatin1String("_ext_button")))
        return true;
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
        if (qobject_cast<const QComboBox*>(up) || qobject_cast<const QAbstractSpinBox*>(up) ||
            up->inherits("QComboBoxPrivateContainer"))
            return true;
    return false;
}

// What kind of input the widget is, or null when it is none (labels, frames,
// buttons that show their text).
inline const char* InputKind(const QWidget* widget)
{
    if (qobject_cast<const QLineEdit*>(widget))
        return "line edit";
    if (qobject_cast<const QAbstractSpinBox*>(widget))
        return "spin box";
    if (qobject_cast<const QComboBox*>(widget))
        return "combo box";
    if (qobject_cast<const QAbstractItemView*>(widget))
        return "list";
    if (const auto* edit = qobject_cast<const QTextEdit*>(widget))
        return edit->isReadOnly() ? nullptr : "text edit";
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(widget))
        return edit->isReadOnly() ? nullptr : "text edit";
    if (qobject_cast<const QAbstractSlider*>(widget))
        return "slider";
    if (widget->inherits("ColorButton"))
        return "colour swatch";
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        // "..." says nothing to a reader either.
        const QString text = button->text();
        const bool words = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
        return words ? nullptr : "button without text";
    }
    return nullptr;
}

// The name Qt gives the widget's accessible object.
inline QString AccessibleName(QWidget* widget)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name).trimmed() : QString();
}

// Whether a text names something: only marks ("...") name nothing.
inline bool SaysSomething(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

// The texts of the labels Qt's accessibility layer reports as labelling the
// widget (the labels whose buddy it is); the title of a group box around it
// is not among them: it names the group, not the control.
inline QStringList LabelTexts(QWidget* widget)
{
    QStringList texts;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    if (!accessible)
        return texts;
    for (const auto& [label, relation] : accessible->relations(QAccessible::Label))
        if (label && label->role() != QAccessible::Grouping)
            texts << label->text(QAccessible::Name).trimmed();
    return texts;
}

// The value a reader reads of a drop-down that is not editable: its text
// (Qt gives a drop-down none); null when it has no text.
inline std::optional<QString> ValueText(QWidget* dropDown)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(dropDown);
    QAccessibleTextInterface* text = accessible ? accessible->textInterface() : nullptr;
    if (!text)
        return std::nullopt;
    return text->text(0, text->characterCount());
}

// Whether the input has a name. A list box on Linux is named by its current
// entry, whatever its own accessible name: what it sets reaches the reader
// only as the label it is labelled by, so a list box needs such a label (a
// group box's title, shared by all its controls, does not do). A colour
// swatch must be a button to the reader, not a panel.
inline bool HasName(QWidget* widget)
{
    if (qobject_cast<QComboBox*>(widget)) {
        const QStringList labels = LabelTexts(widget);
        return std::any_of(labels.begin(), labels.end(), SaysSomething);
    }
    if (!SaysSomething(AccessibleName(widget)))
        return false;
    if (widget->inherits("ColorButton")) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        return accessible && accessible->role() == QAccessible::Button;
    }
    return true;
}

// "class objectName in parent < grandparent ..." for a failure message.
inline std::string Describe(const QWidget* widget)
{
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        text += QStringLiteral(" '%1'").arg(widget->objectName());
    QStringList path;
    for (const QWidget* up = widget->parentWidget(); up && path.size() < 4; up = up->parentWidget())
        path << (up->objectName().isEmpty() ? QString::fromLatin1(up->metaObject()->className()) : up->objectName());
    if (!path.isEmpty())
        text += QStringLiteral(" in ") + path.join(QStringLiteral(" < "));
    return text.toStdString();
}

// Whether the widget is one of the controls Qt's own file and print dialogs
// make themselves (the panel of controls the program adds to a file dialog
// is the program's).
inline bool IsInQtDialog(const QWidget* widget)
{
    for (const QWidget* up = widget; up; up = up->parentWidget()) {
        if (up->objectName() == QLatin1String("customControls"))
            return false;
        if (up->inherits("QFileDialog") || up->inherits("QAbstractPrintDialog") || up->inherits("QPageSetupDialog"))
            return true;
    }
    return false;
}

// Every input of root's window (root included; other windows made inside it
// are walked on their own) without a name, with its description.
inline std::vector<std::pair<const QWidget*, std::string>> UnnamedInputs(QWidget* root)
{
    std::vector<std::pair<const QWidget*, std::string>> unnamed;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        const char* kind = InputKind(widget);
        if (!kind || widget->window() != root->window() || IsPartOfAControl(widget) || IsInQtDialog(widget) ||
            HasName(widget))
            continue;
        unnamed.emplace_back(widget, std::string(kind) + ": " + Describe(widget));
    }
    return unnamed;
}

// The unnamed inputs found so far, by the window they were first found in;
// an input seen twice (a tab shown again, a window walked again) is listed
// once.
class Survey {
public:
    void Walk(const std::string& window, QWidget* root)
    {
        auto& found = byWindow_[window];
        for (auto& input : UnnamedInputs(root))
            if (seen_.insert(input.first).second)
                found.push_back(std::move(input));
        ++walked_;
    }
    int Walked() const { return walked_; }
    int Count() const
    {
        size_t count = 0;
        for (const auto& [window, inputs] : byWindow_)
            count += inputs.size();
        return static_cast<int>(count);
    }
    // One line a window with its count, then its inputs.
    std::string Report() const
    {
        std::string text;
        for (const auto& [window, inputs] : byWindow_) {
            if (inputs.empty())
                continue;
            text += window + ": " + std::to_string(inputs.size()) + "\n";
            for (const auto& input : inputs)
                text += "  " + input.second + "\n";
        }
        return text;
    }

private:
    std::map<std::string, std::vector<std::pair<const QWidget*, std::string>>> byWindow_;
    std::set<const QWidget*> seen_;
    int walked_ = 0;
};

} // namespace accessible_names
