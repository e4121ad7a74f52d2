/*
 * Turns start arguments, client sizes and text measurements into plain values that the caller
 * applies. Nothing is kept between calls, so equal input gives equal results as long as the
 * theme's metrics stay the same. The command line yields the inputs for the start page and the
 * window size. The toast functions form a chain: the width gives the wrap width, the text wrapped
 * at that width gives the height, and the height gives the top.
 */
#include "ui/MainRules.h"

#include "core/Text.h"
#include "ui/kit/Theme.h"

#include <algorithm>

namespace kx {

namespace {

constexpr int KPhoneWidth = 400;
constexpr int KPhoneHeight = 860;
constexpr int KPhoneMinWidth = 320;
constexpr int KDesktopWidth = 1360;
constexpr int KDesktopHeight = 880;
constexpr int KDesktopMinWidth = 640;
constexpr int KMinHeight = 480;

// The argument without its leading run of '-' and '/'.
QString StripSwitchPrefix(const QString& argument) {
    qsizetype start = 0;
    // Strips a run of any length, so "--demo", "/demo" and "demo" read alike. Only the front is
    // touched: in "--data=/tmp/x" the value keeps its slash.
    while (start < argument.size() && (argument[start] == u'-' || argument[start] == u'/'))
        ++start;
    return argument.mid(start);
}

// The value after a prefix matched in any letter case.
bool TakeValue(const QString& word, const QString& prefix, QString& value) {
    // Without a match value stays as it was, so the caller can try one prefix after another with
    // the same variable.
    if (!StartsWithAscii(word, prefix))
        return false;
    value = word.mid(prefix.size());
    return true;
}

QPoint ParseSize(const QString& text) {
    // "1024x768" gives (1024, 768), "1024x" gives (1024, 0), and text without an "x" gives (0, 0).
    // WindowSize turns down such zeros because they lie below its minimum.
    const qsizetype x = text.indexOf(u'x');
    if (x < 0)
        return QPoint();
    bool ok = false;
    int width = text.left(x).trimmed().toInt(&ok);
    if (!ok)
        width = 0;
    int height = text.mid(x + 1).trimmed().toInt(&ok);
    if (!ok)
        height = 0;
    return QPoint(width, height);
}

} // namespace

TKXCommandLine ParseCommandLine(const QStringList& arguments) {
    TKXCommandLine result;
    // The form factor is known before anything else is read, as the other options may depend on it.
    for (const QString& argument : arguments) {
        if (SameAscii(StripSwitchPrefix(argument), u"mobile"))
            result.Mobile = true;
    }
    // Words that match no option are skipped without an error, and so is "mobile" here, since the
    // first pass has already taken it.
    for (const QString& argument : arguments) {
        const QString word = StripSwitchPrefix(argument);
        QString value;
        if (TakeValue(word, QStringLiteral("data="), value))
            result.DataDir = value;
        else if (SameAscii(word, u"demo"))
            result.Demo = true;
        else if (TakeValue(word, QStringLiteral("page="), value))
            result.StartPage = value;
        else if (TakeValue(word, QStringLiteral("lang="), value))
            result.Language = value;
        else if (TakeValue(word, QStringLiteral("size="), value))
            result.Size = ParseSize(value);
    }
    return result;
}

std::vector<TKXStartStep> StartPageSteps(bool started, bool hasVehicle, const QString& startPage,
                                         bool mobile) {
    using S = TKXStartStep;
    // Tested before hasVehicle, so a failed start shows the error page whatever the other
    // arguments say.
    if (!started)
        return {S{S::skNavigate, QStringLiteral("welcome"), QStringLiteral("error")}};
    if (!hasVehicle)
        return {S{S::skNavigate, QStringLiteral("welcome"), QString()}};
    const S overview{S::skNavigate, QStringLiteral("overview"), QString()};
    if (startPage.isEmpty())
        return {overview};
    // Only the first colon separates: "vehicle:7" becomes route "vehicle" with parameter "7",
    // while any further colon stays in the parameter.
    const qsizetype colon = startPage.indexOf(u':');
    const QString route = colon < 0 ? startPage : startPage.left(colon);
    const QString param = colon < 0 ? QString() : startPage.mid(colon + 1);
    // The overview goes first so that the pushed page has a root to return to. "vehicle:7" gives
    // two steps, plain "vehicle" only the single navigation at the end.
    if (route.endsWith(QStringLiteral("_edit")) || (route == QStringLiteral("vehicle") && !param.isEmpty()))
        return {overview, S{S::skPush, route, param}};
    if (route == QStringLiteral("about") && !mobile)
        return {overview, S{S::skNavigate, route, QString()}};
    return {S{S::skNavigate, route, param}};
}

QSize WindowSize(bool mobile, const QPoint& requested) {
    const int minWidth = mobile ? KPhoneMinWidth : KDesktopMinWidth;
    // Both sides must reach their minimum, otherwise the whole request is dropped rather than
    // clamped. On the desktop 1000 x 400 fails on its height and gives 1360 x 880, not 1000 x 480.
    if (requested.x() >= minWidth && requested.y() >= KMinHeight)
        return QSize(requested.x(), requested.y());
    return mobile ? QSize(KPhoneWidth, KPhoneHeight) : QSize(KDesktopWidth, KDesktopHeight);
}

QSizeF OverlayPanelSize(bool mobile, double width, double height, const QSizeF& client) {
    // The requested width is ignored here; only the height is taken from the request, capped by
    // the client height.
    if (mobile)
        return QSizeF(client.width(), std::min(height, client.height() - TKXTheme::Overlay.SheetTopGap));
    return QSizeF(std::min(width, client.width() - TKXTheme::Overlay.DialogSideGap),
                  std::min(height, client.height() - TKXTheme::Overlay.DialogTopGap));
}

double ConfirmPanelWidth(double clientWidth) {
    return std::min(clientWidth - TKXTheme::Overlay.DialogSideGap, TKXTheme::Overlay.ConfirmWidth);
}

double ToastWidth(double clientWidth, double textWidth) {
    return std::min(clientWidth - TKXTheme::Toast.SideGap, textWidth + TKXTheme::Toast.TextExtra);
}

double ToastWrapWidth(double toastWidth) {
    // The lower bound keeps a very narrow toast from wrapping its text at a tiny or negative
    // width.
    return std::max(TKXTheme::Toast.MinWrap, toastWidth - TKXTheme::Toast.WrapInset);
}

double ToastHeight(double textHeight) {
    // The minimum applies to the text part alone, and the padding is added afterwards, so even a
    // one-line toast gets its full padding.
    return std::max(TKXTheme::Toast.MinText, textHeight + 2) + TKXTheme::Toast.PaddingY;
}

double ToastTop(double clientHeight, double toastHeight, double tabBarHeight) {
    // A height of 0 stands for no tab bar. With one, the bar's height and the toast's own height
    // are both taken off, as the result is the top edge, not the bottom.
    if (tabBarHeight > 0)
        return clientHeight - tabBarHeight - toastHeight - TKXTheme::Toast.AboveTabBar;
    return clientHeight - toastHeight - TKXTheme::Toast.AboveBottom;
}

QString WindowCaption(const QString& pageTitle) {
    const QString product = QStringLiteral("Karvex");
    return pageTitle.isEmpty() ? product : product + QStringLiteral(" – ") + pageTitle;
}

} // namespace kx
