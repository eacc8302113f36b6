#pragma once
// What the satellite and observer editors share: the tree whose group labels
// are edited in place (the owner decides whether a label edit may begin and
// whether the typed label stands), our own 16 x 16 pictures, a key handed to
// a widget, and the filter's guard against seeing one input event once per
// parent. User-interface thread.

#include <QIcon>
#include <QPointer>
#include <QTreeWidget>

#include <string>
#include <vector>

class QEvent;

// The editor behind an EditorTree.
class EditorTreeOwner {
public:
    // False refuses the label editor.
    virtual bool OnBeginLabelEdit(QTreeWidgetItem* item) = 0;
    // text null: the edit was cancelled. False when the label is refused.
    virtual bool OnEndLabelEdit(QTreeWidgetItem* item, const QString* text) = 0;
    virtual void OnBeginDrag(QTreeWidgetItem* item) = 0;

protected:
    ~EditorTreeOwner() = default;
};

class EditorTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit EditorTree(EditorTreeOwner& owner, QWidget* parent = nullptr);
    // The open label editor, or null.
    QWidget* LabelEditor() const { return labelEditor_; }
    bool IsLabelEditorOpen() const { return labelEditor_ != nullptr; }
    // Ends the open label edit at once with the text typed, as Enter would
    // once the event loop ran: the owner has judged the label on return.
    void CommitLabelEditor();

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void commitData(QWidget* editor) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    // While the label editor is open a click on a scroll bar leaves it the
    // focus (the tree would take it and so end the edit).
    void KeepLabelEditorFocus(QWidget* editor);

    EditorTreeOwner& owner_;
    QPointer<QWidget> labelEditor_;
    QTreeWidgetItem* editedItem_ = nullptr;
};

// A folder for the groups.
QIcon EditorGroupIcon();
// A small satellite with its two panels.
QIcon EditorSatelliteIcon();
// A figure beside a survey pole for the observers.
QIcon EditorObserverIcon();
// A filled hill line over the horizon for the horizon masks.
QIcon EditorHorizonMaskIcon();

// Sends a plain key press to the widget.
void SendEditorKey(QWidget* target, int key);

// An event the focus widget ignored passes an application filter again for
// each parent: Repeats is true for those later passes of the same event.
class EditorEventChain {
public:
    bool Repeats(QObject* watched, const QEvent* event);
    // A release ends the press's pass through the chain.
    void Reset() { lastEvent_ = nullptr; }

private:
    const QEvent* lastEvent_ = nullptr;
    int lastEventType_ = 0;
    QPointer<QWidget> lastWatched_;
};

// Writes an editor's files in the order given; a failure is logged naming
// the file (the text's %s) and makes the result false.
struct EditorSaveStep {
    bool (*save)(const void* owner);
    const void* owner;
    const char* fileName;
};
bool SaveEditorFiles(const std::vector<EditorSaveStep>& steps, int failureTextId);
