#pragma once
// The main window's decisions as pure functions: the command line, the start page, the window size
// and the geometry of overlays and toasts. Nothing here touches a widget.

#include <QPoint>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <vector>

namespace kx {

// The options of one program start. Every argument may be preceded by dashes or slashes; names
// and prefixes match in any letter case; a later argument of a kind overrides an earlier one.
struct TKXCommandLine {
    bool Mobile = false; // "mobile"
    QString DataDir;     // "data=" folder, as given; empty when absent or empty
    bool Demo = false;   // "demo"
    QString StartPage;   // "page=" route, optionally ":" and a parameter
    QString Language;    // "lang=" code
    QPoint Size;         // "size=" width "x" height (lower-case x); unreadable numbers are 0
};
TKXCommandLine ParseCommandLine(const QStringList& arguments);

// One step of showing the start page.
struct TKXStartStep {
    enum TKind { skNavigate, skPush };
    TKind Kind = skNavigate;
    QString Route;
    QString Param;
    bool operator==(const TKXStartStep&) const = default;
};
// The steps that show the start page: the welcome page (with "error" when the database is not
// open) unless there is a current vehicle; then the overview, or the page of startPage, where editor
// routes and a vehicle with a parameter are pushed over the overview and "about" on the desktop opens
// over it as a dialog.
std::vector<TKXStartStep> StartPageSteps(bool started, bool hasVehicle, const QString& startPage,
                                         bool mobile);

// The window size: 400 x 860 on the phone, 1360 x 880 on the desktop, or the requested size when it
// reaches 320 x 480 (phone) or 640 x 480 (desktop).
QSize WindowSize(bool mobile, const QPoint& requested);

// The size of an overlay panel asked for as width x height in a window of that client size: the
// phone's bottom sheet spans the width and leaves 48 above it, the desktop's dialog keeps 20 on the
// sides and 30 above and below.
QSizeF OverlayPanelSize(bool mobile, double width, double height, const QSizeF& client);
// The width of a confirmation panel above a dialog (desktop): 440, or the client width less 40.
double ConfirmPanelWidth(double clientWidth);

// A toast as wide as its text plus 48, at most the client width less 32.
double ToastWidth(double clientWidth, double textWidth);
// The width at which a toast's text wraps.
double ToastWrapWidth(double toastWidth);
// A toast's height from the height of its wrapped text.
double ToastHeight(double textHeight);
// The toast's top: 16 above a visible tab bar (height > 0), else 24 above the window's bottom edge.
double ToastTop(double clientHeight, double toastHeight, double tabBarHeight);

// The window caption for a page title.
QString WindowCaption(const QString& pageTitle);

} // namespace kx
