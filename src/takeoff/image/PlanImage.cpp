#include "PlanImage.h"

#include "AppError.h"
#include "DeflateBlocks.h"
#include "ImageFileCheck.h"
#include "ParallelWork.h"
#include "PlanImage_p.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace PlanImage
{

namespace
{

constexpr int FileHeaderSize = 14;
constexpr int InfoHeaderSize = 40;
constexpr int BmpHeaderSize = FileHeaderSize + InfoHeaderSize;
// Enough of the stream to read the file header, the information header and BI_BITFIELDS masks.
constexpr int HeadBytes = BmpHeaderSize + 12;
// The stored format's compression level (zlib's default); higher levels cost far more time.
constexpr int CompressionLevel = 6;
// DEFLATE never expands more than about 1032:1, so a header promising more than that from the
// blob is lying; this catches corrupt headers before a huge allocation.
constexpr quint64 MaxInflateRatio = 1100;

const QString OutOfMemory = QStringLiteral("Out of memory");

constexpr size_t DefaultChunk = detail::PieceBytes;
// What ends every piece but the last: Z_FULL_FLUSH's empty stored block, whose length fields
// are these four bytes on a byte boundary.
constexpr char FlushMarker[4] = {0x00, 0x00, char(0xFF), char(0xFF)};

// Plan bitmaps run to hundreds of megabytes. Touching that much fresh memory in 4 KB pages
// costs more than inflating it (68,000 page faults for a 277 MB plan), so large buffers are
// 2 MB-aligned anonymous mappings that ask for transparent huge pages.
constexpr size_t HugePage = size_t(2) << 20;
constexpr size_t LargeBuffer = size_t(8) << 20;

struct Mapping {
    void *raw = nullptr;
    size_t length = 0;
};

void releaseMapping(void *info)
{
    auto *m = static_cast<Mapping *>(info);
    munmap(m->raw, m->length);
    delete m;
}

struct MappingDeleter {
    void operator()(Mapping *m) const { releaseMapping(m); }
};
using MappingPtr = std::unique_ptr<Mapping, MappingDeleter>;

// A zeroed buffer of `size` bytes starting on a 2 MB boundary; throws "Out of memory".
uchar *mapLarge(size_t size, MappingPtr &owner)
{
    const size_t length = (size + HugePage - 1) / HugePage * HugePage + HugePage;
    void *raw = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw AppError(OutOfMemory);
    owner.reset(new Mapping{raw, length});
    auto *aligned = reinterpret_cast<uchar *>((reinterpret_cast<uintptr_t>(raw) + HugePage - 1) & ~(HugePage - 1));
    madvise(aligned, length - HugePage, MADV_HUGEPAGE);
    return aligned;
}

// An RGB32 image, on a huge-page mapping when it is large.
QImage newLargeImage(int width, int height)
{
    const size_t bytes = size_t(width) * size_t(height) * 4;
    if (bytes < LargeBuffer) {
        QImage img(width, height, QImage::Format_RGB32);
        if (img.isNull())
            throw AppError(OutOfMemory);
        return img;
    }
    MappingPtr owner;
    uchar *data = mapLarge(bytes, owner);
    QImage img(data, width, height, qsizetype(width) * 4, QImage::Format_RGB32, releaseMapping, owner.get());
    if (img.isNull())
        throw AppError(OutOfMemory);
    owner.release();
    return img;
}

QString damaged(const QString &why)
{
    return QStringLiteral("The plan image is damaged: %1").arg(why);
}

quint16 le16(const uchar *p)
{
    return quint16(p[0] | (p[1] << 8));
}
quint32 le32(const uchar *p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}
void put16(uchar *p, quint16 v)
{
    p[0] = uchar(v);
    p[1] = uchar(v >> 8);
}
void put32(uchar *p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uchar(v >> (8 * i));
}

struct BmpLayout {
    int width = 0;
    int height = 0; // rows, always positive
    bool bottomUp = true;
    int bits = 0;       // 24 or 32
    quint64 offset = 0; // where the pixels start
    quint64 stride = 0; // bytes per stored row, padded to 4
    quint64 total() const { return offset + stride * quint64(height); }
};

// Reads the headers; `available` is how many header bytes could be read.
BmpLayout parseHeader(const uchar *h, qsizetype available)
{
    if (available < BmpHeaderSize || h[0] != 'B' || h[1] != 'M')
        throw AppError(damaged(QStringLiteral("it does not hold a bitmap.")));
    const quint32 infoSize = le32(h + 14);
    if (infoSize < InfoHeaderSize || infoSize > 1024)
        throw AppError(damaged(QStringLiteral("its bitmap header is not valid.")));
    BmpLayout l;
    const qint32 w = qint32(le32(h + 18));
    const qint32 hgt = qint32(le32(h + 22));
    const quint16 planes = le16(h + 26);
    l.bits = le16(h + 28);
    const quint32 compression = le32(h + 30);
    if (w <= 0 || hgt == 0 || hgt == INT_MIN || planes != 1)
        throw AppError(damaged(QStringLiteral("its bitmap header is not valid.")));
    if (l.bits != 32 && l.bits != 24)
        throw AppError(QStringLiteral("The plan image is a %1-bit bitmap, which cannot be read.").arg(l.bits));
    constexpr quint32 BiRgb = 0, BiBitfields = 3;
    if (compression == BiBitfields && l.bits == 32) {
        // Only the usual layout (blue, green, red in the low bytes) is meant by a plan image.
        if (available < HeadBytes || le32(h + 54) != 0x00FF0000u || le32(h + 58) != 0x0000FF00u ||
            le32(h + 62) != 0x000000FFu)
            throw AppError(QStringLiteral("The plan image uses a bitmap colour layout that cannot be read."));
    } else if (compression != BiRgb) {
        throw AppError(QStringLiteral("The plan image is a compressed bitmap, which cannot be read."));
    }
    l.width = w;
    l.height = hgt < 0 ? -hgt : hgt;
    l.bottomUp = hgt > 0;
    l.offset = le32(h + 10);
    l.stride = (quint64(l.width) * quint64(l.bits) + 31) / 32 * 4;
    const quint64 headerEnd = FileHeaderSize + infoSize + (compression == BiBitfields && infoSize == 40 ? 12 : 0);
    if (l.offset < headerEnd)
        throw AppError(damaged(QStringLiteral("its bitmap header is not valid.")));
    // QImage holds at most INT_MAX bytes per row.
    if (quint64(l.width) * 4 > quint64(INT_MAX))
        throw AppError(damaged(QStringLiteral("its bitmap header is not valid.")));
    return l;
}

struct Decompressor {
    libdeflate_decompressor *d = libdeflate_alloc_decompressor();
    ~Decompressor() { libdeflate_free_decompressor(d); }
};

// Inflates the first bytes of the stream: just enough to read the bitmap header.
qsizetype inflateHead(const QByteArray &blob, uchar *out, int outSize)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        throw AppError(OutOfMemory);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(blob.constData()));
    zs.avail_in = uInt(std::min<qsizetype>(blob.size(), UINT_MAX));
    zs.next_out = out;
    zs.avail_out = uInt(outSize);
    int rc = Z_OK;
    while (zs.avail_out > 0 && rc == Z_OK)
        rc = inflate(&zs, Z_SYNC_FLUSH);
    const qsizetype got = outSize - qsizetype(zs.avail_out);
    inflateEnd(&zs);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
        throw AppError(damaged(QStringLiteral("it is not a compressed bitmap.")));
    return got;
}

