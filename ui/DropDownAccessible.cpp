#include "ui/DropDownAccessible.h"

#include "ui/AppText.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

namespace {

// What a reader reads as the drop-down's text: the line of an editable one;
// else its entry, an empty entry as a word for it (an empty text gives Orca
// nothing to speak, and its change only as "Selection deleted"); nothing
// when there is no entry.
QString ReaderText(const QComboBox* dropDown)
{
    if (dropDown->isEditable())
        return dropDown->lineEdit()->text();
    if (dropDown->currentIndex() < 0)
        return {};
    const QString entry = dropDown->currentText();
    return entry.isEmpty() ? Text(IDS_DROP_DOWN_BLANK) : entry;
}

// Keeps a reader on a drop-down that is not editable and tells it each
// change of the entry there.
//
// A letter on the closed drop-down chooses the next entry it begins through
// Qt's search of the hidden list: Qt makes the entry the list's current item
// first, and the list tells each current item it is given as the focus, so
// the reader's focus went into the hidden list (Orca: "List with 4 items.
// seconds.") and every later change the drop-down told was not heard there.
// The search runs here as Qt runs it, with the list's selection silent: the
// entry is chosen as before and the focus stays. The opened list is untouched.
//
// A choice in the opened list gives the focus back to the drop-down before
// the entry changes; the reader reads the value with the focus, so the
// change is not told again.
class DropDownTeller final : public QObject {
public:
    explicit DropDownTeller(QComboBox* dropDown) : QObject(dropDown), dropDown_(dropDown), told_(ReaderText(dropDown))
    {
        dropDown->installEventFilter(this);
        // An entry's text or its index may change alone (an empty entry
        // after none).
        connect(dropDown, &QComboBox::currentTextChanged, this, &DropDownTeller::Changed);
        connect(dropDown, &QComboBox::currentIndexChanged, this, &DropDownTeller::Changed);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != dropDown_ || dropDown_->isEditable())
            return false;
        if (event->type() == QEvent::FocusIn && static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason) {
            // Back from the list: a choice follows in the same turn.
            focusBack_ = true;
            QTimer::singleShot(0, this, [this] { focusBack_ = false; });
        } else if (event->type() == QEvent::KeyPress && !dropDown_->view()->isVisible()) {
            // Qt searches the list for every key with text but the space,
            // which opens it.
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->text().isEmpty() || key->key() == Qt::Key_Space)
                return false;
            const QSignalBlocker silent(dropDown_->view()->selectionModel());
            static_cast<QObject*>(dropDown_)->event(event);
            return true;
        }
        return false;
    }

private:
    void Changed()
    {
        const QString before = told_;
        told_ = ReaderText(dropDown_);
        if (dropDown_->isEditable() || told_ == before || focusBack_ || dropDown_->view()->isVisible())
            return;
        // The new entry put in before the old one, then the old one taken out.
        if (!told_.isEmpty()) {
            QAccessibleTextInsertEvent inserted(dropDown_, 0, told_);
            QAccessible::updateAccessibility(&inserted);
        }
        if (!before.isEmpty()) {
            QAccessibleTextRemoveEvent removed(dropDown_, static_cast<int>(told_.size()), before);
            QAccessible::updateAccessibility(&removed);
        }
    }

    QComboBox* dropDown_;
    QString told_;
    bool focusBack_ = false;
};

class DropDownAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit DropDownAccessible(QComboBox* dropDown)
        : QAccessibleWidget(dropDown, QAccessible::ComboBox), teller_(new DropDownTeller(dropDown))
    {
    }
    ~DropDownAccessible() override { delete teller_; }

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
    QString Shown() const { return ReaderText(DropDown()); }

    // The drop-down's child: goes with it, or with this form when Qt drops it first.
    QPointer<DropDownTeller> teller_;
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
