#include "views/graphics/ViewProjection.h"

#include "model/core/Numbers.h"
#include "model/core/Xml.h"
#include "views/framework/properties/ViewPropertyPage.h"

#include <QLineEdit>

#include <algorithm>

int ScaleSymbolSize(long long base, int width)
{
    const long long size = ClampSymbolSize(base) + 2LL * std::max(width, 0) / 800;
    return static_cast<int>(std::max<long long>(size, 1));
}

ViewProjection::ViewProjection(QWidget* parent) : ViewBase(parent) {}

bool ViewProjection::ExecuteCommand(const QString& arguments, QString& reply)
{
    if (overlays_.Execute(arguments.toStdString()) == MapOverlays::Outcome::Succeeded)
        return true;
    return ViewBase::ExecuteCommand(arguments, reply);
}

SymbolSizeOffsets ViewProjection::EditedSymbolSizes() const
{
    std::lock_guard lock(InstanceGroupLock());
    return editedSymbolSizes_;
}

void ViewProjection::SetEditedSymbolSizes(const SymbolSizeOffsets& sizes)
{
    std::lock_guard lock(InstanceGroupLock());
    editedSymbolSizes_.satelliteSymbolSize = ClampSymbolSize(sizes.satelliteSymbolSize);
    editedSymbolSizes_.observerSymbolSize = ClampSymbolSize(sizes.observerSymbolSize);
}

namespace {

QLineEdit* OwnPageEdit(ViewBase& view, int id)
{
    ViewPropertyPage* page = view.GetOwnPage();
    return page ? page->findChild<QLineEdit*>(QString::number(id)) : nullptr;
}

void SetEditNumber(QLineEdit* edit, int value)
{
    if (edit && CStrToL(edit->text().toStdString().c_str()) != value)
        edit->setText(QString::number(value));
}

} // namespace

void ViewProjection::SetSatelliteSymbolSizeControl(const SymbolSizeOffsets& sizes)
{
    SetEditNumber(OwnPageEdit(*this, kSatelliteSymbolSizeEdit), sizes.satelliteSymbolSize);
}

void ViewProjection::SetObserverSymbolSizeControl(const SymbolSizeOffsets& sizes)
{
    SetEditNumber(OwnPageEdit(*this, kObserverSymbolSizeEdit), sizes.observerSymbolSize);
}

void ViewProjection::ReadSymbolSizeControls()
{
    SymbolSizeOffsets sizes = EditedSymbolSizes();
    if (QLineEdit* e = OwnPageEdit(*this, kSatelliteSymbolSizeEdit))
        sizes.satelliteSymbolSize = ClampSymbolSize(CStrToL(e->text().toStdString().c_str()));
    if (QLineEdit* e = OwnPageEdit(*this, kObserverSymbolSizeEdit))
        sizes.observerSymbolSize = ClampSymbolSize(CStrToL(e->text().toStdString().c_str()));
    SetEditedSymbolSizes(sizes);
}

void ViewProjection::SaveProjectionProperties(pugi::xml_node& properties)
{
    {
        std::lock_guard lock(InstanceGroupLock());
        SetAttributeInt(properties, "SYMBOL_SIZE_SATELLITES", editedSymbolSizes_.satelliteSymbolSize);
        SetAttributeInt(properties, "SYMBOL_SIZE_OBSERVERS", editedSymbolSizes_.observerSymbolSize);
    }
    Time().SaveTimeOffset(properties);
    SaveFont(properties);
    std::lock_guard lock(InstanceGroupLock());
    EditedCenter().WriteXml(properties);
}

void ViewProjection::LoadProjectionProperties(const pugi::xml_node& properties)
{
    {
        std::lock_guard lock(InstanceGroupLock());
        int size = 0;
        if (GetAttributeInt(properties, "SYMBOL_SIZE_SATELLITES", size))
            editedSymbolSizes_.satelliteSymbolSize = ClampSymbolSize(size);
        if (GetAttributeInt(properties, "SYMBOL_SIZE_OBSERVERS", size))
            editedSymbolSizes_.observerSymbolSize = ClampSymbolSize(size);
    }
    Time().LoadTimeOffset(properties);
    LoadFont(properties);
    std::lock_guard lock(InstanceGroupLock());
    EditedCenter().ReadXml(properties);
}