// Plain zlib into a buffer of fixed size, ignoring whatever the stream holds beyond it.
void zlibInflateInto(const QByteArray &blob, uchar *out, quint64 size)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        throw AppError(OutOfMemory);
    const auto *in = reinterpret_cast<const Bytef *>(blob.constData());
    quint64 inLeft = quint64(blob.size());
    quint64 done = 0;
    int rc = Z_OK;
    while (done < size) {
        if (zs.avail_in == 0 && inLeft > 0) {
            const uInt n = uInt(std::min<quint64>(inLeft, 1u << 30));
            zs.next_in = const_cast<Bytef *>(in);
            zs.avail_in = n;
            in += n;
            inLeft -= n;
        }
        const uInt chunk = uInt(std::min<quint64>(size - done, 1u << 30));
        zs.next_out = out + done;
        zs.avail_out = chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        done += chunk - zs.avail_out;
        if (rc == Z_STREAM_END)
            break;
        if (rc != Z_OK && !(rc == Z_BUF_ERROR && (zs.avail_in > 0 || inLeft > 0)))
            break;
    }
    inflateEnd(&zs);
    if (done < size) {
        if (rc == Z_STREAM_END || rc == Z_BUF_ERROR)
            throw AppError(damaged(QStringLiteral("its data ends early.")));
        throw AppError(damaged(QStringLiteral("its compressed data is corrupt.")));
    }
}

// Inflates the whole stream into `out`, which must be exactly the bitmap's size.
void inflateAll(const QByteArray &blob, uchar *out, quint64 size)
{
    Decompressor dec;
    if (!dec.d)
        throw AppError(OutOfMemory);
    size_t actual = 0;
    const libdeflate_result rc =
        libdeflate_zlib_decompress(dec.d, blob.constData(), size_t(blob.size()), out, size_t(size), &actual);
    switch (rc) {
    case LIBDEFLATE_SUCCESS:
        if (actual < size)
            throw AppError(damaged(QStringLiteral("its data ends early.")));
        return;
    case LIBDEFLATE_INSUFFICIENT_SPACE:
        // Some writers pad the file past the last row; the pixels are all there.
        zlibInflateInto(blob, out, size);
        return;
    default:
        throw AppError(damaged(QStringLiteral("its compressed data is corrupt.")));
    }
}

// Where an inflated piece goes: bytes [start, start + n) of the bitmap.
using PiecePlacer = std::function<void(quint64 start, const uchar *data, size_t n)>;

