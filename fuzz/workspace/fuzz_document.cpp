// Fuzzes the document reader with the engine's observer, mask and default
// readers behind it and a test view factory that reads what a view reads of
// its element (name, observer through the remap, placement).

#include "app/application/ViewFactoryRegistry.h"
#include "app/workspace/DocumentFile.h"
#include "model/core/Xml.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverRegistry.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// Passes the loading callbacks on to the observer stores and the view factories. The saving
// callbacks are empty because the fuzzer only reads documents.
class FuzzContext final : public DocumentContext {
public:
    explicit FuzzContext(ObserverRegistry& registry) : registry_(registry) {}

    void LoadDefaults(const pugi::xml_node& defaults) override
    {
        for (pugi::xml_node child : defaults.children())
            if (std::string_view(child.name()) == "DefaultObserver")
                registry_.DefaultInstance().ReadXml(child);
    }
    void MergeObservers(const pugi::xml_node& observers) override { registry_.Database().MergeFromDocument(observers); }
    void MergeHorizonMasks(const pugi::xml_node& masks) override { registry_.Masks().MergeFromDocument(masks); }
    bool CreateView(const pugi::xml_node& element) override
    {
        // The element's own name selects the factory, so an element must be called "TestView" to
        // reach MakeTestView.
        return ViewFactoryRegistry::Instance().Create(element.name(), &element);
    }
    void ClearObserverIdRemap() override { registry_.IdRemap().RemoveAll(); }
    void SaveDefaults(pugi::xml_node&) override {}
    void WriteObservers(pugi::xml_node&) override {}
    void WriteHorizonMasks(pugi::xml_node&) override {}
    void WriteViews(pugi::xml_node&) override {}
    bool IsModified() const override { return modified_; }
    void ClearModified() override { modified_ = false; }
    void Warning(const std::string&) override {}

private:
    ObserverRegistry& registry_;
    bool modified_ = false;
};

// The factory gets nothing but the element, so it finds the registry here. The pointer is set for
// the length of one input and is null otherwise.
ObserverRegistry* g_registry = nullptr;

bool MakeTestView(const pugi::xml_node* element)
{
    if (!element)
        return false;
    std::string name;
    GetAttributeText(*element, "NAME", name);
    int observer = 0;
    // Only positive numbers are translated: cast to unsigned, -1 would become 4294967295.
    if (GetAttributeInt(*element, "OBSERVER", observer) && observer > 0) {
        const uint32_t id = g_registry->IdRemap().Translate(static_cast<uint32_t>(observer));
        CSharedPtr<Observer> held = g_registry->Database().LookupRef(id);
    }
    int left = 0, right = 0;
    GetAttributeInt(*element, "LEFT", left);
    GetAttributeInt(*element, "RIGHT", right);
    // A name or a positive width is enough, so inputs can drive the reader through both accepted
    // and refused views.
    return !name.empty() || right > left;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The factory registry outlives a single input, so the static makes the registration happen
    // once per process.
    static bool registered = [] {
        ViewFactoryRegistry::Instance().Register("TestView", MakeTestView);
        return true;
    }();
    (void)registered;
    ObserverRegistry registry;
    g_registry = &registry;
    FuzzContext context(registry);
    ReadDocumentText(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.skv", context);
    // The observer renumbering belongs to one document. Whatever the input, the reader must leave
    // it empty, or the next document's observer numbers would be translated by it.
    if (registry.IdRemap().GetCount() != 0)
        __builtin_trap();
    // The registry is a local about to be destroyed, so the pointer must not outlast it.
    g_registry = nullptr;
    return 0;
}
