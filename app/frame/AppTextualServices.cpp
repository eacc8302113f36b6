/*
 * Connects the table views to the application's colours and to free functions for object pages and
 * warnings. Context menu requests go straight back to the view that made them.
 */
#include "app/frame/AppTextualServices.h"

#include "app/application/SkyvaneApp.h"
#include "app/dialogs/DialogHelpers.h"
#include "model/core/Report.h"
#include "views/framework/ViewBase.h"

AppTextualServices& AppTextualServices::Instance()
{
    static AppTextualServices services;
    return services;
}

TextualListColors AppTextualServices::ListColors() const
{
    // Workers read these in their commit; the values are plain words that
    // the settings dialog replaces whole.
    TextualListColors colors;
    // Without an application the colours keep the defaults of TextualListColors.
    if (const CSkyvaneApp* app = CSkyvaneApp::Instance()) {
        colors.normal = static_cast<ColorRef>(app->GetColorTextualNormal());
        colors.active = static_cast<ColorRef>(app->GetColorTextualActive());
        colors.selected = static_cast<ColorRef>(app->GetColorTextualSelected());
    }
    return colors;
}

// The leading :: selects the free function; without it this member would call itself without end.
// The same holds for ShowObjectInformation.
void AppTextualServices::ShowObjectNssdcPage(ObjectId id) { ::ShowObjectNssdcPage(id); }

void AppTextualServices::ShowObjectInformation(ObjectId id) { ::ShowObjectInformation(id); }

void AppTextualServices::ShowViewContextMenu(ViewBase& view, const QPoint& viewPoint)
{
    view.ShowViewContextMenu(viewPoint);
}

void AppTextualServices::ShowObjectContextMenu(ViewBase& view, ObjectId id, const QPoint& viewPoint)
{
    // The view takes the object first and the point second, the reverse of this method's last two
    // parameters.
    view.ShowObjectContextMenu(id, viewPoint);
}

void AppTextualServices::ReportWarning(const QString& text) { ::ReportWarning(text.toStdString()); }