// Inflates a stream written by encode() on several cores: its pieces were compressed apart and
// each ends on a full flush, so each can be inflated on its own and handed to `place`. Returns
// false, having placed nothing that can be trusted, for any stream not made so (zlib's own, one
// compressed with history across the pieces, or one in which the flush's bytes also occur by
// chance); the caller then inflates it whole. The pieces' checksums, combined, must match the
// stream's.
bool inflateInPieces(const QByteArray &blob, quint64 size, size_t chunkBytes, int threads, const PiecePlacer &place)
{
    const auto *p = reinterpret_cast<const uchar *>(blob.constData());
    const size_t n = size_t(blob.size());
    const quint64 count = (size + chunkBytes - 1) / chunkBytes;
    // A zlib header without a preset dictionary, at least two pieces, and the checksum.
    if (count < 2 || n < 2 + 4 + 4 * count || (p[0] & 0x0F) != 8 || (p[1] & 0x20) != 0)
        return false;
    // Where each piece ends: just after its flush marker; exactly one marker a piece.
    std::vector<size_t> ends;
    ends.reserve(size_t(count));
    const char *at = blob.constData() + 2;
    const char *stop = blob.constData() + n - 4;
    while (at < stop) {
        const void *hit = memmem(at, size_t(stop - at), FlushMarker, sizeof FlushMarker);
        if (!hit)
            break;
        at = static_cast<const char *>(hit) + sizeof FlushMarker;
        if (ends.size() == count - 1)
            return false;
        ends.push_back(size_t(at - blob.constData()));
    }
    if (ends.size() != count - 1)
        return false;
    ends.push_back(n - 4);

    struct Worker {
        libdeflate_decompressor *d = nullptr;
        std::vector<uchar> in, out;
        ~Worker() { libdeflate_free_decompressor(d); }
    };
    std::vector<Worker> workers(size_t(ParallelWork::workers(qsizetype(count), threads)));
    std::vector<quint32> adlers(static_cast<size_t>(count));
    std::atomic<bool> failed{false};
    // An empty final stored block, so a piece ending on a flush is a whole DEFLATE stream.
    constexpr uchar FinalBlock[5] = {0x01, 0x00, 0x00, 0xFF, 0xFF};
    ParallelWork::forEach(qsizetype(count), threads, [&](qsizetype k, int slot) {
        if (failed.load(std::memory_order_relaxed))
            return;
        Worker &w = workers[size_t(slot)];
        if (!w.d && !(w.d = libdeflate_alloc_decompressor()))
            throw AppError(OutOfMemory);
        const size_t from = k == 0 ? 2 : ends[size_t(k) - 1];
        const size_t length = ends[size_t(k)] - from;
        const bool last = quint64(k) == count - 1;
        w.in.resize(length + sizeof FinalBlock);
        std::memcpy(w.in.data(), p + from, length);
        std::memcpy(w.in.data() + length, FinalBlock, sizeof FinalBlock);
        const quint64 start = quint64(k) * chunkBytes;
        const size_t expected = size_t(std::min<quint64>(chunkBytes, size - start));
        const size_t inLength = last ? length : length + sizeof FinalBlock;
        size_t inUsed = 0, outUsed = 0;
        w.out.resize(expected);
        if (libdeflate_deflate_decompress_ex(w.d, w.in.data(), inLength, w.out.data(), expected, &inUsed,
                                             &outUsed) != LIBDEFLATE_SUCCESS ||
            inUsed != inLength || outUsed != expected) {
            failed = true;
            return;
        }
        adlers[size_t(k)] = libdeflate_adler32(1, w.out.data(), expected);
        place(start, w.out.data(), expected);
    });
    if (failed)
        return false;
    uLong adler = 1;
    for (quint64 k = 0; k < count; ++k)
        adler = adler32_combine64(adler, adlers[size_t(k)],
                                  z_off64_t(std::min<quint64>(chunkBytes, size - k * chunkBytes)));
    const quint32 stored =
        (quint32(p[n - 4]) << 24) | (quint32(p[n - 3]) << 16) | (quint32(p[n - 2]) << 8) | quint32(p[n - 1]);
    return adler == stored;
}

// Copies `count` stored pixels into an image row, opaque (stored bitmaps carry 0 or anything in
// the fourth byte); four at a time where the processor can.
void copyOpaquePixels(const uchar *src, uchar *dst, size_t count)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    for (; i + 4 <= count; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 4 * i),
                         _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 4 * i)), opaque));
#endif
    for (; i < count; ++i) {
        quint32 v;
        std::memcpy(&v, src + 4 * i, 4);
        v |= 0xFF000000u;
        std::memcpy(dst + 4 * i, &v, 4);
    }
}

// Puts bytes [start, start + n) of a 32-bit bitmap into the image's rows, turned top-down and
// opaque, so an inflated piece goes straight to its place without a second pass over the plan.
void placeRows32(const BmpLayout &l, uchar *bits, qsizetype bytesPerLine, quint64 start, const uchar *data, size_t n)
{
    quint64 from = std::max<quint64>(start, l.offset);
    const quint64 end = std::min<quint64>(start + n, l.total());
    while (from < end) {
        const quint64 p = from - l.offset;
        const int k = int(p / l.stride);
        quint64 r = p % l.stride;
        size_t take = size_t(std::min<quint64>(l.stride - r, end - from));
        const uchar *s = data + (from - start);
        from += take;
        uchar *row = bits + qsizetype(l.bottomUp ? l.height - 1 - k : k) * bytesPerLine;
        // A pixel cut between two pieces is written a byte at a time by each.
        for (; take > 0 && r % 4 != 0; ++r, ++s, --take)
            row[r] = r % 4 == 3 ? 0xFF : *s;
        const size_t whole = take / 4;
        copyOpaquePixels(s, row + r, whole);
        r += 4 * whole;
        s += 4 * whole;
        take -= 4 * whole;
        for (; take > 0; ++r, ++s, --take)
            row[r] = r % 4 == 3 ? 0xFF : *s;
    }
}

