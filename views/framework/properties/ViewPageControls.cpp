// The controls of a view's own page that the base reads and writes: centre
// and font.

#include "views/framework/ViewBase.h"

#include "ui/CenterForm.h"
#include "ui/AppText.h"
#include "model/core/StringIds.h"
#include "model/observers/ObserverRegistry.h"
#include "views/framework/properties/ViewPropertyPage.h"
#include "views/framework/ViewServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLineEdit>

// ---- Centre ------------------------------------------------------------------------

ViewCenterSources ViewBase::CenterSources() const
{
    ViewServices& services = CurrentViewServices();
    return {services.Satellites(), services.Bodies(), &services.Observers().Database()};
}

void ViewBase::ResolveDefaultCenter()
{
    // A mask of 0 means no restriction, so objects are allowed; a mask that is not 0 must contain
    // the trackable object bit.
    const bool objectsAllowed = centerKinds_ == 0 || (centerKinds_ & ViewCenter::kTrackableObject) != 0;
    const ViewCenter defaults = CurrentViewServices().DefaultCenter();
    std::lock_guard lock(HandOver().Worker().GroupLock());
    defaults.Resolve(editedCenter_, objectsAllowed, CenterSources());
}

GeodeticPosition ViewBase::CenterPosition() const
{
    // The returned copy is made before the lock is released, so a caller cannot see a position
    // half written by UpdateCenterPosition.
    std::lock_guard lock(HandOver().SettingsLock());
    return centerPosition_;
}

bool ViewBase::ReadCenterControls()
{
    ViewPropertyPage* page = GetOwnPage();
    if (!page)
        return true;
    std::lock_guard lock(HandOver().Worker().GroupLock());
    return ReadDialog(editedCenter_, FindCenterControls(*page));
}

void ViewBase::RefreshCenterControls()
{
    ViewPropertyPage* page = GetOwnPage();
    if (!page || !page->IsInitialized())
        return;
    std::lock_guard lock(HandOver().Worker().GroupLock());
    FillDialog(editedCenter_, FindCenterControls(*page), CenterSources());
}

void ViewBase::UpdateCenterControls()
{
    // Unlike RefreshCenterControls, this fills the controls inside the page's WhileUpdating and
    // then marks the document modified. Without an initialised page it does neither.
    ViewPropertyPage* page = GetOwnPage();
    if (!page || !page->IsInitialized())
        return;
    page->WhileUpdating([&] {
        std::lock_guard lock(HandOver().Worker().GroupLock());
        FillDialog(editedCenter_, FindCenterControls(*page), CenterSources());
    });
    CurrentViewServices().SetModified();
}

void ViewBase::PanCenter(double julianDate, double longitudeChangeDeg, double latitudeChangeDeg, bool signal)
{
    {
        // The block ends the lock before UpdateCenterControls, which takes the same lock itself.
        std::lock_guard lock(HandOver().Worker().GroupLock());
        editedCenter_.Pan(julianDate, longitudeChangeDeg, latitudeChangeDeg, CenterSources());
    }
    UpdateCenterControls();
    if (signal)
        HandOver().Worker().RequestRecalc();
}

void ViewBase::CommitCenter()
{
    // Edits become effective here: UpdateCenterPosition computes from committedCenter_ alone,
    // under this same lock, so a pan or a dialog entry has no effect on the position until it is
    // committed.
    std::lock_guard lock(HandOver().SettingsLock());
    committedCenter_ = editedCenter_;
}

void ViewBase::UpdateCenterPosition()
{
    std::lock_guard lock(HandOver().SettingsLock());
    GeodeticPosition position;
    // When the centre yields no position for the view's time, the default replaces the former
    // value, so a stale position does not linger.
    if (committedCenter_.GetPosition(time_.ViewJulianDate(), position, CenterSources()))
        centerPosition_ = position;
    else
        centerPosition_ = GeodeticPosition();
}

// ---- Font ------------------------------------------------------------------------------

bool ViewBase::GetFontControls(FontSettings& font)
{
    ViewPropertyPage* page = GetOwnPage();
    if (!page)
        return true;
    // All reading goes into a copy that is assigned at the end, so a refused size leaves the
    // caller's font wholly unchanged. A control the page lacks keeps the value passed in.
    FontSettings read = font;
    if (auto* size = page->Control<QLineEdit>(ViewFont::kSizeEditId)) {
        const QString text = size->text().trimmed();
        // Empty text counts as size 0. After trimming, "-100", "12" and "100" pass, while "101"
        // and "abc" are reported on the field and refused.
        bool ok = text.isEmpty();
        const int value = ok ? 0 : text.toInt(&ok);
        if (!ok || value < -100 || value > 100) {
            page->ReportRefusal(size, Text(IDS_FIELD_FONT_SIZE), Text(IDS_RANGE_FONT_SIZE));
            return false;
        }
        read.size = value;
    }
    if (auto* face = page->Control<QComboBox>(ViewFont::kFaceComboId))
        read.faceName = face->currentText();
    if (auto* bold = page->Control<QCheckBox>(ViewFont::kBoldCheckId))
        read.bold = bold->isChecked();
    if (auto* italic = page->Control<QCheckBox>(ViewFont::kItalicCheckId))
        read.italic = italic->isChecked();
    font = read;
    return true;
}

bool ViewBase::ReadFontControls()
{
    return GetFontControls(editedFont_);
}

void ViewBase::SetFontControls(FontSettings& font)
{
    // Written back to the caller's settings, and done before the page check, so the name is filled
    // in even when there is no page.
    if (font.faceName.isEmpty())
        font.faceName = ViewFont::SystemFaceName();
    ViewPropertyPage* page = GetOwnPage();
    if (!page)
        return;
    if (auto* face = page->Control<QComboBox>(ViewFont::kFaceComboId)) {
        int index = face->findText(font.faceName, Qt::MatchExactly);
        if (index < 0) {
            // Not installed: the family the font configuration substitutes.
            const QString substitute = QFontInfo(QFont(font.faceName)).family();
            index = face->findText(substitute, Qt::MatchExactly);
        }
        // If neither the name nor its substitute is in the list, the combo box keeps its current
        // choice.
        if (index >= 0)
            face->setCurrentIndex(index);
    }
    if (auto* size = page->Control<QLineEdit>(ViewFont::kSizeEditId)) {
        // Numbers are compared, not text: with size 12 a typed "012" stays as it is. Empty text
        // fails to parse, so size 0 replaces it with "0".
        bool ok = false;
        const int shown = size->text().trimmed().toInt(&ok);
        if (!ok || shown != font.size)
            size->setText(QString::number(font.size));
    }
    if (auto* bold = page->Control<QCheckBox>(ViewFont::kBoldCheckId); bold && bold->isChecked() != font.bold)
        bold->setChecked(font.bold);
    if (auto* italic = page->Control<QCheckBox>(ViewFont::kItalicCheckId); italic && italic->isChecked() != font.italic)
        italic->setChecked(font.italic);
}
