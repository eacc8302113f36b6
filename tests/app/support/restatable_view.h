#pragma once
// A test view that changes what it states (ViewCapabilities) as the test
// goes, where a real view states it once in its constructor.

#include "views/framework/ViewBase.h"

template <class View>
class RestatableView : public View {
public:
    using View::View;

    template <class Change>
    void Restate(Change change)
    {
        ViewCapabilities capabilities = this->Capabilities();
        change(capabilities);
        this->SetCapabilities(capabilities);
    }
};