// Turns stored rows into top-down, opaque RGB32 rows in place. A plan runs to hundreds of
// megabytes, so the rows are shared out among the cores in bands.
void finishRows32(uchar *pixels, int width, int height, quint64 stride, bool bottomUp)
{
    constexpr quint32 Opaque = 0xFF000000u;
    auto row = [&](int y) { return reinterpret_cast<quint32 *>(pixels + quint64(y) * stride); };
    // Rows (or row pairs) per band: about a megabyte each.
    const int band = int(std::max<quint64>(1, (quint64(1) << 20) / (quint64(width) * 4 + 1)));
    if (!bottomUp) {
        ParallelWork::forEach((height + band - 1) / band, 0, [&](qsizetype b) {
            for (int y = int(b) * band, end = std::min(height, y + band); y < end; ++y) {
                quint32 *r = row(y);
                for (int x = 0; x < width; ++x)
                    r[x] |= Opaque;
            }
        });
        return;
    }
    const int pairs = height / 2;
    ParallelWork::forEach((pairs + band - 1) / band, 0, [&](qsizetype b) {
        for (int y = int(b) * band, end = std::min(pairs, y + band); y < end; ++y) {
            quint32 *a = row(y);
            quint32 *c = row(height - 1 - y);
            for (int x = 0; x < width; ++x) {
                const quint32 t = a[x] | Opaque;
                a[x] = c[x] | Opaque;
                c[x] = t;
            }
        }
    });
    if (height % 2) {
        quint32 *r = row(height / 2);
        for (int x = 0; x < width; ++x)
            r[x] |= Opaque;
    }
}

// Copies stored rows of any supported depth into a new RGB32 image.
QImage convertRows(const uchar *pixels, const BmpLayout &l)
{
    QImage img = newLargeImage(l.width, l.height);
    for (int y = 0; y < l.height; ++y) {
        const int stored = l.bottomUp ? l.height - 1 - y : y;
        const uchar *s = pixels + quint64(stored) * l.stride;
        auto *d = reinterpret_cast<quint32 *>(img.scanLine(y));
        const int step = l.bits / 8;
        for (int x = 0; x < l.width; ++x, s += step)
            d[x] = 0xFF000000u | (quint32(s[2]) << 16) | (quint32(s[1]) << 8) | s[0];
    }
    return img;
}

QByteArray allocate(qsizetype size)
{
    try {
        return QByteArray(size, Qt::Uninitialized);
    } catch (const std::bad_alloc &) {
        throw AppError(OutOfMemory);
    }
}

} // namespace

QImage toPlanFormat(const QImage &image)
{
    if (image.isNull() || image.format() == QImage::Format_RGB32)
        return image;
    QImage out;
    if (image.hasAlphaChannel()) {
        out = newLargeImage(image.width(), image.height());
        out.setDotsPerMeterX(image.dotsPerMeterX());
        out.setDotsPerMeterY(image.dotsPerMeterY());
        out.fill(Qt::white);
        QPainter p(&out);
        p.drawImage(0, 0, image);
    } else {
        out = image.convertToFormat(QImage::Format_RGB32);
        if (out.isNull())
            throw AppError(OutOfMemory);
    }
    return out;
}

namespace
{

quint64 bmpSize(const QImage &src)
{
    const quint64 fileBytes = BmpHeaderSize + quint64(src.width()) * quint64(src.height()) * 4;
    if (src.isNull())
        throw AppError(QStringLiteral("There is no image to store."));
    if (fileBytes > quint64(UINT32_MAX))
        throw AppError(QStringLiteral("The image is too large to store as a bitmap."));
    return fileBytes;
}

// Writes the 32-bit bottom-up bitmap of an RGB32 image to `p` (bmpSize bytes).
void writeBmp(const QImage &src, uchar *p)
{
    const int w = src.width(), h = src.height();
    const quint64 imageBytes = quint64(w) * quint64(h) * 4;
    std::memset(p, 0, BmpHeaderSize);
    p[0] = 'B';
    p[1] = 'M';
    put32(p + 2, quint32(BmpHeaderSize + imageBytes));
    put32(p + 10, BmpHeaderSize);
    put32(p + 14, InfoHeaderSize);
    put32(p + 18, quint32(w));
    put32(p + 22, quint32(h));
    put16(p + 26, 1);
    put16(p + 28, 32);
    put32(p + 34, quint32(imageBytes));
    uchar *d = p + BmpHeaderSize;
    const qsizetype rowBytes = qsizetype(w) * 4;
    for (int k = 0; k < h; ++k, d += rowBytes) {
        const auto *s = reinterpret_cast<const quint32 *>(src.constScanLine(h - 1 - k));
        for (int x = 0; x < w; ++x) {
            const quint32 v = s[x] & 0x00FFFFFFu; // fourth byte 0
            std::memcpy(d + 4 * x, &v, 4);
        }
    }
}

} // namespace

QByteArray toBmp(const QImage &image)
{
    const QImage src = toPlanFormat(image);
    QByteArray bmp = allocate(qsizetype(bmpSize(src)));
    writeBmp(src, reinterpret_cast<uchar *>(bmp.data()));
    return bmp;
}

