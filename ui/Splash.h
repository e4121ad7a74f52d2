#pragma once
// The branded window shown while the program starts: logo, name, a progress bar with a status text,
// kept on screen for a minimum time.

#include "ui/kit/Control.h"

#include <QString>

namespace kx {

// The version the splash, the more page and the about page show, its build number, and the
// publisher's name and notice (never translated).
inline const QString KProgramVersion = QStringLiteral("1.0.0");
inline constexpr int KProgramBuild = 56;
inline const QString KPublisherName = QStringLiteral("Velteric GmbH");
inline const QString KPublisherNotice = QStringLiteral("© 2026 Velteric GmbH");

// The bar's width for a fraction of the track: the fraction clamped to 0..1, never under 20 units.
double SplashBarWidth(double trackWidth, double fraction);
// How long the splash must still stay after elapsedMs on screen, for a minimum of 900 ms.
int SplashRemainingMs(qint64 elapsedMs);

// Loads the fonts; then, only when no splash is shown, builds the splash window, shows it and lets
// the platform paint it. Main thread only.
void ShowSplash();
// Shows text under the bar and sets the bar to fraction of the track; nothing without a splash.
void SplashProgress(const QString& text, double fraction);
// Hides and frees the splash, first blocking the main thread until it was shown for 900 ms; nothing
// without a splash. A later ShowSplash builds a new one.
void CloseSplash();

// The splash window while one is shown (for tests and screenshots); nullptr otherwise.
QWidget* SplashWindow();
// The status label and the bar of the shown splash; nullptr without one.
TKXLabel* SplashStatusLabel();
TKXRectangle* SplashBar();

} // namespace kx
