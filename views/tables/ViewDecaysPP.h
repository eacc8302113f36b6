#pragma once
// The decays view's own page: the span for re-entries and the update
// period, whether the GP Data Updates tool's Space-Track login is used, the
// view's own user name and password (edits enabled only while that box is
// clear), the view's name and its font (no size, no time offset).
//
// The password edit is a password field: its text is never shown, copied or
// dragged out. User-interface thread only.

#include "views/framework/properties/ViewPropertyPage.h"
#include "views/tables/DecaySettings.h"

#include <QSpinBox>

class QCheckBox;
class QLineEdit;

// A spin box whose arrows stay inside the page's range while its value may
// hold what a document or the default put there (the span's default, 100,
// lies above the arrows' 99).
class DecaySpinBox final : public QSpinBox {
    Q_OBJECT
public:
    DecaySpinBox(int stepMinimum, int stepMaximum, int valueMaximum, QWidget* parent = nullptr);
    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;

private:
    int stepMinimum_;
    int stepMaximum_;
};

class ViewDecaysPP final : public ViewPropertyPage {
    Q_OBJECT
public:
    static constexpr int kSpanEditId = 1160;
    static constexpr int kPeriodEditId = 1241;
    static constexpr int kUseToolLoginId = 1257;
    static constexpr int kUserEditId = 1023;
    static constexpr int kPasswordEditId = 1024;

    explicit ViewDecaysPP(ViewBase* view);

    // The view's edited settings into the controls and back.
    void WriteControls(const DecaySettings& settings);
    void ReadControls(DecaySettings& settings) const;

private:
    void OnChanged();
    void EnableLoginEdits();

    DecaySpinBox* span_ = nullptr;
    DecaySpinBox* period_ = nullptr;
    QCheckBox* useToolLogin_ = nullptr;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
};