QImage fromBmp(const QByteArray &bmp)
{
    const auto *p = reinterpret_cast<const uchar *>(bmp.constData());
    const BmpLayout l = parseHeader(p, std::min<qsizetype>(bmp.size(), HeadBytes));
    if (quint64(bmp.size()) < l.total())
        throw AppError(QStringLiteral("The bitmap file ends early."));
    return convertRows(p + l.offset, l);
}

void saveBmp(const QImage &image, const QString &path)
{
    const QImage src = toPlanFormat(image);
    const size_t size = size_t(bmpSize(src));
    MappingPtr owner;
    uchar *bmp = mapLarge(size, owner);
    writeBmp(src, bmp);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw AppError(QStringLiteral("Cannot create %1: %2").arg(path, f.errorString()));
    if (f.write(reinterpret_cast<const char *>(bmp), qint64(size)) != qint64(size) || !f.flush())
        throw AppError(QStringLiteral("Cannot write %1: %2").arg(path, f.errorString()));
}

namespace
{

// The stored bitmap as a byte sequence read straight from the image: the 54 header bytes, then
// the rows bottom-up as blue, green, red, 0. Any range can be copied out, so the compressor
// never needs the whole bitmap at once.
class BmpBytes
{
public:
    explicit BmpBytes(const QImage &src)
        : m_src(src), m_width(src.width()), m_height(src.height()), m_rowBytes(quint64(src.width()) * 4),
          m_total(bmpSize(src))
    {
        const quint64 imageBytes = m_total - BmpHeaderSize;
        std::memset(m_header, 0, sizeof m_header);
        m_header[0] = 'B';
        m_header[1] = 'M';
        put32(m_header + 2, quint32(m_total));
        put32(m_header + 10, BmpHeaderSize);
        put32(m_header + 14, InfoHeaderSize);
        put32(m_header + 18, quint32(m_width));
        put32(m_header + 22, quint32(m_height));
        put16(m_header + 26, 1);
        put16(m_header + 28, 32);
        put32(m_header + 34, quint32(imageBytes));
    }
    quint64 size() const { return m_total; }

    // Copies bytes [from, from + n) of the bitmap to `out`.
    void copy(quint64 from, size_t n, uchar *out) const
    {
        if (from < BmpHeaderSize && n > 0) {
            const size_t h = size_t(std::min<quint64>(BmpHeaderSize - from, n));
            std::memcpy(out, m_header + from, h);
            out += h;
            from += h;
            n -= h;
        }
        while (n > 0) {
            const quint64 p = from - BmpHeaderSize;
            const int k = int(p / m_rowBytes);
            const quint64 inRow = p % m_rowBytes;
            const size_t take = size_t(std::min<quint64>(m_rowBytes - inRow, n));
            copyRow(k, inRow, take, out);
            out += take;
            from += take;
            n -= take;
        }
    }

private:
    // `n` bytes of stored row k from byte `at` of that row.
    void copyRow(int k, quint64 at, size_t n, uchar *out) const
    {
        const auto *s = reinterpret_cast<const quint32 *>(m_src.constScanLine(m_height - 1 - k));
        int x = int(at / 4);
        size_t skip = size_t(at % 4);
        while (n > 0) {
            if (skip == 0 && n >= 4) {
                // Whole pixels: the bulk of every piece.
                const size_t whole = std::min<size_t>(n / 4, size_t(m_width - x));
                maskPixels(s + x, whole, out);
                x += int(whole);
                out += 4 * whole;
                n -= 4 * whole;
                continue;
            }
            const quint32 v = s[x++] & 0x00FFFFFFu; // fourth byte 0
            uchar b[4];
            std::memcpy(b, &v, 4);
            const size_t take = std::min<size_t>(4 - skip, n);
            std::memcpy(out, b + skip, take);
            out += take;
            n -= take;
            skip = 0;
        }
    }

    // Copies `count` pixels with their fourth byte 0; the copy is a good part of storing a plan,
    // so four pixels at a time where the processor can.
    static void maskPixels(const quint32 *s, size_t count, uchar *out)
    {
        size_t i = 0;
#if defined(__SSE2__)
        const __m128i mask = _mm_set1_epi32(0x00FFFFFF);
        for (; i + 4 <= count; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 4 * i),
                             _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i)), mask));
#endif
        for (; i < count; ++i) {
            const quint32 v = s[i] & 0x00FFFFFFu;
            std::memcpy(out + 4 * i, &v, 4);
        }
    }

    const QImage &m_src;
    int m_width, m_height;
    quint64 m_rowBytes, m_total;
    uchar m_header[BmpHeaderSize];
};

// The stored format's header for zlib's default level.
constexpr uchar ZlibHeader[2] = {0x78, 0x9C};
const QString CannotCompress = QStringLiteral("The plan image could not be compressed.");

