#pragma once

// Small images made in the tests: a pattern whose every pixel is known, written as files of each
// format, and bitmaps laid out by hand (independently of the code under test).

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QList>
#include <QString>

#include <zlib.h>

namespace fixtures
{

// A palette of 16 distinct colours and a pattern over it, so even GIF can hold it exactly.
inline QRgb paletteColour(int i)
{
    static const QRgb colours[16] = {0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00,
                                     0xFF00FFFF, 0xFFFF00FF, 0xFF804020, 0xFF208040, 0xFF402080, 0xFF7F7F7F,
                                     0xFF102030, 0xFFC0B0A0, 0xFF01FE02, 0xFFFE0103};
    return colours[i & 15];
}

inline int patternIndex(int x, int y)
{
    return (x * 7 + y * 3 + (x * y) % 5) % 16;
}

// Odd sizes on purpose: 24-bit rows then need padding.
inline QImage pattern(int width = 37, int height = 23)
{
    QImage img(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            img.setPixel(x, y, paletteColour(patternIndex(x, y)));
    return img;
}

// A GIF of the pattern. Qt reads GIF but cannot write it, so this writes one: every pixel is a
// 9-bit LZW code, with a clear code often enough that the code width never grows.
inline QByteArray gifOf(int width = 37, int height = 23)
{
    QByteArray g("GIF89a");
    auto le16 = [&](int v) {
        g.append(char(v & 0xFF));
        g.append(char((v >> 8) & 0xFF));
    };
    le16(width);
    le16(height);
    g.append(char(0xF7)); // global table of 256 colours
    g.append(char(0));
    g.append(char(0));
    for (int i = 0; i < 256; ++i) {
        const QRgb c = paletteColour(i);
        g.append(char(qRed(c)));
        g.append(char(qGreen(c)));
        g.append(char(qBlue(c)));
    }
    g.append(char(0x2C));
    le16(0);
    le16(0);
    le16(width);
    le16(height);
    g.append(char(0));
    g.append(char(8)); // LZW minimum code size

    QByteArray data;
    quint32 acc = 0;
    int bits = 0;
    auto putCode = [&](int code) {
        acc |= quint32(code) << bits;
        bits += 9;
        while (bits >= 8) {
            data.append(char(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    int sinceClear = 0;
    putCode(256);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (sinceClear == 250) {
                putCode(256);
                sinceClear = 0;
            }
            putCode(patternIndex(x, y));
            ++sinceClear;
        }
    putCode(257);
    if (bits > 0)
        data.append(char(acc & 0xFF));
    for (qsizetype i = 0; i < data.size(); i += 255) {
        const QByteArray block = data.mid(i, 255);
        g.append(char(block.size()));
        g.append(block);
    }
    g.append(char(0));
    g.append(char(0x3B));
    return g;
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline void put16(QByteArray &b, qsizetype at, int v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}
inline void put32(QByteArray &b, qsizetype at, qint64 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}
inline quint32 get32(const QByteArray &b, qsizetype at)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uchar(b[at + i]);
    return v;
}
inline quint16 get16(const QByteArray &b, qsizetype at)
{
    return quint16(uchar(b[at]) | (uchar(b[at + 1]) << 8));
}

// A BMP laid out by hand. `infoSize` 40 or 108; `bitfields` adds the BGR masks (32 bits only);
// `topDown` stores a negative height; `alpha` is the fourth byte of 32-bit pixels;
// `trailing` bytes follow the pixels, as some writers pad the file.
struct BmpOptions {
    int bits = 32;
    int infoSize = 40;
    bool bitfields = false;
    bool topDown = false;
    uchar alpha = 0;
    int trailing = 0;
};

inline QByteArray bmpOf(const QImage &img, const BmpOptions &o = {})
{
    const int w = img.width(), h = img.height();
    const int stride = (w * o.bits + 31) / 32 * 4;
    const int masks = (o.bitfields && o.infoSize == 40) ? 12 : 0;
    const int offset = 14 + o.infoSize + masks;
    QByteArray b(offset + stride * h + o.trailing, '\0');
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, b.size());
    put32(b, 10, offset);
    put32(b, 14, o.infoSize);
    put32(b, 18, w);
    put32(b, 22, o.topDown ? -h : h);
    put16(b, 26, 1);
    put16(b, 28, o.bits);
    put32(b, 30, o.bitfields ? 3 : 0);
    put32(b, 34, stride * h);
    if (o.bitfields) {
        put32(b, 54, 0x00FF0000);
        put32(b, 58, 0x0000FF00);
        put32(b, 62, 0x000000FF);
    }
    for (int k = 0; k < h; ++k) {
        const int y = o.topDown ? k : h - 1 - k;
        char *row = b.data() + offset + qsizetype(k) * stride;
        for (int x = 0; x < w; ++x) {
            const QRgb c = img.pixel(x, y);
            char *p = row + x * (o.bits / 8);
            p[0] = char(qBlue(c));
            p[1] = char(qGreen(c));
            p[2] = char(qRed(c));
            if (o.bits == 32)
                p[3] = char(o.alpha);
        }
    }
    return b;
}

// Plain zlib, as another program would store it.
inline QByteArray zlibCompress(const QByteArray &raw, int level = Z_DEFAULT_COMPRESSION)
{
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(raw.constData()),
                  uLong(raw.size()), level) != Z_OK)
        return {};
    out.truncate(qsizetype(size));
    return out;
}

// Plain zlib inflate of one whole stream; `complete` tells whether it ended exactly at the
// blob's end. A negative `windowBits` reads raw DEFLATE without the zlib wrapper.
inline QByteArray zlibInflate(const QByteArray &blob, bool *complete = nullptr, int windowBits = 15)
{
    z_stream zs{};
    inflateInit2(&zs, windowBits);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(blob.constData()));
    zs.avail_in = uInt(blob.size());
    QByteArray out;
    char chunk[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef *>(chunk);
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        out.append(chunk, qsizetype(sizeof chunk - zs.avail_out));
    }
    if (complete)
        *complete = rc == Z_STREAM_END && zs.avail_in == 0;
    inflateEnd(&zs);
    return out;
}

} // namespace fixtures
