/*
 * Carries a plug-in's properties between the live object and XML text. Saving asks the plug-in for
 * each property by index and writes its name and value as an attribute. Pushing asks again, to
 * learn each property's name and present type, then looks up the stored text, converts it and sets
 * it. Stored values are therefore matched by name and not by position.
 */
#include "tracking/RotorSettingsElement.h"

#include "plugins/common/PluginText.h"

#include "model/core/Xml.h"

#include <cctype>
#include <strings.h>

namespace {

// More properties than any controller has: a plug-in that claims more would
// keep the host asking for ever.
constexpr int kMostProperties = 4096;

struct PropertyReply {
    Variant value;
    std::string name;
};

HRESULT GetPropertyChecked(IRotorControl& plugin, int index, PropertyReply& reply)
{
    VARIANT value;
    VariantInit(&value);
    BSTR name = nullptr;
    const HRESULT hr = plugin.GetProperty(index, &value, &name);
    // Both replies are adopted before the result is looked at, so what the plug-in left in them is
    // released on the failure path too.
    Variant owned = Variant::Adopt(value);
    Bstr ownedName = Bstr::Adopt(name);
    if (FAILED(hr))
        return hr;
    reply.value = std::move(owned);
    reply.name = Utf8FromBstr(ownedName.Get());
    return S_OK;
}

HRESULT GetPropertyCount(IRotorControl& plugin, int& count)
{
    count = 0;
    const HRESULT hr = plugin.GetNumProperties(&count);
    if (FAILED(hr))
        return hr;
    // Zero is a valid count and 4096 the last one accepted; 4097 or -1 turns a successful call
    // into a failure.
    return count >= 0 && count <= kMostProperties ? S_OK : E_UNEXPECTED;
}

// Letters, digits, '_', '-', '.' and ':' after a letter or '_': a name every
// XML reader takes, so no plug-in reply can break the document.
bool IsAttributeName(const std::string& name)
{
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return false;
    for (unsigned char c : name)
        if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == ':'))
            return false;
    return name != kRotorProgIdAttribute;
}

} // namespace

pugi::xml_node FindRotorSettings(const pugi::xml_node& viewElement)
{
    for (pugi::xml_node child : viewElement.children())
        if (child.type() == pugi::node_element && strcasecmp(child.name(), kRotorSettingsElement) == 0)
            return child;
    return {};
}

bool SaveRotorSettings(pugi::xml_node& viewElement, IRotorControl& plugin, const std::string& progId)
{
    // Built apart and appended whole, so a failure leaves the view's element as it was.
    pugi::xml_document scratch;
    pugi::xml_node element = scratch.append_child(kRotorSettingsElement);
    SetAttributeText(element, kRotorProgIdAttribute, progId);
    int count = 0;
    if (FAILED(GetPropertyCount(plugin, count)))
        return false;
    for (int index = 0; index < count; ++index) {
        PropertyReply reply;
        // The attribute lookup finds names already written in this loop, so a second property of
        // the same name fails the save; one element cannot hold both.
        if (FAILED(GetPropertyChecked(plugin, index, reply)) || !IsAttributeName(reply.name) ||
            element.attribute(reply.name.c_str()))
            return false;
        Variant text;
        if (FAILED(VariantChangeType(text.Raw(), &reply.value.Get(), 0, VT_BSTR)))
            return false;
        SetAttributeText(element, reply.name.c_str(), Utf8FromBstr(text.Get().bstrVal));
    }
    // Copied because the element belongs to the scratch document, which goes away on return.
    viewElement.append_copy(element);
    return true;
}

HRESULT PushRotorSettings(const pugi::xml_node& element, IRotorControl& plugin)
{
    int count = 0;
    if (const HRESULT hr = GetPropertyCount(plugin, count); FAILED(hr))
        return hr;
    for (int index = 0; index < count; ++index) {
        PropertyReply reply;
        if (const HRESULT hr = GetPropertyChecked(plugin, index, reply); FAILED(hr))
            return hr;
        std::string stored;
        if (reply.name.empty() || !GetAttributeText(element, reply.name.c_str(), stored))
            continue;
        VARIANT textValue;
        VariantInit(&textValue);
        textValue.vt = VT_BSTR;
        textValue.bstrVal = BstrFromUtf8(stored);
        Variant value = Variant::Adopt(textValue);
        if (!value.Get().bstrVal)
            return E_OUTOFMEMORY;
        // The target type is the one the plug-in just answered with: the text "12" for a VT_I4
        // property becomes the integer 12. On failure the properties with lower indexes have
        // already been set.
        if (const HRESULT hr = value.ChangeType(reply.value.Type()); FAILED(hr))
            return hr;
        plugin.SetProperty(index, value.Get());
    }
    return S_OK;
}
