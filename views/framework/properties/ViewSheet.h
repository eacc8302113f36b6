#pragma once
// A view's property sheet as the view holds it: made hidden on first use
// with the view's pages (CViewProperties), titled after the view, shown and
// hidden as the main frame's view-properties mode says, made again when the
// view changes frames, and destroyed before the view (its pages are the
// view's); and the commands that open it on a page (32821-32823).
// User-interface thread only.

#include "views/framework/ViewPart.h"

#include <QPointer>
#include <QWidget>

class CViewProperties;
class ViewBase;

class ViewSheet : public ViewPart {
public:
    explicit ViewSheet(ViewBase& view) : ViewPart(view) {}

    // The sheet, made hidden (with the view's pages) on first use.
    CViewProperties* PropertySheet();
    // Null until PropertySheet made it.
    CViewProperties* ExistingPropertySheet() const;
    // The sheet goes before the view (its pages are the view's).
    void DestroyPropertySheet();
    // "prefix" or "prefix [name]".
    void UpdateSheetTitle();
    // After the view changed frames: the sheet is made again and shown when
    // the view-properties mode is on.
    void MoveSheetToFrame();
    void HidePropertySheet();
    // Shows the sheet while the view-properties mode is on.
    void ShowPropertySheet(bool restore);
    // The mode switched on when asked, this view's sheet shown and the others
    // hidden, and the page selected when it is one of the sheet's.
    void ShowProperties(bool switchModeOn, int page, bool restore);
    bool IsOwnPageInitialized();
    // Edit (32821) and Edit satellites / observers (32822, 32823): run and
    // enable; false for any other command.
    bool OnCommand(int commandId);
    bool UpdateCommand(int commandId, bool& enabled, bool& checked) const;

private:
    QPointer<QWidget> sheet_; // a CViewProperties
};
