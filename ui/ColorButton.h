#pragma once
// A colour swatch: shows the chosen colour, or a backward-diagonal hatch while
// disabled. A click, Space or Enter asks for a new colour (clicked); the page
// that owns it opens the colour chooser. A screen reader hears it as a button
// (its press action clicks it) named by its accessible name, else its buddy
// label, else the control before it in its layout row: a label as it reads,
// a check box as "<its text> color" (swatches between are passed over); else
// the title of a group box around it, as Qt names a control.
// User-interface thread only.

#include "ui/ColorRefs.h"

#include <QColor>
#include <QWidget>

#include <cstdint>

class ColorButton : public QWidget {
    Q_OBJECT
public:
    explicit ColorButton(QWidget* parent = nullptr);

    // The chosen and shown colour become the colour; repainted at once.
    void SetColor(uint32_t colorRef);
    uint32_t GetColor() const { return chosen_; }
    // Enabled: shows the chosen colour again; disabled: the hatch. Then
    // enables or disables the control.
    void EnableColor(bool enable);
    // Shows the hatch (grey-text colour under window-colour lines).
    void ShowDisabled();
    // What the swatch shows now (the chosen colour, or the grey-text colour
    // while hatched) and whether it is hatched.
    QColor ShownColor() const { return shown_; }
    bool IsHatched() const { return hatched_; }

    // A screen reader names the swatch "<what> color" (mnemonic marks out).
    void NameAfter(const QString& what);

    QSize sizeHint() const override { return {64, 22}; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void RedrawNow();

    uint32_t chosen_ = 0;
    QColor shown_;
    bool hatched_ = false;
};