struct Deflater {
    z_stream zs{};
    bool ready = false;
    Deflater()
    {
        ready = deflateInit2(&zs, CompressionLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater()
    {
        if (ready)
            deflateEnd(&zs);
    }
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;
};

struct Compressor {
    libdeflate_compressor *c = libdeflate_alloc_compressor(CompressionLevel);
    ~Compressor() { libdeflate_free_compressor(c); }
    Compressor() = default;
    Compressor(const Compressor &) = delete;
    Compressor &operator=(const Compressor &) = delete;
};

// A buffer whose new bytes are not cleared: a compressed piece fills a small part of the room
// it is given, and pages never written are never taken (a core's worth of cleared room is
// megabytes at the import's memory peak).
class RawBuffer
{
public:
    uchar *data() { return m_bytes.get(); }
    size_t size() const { return m_size; }
    // Keeps the bytes already there.
    void resize(size_t n)
    {
        if (n > m_capacity) {
            std::unique_ptr<uchar[]> more = std::make_unique_for_overwrite<uchar[]>(n);
            if (m_size > 0)
                std::memcpy(more.get(), m_bytes.get(), m_size);
            m_bytes = std::move(more);
            m_capacity = n;
        }
        m_size = n;
    }

private:
    std::unique_ptr<uchar[]> m_bytes;
    size_t m_size = 0, m_capacity = 0;
};

// What one thread keeps from piece to piece: its compressors and buffers (set up once, since
// fresh memory for every piece costs as much as compressing it).
struct PieceWorker {
    Compressor compressor;
    std::unique_ptr<Deflater> deflater; // only if libdeflate's piece could not be walked
    std::vector<uchar> in;
    RawBuffer out;
};

// zlib's way: a full flush ends every piece but the last, which ends the stream.
size_t zlibPiece(size_t length, bool last, PieceWorker &w)
{
    if (!w.deflater)
        w.deflater = std::make_unique<Deflater>();
    if (!w.deflater->ready)
        throw AppError(OutOfMemory);
    z_stream &zs = w.deflater->zs;
    if (deflateReset(&zs) != Z_OK)
        throw AppError(CannotCompress);
    w.out.resize(std::max<size_t>(w.out.size(), deflateBound(&zs, uLong(length)) + 16));
    zs.next_in = w.in.data();
    zs.avail_in = uInt(length);
    size_t used = 0;
    for (;;) {
        zs.next_out = w.out.data() + used;
        zs.avail_out = uInt(w.out.size() - used);
        const int rc = deflate(&zs, last ? Z_FINISH : Z_FULL_FLUSH);
        used = w.out.size() - zs.avail_out;
        if (last ? rc == Z_STREAM_END : (rc == Z_OK && zs.avail_out > 0 && zs.avail_in == 0))
            return used;
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            throw AppError(CannotCompress);
        w.out.resize(w.out.size() * 2);
    }
}

// Deflates one piece on its own (no history from the piece before, so it can be inflated apart)
// into w.out and returns its length. libdeflate compresses twice as fast as zlib at the same
// level but always ends on a final block, so that block's flag is cleared and the piece closed
// with the empty stored block of a full flush; the last piece ends the stream as it is.
size_t deflatePiece(const BmpBytes &bmp, quint64 start, size_t length, bool last, PieceWorker &w)
{
    if (!w.compressor.c)
        throw AppError(OutOfMemory);
    w.in.resize(length);
    bmp.copy(start, length, w.in.data());
    const size_t bound = libdeflate_deflate_compress_bound(w.compressor.c, length) + 8;
    w.out.resize(std::max(w.out.size(), bound));
    const size_t n = libdeflate_deflate_compress(w.compressor.c, w.in.data(), length, w.out.data(), bound - 8);
    if (n == 0)
        return zlibPiece(length, last, w);
    if (last)
        return n;
    const std::optional<DeflateBlocks::FinalBlock> final = DeflateBlocks::findFinalBlock(w.out.data(), n);
    if (!final || final->endBit > quint64(n) * 8)
        return zlibPiece(length, last, w);
    uchar *o = w.out.data();
    o[final->headerBit / 8] &= uchar(~(1u << (final->headerBit % 8)));
    // The empty stored block: three zero bits from the end code on, then up to the byte.
    const size_t end = size_t(final->endBit / 8);
    o[end] &= uchar((1u << (final->endBit % 8)) - 1);
    const size_t aligned = size_t((final->endBit + 3 + 7) / 8);
    for (size_t i = end + 1; i < aligned; ++i)
        o[i] = 0;
    std::memcpy(o + aligned, FlushMarker, sizeof FlushMarker);
    return aligned + sizeof FlushMarker;
}

} // namespace

namespace detail
{

void encodeInChunksTo(const QImage &image, size_t chunkBytes, int threads, const StreamWriter &write)
{
    const QImage src = toPlanFormat(image);
    const BmpBytes bmp(src);
    const quint64 total = bmp.size();
    chunkBytes = std::max<size_t>(chunkBytes, 1);
    const qsizetype count = qsizetype((total + chunkBytes - 1) / chunkBytes);
    // Pieces are compressed on the cores and handed to `write` in order on this thread as soon
    // as the ones before them are out, so the writing (into the database) runs alongside the
    // compressing and the compressed plan is never held whole.
    std::vector<std::vector<uchar>> done(static_cast<size_t>(count));
    std::vector<char> ready(static_cast<size_t>(count), 0);
    std::vector<uLong> adlers(size_t(count), 1);
    std::mutex lock;
    std::condition_variable changed;
    bool finished = false;
    std::exception_ptr failure;
    std::atomic<bool> stop{false};
    auto compress = [&] {
        try {
            std::vector<PieceWorker> workers(size_t(ParallelWork::workers(count, threads)));
            ParallelWork::forEach(count, threads, [&](qsizetype i, int slot) {
                if (stop.load(std::memory_order_relaxed))
                    return;
                PieceWorker &w = workers[size_t(slot)];
                const quint64 start = quint64(i) * chunkBytes;
                const size_t length = size_t(std::min<quint64>(chunkBytes, total - start));
                const size_t used = deflatePiece(bmp, start, length, i == count - 1, w);
                adlers[size_t(i)] = uLong(libdeflate_adler32(1, w.in.data(), length));
                std::vector<uchar> piece(w.out.data(), w.out.data() + used);
                {
                    const std::lock_guard<std::mutex> guard(lock);
                    done[size_t(i)].swap(piece);
                    ready[size_t(i)] = 1;
                }
                changed.notify_one();
            });
        } catch (const std::bad_alloc &) {
            failure = std::make_exception_ptr(AppError(OutOfMemory));
        } catch (...) {
            failure = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> guard(lock);
            finished = true;
        }
        changed.notify_one();
    };
    std::thread compressing;
    try {
        compressing = std::thread(compress);
    } catch (const std::system_error &) {
        compress(); // no thread to be had: compress first, then write
    }
    // Stops and waits for the compressing however this function is left.
    struct Join {
        std::thread &t;
        std::atomic<bool> &stop;
        ~Join()
        {
            if (t.joinable()) {
                stop = true;
                t.join();
            }
        }
    } join{compressing, stop};

    write(reinterpret_cast<const char *>(ZlibHeader), sizeof ZlibHeader);
    for (qsizetype next = 0; next < count; ++next) {
        std::vector<uchar> piece;
        {
            std::unique_lock<std::mutex> guard(lock);
            changed.wait(guard, [&] { return ready[size_t(next)] || finished; });
            if (!ready[size_t(next)])
                break;
            piece.swap(done[size_t(next)]);
        }
        write(reinterpret_cast<const char *>(piece.data()), piece.size());
    }
    if (compressing.joinable())
        compressing.join();
    if (failure)
        std::rethrow_exception(failure);
    if (std::find(ready.begin(), ready.end(), 0) != ready.end())
        throw AppError(CannotCompress);
    uLong adler = 1;
    for (qsizetype i = 0; i < count; ++i) {
        const quint64 start = quint64(i) * chunkBytes;
        adler = adler32_combine64(adler, adlers[size_t(i)], z_off64_t(std::min<quint64>(chunkBytes, total - start)));
    }
    char trailer[4];
    for (int i = 0; i < 4; ++i)
        trailer[i] = char(uchar(adler >> (24 - 8 * i))); // big-endian
    write(trailer, 4);
}

QByteArray encodeInChunks(const QImage &image, size_t chunkBytes, int threads)
{
    QByteArray out;
    try {
        // Room for the worst case is only address space: pages are taken as they are written,
        // and the rest is given back at the end.
        if (!image.isNull()) {
            const quint64 total = BmpHeaderSize + quint64(image.width()) * quint64(image.height()) * 4;
            const quint64 pieces = (total + std::max<size_t>(chunkBytes, 1) - 1) / std::max<size_t>(chunkBytes, 1);
            if (total <= quint64(UINT32_MAX))
                out.reserve(qsizetype(sizeof ZlibHeader + 4 + total + pieces * (16 + chunkBytes / 1000)));
        }
        encodeInChunksTo(image, chunkBytes, threads,
                         [&out](const char *data, size_t n) { out.append(data, qsizetype(n)); });
    } catch (const std::bad_alloc &) {
        throw AppError(OutOfMemory);
    }
    out.squeeze();
    return out;
}

} // namespace detail

QByteArray encode(const QImage &image)
{
    return detail::encodeInChunks(image, DefaultChunk, 0);
}

void encodeTo(const QImage &image, const StreamWriter &write)
{
    detail::encodeInChunksTo(image, DefaultChunk, 0, write);
}

namespace detail
{

QImage decodeInChunks(const QByteArray &blob, size_t chunkBytes, int threads, bool *inPieces)
{
    if (inPieces)
        *inPieces = false;
    if (blob.isEmpty())
        throw AppError(QStringLiteral("The plan image is empty."));
    uchar head[HeadBytes];
    const qsizetype got = inflateHead(blob, head, HeadBytes);
    const BmpLayout l = parseHeader(head, got);
    const quint64 total = l.total();
    if (total > quint64(blob.size()) * MaxInflateRatio + 4096)
        throw AppError(damaged(QStringLiteral("its bitmap header is not valid.")));

    if (l.bits == 32) {
        chunkBytes = std::max<size_t>(chunkBytes, 1);
        if (total > chunkBytes) {
            // Pieces inflated apart go straight into the image's rows.
            QImage img = newLargeImage(l.width, l.height);
            uchar *bits = img.bits();
            const qsizetype bytesPerLine = img.bytesPerLine();
            if (inflateInPieces(blob, total, chunkBytes, threads, [&](quint64 start, const uchar *data, size_t n) {
                    placeRows32(l, bits, bytesPerLine, start, data, n);
                })) {
                if (inPieces)
                    *inPieces = true;
                return img;
            }
        }
        // Put the first pixel on a 64-byte boundary so the rows can be wrapped as they are.
        const quint64 pad = (64 - l.offset % 64) % 64;
        MappingPtr owner;
        uchar *base = mapLarge(size_t(pad + total), owner);
        inflateAll(blob, base + pad, total);
        uchar *pixels = base + pad + l.offset;
        finishRows32(pixels, l.width, l.height, l.stride, l.bottomUp);
        QImage img(pixels, l.width, l.height, qsizetype(l.stride), QImage::Format_RGB32, releaseMapping, owner.get());
        if (img.isNull())
            throw AppError(OutOfMemory);
        owner.release();
        return img;
    }

    MappingPtr owner;
    uchar *buffer = mapLarge(size_t(total), owner);
    inflateAll(blob, buffer, total);
    return convertRows(buffer + l.offset, l);
}

} // namespace detail

QImage decode(const QByteArray &blob)
{
    return detail::decodeInChunks(blob, DefaultChunk, 0, nullptr);
}

QImage loadImageFile(const QString &path)
{
    // Plan drawings are routinely larger than Qt's default 128 MB decoding limit.
    QImageReader::setAllocationLimit(0);
    QImageReader reader(path);
    QImage img;
    // Readers that decode straight to RGB32 (JPEG) fill an image of the right size in place.
    const QSize size = reader.size();
    if (reader.imageFormat() == QImage::Format_RGB32 && size.isValid() &&
        quint64(size.width()) * quint64(size.height()) * 4 >= LargeBuffer)
        img = newLargeImage(size.width(), size.height());
    // A file cut short or corrupt is refused: the decoders would fill what is missing with grey.
    bool read = false;
    QStringList complaints;
    {
        const ImageFileCheck::DecoderComplaints listening;
        read = reader.read(&img);
        complaints = listening.seen();
    }
    if (const std::optional<QString> why = ImageFileCheck::structuralDamage(path))
        throw AppError(ImageFileCheck::damagedText(path, *why));
    if (!read)
        throw AppError(QStringLiteral("Unable to load %1: %2").arg(path, reader.errorString()));
    if (!complaints.isEmpty())
        throw AppError(ImageFileCheck::damagedText(path, ImageFileCheck::kCorrupt));
    return toPlanFormat(img);
}

double sizeMb(qint64 width, qint64 height)
{
    return double(width * height * 4) / 1000000.0;
}

QString formatSizeMb(qint64 width, qint64 height)
{
    // Exact decimal rounding (half up) from the integer byte count.
    const qint64 thousandths = (width * height * 4 + 500) / 1000;
    QString whole = QString::number(thousandths / 1000);
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(','));
    return whole + QLatin1Char('.') + QStringLiteral("%1").arg(thousandths % 1000, 3, 10, QLatin1Char('0'));
}

