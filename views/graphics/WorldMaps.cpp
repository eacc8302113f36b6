#include "views/graphics/WorldMaps.h"

#include "ui/AppText.h"

namespace {

// The constructor's common end: the help topic, then the saved element.
template <class View>
void Initialise(View& view, const char* helpTopic, const pugi::xml_node* element)
{
    view.SetHelpTopic(QString::fromLatin1(helpTopic));
    if (element)
        view.LoadFromXml(*element);
}

template <class View>
bool Make(const pugi::xml_node* element)
{
    return ViewBase::PlaceViewInFrame(new View(element));
}

} // namespace

ViewCylindrical::ViewCylindrical(const pugi::xml_node* element)
{
    Initialise(*this, "ViewsCylindrical.htm", element);
}

QString ViewCylindrical::GetTitlePrefix() const
{
    return Text(IDS_VIEW_CYLINDRICAL_TITLE);
}

bool ViewCylindrical::CreateView(const pugi::xml_node* element)
{
    return Make<ViewCylindrical>(element);
}

ViewElliptical::ViewElliptical(const pugi::xml_node* element)
{
    Initialise(*this, "ViewsElliptical.htm", element);
}

QString ViewElliptical::GetTitlePrefix() const
{
    return Text(IDS_VIEW_ELLIPTICAL_TITLE);
}

bool ViewElliptical::CreateView(const pugi::xml_node* element)
{
    return Make<ViewElliptical>(element);
}

ViewRobinson::ViewRobinson(const pugi::xml_node* element)
{
    Initialise(*this, "ViewsRobinson.htm", element);
}

QString ViewRobinson::GetTitlePrefix() const
{
    return Text(IDS_VIEW_ROBINSON_TITLE);
}

bool ViewRobinson::CreateView(const pugi::xml_node* element)
{
    return Make<ViewRobinson>(element);
}

ViewSinusoidal::ViewSinusoidal(const pugi::xml_node* element)
{
    Initialise(*this, "ViewsSinusoidal.htm", element);
}

QString ViewSinusoidal::GetTitlePrefix() const
{
    return Text(IDS_VIEW_SINUSOIDAL_TITLE);
}

bool ViewSinusoidal::CreateView(const pugi::xml_node* element)
{
    return Make<ViewSinusoidal>(element);
}

void RegisterGraphicViews(const std::function<void(const std::string& elementName, GraphicViewMaker maker)>& add)
{
    add("ViewCylindrical", &ViewCylindrical::CreateView);
    add("ViewElliptical", &ViewElliptical::CreateView);
    add("ViewRobinson", &ViewRobinson::CreateView);
    add("ViewSinusoidal", &ViewSinusoidal::CreateView);
}
