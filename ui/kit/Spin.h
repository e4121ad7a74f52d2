#pragma once
// The one spinning animation of the program: a control (a sync or refresh icon) turning about its
// centre, started and stopped at will.

#include <QObject>

class QPropertyAnimation;

namespace kx {

// A looping turn of the control's "RotationAngle" property from 0 to 360 degrees every SpinPeriodMs,
// owned by the control (it dies with it); started at once with start. The control must have that
// property (TKXIcon has). The caller keeps the answer to switch it with SetSpinning. Main thread only.
QPropertyAnimation* CreateSpinAnimation(QObject* control, bool start);

// Starts a stopped spin or stops a running one; stopping turns the control back upright (angle 0).
// Switching a running spin on again keeps it where it is. Anything that is not a property animation,
// and nullptr, is left alone.
void SetSpinning(QObject* animation, bool on);

inline constexpr int SpinPeriodMs = 1400;

} // namespace kx
