#pragma once
// The read-only fields that show a centre's object (control 1050) or observer
// (control 1049) as drag-and-drop and clipboard end points: drag the object
// out, copy it with Ctrl+C, paste another with Ctrl+V or drop one onto the
// field, and the owner centres on it. A view's property page and the default
// centre page both use them; the owner answers through CenterDropReceiver.
// Payloads travel through the application core's clipboard converter
// (ui/ClipboardMime.h). User-interface thread only.

#include "model/instances/ClipboardFormats.h"
#include "model/instances/ViewCenter.h"

#include <QLineEdit>
#include <QObject>
#include <QPoint>

inline constexpr int kCenterObjectFieldId = 1050;
inline constexpr int kCenterObserverFieldId = 1049;

// The owner of the fields: a view (its centre bar handlers) or the default
// centre page.
class CenterDropReceiver {
public:
    // A satellite or body dropped on the field with the control id; true
    // when the centre changed.
    virtual bool OnDropOnCenterBar(const ClipboardData& data, int controlId) = 0;
    // An observer or city dropped on the field; true when the centre changed.
    virtual bool OnDropObserverOnCenterBar(const ClipboardData& data, int controlId) = 0;
    // After a drop that changed the centre: a view recomputes (its
    // recalculation event); the settings page has nothing to do.
    virtual void OnCenterDropped() {}
    // The centre whose object or observer the fields offer to copy.
    virtual const ViewCenter& FieldCenter() const = 0;

protected:
    ~CenterDropReceiver() = default;
};

// Decides what a field accepts and hands drops to the receiver.
class EditDropTarget : public QObject {
    Q_OBJECT
public:
    explicit EditDropTarget(QObject* parent = nullptr);

    void SetView(CenterDropReceiver* receiver) { receiver_ = receiver; }
    CenterDropReceiver* View() const { return receiver_; }
    void SetAcceptTrackables(bool accept) { acceptTrackables_ = accept; }
    void SetAcceptObservers(bool accept) { acceptObservers_ = accept; }
    bool AcceptsTrackables() const { return acceptTrackables_; }
    bool AcceptsObservers() const { return acceptObservers_; }
    void SetControlId(int id) { controlId_ = id; }
    int ControlId() const { return controlId_; }

    // Takes the drag and drop events of the field (drops enabled).
    void Register(QLineEdit* field);

    // Drag enter and drag over: copy when the data offers a satellite or
    // body format and trackables are accepted, or an observer format and
    // observers are accepted; otherwise nothing.
    bool AcceptsData(const ClipboardData& data) const;
    // The drop: the trackable handler, then the observer handler, as the
    // data and the accept flags allow; the receiver is told after a drop that
    // changed the centre. True when the centre changed.
    bool Drop(const ClipboardData& data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CenterDropReceiver* receiver_ = nullptr;
    bool acceptTrackables_ = true;
    bool acceptObservers_ = true;
    int controlId_ = 0;
};

// The field itself.
class EditCopyTarget : public QLineEdit {
    Q_OBJECT
public:
    enum class Kind {
        // A view's centre field: drag out, Ctrl+C and Ctrl+V taken by the
        // field, no context menu.
        ViewField,
        // The default centre page: nothing to drag out, the keys then go on
        // to the edit, the standard context menu stays.
        SettingsField,
    };

    explicit EditCopyTarget(Kind kind, QWidget* parent = nullptr);

    void SetDropTarget(EditDropTarget* target) { dropTarget_ = target; }
    EditDropTarget* DropTarget() const { return dropTarget_; }

    // What the field offers for a drag or Ctrl+C: with trackables accepted,
    // the centre's satellite (SATELLITE) or body (SPICE_BODY), else nothing;
    // with observers only, the centre's database observer (OBSERVER). The
    // index as decimal UTF-16 text. True when something was put.
    bool FillDataSource(ClipboardData& data) const;
    // Ctrl+C: puts the data on the clipboard; false (clipboard untouched)
    // when there was nothing to offer.
    bool CopyToClipboard() const;
    // Ctrl+V: the clipboard's data handed to the drop target as a drop.
    bool PasteFromClipboard();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    Kind kind_;
    EditDropTarget* dropTarget_ = nullptr;
    QPoint pressPosition_;
    bool pressed_ = false;
};
