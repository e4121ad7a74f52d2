#pragma once
// Helpers of the PDF writer tests: saving to bytes, running the PDF tools, building JPEG data.

#include "reports/Pdf.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <csignal>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <sys/resource.h>

namespace kx::test {

inline QByteArray SavePdf(TKXPdf& pdf, const QByteArray& prefix = {}) {
    QByteArray bytes = prefix;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly | QIODevice::Append);
    pdf.SaveToStream(buffer);
    return bytes;
}

// The content of the only page a drawing produced; empty when it started none.
inline std::string Drawn(TKXPdf& pdf) {
    return pdf.PageCount() == 0 ? std::string() : pdf.PageContent(pdf.PageCount() - 1);
}

struct TToolRun {
    int ExitCode = -1;
    QString Output; // standard output and error
};

// Runs one of the PDF tools that scripts/setup installs (qpdf, poppler-utils).
inline TToolRun RunTool(const QString& program, const QStringList& args) {
    TToolRun run;
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        ADD_FAILURE() << program.toStdString() << " is missing: run scripts/setup";
        return run;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    process.waitForFinished(60000);
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Output = QString::fromUtf8(process.readAll());
    return run;
}

// JPEG marker streams: just enough structure for the header walk.
inline QByteArray JpegSegment(unsigned char marker, const QByteArray& body) {
    QByteArray s;
    const int length = int(body.size()) + 2;
    s.append(char(0xFF)).append(char(marker)).append(char(length >> 8)).append(char(length & 0xFF));
    return s + body;
}

inline QByteArray JpegFrame(unsigned char marker, int bits, int height, int width, int components) {
    QByteArray body;
    body.append(char(bits)).append(char(height >> 8)).append(char(height & 0xFF));
    body.append(char(width >> 8)).append(char(width & 0xFF)).append(char(components));
    for (int c = 0; c < components; ++c)
        body.append(char(c + 1)).append(char(0x11)).append(char(0));
    return JpegSegment(marker, body);
}

inline QByteArray JpegJfif() {
    return JpegSegment(0xE0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
}

inline QByteArray JpegAdobe() {
    return JpegSegment(0xEE, QByteArray("Adobe\0\144\0\0\0\0\0", 12));
}

inline QByteArray JpegScan() {
    return JpegSegment(0xDA, QByteArray("\1\1\0\0\77\0", 6)) + QByteArray("\x12\x34\xFF\xD9", 4);
}

inline QByteArray Jpeg(std::initializer_list<QByteArray> segments) {
    QByteArray data("\xFF\xD8", 2);
    for (const QByteArray& s : segments)
        data += s;
    return data;
}

// A real, decodable JPEG of a colour gradient (Qt's JPEG writer).
inline QByteArray GradientJpeg(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "JPEG", 85));
    return bytes;
}

// RGBA pixels of a disc on a transparent ground.
inline QByteArray DiscRgba(int size) {
    QByteArray rgba;
    const float r = float(size) / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = float(x) + 0.5f - r, dy = float(y) + 0.5f - r;
            const bool inside = dx * dx + dy * dy <= r * r;
            rgba.append(char(0xF7)).append(char(0x94)).append(char(0x1D)).append(char(inside ? 255 : 0));
        }
    return rgba;
}

// A file size limit makes the write fail part way, as a full disk would.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) {
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit limited = FOld;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = nullptr;
};

} // namespace kx::test
