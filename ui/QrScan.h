#pragma once
// The QR codes that join a device to a sync space, on the screen: a view that paints a code crisply at
// any screen scale, a dimmed overlay with one large code, and the scan of a sync link from a picture
// file (this platform has no camera or photo library). Main thread only, but the decoding.

#include "sync/QrCode.h"
#include "sync/QrDecode.h"
#include "ui/kit/Control.h"

#include <QImage>
#include <QString>
#include <functional>

class QKeyEvent;

namespace kx {

class IKXShell;
class TKXBackgroundRun;

enum TKXQrSource { qrsCamera, qrsLibrary, qrsFile };

// Where the modules of a code fall in a view, in device pixels.
struct TKXQrGeometry {
    int Module = 0;     // side of one module
    int Full = 0;       // side of the code with its quiet zone
    double OffsetX = 0; // left edge of the code square inside the view
    double OffsetY = 0;
};

// The placement of an n-module code with quiet modules of margin in a view of width x height logical
// units at scale device pixels per unit, whose top left sits at (left, top) in its window.
TKXQrGeometry QrGeometry(int n, int quiet, double width, double height, double scale, double left = 0,
                         double top = 0);
// The side of the overlay's code in a window of that client size: the shorter side less 260, kept
// within 200 … 620.
double QrOverlaySide(double width, double height);

// A control that paints a QR matrix with a light quiet zone; takes no hits.
class TKXQrView : public TKXControl {
    Q_OBJECT
public:
    explicit TKXQrView(QWidget* parent = nullptr);

    void SetMatrix(TQrMatrix matrix);
    int Quiet() const { return FQuiet; }
    void SetQuiet(int quiet) { FQuiet = quiet; }
    QRgb DarkColor() const { return FDarkColor; }
    void SetDarkColor(QRgb color) { FDarkColor = color; }
    QRgb LightColor() const { return FLightColor; }
    void SetLightColor(QRgb color) { FLightColor = color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TQrMatrix FMatrix;
    int FQuiet = 4;
    QRgb FDarkColor;
    QRgb FLightColor;
};

// A view of side x side in parent showing matrix.
TKXQrView* CreateQrView(QWidget* parent, const TQrMatrix& matrix, double side);

// The dimmed panel over the whole window with one large code, its title, hint and a close button.
// Closed by a click beside the card, the button, Escape or the back key; closing gives the window its
// keys back before the panel goes.
class TKXQrOverlay : public TKXRectangle {
    Q_OBJECT
public:
    explicit TKXQrOverlay(QWidget* window);
    ~TKXQrOverlay() override;
    // Gives the keys back and frees the overlay after the running event.
    void CloseLater();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Unhook();
    QWidget* FWindow = nullptr;
    bool FHooked = false;
};

// Opens the overlay over the shell's window (closing one that is open); nothing without shell, window
// or matrix.
void ShowQrOverlay(IKXShell* shell, const TQrMatrix& matrix, const QString& title, const QString& hint);
void CloseQrOverlay();
// The overlay now open, or nullptr.
TKXQrOverlay* CurrentQrOverlay();

// True from the hand-over of a picture to the decoder until its result was handled.
bool QrScanBusy();
// The grey image of a picture (transparent parts read as white), reduced to at most maxSide.
TKXGrayImage BitmapToGray(const QImage& image, int maxSide);
TKXGrayImage LoadGrayFromFile(const QString& fileName, int maxSide);
// Decodes a copy of image on a thread of its own; done(ok, text) on the main thread while owner lives
// (owner null: the application object). The run is a child of owner, which waits for it when it goes.
TKXBackgroundRun* DecodeQrAsync(QObject* owner, const TKXGrayImage& image,
                                std::function<void(bool ok, const QString& text)> done);

using TKXSyncCodeProc = std::function<void(const QString& code, const QString& kind)>;
// Decodes the image and hands a sync link's code and storage kind to onCode, with the reading and the
// result as toasts of the shell; fromPhoto chooses the text when no code is found.
void StartDecode(IKXShell* shell, const TKXGrayImage& image, bool fromPhoto, TKXSyncCodeProc onCode);
// The whole scan: here always a picture file chosen by the user (no camera on this platform).
void ScanSyncQr(IKXShell* shell, TKXQrSource source, TKXSyncCodeProc onCode);

void RegisterQrScanTexts();

} // namespace kx
