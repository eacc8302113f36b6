#pragma once
// HorizonMaskEdit, the modeless "Horizon Masks" editor: the mask list, the
// graph of the selected mask (an edit copy until Apply), the name and
// coordinates fields. Changes are posted to the main window and every view
// through the editor hooks; HrznMasks.xml is written when the dialog is hidden
// or destroyed after the collection changed.

#include "editors/EditorHooks.h"
#include "editors/EditorPrompts.h"
#include "editors/masks/MaskGraph.h"
#include "ui/ToolDialogs.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QTreeWidget>

#include <string>

class HorizonMasks;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QPushButton;

class HorizonMaskEdit;

// The mask list: one column "Name", one row per mask, single selection of
// whole rows; rows are found by their text. Row-based calls as a plain list
// offers them.
class MaskListCtrl final : public QTreeWidget {
public:
    explicit MaskListCtrl(QWidget* parent);
    int count() const { return topLevelItemCount(); }
    int currentRow() const;
    // Selects and makes current that row; -1 clears the selection.
    void setCurrentRow(int row);
    QString RowText(int row) const;
    void SetRowText(int row, const QString& text);
    void InsertRow(int row, const QString& text);
    void RemoveRow(int row);
    // Ordinal, case-sensitive order of the names.
    void SortRows();
};

// The graph area: a back buffer re-rendered only when the shape, the scale or
// the size changes; hover only repaints.
class HorizonMaskGraph final : public QWidget {
public:
    explicit HorizonMaskGraph(HorizonMaskEdit& owner);
    MaskGraphRect Plot() const;
    void Render();
    const QImage& Buffer() const { return buffer_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    HorizonMaskEdit& owner_;
    QImage buffer_;
};

class HorizonMaskEdit final : public QDialog, public ToolCommandTarget {
    Q_OBJECT

public:
    HorizonMaskEdit(HorizonMasks& masks, EditorHooks hooks, QWidget* parent = nullptr);
    ~HorizonMaskEdit() override;

    bool OnToolCommand(int commandId) override;
    bool IsToolCommandEnabled(int commandId) const override;

    void OnNewMask();
    void OnDeleteMask();
    void OnApply();
    void OnCancelEdits();
    void OnZoomIn();
    void OnZoomOut();
    void OnDeleteEntry();
    void InsertEntry(bool after);
    void SelectMask(const std::string& name);
    void AddNewMasksToList();

    // For the graph and tests.
    const HorizonMaskEntryList& Entries() const { return entries_; }
    int Scale() const { return kMaskScales[scaleIndex_]; }
    int HotEntry() const { return hotEntry_; }
    bool EditsPending() const { return pending_; }
    bool CollectionChanged() const { return collectionChanged_; }
    std::string CurrentName() const { return currentName_; }
    MaskListCtrl* MaskList() const { return list_; }
    QLineEdit* NameField() const { return name_; }
    QLineEdit* CoordinatesField() const { return coordinates_; }
    QPushButton* DoneButton() const { return done_; }
    QPushButton* ApplyButton() const { return apply_; }
    HorizonMaskGraph* Graph() const { return graph_; }

    // Graph events, in plot-relative pixels.
    void UpdateHotEntry(QPoint graphPoint);
    void Drag(QPoint graphPoint);
    void SetDragging(bool dragging) { dragging_ = dragging && hotEntry_ >= 0; }
    void UpdateCoordinates(QPoint graphPoint);

protected:
    void done(int result) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Keys with the pointer over the graph edit entries; elsewhere Delete
    // deletes the mask unless the name field has it. True when consumed.
    bool HandleKey(QObject* watched, QKeyEvent* key);
    void AddCommand(QMenu* menu, int commandId, int textId);
    // The entry menu at the pointer; commands come back through the actions.
    void ShowEntryMenu();
    void FillMaskList();
    void LoadMaskForEditing(const std::string& name);
    void ClearEditor();
    void SetEditsPending(bool pending);
    void ChangeEntries(bool changed);
    void StepHot(bool elevation, float step);
    void MoveCursorToHotEntry();
    void SelectNeighbour(bool forward);
    void SaveIfChanged();
    bool RefuseSelectionChange();
    QPoint CursorInPlot() const;
    bool PointerOverGraph() const;
    int RowOf(const std::string& name) const;

    HorizonMasks& masks_;
    EditorHooks hooks_;
    HorizonMaskEntryList entries_;
    std::string currentName_;
    MaskListCtrl* list_ = nullptr;
    HorizonMaskGraph* graph_ = nullptr;
    QLineEdit* coordinates_ = nullptr;
    QLineEdit* name_ = nullptr;
    QPushButton* done_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* apply_ = nullptr;
    QElapsedTimer lastRefusal_;
    bool pending_ = false;
    bool collectionChanged_ = false;
    bool dragging_ = false;
    bool loading_ = false;
    int scaleIndex_ = 0;
    int hotEntry_ = -1;
};
