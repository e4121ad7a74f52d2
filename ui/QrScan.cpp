/*
 * Draws QR codes and reads them back from picture files. For display, ShowQrOverlay sizes a card
 * to the window and puts in it a TKXQrView, which asks QrGeometry for a placement on whole device
 * pixels each time it paints. For reading, ScanSyncQr has a file chosen and turned into a grey
 * image, StartDecode passes that to a background run, and the result returns to the main thread to
 * be parsed as a sync link. Two process-wide values tie this together: the overlay now open, and a
 * busy flag that keeps ScanSyncQr from starting while a decode runs.
 */
#include "ui/QrScan.h"

#include "core/Lang.h"
#include "sync/SyncLink.h"
#include "ui/FilePick.h"
#include "ui/Page.h"
#include "ui/Photos.h"
#include "ui/QrScanLook.h"
#include "ui/kit/Background.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Routines.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace kx {

namespace {

namespace look = QrScanLook;

// Limit for the longer side of a picked picture when it is loaded; the decoder gets its own,
// smaller limit below.
constexpr int KMaxPictureSide = 2400;
constexpr int KDecodeMaxSide = 1600;

// A QPointer, so it also turns null when the overlay is destroyed along with its window.
QPointer<TKXQrOverlay>& Current() {
    static QPointer<TKXQrOverlay> overlay;
    return overlay;
}

// One flag for the whole process, without a lock: read and write it on the main thread only.
bool& Busy() {
    static bool busy = false;
    return busy;
}

} // namespace

// Pairs of German text and English translation. The German texts are repeated literally in the Tr
// calls of this code, so a wording must be changed in both places.
void RegisterQrScanTexts() {
    // clang-format off
    RegisterTranslations({
        "Schließen", "Close",
        "Bild mit QR-Code wählen", "Choose image with QR code",
        "Bilder", "Images",
        "Alle Dateien", "All files",
        "Das Bild kann nicht gelesen werden.", "The image cannot be read.",
        "QR-Code wird gelesen …", "Reading QR code …",
        "Code erkannt", "Code recognized",
        "Dieser QR-Code enthält keinen Sync-Code von Karvex.", "This QR code does not contain a Karvex sync code.",
        "Kein QR-Code gefunden – halte das Handy näher und gerade, oder tippe den Code ein.",
        "No QR code found – hold your phone closer and straight, or type in the code.",
        "Kein QR-Code im Bild gefunden – nimm ein schärferes Bild oder tippe den Code ein.",
        "No QR code found in the image – use a sharper image or type in the code.",
    });
    // clang-format on
}

// ---- view ---------------------------------------------------------------------------------------------

TKXQrGeometry QrGeometry(int n, int quiet, double width, double height, double scale, double left,
                         double top) {
    TKXQrGeometry g;
    // No code gives an all-zero geometry; callers must not expect a module of at least 1 here.
    if (n <= 0)
        return g;
    const double s = scale > 0 ? scale : 1;
    const int total = n + 2 * quiet;
    const int px = static_cast<int>(std::floor(s * std::min(width, height)));
    // Integer division keeps each module a whole number of device pixels, so all are equally wide.
    // Example: n 25 with quiet 4 is 33 modules; a side of 200 at scale 1.5 has 300 pixels, so a
    // module is 9 and the full square 297. With fewer pixels than modules the size stays 1 and the
    // square exceeds the view, giving negative offsets.
    g.Module = std::max(1, px / total);
    g.Full = g.Module * total;
    const auto fraction = [](double v) { return v - std::floor(v); };
    // Subtracting the fraction of the view's own position puts the square on a whole pixel of the
    // window, not merely of the view. Continuing the example: floor(3 / 2) is 1; a view at left 3
    // starts at pixel 4.5, so the offset becomes 0.5 and the code begins at pixel 5.
    g.OffsetX = std::floor((width * s - g.Full) / 2) - fraction(left * s);
    g.OffsetY = std::floor((height * s - g.Full) / 2) - fraction(top * s);
    return g;
}

double QrOverlaySide(double width, double height) {
    // A window of 1280 x 800 gives 540 and one of 1920 x 1080 is capped at 620. The lower bound
    // wins in small windows, where the code may then be larger than the margin allows.
    return std::clamp(std::min(width, height) - look::WindowMargin, look::MinSide, look::MaxSide);
}

