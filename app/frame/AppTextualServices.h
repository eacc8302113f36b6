#pragma once
// What the table views need of the running program: the application's list
// colours, the object launchers, the views' own context menus and the
// message log. InstallShellTools installs it.

#include "views/framework/tables/TextualServices.h"

class AppTextualServices final : public TextualServices {
public:
    TextualListColors ListColors() const override;
    void ShowObjectNssdcPage(ObjectId id) override;
    void ShowObjectInformation(ObjectId id) override;
    void ShowViewContextMenu(ViewBase& view, const QPoint& viewPoint) override;
    void ShowObjectContextMenu(ViewBase& view, ObjectId id, const QPoint& viewPoint) override;
    void ReportWarning(const QString& text) override;

    static AppTextualServices& Instance();
};
