/*
 * Carries values between a view and the controls of one property page, and builds the control rows
 * that pages have in common. The first showing runs Initialize, which lets the view fill the
 * controls; later edits arrive in OnControlChanged, which raises the modified mark unless the page
 * is being filled or refreshed. ApplyToView hands the page to the view for reading, and a value
 * the view refuses comes back through ReportRefusal. The refusal sink and the colour chooser are
 * shared by all pages of the program, not kept per page.
 */
#include "views/framework/properties/ViewPropertyPage.h"

#include "ui/ColorButton.h"
#include "ui/AppText.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "views/framework/output/FontSettings.h"
#include "views/framework/ViewBase.h"
#include "views/framework/ViewServices.h"
#include "views/framework/time/ViewTimeControls.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSet>

namespace {

// Returned by reference so that SetRefusalSink can assign to it. It is built on first use, and
// while it is empty ReportRefusal falls back to the message box.
std::function<void(QWidget*, const QString&)>& RefusalSink()
{
    static std::function<void(QWidget*, const QString&)> sink;
    return sink;
}

std::function<QColor(QWidget*, const QColor&)>& ColorChooser()
{
    static std::function<QColor(QWidget*, const QColor&)> chooser;
    return chooser;
}

// Without the zero margins a row would be indented by the style's margins on top of those of the
// page's own layout.
QHBoxLayout* RowLayout(QWidget* row)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

} // namespace

ViewPropertyPage::ViewPropertyPage(ViewBase* view, QWidget* parent) : QWidget(parent), view_(view) {}

ViewPropertyPage::~ViewPropertyPage() = default;

void ViewPropertyPage::SetModified(bool modified)
{
    // Stored before the signal goes out, so a slot that asks IsModified sees the new value. The
    // signal is sent even when the mark did not change.
    modified_ = modified;
    emit modifiedChanged(modified);
}

void ViewPropertyPage::Initialize()
{
    if (initialized_)
        return;
    // A page without the centre controls gets null here and is left alone. The limit counts
    // characters, not degrees: 999 still fits.
    if (auto* longitude = Control<QLineEdit>(kCenterLongitudeEditId))
        longitude->setMaxLength(3);
    if (auto* latitude = Control<QLineEdit>(kCenterLatitudeEditId))
        latitude->setMaxLength(2);
    // The view checks the own page's flag while filling it.
    initialized_ = true;
    LoadFromView();
}

void ViewPropertyPage::LoadFromView()
{
    if (!view_)
        return;
    // What the view writes is no edit of the user's.
    const bool was = updating_;
    // The old mark is put back afterwards instead of being cleared, so a load inside WhileUpdating
    // does not end the outer update early.
    updating_ = true;
    view_->InitPropertyPage(*this);
    updating_ = was;
    loaded_ = true;
}

bool ViewPropertyPage::ApplyToView()
{
    return view_ ? view_->ApplyPropertyPage(*this) : true;
}

void ViewPropertyPage::SetControlId(QWidget* control, int id)
{
    // Control finds a widget by this name and returns a single match, so an identifier must be
    // unique within its page.
    if (control)
        control->setObjectName(QString::number(id));
}

void ViewPropertyPage::ReportRefusal(QWidget* control, const QString& field, const QString& range)
{
    lastRefusal_ = QString::fromStdString(
        FormatStringId(IDS_PAGE_REFUSED, field.toUtf8().constData(), range.toUtf8().constData()));
    if (control) {
        // Qt remembers a focus request made on a hidden widget and grants it at a later showing,
        // so the focus is moved only in a visible window.
        if (QWidget* window = control->window(); window && window->isVisible())
            control->setFocus();
    }
    // A sink takes the text for hidden pages too; the visibility test below concerns the message
    // box alone.
    if (RefusalSink()) {
        RefusalSink()(this, lastRefusal_);
        return;
    }
    // Only a page the user sees explains itself: a hidden sheet applied by
    // a program has nobody to tell.
    if (isVisible())
        QMessageBox::warning(window(), Text(IDS_PAGE_REFUSED_TITLE), lastRefusal_);
}

void ViewPropertyPage::SetRefusalSink(std::function<void(QWidget*, const QString&)> sink)
{
    RefusalSink() = std::move(sink);
}

void ViewPropertyPage::FillFontNameCombo(QComboBox* combo)
{
    if (!combo)
        return;
    // Starts from the entries already in the combo, so these stay first and a second call adds no
    // duplicates.
    QSet<QString> present;
    for (int i = 0; i < combo->count(); ++i)
        present.insert(combo->itemText(i));
    for (const QString& family : QFontDatabase::families()) {
        // Vertical faces carry a leading '@'.
        if (family.isEmpty() || family.startsWith(QLatin1Char('@')) || present.contains(family))
            continue;
        present.insert(family);
        combo->addItem(family);
    }
}

void ViewPropertyPage::FillTimeUnitsCombo(QComboBox* combo)
{
    if (combo)
        ViewTimeControls::FillUnits(*combo);
}

bool ViewPropertyPage::ChooseButtonColor(ColorButton* button, bool* changed)
{
    // False means that nothing happened at all: no dialog, no change of focus.
    if (!button || !button->isEnabled())
        return false;
    const QColor initial = ColorFromRef(button->GetColor());
    QColor chosen;
    if (ColorChooser())
        chosen = ColorChooser()(this, initial);
    else
        chosen = QColorDialog::getColor(initial, this);
    // An invalid colour stands for Cancel. A chosen one marks the document at once, without going
    // through the page's own modified mark. The changed flag is only ever set to true, so the
    // caller must start it at false.
    if (chosen.isValid()) {
        button->SetColor(RefFromColor(chosen));
        CurrentViewServices().SetModified();
        if (changed)
            *changed = true;
    }
    button->setFocus();
    return true;
}