QImage rotated(const QImage &image, int angle)
{
    if ((angle != 90 && angle != 180 && angle != 270) || image.isNull())
        return image;
    const QImage src = toPlanFormat(image);
    const int w = src.width(), h = src.height();
    QImage out = angle == 180 ? newLargeImage(w, h) : newLargeImage(h, w);
    out.setDotsPerMeterX(angle == 180 ? src.dotsPerMeterX() : src.dotsPerMeterY());
    out.setDotsPerMeterY(angle == 180 ? src.dotsPerMeterY() : src.dotsPerMeterX());
    const auto *in = reinterpret_cast<const quint32 *>(src.constBits());
    auto *o = reinterpret_cast<quint32 *>(out.bits());
    const qsizetype inStride = src.bytesPerLine() / 4, outStride = out.bytesPerLine() / 4;
    if (angle == 180) {
        for (int y = 0; y < h; ++y) {
            const quint32 *s = in + qsizetype(y) * inStride;
            quint32 *d = o + qsizetype(h - 1 - y) * outStride + (w - 1);
            for (int x = 0; x < w; ++x)
                *(d - x) = s[x];
        }
        return out;
    }
    // Turned a tile at a time so both images are walked within the cache.
    constexpr int Tile = 64;
    for (int ty = 0; ty < h; ty += Tile) {
        const int yEnd = std::min(h, ty + Tile);
        for (int tx = 0; tx < w; tx += Tile) {
            const int xEnd = std::min(w, tx + Tile);
            for (int y = ty; y < yEnd; ++y) {
                const quint32 *s = in + qsizetype(y) * inStride;
                if (angle == 90) {
                    // Clockwise: source row y becomes column h-1-y, top to bottom.
                    quint32 *d = o + (h - 1 - y);
                    for (int x = tx; x < xEnd; ++x)
                        d[qsizetype(x) * outStride] = s[x];
                } else {
                    // Anticlockwise: source row y becomes column y, bottom to top.
                    quint32 *d = o + y;
                    for (int x = tx; x < xEnd; ++x)
                        d[qsizetype(w - 1 - x) * outStride] = s[x];
                }
            }
        }
    }
    return out;
}

int nextRotation(int previous, int angle)
{
    if (angle != 90 && angle != 180 && angle != 270)
        return previous;
    if (previous != 0 && previous != 90 && previous != 180 && previous != 270)
        return previous;
    return (previous + angle) % 360;
}

} // namespace PlanImage
