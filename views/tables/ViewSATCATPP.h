#pragma once
// The SATCAT box-score view's own page: name, the box score shown ("Global"
// first, then the local one under the application's title), and the font
// face, bold and italic. The time offset is shown disabled: the view has no
// time of its own. User-interface thread only.

#include "views/framework/properties/ViewPropertyPage.h"

class QComboBox;

class ViewSATCATPP final : public ViewPropertyPage {
    Q_OBJECT
public:
    static constexpr int kSourceComboId = 1251;

    explicit ViewSATCATPP(ViewBase* view);

    // Selects the entry of the box score.
    void SetGlobal(bool global);
    // True unless the local box score is selected.
    bool GetGlobal() const;
    QComboBox* SourceCombo() const { return source_; }

private:
    void FillSourceCombo();

    QComboBox* source_ = nullptr;
};