TKXQrView::TKXQrView(QWidget* parent) : TKXControl(parent), FDarkColor(look::Dark), FLightColor(look::Light) {
    SetHitTest(false);
}

void TKXQrView::SetMatrix(TQrMatrix matrix) {
    FMatrix = std::move(matrix);
    update();
}

void TKXQrView::paintEvent(QPaintEvent*) {
    const int n = static_cast<int>(FMatrix.size());
    if (n == 0)
        return;
    QPainter painter(this);
    const double s = CanvasScale(painter);
    // The position is read at each paint because moving the view or its parents changes the pixel
    // fraction to correct.
    const QPointF at = window() ? QPointF(mapTo(window(), QPoint(0, 0))) : QPointF();
    const TKXQrGeometry g = QrGeometry(n, FQuiet, Width(), Height(), s, at.x(), at.y());
    painter.setOpacity(AbsoluteOpacity());
    painter.setPen(Qt::NoPen);
    // Takes edges in device pixels relative to the code square and divides by the scale, as the
    // painter works in logical units.
    const auto fill = [&](int a, int b, int c, int d, QRgb color) {
        painter.fillRect(QRectF((g.OffsetX + a) / s, (g.OffsetY + b) / s, (c - a) / s, (d - b) / s),
                         QColor::fromRgba(color));
    };
    // The light ground covers the quiet zone too, so only dark modules remain to be drawn.
    fill(0, 0, g.Full, g.Full, FLightColor);
    const int m = g.Module;
    for (int y = 0; y < n; ++y) {
        const std::vector<bool>& row = FMatrix[y];
        int x = 0;
        while (x < n) {
            // A row shorter than the matrix counts as light from its end on.
            if (x >= static_cast<int>(row.size()) || !row[x]) {
                ++x;
                continue;
            }
            // Neighbouring dark modules are drawn as one rectangle, which saves calls and leaves
            // no seams between them. With quiet 4 and module 9, a row starting dark, dark, light
            // fills from 36 to 54.
            const int x1 = x;
            while (x < n && x < static_cast<int>(row.size()) && row[x])
                ++x;
            fill((FQuiet + x1) * m, (FQuiet + y) * m, (FQuiet + x) * m, (FQuiet + y + 1) * m, FDarkColor);
        }
    }
}

TKXQrView* CreateQrView(QWidget* parent, const TQrMatrix& matrix, double side) {
    auto* view = new TKXQrView(parent);
    view->SetSize(side, side);
    view->SetMatrix(matrix);
    return view;
}

// ---- overlay ------------------------------------------------------------------------------------------

TKXQrOverlay::TKXQrOverlay(QWidget* window) : TKXRectangle(window), FWindow(window) {
    SetAlign(alContents);
    SetFill(look::Dim);
    SetStroke(0);
    SetHitTest(true);
    OnClick(this, this, [this](QObject*) { CloseLater(); });
    if (FWindow) {
        // The filter sees the window's keys wherever the overlay itself has no focus; Unhook must
        // undo it.
        FWindow->installEventFilter(this);
        FHooked = true;
    }
}

TKXQrOverlay::~TKXQrOverlay() {
    Unhook();
    if (Current() == this)
        Current() = nullptr;
}

// May be called repeatedly: CloseLater runs it first and the destructor again.
void TKXQrOverlay::Unhook() {
    if (FHooked && FWindow)
        FWindow->removeEventFilter(this);
    FHooked = false;
}

void TKXQrOverlay::CloseLater() {
    Unhook();
    // Cleared at once, not on destruction, so a new overlay can register while this one still
    // waits to be freed. The comparison keeps a late destructor from clearing its successor.
    if (Current() == this)
        Current() = nullptr;
    FreeControlLater(this);
}

bool TKXQrOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (FHooked && watched == FWindow &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Back) {
            // The press is swallowed and only the release closes. Closing on the press would
            // remove the filter and let the release through to the window, which could act on it
            // as well.
            if (event->type() == QEvent::KeyRelease)
                CloseLater();
            return true;
        }
    }
    return TKXRectangle::eventFilter(watched, event);
}

