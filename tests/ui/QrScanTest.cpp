/*
 * Checks both ends of passing a sync code as a QR picture: laying the code out and painting it,
 * and reading it back from an image file. QrEncodeText makes the codes; the display tests hand its
 * matrix to a view or overlay, while the reading test draws it with PictureOf, saves it and lets
 * ScanSyncQr open it through a replaced file chooser. A scan finishes after the call that starts
 * it, so results are read only once QrScanBusy turns false. Chooser, busy state and current
 * overlay are reached through free functions, so they outlast a single call.
 */
#include "ui/QrScan.h"

#include "sync/QrCode.h"
#include "sync/SyncCode.h"
#include "sync/SyncLink.h"
#include "tests/support/EditorShell.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/FilePick.h"
#include "ui/QrScanLook.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QWidget>

namespace kx {
namespace {

using test::WaitFor;

// A shell with a real window.
class TWindowShell : public test::TEditorShell {
public:
    TWindowShell() { Window.resize(700, 1000); }
    // Hands out the address of a member, so the shell keeps ownership and must outlive whatever is
    // built on its window.
    QWidget* Form() override { return &Window; }
    QWidget Window;
};

// The code of the matrix as a picture: modules of scale pixels on white with a quiet zone.
QImage PictureOf(const TQrMatrix& matrix, int scale) {
    const int n = static_cast<int>(matrix.size());
    // The 8 is four light modules on each side. With n = 29 and scale 4 the picture is 148 pixels
    // square, and module (0, 0) starts at pixel 16.
    QImage image((n + 8) * scale, (n + 8) * scale, QImage::Format_ARGB32);
    image.fill(Qt::white);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (matrix[y][x])
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx)
                        image.setPixel((x + 4) * scale + dx, (y + 4) * scale + dy, qRgb(0, 0, 0));
    return image;
}

TEST(QrScan, ViewGeometryAtScaleOneAndTwo) {
    const struct {
        int N;
        double Side;
        double Scale;
        int Module;
        int Full;
        // In device pixels and rounded down, not towards zero: 236 - 231 leaves 5 and gives 2,
        // while 20 - 37 leaves -17 and gives -9.
        double Offset;
    } rows[] = {
        {29, 236, 2, 12, 444, 14}, // 472 device pixels, 37 modules with the quiet zone
        {29, 236, 1, 6, 222, 7},
        {25, 236, 1, 7, 231, 2},
        {29, 20, 1, 1, 37, -9}, // too small: one device pixel per module, the code overflows
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Side * row.Scale);
        // The 4 is the quiet zone per side. In the first row 472 / 37 gives 12 whole pixels per
        // module, 12 * 37 = 444 for the square and (472 - 444) / 2 = 14 before it.
        const TKXQrGeometry g = QrGeometry(row.N, 4, row.Side, row.Side, row.Scale);
        EXPECT_EQ(g.Module, row.Module);
        EXPECT_EQ(g.Full, row.Full);
        EXPECT_EQ(g.OffsetX, row.Offset);
        EXPECT_EQ(g.OffsetY, row.Offset);
    }
    // A view at a half logical pixel moves its square back onto whole device pixels.
    EXPECT_EQ(QrGeometry(29, 4, 236, 236, 1.5, 10.5, 0).OffsetX, std::floor((354 - 333) / 2.0) - 0.75);
    // An empty code has no square at all, not one made of the quiet zone alone.
    EXPECT_EQ(QrGeometry(0, 4, 236, 236, 1).Full, 0);
}

TEST(QrScan, OverlaySideFollowsTheWindow) {
    EXPECT_EQ(QrOverlaySide(700, 1000), 440);
    EXPECT_EQ(QrOverlaySide(400, 800), 200);
    EXPECT_EQ(QrOverlaySide(1200, 1000), 620);
}

TEST(QrScan, ViewPaintsCrispModules) {
    const TQrMatrix matrix = QrEncodeText("KXS", TQrStufe::qsM, -1);
    QWidget host;
    TKXQrView* view = CreateQrView(&host, matrix, 236);
    const QImage image = test::RenderOnTransparent(*view);
    const int n = static_cast<int>(matrix.size());
    // Has to repeat the side given to the view, at one device pixel per logical pixel, or the
    // probes below would miss their modules.
    const TKXQrGeometry g = QrGeometry(n, 4, 236, 236, 1);
    // The top-left finder pattern's corner module is dark, the quiet zone light.
    const auto at = [&](int module) {
        // Aims at the middle of a module, counted from the quiet zone's edge. For a code of 21
        // modules, Module is 236 / 29 = 8 and the offset 2, so at(4) is 2 + 32 + 4 = 38 and at(1)
        // is 14.
        return static_cast<int>(g.OffsetX) + module * g.Module + g.Module / 2;
    };
    EXPECT_EQ(image.pixel(at(4), at(4)), QrScanLook::Dark);
    EXPECT_EQ(image.pixel(at(1), at(1)), 0xFFFFFFFFu);
}

