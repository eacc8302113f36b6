/*
 * Manages the property sheet of one view: making it on demand, rebuilding, titling and showing it,
 * and answering the edit commands. PropertySheet creates the sheet and keeps it in sheet_; methods
 * that only adjust a sheet do nothing while there is none. Showing goes through the view services,
 * which hold the visibility mode and switch between the views' sheets.
 */
#include "views/framework/properties/ViewSheet.h"

#include "views/framework/ViewBase.h"
#include "views/framework/ViewServices.h"
#include "views/framework/properties/ViewProperties.h"
#include "views/framework/properties/ViewPropertyPage.h"
#include "views/framework/ShownText.h"

CViewProperties* ViewSheet::ExistingPropertySheet() const
{
    // The cast holds because PropertySheet stores nothing but a CViewProperties here.
    return static_cast<CViewProperties*>(sheet_.data());
}

CViewProperties* ViewSheet::PropertySheet()
{
    if (!sheet_) {
        auto* sheet = new CViewProperties(&view_);
        // Stored before the pages are attached, so a nested call to PropertySheet finds this sheet
        // instead of making a second one.
        sheet_ = sheet;
        sheet->AttachView(&view_);
        UpdateSheetTitle();
    }
    return ExistingPropertySheet();
}

void ViewSheet::DestroyPropertySheet()
{
    delete ExistingPropertySheet();
    sheet_ = nullptr;
}

void ViewSheet::UpdateSheetTitle()
{
    if (!sheet_)
        return;
    const QString prefix = view_.GetTitlePrefix();
    // Prefix P and name N give "P [N]".
    sheet_->setWindowTitle(view_.Name().isEmpty() ? prefix : QStringLiteral("%1 [%2]").arg(prefix, ShownName(view_.Name())));
}

void ViewSheet::MoveSheetToFrame()
{
    if (!sheet_)
        return;
    // Read before the sheet is destroyed, since the new one starts with its own tab choice.
    const int active = ExistingPropertySheet()->ActiveIndex();
    DestroyPropertySheet();
    CViewProperties* sheet = PropertySheet();
    sheet->SetActivePage(active);
    sheet->ReloadPages();
    UpdateSheetTitle();
    // The mode stays as it is, and page -1 keeps the tab restored above.
    ShowProperties(false, -1, false);
}

void ViewSheet::HidePropertySheet()
{
    if (CViewProperties* sheet = ExistingPropertySheet())
        sheet->HideSheet();
}

void ViewSheet::ShowPropertySheet(bool restore)
{
    if (!CurrentViewServices().IsViewPropertiesVisible())
        return;
    PropertySheet()->ShowSheet(restore);
}

void ViewSheet::ShowProperties(bool switchModeOn, int page, bool restore)
{
    if (switchModeOn)
        CurrentViewServices().SetViewPropertiesVisible(true);
    CurrentViewServices().SwitchViewProperties(&view_, restore);
    CViewProperties* sheet = PropertySheet();
    if (page >= 0 && page < sheet->PageCount())
        sheet->SetActivePage(page);
}

bool ViewSheet::IsOwnPageInitialized()
{
    ViewPropertyPage* page = view_.GetOwnPage();
    return page && page->IsInitialized();
}

bool ViewSheet::OnCommand(int commandId)
{
    switch (commandId) {
    // The own page is attached first, so index 0 is that page when the view has one.
    case command_id::kEditView: ShowProperties(true, 0, true); return true;
    case command_id::kEditViewSatellites:
    case command_id::kEditViewObservers: {
        ViewPropertyPage* page =
            commandId == command_id::kEditViewSatellites ? view_.GetSatellitesPage() : view_.GetObserversPage();
        // Still reported as handled, although there is nothing to show.
        if (!page)
            return true;
        CViewProperties* sheet = PropertySheet();
        // Searched for because optional pages shift the index: satellites are at 1 behind an own
        // page, at 0 without one.
        int index = -1;
        for (int i = 0; i < sheet->PageCount(); ++i)
            if (sheet->Page(i) == page)
                index = i;
        ShowProperties(true, index, true);
        // Comes after showing, because a page is filled when it is first shown.
        page->SelectAll();
        return true;
    }
    default: return false;
    }
}

bool ViewSheet::UpdateCommand(int commandId, bool& enabled, bool& checked) const
{
    checked = false;
    switch (commandId) {
    case command_id::kEditView: enabled = true; return true;
    case command_id::kEditViewSatellites: enabled = view_.Capabilities().satellitesPage; return true;
    case command_id::kEditViewObservers: enabled = view_.Capabilities().observersPage; return true;
    default: return false;
    }
}
