#include "ui/DropDownAccessible.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>

#include <algorithm>
#include <utility>

namespace {

class DropDownAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit DropDownAccessible(QComboBox* dropDown) : QAccessibleWidget(dropDown, QAccessible::ComboBox)
    {
        told_ = QObject::connect(dropDown, &QComboBox::currentTextChanged, dropDown,
                                 [dropDown, shown = dropDown->currentText()](const QString& now) mutable {
                                     const QString before = std::exchange(shown, now);
                                     if (!dropDown->isEditable())
                                         TellReplaced(dropDown, before, now);
                                 });
    }
    ~DropDownAccessible() override { QObject::disconnect(told_); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface && !DropDown()->isEditable())
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The list, and the line of an editable one.
    int childCount() const override { return DropDown()->isEditable() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(DropDown()->view());
        if (index == 1 && DropDown()->isEditable())
            return QAccessible::queryAccessibleInterface(DropDown()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (child->object() == DropDown()->view())
            return 0;
        if (DropDown()->isEditable() && child->object() == DropDown()->lineEdit())
            return 1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        if (!DropDown()->isEditable())
            return nullptr;
        QAccessibleInterface* line = child(1);
        return line && line->rect().contains(x, y) ? line : nullptr;
    }
    // Typing goes to the line of an editable one.
    QAccessibleInterface* focusChild() const override
    {
        return DropDown()->isEditable() ? child(1) : QAccessibleWidget::focusChild();
    }

    // Named by its entry, as Qt does on Linux: what it sets reaches the
    // reader as the label it is labelled by.
    QString text(QAccessible::Text t) const override
    {
        QString text;
        if (t == QAccessible::Name || t == QAccessible::Value)
            text = Shown();
        else if (t == QAccessible::Accelerator)
            text = QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText);
        return text.isEmpty() ? QAccessibleWidget::text(t) : text;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = DropDown()->view()->isVisible();
        state.editable = DropDown()->isEditable();
        return state;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    QString localizedActionDescription(const QString& action) const override
    {
        if (action == showMenuAction() || action == pressAction())
            return QComboBox::tr("Open the combo box selection popup");
        return {};
    }
    void doAction(const QString& action) override
    {
        if (action != showMenuAction() && action != pressAction())
            return;
        if (DropDown()->view()->isVisible())
            DropDown()->hidePopup();
        else
            DropDown()->showPopup();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // The text of one that is not editable: its entry, all of it selected,
    // the caret before it. Nothing can be typed or chosen in it.
    void selection(int index, int* start, int* end) const override
    {
        *start = 0;
        *end = index == 0 ? characterCount() : 0;
    }
    int selectionCount() const override { return characterCount() > 0 ? 1 : 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override
    {
        const QString shown = Shown();
        // A reader asks with -1 for the end.
        const auto count = static_cast<int>(shown.size());
        start = std::clamp(start, 0, count);
        end = end < 0 ? count : std::clamp(end, start, count);
        return shown.mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(Shown().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    QComboBox* DropDown() const { return static_cast<QComboBox*>(object()); }
    QString Shown() const { return DropDown()->isEditable() ? DropDown()->lineEdit()->text() : DropDown()->currentText(); }

    // The new entry put in before the old one, then the old one taken out.
    static void TellReplaced(QComboBox* dropDown, const QString& before, const QString& now)
    {
        if (!now.isEmpty()) {
            QAccessibleTextInsertEvent inserted(dropDown, 0, now);
            QAccessible::updateAccessibility(&inserted);
        }
        if (!before.isEmpty()) {
            QAccessibleTextRemoveEvent removed(dropDown, static_cast<int>(now.size()), before);
            QAccessible::updateAccessibility(&removed);
        }
    }

    QMetaObject::Connection told_;
};

QAccessibleInterface* DropDownFactory(const QString&, QObject* object)
{
    if (auto* dropDown = qobject_cast<QComboBox*>(object))
        return new DropDownAccessible(dropDown);
    return nullptr;
}

} // namespace

void InstallDropDownAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(DropDownFactory);
        return true;
    }();
    (void)installed;
}
