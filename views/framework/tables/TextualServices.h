#pragma once
// What the table views need of the application beyond ViewServices: the
// three list colours, the object launchers, the context menus and warnings.
// The application installs its implementation at start
// (SetTextualServices); until then a stand-in answers with the default
// colours and does nothing. The colours are read by the views' workers in
// their commit and warnings come from the print and save threads too;
// everything else runs on the user-interface thread.

#include "model/astro/Geometry.h"
#include "model/core/ObjectId.h"

#include <QPoint>
#include <QString>

class ViewBase;

struct TextualListColors {
    ColorRef normal = 0xFFFFFF;
    ColorRef active = 0x00FF00;
    ColorRef selected = 0xD77800;
    bool operator==(const TextualListColors&) const = default;
};

class TextualServices {
public:
    virtual ~TextualServices() = default;

    // COLOR_TEXTUAL_NORMAL, _ACTIVE and _SELECTED of the application.
    virtual TextualListColors ListColors() const = 0;
    // The object's catalogue page and its basic information.
    virtual void ShowObjectNssdcPage(ObjectId id) = 0;
    virtual void ShowObjectInformation(ObjectId id) = 0;
    // The view's menu and the object's menu at a point of the view.
    virtual void ShowViewContextMenu(ViewBase& view, const QPoint& viewPoint) = 0;
    virtual void ShowObjectContextMenu(ViewBase& view, ObjectId id, const QPoint& viewPoint) = 0;
    // A warning in the message log.
    virtual void ReportWarning(const QString& text) = 0;
};

// Installs the application's services (null: the stand-in again). The object
// must outlive every view.
void SetTextualServices(TextualServices* services);
TextualServices& CurrentTextualServices();
// The application's services are installed (false: the stand-in answers).
bool TextualServicesInstalled();