void ShowQrOverlay(IKXShell* shell, const TQrMatrix& matrix, const QString& title, const QString& hint) {
    if (!shell || matrix.empty())
        return;
    QWidget* window = shell->Form();
    if (!window)
        return;
    // Must come before the new overlay is registered, since it closes whatever Current names.
    CloseQrOverlay();
    auto* overlay = new TKXQrOverlay(window);
    overlay->SetBounds(0, 0, window->width(), window->height());
    overlay->raise();
    overlay->show();
    Current() = overlay;

    const double q = QrOverlaySide(window->width(), window->height());
    // Measured at width q, which is exactly the card's width less its side insets, so the height
    // fits the wrapped hint.
    const double hintHeight = TextHeight(hint, look::Hint, q);
    auto* card = new TKXRectangle(overlay);
    card->SetFill(look::Card);
    card->SetStroke(0);
    card->SetRadius(look::CardRadius);
    // The card takes hits itself, so a click on it does not count as one on the dimmed ground,
    // which closes.
    card->SetHitTest(true);
    card->SetAlign(alCenter);
    // The height is the sum of the rows stacked below with their top margins; a row added or
    // resized there must be changed here too.
    card->SetSize(q + 2 * look::CardSideInset, q + 2 * look::CardTopInset + look::TitleHeight + look::Gap +
                                                   look::Gap + hintHeight + look::ButtonGap +
                                                   look::ButtonRow);
    card->SetPadding(
        TKXMargins(look::CardSideInset, look::CardTopInset, look::CardSideInset, look::CardTopInset));

    auto* heading = new TKXLabel(card);
    heading->SetStyle(look::Title);
    heading->SetHAlign(taCenter);
    heading->SetText(title);
    heading->SetHeight(look::TitleHeight);
    heading->SetAlign(alTop);

    auto* codeRow = new TKXControl(card);
    codeRow->SetHeight(q);
    codeRow->SetAlign(alTop);
    codeRow->SetMargins(TKXMargins(0, look::Gap, 0, 0));
    TKXQrView* view = CreateQrView(codeRow, matrix, q);
    view->SetAlign(alCenter);

    TKXText* hintText = TKXKit::Text(card, hint, look::Hint);
    hintText->SetHAlign(taCenter);
    hintText->SetHeight(hintHeight);
    hintText->SetAlign(alTop);
    hintText->SetMargins(TKXMargins(0, look::Gap, 0, 0));

    TKXControl* buttons = TKXKit::Row(card, look::ButtonRow);
    buttons->SetAlign(alTop);
    buttons->SetMargins(TKXMargins(0, look::ButtonGap, 0, 0));
    // The button's handler holds a guarded pointer, so a click after the overlay has gone does
    // nothing.
    QPointer<TKXQrOverlay> guard(overlay);
    TKXButton* close = TKXKit::Button(
        buttons, Tr("Schließen"), TKXTheme::OutlineButton,
        [guard](QObject*) {
            if (guard)
                guard->CloseLater();
        },
        QStringLiteral("close"));
    close->SetAlign(alCenter);
}

void CloseQrOverlay() {
    if (TKXQrOverlay* overlay = Current())
        overlay->CloseLater();
}

TKXQrOverlay* CurrentQrOverlay() {
    return Current();
}

// ---- scanning -----------------------------------------------------------------------------------------

bool QrScanBusy() {
    return Busy();
}

TKXGrayImage BitmapToGray(const QImage& image, int maxSide) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return {};
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    if (argb.isNull())
        return {};
    TKXGrayImage gray = NewGrayImage(argb.width(), argb.height(), 255);
    if (gray.IsEmpty())
        return {};
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = line[x];
            // The weights add up to 256, so the shift yields 0 to 255. For opaque pixels the alpha
            // and the 255 cancel out: pure red gives 76. Fully transparent pixels reach at least
            // 255 whatever their colour and are clamped to white.
            const int value = ((150 * qGreen(p) + 77 * qRed(p) + 29 * qBlue(p)) >> 8) - qAlpha(p) + 255;
            gray.Pixels[static_cast<size_t>(y) * static_cast<size_t>(gray.Width) + static_cast<size_t>(x)] =
                static_cast<uint8_t>(std::clamp(value, 0, 255));
        }
    }
    return ScaleGrayToMax(gray, maxSide);
}

