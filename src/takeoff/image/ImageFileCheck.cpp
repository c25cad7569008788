#include "ImageFileCheck.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <cstring>

namespace ImageFileCheck
{

namespace
{

using Bytes = const uchar *;

quint32 be32(Bytes p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}
quint16 be16(Bytes p)
{
    return quint16(p[0] << 8 | p[1]);
}
quint32 le32(Bytes p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
quint16 le16(Bytes p)
{
    return quint16(p[0] | p[1] << 8);
}

// Segment by segment to EOI; the coded data after each SOS runs to the next marker that is not
// a stuffed 0xFF or a restart marker. Whatever follows EOI (a phone's appended video) is not
// the picture's business.
std::optional<QString> jpegDamage(Bytes d, qint64 n)
{
    qint64 pos = 2;
    while (pos < n) {
        if (d[pos] != 0xFF) {
            ++pos; // stray bytes between segments: the decoder skips them too
            continue;
        }
        while (pos < n && d[pos] == 0xFF)
            ++pos;
        if (pos >= n)
            break;
        const uchar marker = d[pos++];
        if (marker == 0xD9)
            return std::nullopt;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (pos + 2 > n)
            break;
        const qint64 length = be16(d + pos);
        if (length < 2)
            return kCorrupt;
        pos += length;
        if (pos > n)
            break;
        if (marker != 0xDA)
            continue;
        // Coded data of the scan.
        while (pos + 1 < n) {
            const auto *ff = static_cast<Bytes>(memchr(d + pos, 0xFF, size_t(n - pos - 1)));
            if (!ff) {
                pos = n;
                break;
            }
            pos = ff - d;
            if (d[pos + 1] != 0x00 && !(d[pos + 1] >= 0xD0 && d[pos + 1] <= 0xD7))
                break;
            ++pos;
        }
        if (pos + 1 >= n)
            break;
    }
    return kCutShort;
}

// Chunk by chunk to IEND.
std::optional<QString> pngDamage(Bytes d, qint64 n)
{
    qint64 pos = 8;
    while (pos + 8 <= n) {
        const qint64 length = be32(d + pos);
        if (memcmp(d + pos + 4, "IEND", 4) == 0)
            return std::nullopt;
        pos += 12 + length;
    }
    return kCutShort;
}

// Skips data sub-blocks up to their empty terminator; -1 when the file ends first.
qint64 skipSubBlocks(Bytes d, qint64 n, qint64 pos)
{
    while (pos < n) {
        const uchar size = d[pos++];
        if (size == 0)
            return pos;
        pos += size;
    }
    return -1;
}

// Block by block to the trailer.
std::optional<QString> gifDamage(Bytes d, qint64 n)
{
    if (n < 13)
        return kCutShort;
    qint64 pos = 13;
    if (d[10] & 0x80)
        pos += 3 * (qint64(1) << ((d[10] & 0x07) + 1));
    while (pos < n) {
        const uchar block = d[pos++];
        if (block == 0x3B)
            return std::nullopt;
        if (block == 0x21) { // extension: label, then sub-blocks
            pos = pos + 1 < n ? skipSubBlocks(d, n, pos + 1) : -1;
        } else if (block == 0x2C) { // image: descriptor, colour table, code size, sub-blocks
            if (pos + 9 > n)
                return kCutShort;
            const uchar flags = d[pos + 8];
            pos += 9;
            if (flags & 0x80)
                pos += 3 * (qint64(1) << ((flags & 0x07) + 1));
            pos = pos + 1 < n ? skipSubBlocks(d, n, pos + 1) : -1;
        } else {
            return kCorrupt;
        }
        if (pos < 0)
            return kCutShort;
    }
    return kCutShort;
}

// Every row of an uncompressed bitmap must be in the file.
std::optional<QString> bmpDamage(Bytes d, qint64 n)
{
    if (n < 26)
        return kCutShort;
    const qint64 offBits = le32(d + 10);
    const quint32 header = le32(d + 14);
    qint64 width = 0, height = 0, bits = 0, compression = 0, sizeImage = 0;
    if (header == 12) {
        width = le16(d + 18);
        height = le16(d + 20);
        bits = le16(d + 24);
    } else if (header >= 40 && n >= 54) {
        width = qint32(le32(d + 18));
        height = qint32(le32(d + 22));
        bits = le16(d + 28);
        compression = le32(d + 30);
        sizeImage = le32(d + 34);
    } else {
        return std::nullopt;
    }
    qint64 needed = 0;
    if (compression == 0 || compression == 3 || compression == 6)
        needed = (std::abs(width) * bits + 31) / 32 * 4 * std::abs(height);
    else
        needed = sizeImage; // run-length coded: the size its header gives
    return offBits + needed > n ? std::optional<QString>(kCutShort) : std::nullopt;
}

// The complaints gathered by the DecoderComplaints alive at the moment (one at a time).
QMutex g_lock;
QStringList *g_seen = nullptr;
QtMessageHandler g_previous = nullptr;

bool picturesDamage(const QString &message)
{
    if (message.contains(QLatin1String("extraneous bytes"), Qt::CaseInsensitive))
        return false;
    return message.contains(QLatin1String("premature end"), Qt::CaseInsensitive) ||
           message.contains(QLatin1String("Corrupt JPEG data"), Qt::CaseInsensitive) ||
           message.contains(QLatin1String("Bogus"), Qt::CaseInsensitive);
}

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker locker(&g_lock);
        if (g_seen && context.category && QByteArray(context.category).startsWith("qt.gui.imageio") &&
            picturesDamage(message)) {
            g_seen->append(message);
            return;
        }
    }
    if (g_previous)
        g_previous(type, context, message);
}

} // namespace

std::optional<QString> structuralDamage(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt; // the decoder says why it cannot be read
    const qint64 n = file.size();
    if (n < 8)
        return std::nullopt;
    Bytes d = file.map(0, n);
    QByteArray whole;
    if (!d) {
        whole = file.readAll();
        d = reinterpret_cast<Bytes>(whole.constData());
    }
    if (d[0] == 0xFF && d[1] == 0xD8)
        return jpegDamage(d, n);
    if (memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0)
        return pngDamage(d, n);
    if (memcmp(d, "GIF87a", 6) == 0 || memcmp(d, "GIF89a", 6) == 0)
        return gifDamage(d, n);
    if (d[0] == 'B' && d[1] == 'M')
        return bmpDamage(d, n);
    return std::nullopt;
}

DecoderComplaints::DecoderComplaints()
{
    QMutexLocker locker(&g_lock);
    g_seen = new QStringList;
    g_previous = qInstallMessageHandler(collect);
}

DecoderComplaints::~DecoderComplaints()
{
    qInstallMessageHandler(g_previous);
    QMutexLocker locker(&g_lock);
    delete g_seen;
    g_seen = nullptr;
    g_previous = nullptr;
}

const QStringList &DecoderComplaints::seen() const
{
    return *g_seen;
}

QString damagedText(const QString &path, const QString &why)
{
    return QStringLiteral("The image file %1 is damaged: %2.\rNothing was imported from it.")
        .arg(QDir::toNativeSeparators(path), why);
}

} // namespace ImageFileCheck