TEST(QrScan, EscapeClosesTheOverlayAndGivesTheKeysBack) {
    TWindowShell shell;
    shell.Window.show();
    int windowKeys = 0;
    struct TCounter : QObject {
        int* Keys;
        explicit TCounter(int* keys) : Keys(keys) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::KeyRelease)
                ++*Keys;
            // Letting the event pass keeps the counter a mere observer.
            return false;
        }
    } counter(&windowKeys);
    const TQrMatrix matrix = QrEncodeText("KXS", TQrStufe::qsM, -1);
    // Qt asks the filter installed last first, so the counter has to be in place before the
    // overlay opens; added afterwards, it would count Escape before the overlay could take it.
    shell.Window.installEventFilter(&counter); // the window's own key handling
    ShowQrOverlay(&shell, matrix, "Titel", "Hinweis");
    ASSERT_NE(CurrentQrOverlay(), nullptr);
    QKeyEvent other(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(&shell.Window, &other);
    EXPECT_EQ(windowKeys, 1); // other keys still reach the window
    EXPECT_NE(CurrentQrOverlay(), nullptr);
    QKeyEvent escape(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&shell.Window, &escape);
    EXPECT_EQ(CurrentQrOverlay(), nullptr);
    EXPECT_EQ(windowKeys, 1); // the overlay took Escape
    // The overlay stops being current at once, but its widget is looked for only after pending
    // events have run, which leaves room for a deferred deletion.
    test::FlushEvents();
    EXPECT_TRUE(shell.Window.findChildren<TKXQrOverlay*>().isEmpty());
    QCoreApplication::sendEvent(&shell.Window, &escape);
    EXPECT_EQ(windowKeys, 2); // Escape reaches the window again
}

TEST(QrScan, APictureOfASyncLinkYieldsItsCode) {
    test::TTempDir dir;
    const QString code = FormatSyncCode("10AB2CD3EF4GH5JK6MN7");
    const QString file = dir.File("link.png");
    ASSERT_TRUE(PictureOf(QrEncodeText(BuildSyncLink(code, "dropbox"), TQrStufe::qsM, -1), 4).save(file));
    const QString other = dir.File("other.png");
    ASSERT_TRUE(PictureOf(QrEncodeText("https://example.org", TQrStufe::qsM, -1), 4).save(other));
    const QString blank = dir.File("blank.png");
    QImage white(200, 200, QImage::Format_ARGB32);
    white.fill(Qt::white);
    ASSERT_TRUE(white.save(blank));

    test::TEditorShell shell;
    QString chosen;
    // Captures the path by reference, so assigning to it decides what the next scan opens.
    SetOpenFileChooser([&](QWidget*, const QString&, const QString&) { return chosen; });
    int calls = 0;
    QString gotCode, gotKind;
    const auto onCode = [&](const QString& c, const QString& k) {
        ++calls;
        gotCode = c;
        gotKind = k;
    };

    chosen = file;
    ScanSyncQr(&shell, qrsFile, onCode);
    EXPECT_TRUE(QrScanBusy());
    ScanSyncQr(&shell, qrsFile, onCode); // ignored while the first one decodes
    // The checks that follow need the callback and the final toast to have been delivered by the
    // time the busy state ends.
    ASSERT_TRUE(WaitFor([&] { return !QrScanBusy(); }, 10000));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(gotCode, code);
    EXPECT_EQ(gotKind, "dropbox");
    // A single pair of messages shows that the ignored second call announced nothing either.
    EXPECT_EQ(shell.Toasts, (QStringList{QString::fromUtf8("QR-Code wird gelesen …"), "Code erkannt"}));

    shell.Toasts.clear();
    chosen = other;
    ScanSyncQr(&shell, qrsFile, onCode);
    ASSERT_TRUE(WaitFor([&] { return !QrScanBusy(); }, 10000));
    EXPECT_EQ(shell.Toasts.last(), "error: Dieser QR-Code enthält keinen Sync-Code von Karvex.");
    chosen = blank;
    ScanSyncQr(&shell, qrsFile, onCode);
    ASSERT_TRUE(WaitFor([&] { return !QrScanBusy(); }, 10000));
    EXPECT_EQ(shell.Toasts.last(),
              QString::fromUtf8("error: Kein QR-Code im Bild gefunden – nimm ein schärferes "
                                "Bild oder tippe den Code ein."));
    chosen = dir.File("missing.png");
    EXPECT_THROW(ScanSyncQr(&shell, qrsFile, onCode), EKXError); // the window's guard shows it
    // An unreadable file fails inside the call itself, and the busy state must not stay set, or
    // later scans would be ignored.
    EXPECT_FALSE(QrScanBusy());
    // An empty image is refused straight away, so the message is there without waiting.
    StartDecode(&shell, TKXGrayImage(), false, onCode);
    EXPECT_EQ(shell.Toasts.last(), "error: Das Bild kann nicht gelesen werden.");
    // An empty path stands for a cancelled dialog: no message, no callback.
    chosen.clear();
    const int toasts = shell.Toasts.size();
    ScanSyncQr(&shell, qrsFile, onCode); // cancelled
    EXPECT_EQ(shell.Toasts.size(), toasts);
    EXPECT_EQ(calls, 1);
    // The chooser refers to locals of this test and must be gone before they are.
    SetOpenFileChooser(nullptr);
}

} // namespace
} // namespace kx