void ViewPropertyPage::SetColorChooser(std::function<QColor(QWidget*, const QColor&)> chooser)
{
    ColorChooser() = std::move(chooser);
}

QWidget* ViewPropertyPage::MakeNameRow()
{
    auto* row = new QWidget(this);
    auto* layout = RowLayout(row);
    auto* label = new QLabel(Text(IDS_PAGE_NAME), row);
    auto* edit = new QLineEdit(row);
    SetControlId(edit, kNameEditId);
    label->setBuddy(edit);
    layout->addWidget(label);
    layout->addWidget(edit, 1);
    // textEdited fires for the user's typing only, so setText from the view passes unnoticed. The
    // time and font rows use signals that programmatic writes raise too, and depend on the
    // updating mark.
    connect(edit, &QLineEdit::textEdited, this, &ViewPropertyPage::OnControlChanged);
    return row;
}

QWidget* ViewPropertyPage::MakeTimeOffsetRow()
{
    auto* row = new QWidget(this);
    auto* layout = RowLayout(row);
    auto* label = new QLabel(Text(IDS_PAGE_TIME_OFFSET), row);
    auto* edit = new QLineEdit(row);
    SetControlId(edit, kTimeValueEditId);
    // Room for a sign and ten digits in the current font, plus 16 pixels.
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("-0000000000")) + 16);
    auto* combo = new QComboBox(row);
    SetControlId(combo, kTimeUnitComboId);
    // Filled before the change signal is connected, so adding the units does not call
    // OnControlChanged.
    FillTimeUnitsCombo(combo);
    label->setBuddy(edit);
    NameDropDown(combo, Text(IDS_PAGE_TIME_OFFSET_UNIT));
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(combo);
    layout->addStretch(1);
    connect(edit, &QLineEdit::textChanged, this, &ViewPropertyPage::OnControlChanged);
    connect(combo, &QComboBox::currentIndexChanged, this, &ViewPropertyPage::OnControlChanged);
    return row;
}

QWidget* ViewPropertyPage::MakeFontRow()
{
    auto* row = new QWidget(this);
    auto* layout = RowLayout(row);
    auto* label = new QLabel(Text(IDS_PAGE_FONT), row);
    auto* face = new QComboBox(row);
    SetControlId(face, ViewFont::kFaceComboId);
    FillFontNameCombo(face);
    auto* sizeLabel = new QLabel(Text(IDS_PAGE_FONT_SIZE), row);
    auto* size = new QLineEdit(row);
    SetControlId(size, ViewFont::kSizeEditId);
    // The validator still lets unfinished input such as a lone minus sign or an empty text stand,
    // and textChanged fires for it, so whoever reads the size must expect text that is no number.
    size->setValidator(new QIntValidator(-100, 100, size));
    size->setMaximumWidth(size->fontMetrics().horizontalAdvance(QStringLiteral("-0000")) + 16);
    auto* bold = new QCheckBox(Text(IDS_PAGE_BOLD), row);
    SetControlId(bold, ViewFont::kBoldCheckId);
    auto* italic = new QCheckBox(Text(IDS_PAGE_ITALIC), row);
    SetControlId(italic, ViewFont::kItalicCheckId);
    label->setBuddy(face);
    sizeLabel->setBuddy(size);
    layout->addWidget(label);
    layout->addWidget(face, 1);
    layout->addWidget(sizeLabel);
    layout->addWidget(size);
    layout->addWidget(bold);
    layout->addWidget(italic);
    connect(face, &QComboBox::currentIndexChanged, this, &ViewPropertyPage::OnControlChanged);
    connect(size, &QLineEdit::textChanged, this, &ViewPropertyPage::OnControlChanged);
    connect(bold, &QCheckBox::toggled, this, &ViewPropertyPage::OnControlChanged);
    connect(italic, &QCheckBox::toggled, this, &ViewPropertyPage::OnControlChanged);
    return row;
}

void ViewPropertyPage::OnControlChanged()
{
    // During the first fill initialized_ is already true, so updating_ alone keeps the view's
    // writing from counting as an edit. Before the first showing it is initialized_ that holds the
    // mark back.
    if (!updating_ && initialized_ && !refreshing_)
        SetModified(true);
}

void ViewPropertyPage::showEvent(QShowEvent* event)
{
    // Runs at every showing but does its work only while the page is not initialised, so a tab
    // that is never opened is not filled from here.
    Initialize();
    QWidget::showEvent(event);
}

void ViewPropertyPage::keyPressEvent(QKeyEvent* event)
{
    // Help on a page opens the view's own topic.
    if (event->key() == Qt::Key_F1 && view_ && !view_->HelpTopic().isEmpty()) {
        // Returning without the base call leaves the event accepted, so the parent does not handle
        // the same key again.
        CurrentViewServices().ShowHelpPage(view_->HelpTopic());
        return;
    }
    // The base ignores keys it has no use for, which passes them on to the parent widget; F1 goes
    // this way when there is no view or no topic.
    QWidget::keyPressEvent(event);
}
