#pragma once
// The base of every page of a view's property sheet (ViewProperties.h). A
// page is bound to its view: the view fills it (ViewBase::InitPropertyPage)
// and reads it back (ViewBase::ApplyPropertyPage). Pages are widgets built in
// code (or from a .ui form); every control the view or a test looks up by
// its identifier carries that identifier as its object name (SetControlId),
// e.g. "1090" for the view's name.
//
// Writing a page for a view:
//   class ViewPassesPP : public ViewPropertyPage {
//   public:
//       explicit ViewPassesPP(ViewBase* view) : ViewPropertyPage(view) {
//           SetCaption(...);
//           auto* layout = new QVBoxLayout(this);
//           layout->addWidget(MakeNameRow());
//           layout->addWidget(MakeTimeOffsetRow());
//           ... its own controls, SetControlId(edit, 1234) ...
//       }
//   };
// The view creates its pages in its constructor (parentless; the sheet takes
// them as tabs and gives them back when it goes) and owns them:
//   ViewPropertyPage* GetOwnPage() override { return ownPage_.get(); }
//   void InitPropertyPage(ViewPropertyPage& page) override {
//       if (&page == ownPage_.get()) { RefreshTimeOffsetControls(); ... own keys }
//       ViewBase::InitPropertyPage(page);
//   }
//   bool ApplyPropertyPage(ViewPropertyPage& page) override {
//       if (&page == ownPage_.get() && !ReadTimeOffsetControls()) return false; ...
//       return ViewBase::ApplyPropertyPage(page);
//   }
// The satellites and observers pages come from GetSatellitesPage and
// GetObserversPage the same way, and override RefreshList and SelectAll.
//
// Flags (all false at construction): initialised from the page's first
// showing (Initialize) until the sheet lets it go; refreshing while a list
// page refills its list; updating while the view writes into the controls
// (change handlers ignore what that causes); modified (the Apply button);
// loaded once LoadFromView ran. User-interface thread only.

#include <QString>
#include <QWidget>

#include <functional>

class ColorButton;
class QColor;
class QComboBox;
class ViewBase;

class ViewPropertyPage : public QWidget {
    Q_OBJECT
public:
    // The own page's controls the base reads and writes.
    static constexpr int kNameEditId = 1090;
    static constexpr int kTimeValueEditId = 1088;
    static constexpr int kTimeUnitComboId = 1089;
    static constexpr int kCenterLongitudeEditId = 1017;
    static constexpr int kCenterLatitudeEditId = 1018;

    // view: null for a page that belongs to no view (LoadFromView does
    // nothing, ApplyToView answers true).
    explicit ViewPropertyPage(ViewBase* view = nullptr, QWidget* parent = nullptr);
    ~ViewPropertyPage() override;

    ViewBase* View() const { return view_; }
    // The tab's text.
    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& caption) { caption_ = caption; }

    bool IsInitialized() const { return initialized_; }
    bool IsRefreshing() const { return refreshing_; }
    void SetRefreshing(bool on) { refreshing_ = on; }
    bool IsUpdating() const { return updating_; }
    void SetUpdating(bool on) { updating_ = on; }
    // Writes into the page with the updating mark, so that its change
    // handlers do not take the view's own writing for an edit.
    template <class Write>
    void WhileUpdating(Write write)
    {
        const bool was = updating_;
        updating_ = true;
        write();
        updating_ = was;
    }
    bool IsModified() const { return modified_; }
    // Remembers the mark and tells the sheet (the Apply button follows).
    void SetModified(bool modified);
    bool IsLoaded() const { return loaded_; }

    // First showing: limits the centre's degree edits (3 and 2 characters),
    // LoadFromView, then initialised. Later calls do nothing.
    void Initialize();
    // The page's window went (its sheet was re-created or closed with the
    // view): no longer initialised until shown again.
    void Deinitialize() { initialized_ = false; }

    // The view fills the page (InitPropertyPage); loaded afterwards.
    virtual void LoadFromView();
    // The view reads the page (ApplyPropertyPage); false: the page refused a
    // value and said which (ReportRefusal). True without a view.
    virtual bool ApplyToView();
    // The satellites and observers pages refill and select their lists.
    virtual void RefreshList() {}
    virtual void SelectAll() {}

    // The control with the identifier as object name, or null.
    template <class T = QWidget>
    T* Control(int id) const
    {
        return findChild<T*>(QString::number(id));
    }
    static void SetControlId(QWidget* control, int id);

    // Refusals: a page that cannot take a value names the field and the
    // range it accepts (a warning box over the sheet), focuses the control,
    // and its ApplyToView answers false. Tests replace the box (null: the box
    // again); the last text is kept either way.
    void ReportRefusal(QWidget* control, const QString& field, const QString& range);
    static void SetRefusalSink(std::function<void(QWidget* page, const QString& text)> sink);
    const QString& LastRefusal() const { return lastRefusal_; }

    // Font families of the display, each once, none empty or starting with
    // '@'. Nothing without a combo.
    static void FillFontNameCombo(QComboBox* combo);
    // The four time units with their unit (0-3) as item data.
    static void FillTimeUnitsCombo(QComboBox* combo);
    // An enabled button: a colour dialog with the button's colour; on OK the
    // button takes the colour, the document is marked modified and changed
    // is set; the button gets the focus either way; true. A disabled or
    // missing button: false. Pages call it from the button's clicked signal.
    bool ChooseButtonColor(ColorButton* button, bool* changed = nullptr);
    // The colour dialog (tests answer it): the chosen colour, or an invalid
    // one for Cancel. Null: QColorDialog again.
    static void SetColorChooser(std::function<QColor(QWidget* parent, const QColor& initial)> chooser);

    // Building blocks of an own page, each with its controls named:
    // "Name:" and edit 1090; "Time offset:" with edit 1088 and combo 1089
    // (filled); "Font:" with combo 1086 (filled), edit 1080, checks 1168 and
    // 1169.
    QWidget* MakeNameRow();
    QWidget* MakeTimeOffsetRow();
    QWidget* MakeFontRow();

signals:
    void modifiedChanged(bool modified);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A change handler of a control: marks the page modified unless the view
    // is writing into it.
    void OnControlChanged();

private:
    ViewBase* view_;
    QString caption_;
    QString lastRefusal_;
    bool initialized_ = false;
    bool refreshing_ = false;
    bool updating_ = false;
    bool modified_ = false;
    bool loaded_ = false;
};
