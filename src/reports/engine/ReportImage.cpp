/*
 * Turns picture bytes, or a picture file, into a QImage for reports. decodeReportImage first
 * offers the bytes to decodePlainBmp, which takes over only uncompressed 24- and 32-bit bitmaps
 * and copies their pixels itself. Any other data falls through to QImageReader, which picks the
 * format from the content. loadReportImage reads a whole file and hands it on, and every null
 * result leaves a reason in *why.
 */
#include "ReportImage.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtEndian>
#include <cstring>

namespace {

// Qt's readers refuse pictures above their allocation limit; a plan drawing easily passes it,
// so plain BMPs are decoded here.
QImage decodePlainBmp(const QByteArray &bytes, bool *handled)
{
    *handled = false;
    // 54 bytes are the 14-byte file header plus a 40-byte info header, enough for every field read
    // below.
    if (bytes.size() < 54 || !bytes.startsWith("BM"))
        return QImage();
    const auto *d = reinterpret_cast<const uchar *>(bytes.constData());
    const quint32 offset = qFromLittleEndian<quint32>(d + 10);
    const quint32 headerSize = qFromLittleEndian<quint32>(d + 14);
    const qint32 width = qFromLittleEndian<qint32>(d + 18);
    const qint32 height = qFromLittleEndian<qint32>(d + 22);
    const quint16 bits = qFromLittleEndian<quint16>(d + 28);
    const quint32 compression = qFromLittleEndian<quint32>(d + 30);
    // handled stays false for anything this decoder does not take, e.g. RLE-compressed or 8-bit
    // bitmaps, so the caller tries Qt's readers; from here on a failure is final.
    if (headerSize < 40 || compression != 0 || (bits != 24 && bits != 32) || width <= 0 || height == 0)
        return QImage();
    *handled = true;
    // A negative height means the rows are stored top-down.
    const qint64 h = height < 0 ? -qint64(height) : height;
    // Rows are padded to whole 4-byte words: 10 pixels at 24 bits need 30 bytes, stored in 32.
    const qint64 stride = ((qint64(width) * bits + 31) / 32) * 4;
    // Computed in 64 bits so a huge offset or size cannot wrap; a file shorter than its pixels
    // gives a null image.
    if (qint64(offset) + stride * h > bytes.size())
        return QImage();
    QImage img(width, int(h), QImage::Format_RGB32);
    // A null image here means the pixel buffer could not be allocated.
    if (img.isNull())
        return img;
    for (qint64 y = 0; y < h; ++y) {
        // Bottom-up files store the last image row first, so row y is read from h-1-y.
        const uchar *src = d + offset + stride * (height < 0 ? y : h - 1 - y);
        auto *dst = reinterpret_cast<QRgb *>(img.scanLine(int(y)));
        if (bits == 32) {
            // Each pixel is stored as blue, green, red, spare byte, which read as a little-endian
            // 32-bit value is QRgb's 0xAARRGGBB layout, so rows are copied whole.
            std::memcpy(dst, src, size_t(width) * 4);
            for (qint32 x = 0; x < width; ++x)
                dst[x] |= 0xff000000u; // the fourth byte is unused, not alpha
        } else {
            for (qint32 x = 0; x < width; ++x, src += 3)
                dst[x] = qRgb(src[2], src[1], src[0]);
        }
    }
    return img;
}

} // namespace

QImage decodeReportImage(const QByteArray &bytes, QString *why)
{
    bool handled = false;
    QImage img = decodePlainBmp(bytes, &handled);
    // A handled bitmap that came back null is cut short or unallocatable, and Qt's readers are not
    // tried for it.
    if (handled) {
        if (img.isNull())
            *why = QStringLiteral("the bitmap is cut short or too large");
        return img;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The reader detects the format from the buffer's content, since no file name or format is
    // given.
    QImageReader reader(&buffer);
    img = reader.read();
    if (img.isNull())
        *why = reader.errorString();
    return img;
}

QImage loadReportImage(const QString &path, QString *why)
{
    QFile f(path);
    // Tells a missing file apart from one that exists but cannot be opened.
    if (!f.open(QIODevice::ReadOnly)) {
        *why = f.exists() ? f.errorString() : QStringLiteral("the file does not exist");
        return QImage();
    }
    return decodeReportImage(f.readAll(), why);
}
