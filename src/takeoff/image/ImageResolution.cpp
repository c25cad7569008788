#include "ImageResolution.h"

#include <QFile>

namespace
{

// Only the start of the file is examined; a JFIF segment always comes right after the SOI marker.
constexpr int HeadSize = 50;
const QByteArray Jfif("JFIF\0", 5);

int be16(const QByteArray &b, qsizetype i)
{
    return (uchar(b[i]) << 8) | uchar(b[i + 1]);
}

} // namespace

int jfifDpi(const QByteArray &head)
{
    const QByteArray h = head.left(HeadSize);
    const qsizetype i = h.indexOf(Jfif);
    if (i < 0 || i + 12 > h.size())
        return 0;
    const int x = be16(h, i + 8);
    const int y = be16(h, i + 10);
    return x == y ? x : 0;
}

int GetJpegDpi(const QString &Filename)
{
    QFile f(Filename);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return jfifDpi(f.read(HeadSize));
}

bool setJfifDpi(QByteArray &jpeg, int dpi)
{
    // SOI, then the APP0 segment: marker, length, "JFIF\0", version (2), units, X and Y density.
    if (jpeg.size() < 18 || uchar(jpeg[0]) != 0xFF || uchar(jpeg[1]) != 0xD8 || uchar(jpeg[2]) != 0xFF ||
        uchar(jpeg[3]) != 0xE0 || jpeg.mid(6, 5) != Jfif || dpi < 1 || dpi > 0xFFFF)
        return false;
    jpeg[13] = 1; // dots per inch
    jpeg[14] = char(dpi >> 8);
    jpeg[15] = char(dpi & 0xFF);
    jpeg[16] = char(dpi >> 8);
    jpeg[17] = char(dpi & 0xFF);
    return true;
}
