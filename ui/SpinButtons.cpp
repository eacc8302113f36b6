/*
 * Steps the number in a line edit from two arrow buttons or from the Up and Down keys, which an
 * event filter takes from the edit. Both routes go through OnRepeat, which picks the step size
 * from the time on held_, and then StepBy, which reads, clamps and rewrites the text. No number is
 * kept here: the edit's text is the only state, read afresh at each step.
 */
#include "ui/SpinButtons.h"

#include "model/core/Numbers.h"
#include "ui/AppText.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
constexpr qint64 kAccelerateAfterMs = 1000;
qint64 accelerateAfterMs = kAccelerateAfterMs;
} // namespace

void SpinButtons::SetAccelerateAfterMsForTesting(qint64 ms)
{
    accelerateAfterMs = ms > 0 ? ms : kAccelerateAfterMs;
}

SpinButtons::SpinButtons(QLineEdit* buddy, int minimum, int maximum, int step, int acceleratedStep, QWidget* parent)
    : QWidget(parent), buddy_(buddy), minimum_(minimum), maximum_(maximum), step_(step),
      acceleratedStep_(acceleratedStep)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Each button takes half the edit's preferred height so that the pair matches it, but never
    // less than 10 pixels.
    const int height = std::max(buddy->sizeHint().height() / 2, 10);
    for (QToolButton** button : {&up_, &down_}) {
        *button = new QToolButton(this);
        (*button)->setArrowType(button == &up_ ? Qt::UpArrow : Qt::DownArrow);
        (*button)->setAccessibleName(AccessibleText(button == &up_ ? IDS_SPIN_INCREASE : IDS_SPIN_DECREASE));
        (*button)->setAutoRepeat(true);
        (*button)->setAutoRepeatDelay(400);
        (*button)->setAutoRepeatInterval(60);
        (*button)->setFocusPolicy(Qt::NoFocus);
        (*button)->setFixedSize(18, height);
        layout->addWidget(*button);
    }
    connect(up_, &QToolButton::pressed, this, [this] { held_.start(); });
    connect(down_, &QToolButton::pressed, this, [this] { held_.start(); });
    connect(up_, &QToolButton::clicked, this, [this] { OnRepeat(+1); });
    connect(down_, &QToolButton::clicked, this, [this] { OnRepeat(-1); });
    buddy_->installEventFilter(this);
}

void SpinButtons::OnRepeat(int direction)
{
    // Until the first press the timer is invalid and the normal step applies.
    const bool accelerated = held_.isValid() && held_.elapsed() >= accelerateAfterMs;
    StepBy(direction, accelerated ? acceleratedStep_ : step_);
}

void SpinButtons::StepBy(int direction, int size)
{
    const std::string text = buddy_->text().toStdString();
    // The position is the buddy's number rounded down (-2.5 stands at -3);
    // no number, or one that is not finite, stands at 0.
    double position = std::floor(CStrToD(text.c_str()));
    if (!std::isfinite(position))
        position = 0;
    // The sum is made in double, so a large step cannot overflow int before the clamp. With a
    // range of 0 to 100, 98 stepped up by 5 gives 100, and a typed 500 stepped down by 1 also
    // lands on 100.
    position = std::clamp(position + direction * static_cast<double>(size), static_cast<double>(minimum_),
                          static_cast<double>(maximum_));
    const long value = static_cast<long>(position);
    buddy_->setText(QString::number(value));
    buddy_->setFocus();
    buddy_->selectAll();
}

bool SpinButtons::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == buddy_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            // Only the first key press starts the timer. Restarting it on auto-repeat events would
            // keep the elapsed time short, and the accelerated step would not be reached.
            if (!key->isAutoRepeat())
                held_.start();
            OnRepeat(key->key() == Qt::Key_Up ? +1 : -1);
            // The key is consumed here, so the edit does not handle it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
