/*
 * Builds an endless property animation that turns a control, and switches it by comparing the wish
 * with the running state, so repeating a call changes nothing.
 */
#include "ui/kit/Spin.h"

#include <QPropertyAnimation>

namespace kx {

namespace {
const QByteArray KRotation = QByteArrayLiteral("RotationAngle");
}

QPropertyAnimation* CreateSpinAnimation(QObject* control, bool start) {
    auto* animation = new QPropertyAnimation(control, KRotation, control);
    animation->setStartValue(0.0);
    animation->setEndValue(360.0);
    animation->setDuration(SpinPeriodMs);
    animation->setLoopCount(-1);
    if (start)
        animation->start();
    return animation;
}

void SetSpinning(QObject* animation, bool on) {
    auto* spin = qobject_cast<QPropertyAnimation*>(animation);
    if (!spin)
        return;
    const bool running = spin->state() == QAbstractAnimation::Running;
    if (on && !running) {
        spin->start();
    } else if (!on && running) {
        spin->stop();
        // Stopping leaves the angle where it was, so it is reset here, unless the target is
        // already gone.
        if (QObject* target = spin->targetObject())
            target->setProperty(spin->propertyName(), 0.0);
    }
}

} // namespace kx
