#pragma once
// An up-down control for a digits-only edit (its buddy): each step reads the
// buddy's number, adds the step and writes the result clamped to the range.
// Holding a button (or the Up and Down keys in the buddy) repeats, and after
// one second of holding the larger step is used. The buddy's text may stay
// empty or out of range until a step is taken, so the page reads exactly what
// was typed. User-interface thread only.

#include <QElapsedTimer>
#include <QWidget>

class QLineEdit;
class QToolButton;

class SpinButtons : public QWidget {
    Q_OBJECT
public:
    SpinButtons(QLineEdit* buddy, int minimum, int maximum, int step, int acceleratedStep, QWidget* parent = nullptr);

    int Minimum() const { return minimum_; }
    int Maximum() const { return maximum_; }
    // One step up (+1) or down (-1) with the given size.
    void StepBy(int direction, int size);
    // Tests shorten the hold before the larger step (0: one second again).
    static void SetAccelerateAfterMsForTesting(qint64 ms);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnRepeat(int direction);

    QLineEdit* buddy_;
    int minimum_, maximum_, step_, acceleratedStep_;
    QToolButton* up_;
    QToolButton* down_;
    QElapsedTimer held_;
};