TKXGrayImage LoadGrayFromFile(const QString& fileName, int maxSide) {
    return BitmapToGray(LoadBitmapScaled(fileName, maxSide), maxSide);
}

TKXBackgroundRun* DecodeQrAsync(QObject* owner, const TKXGrayImage& image,
                                std::function<void(bool ok, const QString& text)> done) {
    // An empty optional means that no code was found; an exception in the run is reported to done
    // in the same way, as not ok with an empty text.
    return TKXBackgroundRun::Compute<std::optional<QString>>(
        owner,
        [image](TKXBackgroundRun&) -> std::optional<QString> {
            QString text;
            if (DecodeQrMultiPass(image, text, KDecodeMaxSide))
                return text;
            return std::nullopt;
        },
        [done = std::move(done)](const std::optional<QString>& found, const std::exception_ptr& error) {
            if (done)
                done(!error && found.has_value(), found.value_or(QString()));
        });
}

void StartDecode(IKXShell* shell, const TKXGrayImage& image, bool fromPhoto, TKXSyncCodeProc onCode) {
    // Returns before the flag is raised, so an unreadable picture never blocks the next scan.
    if (image.IsEmpty()) {
        if (shell)
            shell->Toast(Tr("Das Bild kann nicht gelesen werden."), true);
        return;
    }
    Busy() = true;
    if (shell)
        shell->Toast(Tr("QR-Code wird gelesen …"), false);
    // The outcome needs the shell: it is dropped with the shell's window; the flag goes down with the run.
    QObject* owner = shell ? static_cast<QObject*>(shell->Form()) : nullptr;
    // Shared by the result handler and the destroyed handler below, and tells the latter whether a
    // result arrived.
    auto heard = std::make_shared<bool>(false);
    TKXBackgroundRun* run = DecodeQrAsync(
        owner, image, [shell, fromPhoto, onCode = std::move(onCode), heard](bool ok, const QString& text) {
            // Lowered before the toasts and onCode, so onCode may itself start another scan.
            Busy() = false;
            *heard = true;
            QString code;
            QString kind;
            // Three failures are told apart below: a code that is no sync link, no code in a
            // photo, and no code in a picture file.
            if (ok && ParseSyncLink(text, code, kind)) {
                if (shell)
                    shell->Toast(Tr("Code erkannt"), false);
                if (onCode)
                    onCode(code, kind);
                return;
            }
            if (!shell)
                return;
            if (ok)
                shell->Toast(Tr("Dieser QR-Code enthält keinen Sync-Code von Karvex."), true);
            else if (fromPhoto)
                shell->Toast(
                    Tr("Kein QR-Code gefunden – halte das Handy näher und gerade, oder tippe den Code ein."),
                    true);
            else
                shell->Toast(
                    Tr("Kein QR-Code im Bild gefunden – nimm ein schärferes Bild oder tippe den Code ein."),
                    true);
        });
    // Covers a run that ends without delivering, for instance because its owner went; otherwise
    // the flag would stay up and block scanning. After a delivered result it must not touch the
    // flag, which may already belong to a newer run.
    QObject::connect(run, &QObject::destroyed, [heard] {
        if (!*heard)
            Busy() = false;
    });
}

void ScanSyncQr(IKXShell* shell, TKXQrSource, TKXSyncCodeProc onCode) {
    if (!shell || QrScanBusy())
        return;
    const QString filter = Tr("Bilder") + QStringLiteral(" (*.png *.jpg *.jpeg *.bmp *.gif);;") +
                           Tr("Alle Dateien") + QStringLiteral(" (*)");
    const QString fileName = ChooseOpenFile(shell->Form(), Tr("Bild mit QR-Code wählen"), filter);
    // An empty name means nothing was chosen, so the scan ends without a toast.
    if (fileName.isEmpty())
        return;
    StartDecode(shell, LoadGrayFromFile(fileName, KMaxPictureSide), false, std::move(onCode));
}

} // namespace kx
