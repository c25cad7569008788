#include "AppError.h"
#include "DeflateBlocks.h"
#include "ImageFixtures.h"
#include "PlanImage.h"
#include "PlanImage_p.h"
#include "PlanImport.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QThread>
#include <QTransform>
#include <QtTest>

#include <libdeflate.h>

#include <optional>

using namespace fixtures;

class TestPlanImage : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    static QImage transparentSample()
    {
        QImage img(6, 4, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        img.setPixel(1, 1, 0xFF123456);
        img.setPixel(4, 2, 0xFFFF0000);
        return img;
    }
    static QImage onWhite(const QImage &argb)
    {
        QImage out(argb.size(), QImage::Format_RGB32);
        for (int y = 0; y < argb.height(); ++y)
            for (int x = 0; x < argb.width(); ++x)
                out.setPixel(x, y, qAlpha(argb.pixel(x, y)) ? argb.pixel(x, y) : 0xFFFFFFFF);
        return out;
    }

    // zlib with a sync flush every `chunk` bytes: flush markers between pieces that still refer
    // back into the piece before.
    static QByteArray syncFlushed(const QByteArray &raw, int chunk)
    {
        z_stream zs{};
        deflateInit(&zs, 6);
        QByteArray out(int(deflateBound(&zs, uLong(raw.size()))) + 64 * (raw.size() / chunk + 1), Qt::Uninitialized);
        zs.next_out = reinterpret_cast<Bytef *>(out.data());
        zs.avail_out = uInt(out.size());
        for (int at = 0; at < raw.size(); at += chunk) {
            const int n = std::min<int>(chunk, int(raw.size()) - at);
            zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.constData() + at));
            zs.avail_in = uInt(n);
            deflate(&zs, at + n == raw.size() ? Z_FINISH : Z_SYNC_FLUSH);
        }
        out.truncate(out.size() - qsizetype(zs.avail_out));
        deflateEnd(&zs);
        return out;
    }

    // Where an image breaks RGB32's promise of an opaque fourth byte (QImage's own comparison
    // does not look at it); (-1, -1) when nowhere.
    static QPoint firstNotOpaque(const QImage &img)
    {
        for (int y = 0; y < img.height(); ++y) {
            const auto *row = reinterpret_cast<const quint32 *>(img.constScanLine(y));
            for (int x = 0; x < img.width(); ++x)
                if ((row[x] >> 24) != 0xFF)
                    return QPoint(x, y);
        }
        return QPoint(-1, -1);
    }

    // Raw DEFLATE streams as libdeflate and zlib write them, and plain zlib's raw inflate.
    static QByteArray rawDeflate(const QByteArray &raw, int level)
    {
        libdeflate_compressor *c = libdeflate_alloc_compressor(level);
        QByteArray out(qsizetype(libdeflate_deflate_compress_bound(c, size_t(raw.size()))), Qt::Uninitialized);
        out.truncate(qsizetype(
            libdeflate_deflate_compress(c, raw.constData(), size_t(raw.size()), out.data(), size_t(out.size()))));
        libdeflate_free_compressor(c);
        return out;
    }
    static QByteArray rawZlib(const QByteArray &raw, int level, int strategy = Z_DEFAULT_STRATEGY)
    {
        z_stream zs{};
        deflateInit2(&zs, level, Z_DEFLATED, -15, 8, strategy);
        QByteArray out(qsizetype(deflateBound(&zs, uLong(raw.size()))), Qt::Uninitialized);
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.constData()));
        zs.avail_in = uInt(raw.size());
        zs.next_out = reinterpret_cast<Bytef *>(out.data());
        zs.avail_out = uInt(out.size());
        deflate(&zs, Z_FINISH);
        out.truncate(out.size() - qsizetype(zs.avail_out));
        deflateEnd(&zs);
        return out;
    }
    static QByteArray rawInflate(const QByteArray &stream)
    {
        bool complete = false;
        const QByteArray out = zlibInflate(stream, &complete, -15);
        return complete ? out : QByteArray("not inflated");
    }

private slots:
    // An imported file of each format is stored as one zlib stream that plain zlib inflates to
    // the exact 32-bit bottom-up bitmap of the file's pixels, and reads back as the same image.
    void storedFormat_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QImage>("expected");

        const QImage src = pattern();
        const QString png = m_dir.filePath("p.png"), bmp = m_dir.filePath("p.bmp"), jpg = m_dir.filePath("p.jpg");
        QVERIFY(src.save(png, "PNG") && src.save(bmp, "BMP") && src.save(jpg, "JPEG"));
        QTest::newRow("png") << png << src;
        QTest::newRow("bmp") << bmp << src;
        const QString gif = m_dir.filePath("p.gif");
        QVERIFY(writeFile(gif, gifOf()));
        QTest::newRow("gif") << gif << src;
        // JPEG is lossy: its pixels are what a decoder gives for the file.
        QTest::newRow("jpeg") << jpg << QImage(jpg).convertToFormat(QImage::Format_RGB32);
        const QString clear = m_dir.filePath("transparent.png");
        QVERIFY(transparentSample().save(clear, "PNG"));
        QTest::newRow("png with transparency lands on white") << clear << onWhite(transparentSample());
    }
    void storedFormat()
    {
        QFETCH(QString, file);
        QFETCH(QImage, expected);

        const QImage loaded = PlanImage::loadImageFile(file);
        QCOMPARE(loaded.format(), QImage::Format_RGB32);
        QCOMPARE(loaded, expected);

        const QByteArray blob = PlanImage::encode(loaded);
        bool complete = false;
        const QByteArray bmp = zlibInflate(blob, &complete);
        QVERIFY2(complete, "not exactly one zlib stream");

        const int w = expected.width(), h = expected.height();
        QCOMPARE(bmp.size(), 54 + w * h * 4);
        QCOMPARE(bmp.left(2), QByteArray("BM"));
        QCOMPARE(get32(bmp, 2), quint32(54 + w * h * 4));
        QCOMPARE(get32(bmp, 6), 0u);
        QCOMPARE(get32(bmp, 10), 54u);
        QCOMPARE(get32(bmp, 14), 40u);
        QCOMPARE(qint32(get32(bmp, 18)), w);
        QCOMPARE(qint32(get32(bmp, 22)), h); // positive: bottom-up
        QCOMPARE(get16(bmp, 26), quint16(1));
        QCOMPARE(get16(bmp, 28), quint16(32));
        QCOMPARE(get32(bmp, 30), 0u);
        QCOMPARE(get32(bmp, 34), quint32(w * h * 4));
        for (int at = 38; at < 54; at += 4)
            QCOMPARE(get32(bmp, at), 0u);
        for (int k = 0; k < h; ++k)
            for (int x = 0; x < w; ++x) {
                const QRgb c = expected.pixel(x, h - 1 - k);
                const char *p = bmp.constData() + 54 + (k * w + x) * 4;
                const bool same =
                    uchar(p[0]) == qBlue(c) && uchar(p[1]) == qGreen(c) && uchar(p[2]) == qRed(c) && p[3] == 0;
                QVERIFY2(same, qPrintable(QStringLiteral("stored row %1 pixel %2").arg(k).arg(x)));
            }

        const QImage back = PlanImage::decode(blob);
        QCOMPARE(back.format(), QImage::Format_RGB32);
        QCOMPARE(back, expected);
    }

    // Blobs written by other programs: plain zlib, other header forms and 24-bit rows.
    void decodeForeignBlobs_data()
    {
        QTest::addColumn<QByteArray>("blob");
        QTest::addColumn<QImage>("expected");

        const QImage odd = pattern(37, 23);
        const QImage even = pattern(16, 9);
        QTest::newRow("zlib 32-bit bottom-up, alpha 0") << zlibCompress(bmpOf(odd)) << odd;
        QTest::newRow("zlib 32-bit, alpha 255") << zlibCompress(bmpOf(odd, {.alpha = 0xFF})) << odd;
        QTest::newRow("zlib level 9, odd height") << zlibCompress(bmpOf(pattern(8, 5)), 9) << pattern(8, 5);
        QTest::newRow("top-down") << zlibCompress(bmpOf(odd, {.topDown = true})) << odd;
        QTest::newRow("24-bit with row padding") << zlibCompress(bmpOf(odd, {.bits = 24})) << odd;
        QTest::newRow("24-bit top-down") << zlibCompress(bmpOf(even, {.bits = 24, .topDown = true})) << even;
        QTest::newRow("bitfields after a 40-byte header") << zlibCompress(bmpOf(odd, {.bitfields = true})) << odd;
        QTest::newRow("108-byte header with masks")
            << zlibCompress(bmpOf(odd, {.infoSize = 108, .bitfields = true})) << odd;
        QTest::newRow("file padded after the pixels") << zlibCompress(bmpOf(odd, {.trailing = 2})) << odd;
        QTest::newRow("one pixel") << zlibCompress(bmpOf(pattern(1, 1))) << pattern(1, 1);
        // Large enough that the rows are turned over in several bands at once.
        const QImage tall = pattern(600, 1901);
        QTest::newRow("rows in several bands, odd height") << zlibCompress(bmpOf(tall)) << tall;
        QTest::newRow("top-down rows in several bands") << zlibCompress(bmpOf(tall, {.topDown = true})) << tall;
        // A blank sheet compresses close to DEFLATE's limit and must not look like a lying header.
        QImage blank(2000, 1500, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QTest::newRow("blank sheet, zlib level 9") << zlibCompress(bmpOf(blank, {.alpha = 0xFF}), 9) << blank;
        QTest::newRow("blank sheet, stored") << PlanImage::encode(blank) << blank;
    }
    void decodeForeignBlobs()
    {
        QFETCH(QByteArray, blob);
        QFETCH(QImage, expected);
        const QImage img = PlanImage::decode(blob);
        QCOMPARE(img.format(), QImage::Format_RGB32);
        QCOMPARE(img, expected);
        // RGB32 promises an opaque fourth byte; stored bitmaps may carry 0 there.
        QCOMPARE(firstNotOpaque(img), QPoint(-1, -1));
        // The wrapped buffer is a normal image: it can be changed and copied.
        QImage copy = img;
        copy.setPixel(0, 0, 0xFFABCDEF);
        QCOMPARE(img.pixel(0, 0), expected.pixel(0, 0));
    }

    // Damaged or foreign data is refused with a readable reason, never a crash or a wrong image.
    void corruptBlobs_data()
    {
        QTest::addColumn<QByteArray>("blob");
        QTest::addColumn<QString>("reason");

        const QByteArray good = PlanImage::encode(pattern(64, 48));
        QByteArray flipped = good;
        flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x55);
        QByteArray huge = bmpOf(pattern(2, 2));
        put32(huge, 18, 60000);
        put32(huge, 22, 60000);
        QByteArray eightBit = bmpOf(pattern(4, 4));
        put16(eightBit, 28, 8);
        QByteArray rle = bmpOf(pattern(4, 4));
        put32(rle, 30, 1);
        QByteArray zeroWidth = bmpOf(pattern(4, 4));
        put32(zeroWidth, 18, 0);
        QByteArray oddMasks = bmpOf(pattern(4, 4), {.bitfields = true});
        put32(oddMasks, 54, 0x000000FF);
        put32(oddMasks, 62, 0x00FF0000);
        QByteArray badOffset = bmpOf(pattern(4, 4));
        put32(badOffset, 10, 20);
        // Two pieces, inflated apart: a changed byte in the second, or a changed checksum.
        const QByteArray pieces = PlanImage::encode(pattern(700, 400));
        QByteArray secondPiece = pieces;
        secondPiece[secondPiece.size() * 3 / 4] = char(secondPiece[secondPiece.size() * 3 / 4] ^ 0x10);
        QByteArray checksum = pieces;
        checksum[checksum.size() - 1] = char(checksum[checksum.size() - 1] ^ 0x01);

        QTest::newRow("empty") << QByteArray() << "empty";
        QTest::newRow("not compressed") << bmpOf(pattern(4, 4)) << "not a compressed bitmap";
        QTest::newRow("compressed text") << zlibCompress("just some text, not a picture at all")
                                         << "does not hold a bitmap";
        QTest::newRow("cut in half") << good.left(good.size() / 2) << "damaged";
        QTest::newRow("header only") << zlibCompress(bmpOf(pattern(8, 8)).left(54)) << "ends early";
        QTest::newRow("byte changed") << flipped << "damaged";
        QTest::newRow("header promising 60000 x 60000") << zlibCompress(huge) << "header is not valid";
        QTest::newRow("8-bit") << zlibCompress(eightBit) << "8-bit bitmap";
        QTest::newRow("run-length compressed") << zlibCompress(rle) << "compressed bitmap";
        QTest::newRow("zero width") << zlibCompress(zeroWidth) << "header is not valid";
        QTest::newRow("unusual colour masks") << zlibCompress(oddMasks) << "colour layout";
        QTest::newRow("pixels inside the header") << zlibCompress(badOffset) << "header is not valid";
        QTest::newRow("second piece changed") << secondPiece << "damaged";
        QTest::newRow("checksum of the pieces changed") << checksum << "damaged";
    }
    void corruptBlobs()
    {
        QFETCH(QByteArray, blob);
        QFETCH(QString, reason);
        try {
            const QImage img = PlanImage::decode(blob);
            QFAIL(qPrintable(QStringLiteral("accepted as a %1 x %2 image").arg(img.width()).arg(img.height())));
        } catch (const AppError &e) {
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        }
    }

    // The export's uncompressed bitmap is the stored one before compression, and reads back.
    void uncompressedBitmap()
    {
        const QImage img = pattern(13, 7);
        const QByteArray bmp = PlanImage::toBmp(img);
        QCOMPARE(bmp, zlibInflate(PlanImage::encode(img)));
        QCOMPARE(bmp, bmpOf(img));
        const QString path = m_dir.filePath("export.bmp");
        QFile::remove(path);
        QVERIFY(writeFile(path, "an older, longer file that must be replaced entirely ............................"));
        PlanImage::saveBmp(img, path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bmp);
        QCOMPARE(PlanImage::fromBmp(bmp), img);
        QCOMPARE(PlanImage::fromBmp(bmpOf(img, {.bits = 24})), img);
        QVERIFY_THROWS_EXCEPTION(AppError, PlanImage::fromBmp(bmp.left(bmp.size() - 1)));
        QVERIFY_THROWS_EXCEPTION(AppError, PlanImage::saveBmp(img, m_dir.filePath("no/such/folder/x.bmp")));
    }

    // The bitmap is compressed in pieces on several threads; whatever the cut (inside the header,
    // mid-pixel, across rows, pieces smaller or larger than DEFLATE's window), the pieces join
    // into one zlib stream that plain zlib inflates to the exact bitmap with a valid checksum, and
    // that is inflated a piece a core.
    void piecesJoinIntoOneStream_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<int>("chunk");
        QTest::addColumn<int>("threads");

        QImage sheet(300, 211, QImage::Format_RGB32); // rows of 1,200 bytes, 253 KB in all
        sheet.fill(Qt::white);
        for (int y = 0; y < sheet.height(); ++y)
            for (int x = 0; x < sheet.width(); ++x)
                if ((x * x + y * 3) % 97 < 9 || x == y)
                    sheet.setPixel(x, y, paletteColour(patternIndex(x, y)));
        QImage wide(9000, 3, QImage::Format_RGB32); // rows longer than the window
        for (int y = 0; y < wide.height(); ++y)
            for (int x = 0; x < wide.width(); ++x)
                wide.setPixel(x, y, paletteColour(patternIndex(x / 5, y)));

        QTest::newRow("one piece") << pattern() << (1 << 20) << 0;
        QTest::newRow("cut inside the header") << pattern() << 7 << 4;
        QTest::newRow("cut mid-pixel") << pattern() << 333 << 3;
        QTest::newRow("one-byte pieces") << pattern(5, 3) << 1 << 8;
        QTest::newRow("sheet, small pieces") << sheet << 5000 << 8;
        QTest::newRow("sheet, window-sized pieces") << sheet << 32768 << 8;
        QTest::newRow("sheet, pieces past the window") << sheet << 70001 << 3;
        QTest::newRow("sheet, one thread") << sheet << 4099 << 1;
        QTest::newRow("wide rows") << wide << 40000 << 5;
    }
    void piecesJoinIntoOneStream()
    {
        QFETCH(QImage, image);
        QFETCH(int, chunk);
        QFETCH(int, threads);

        const QByteArray blob = PlanImage::detail::encodeInChunks(image, size_t(chunk), threads);
        bool complete = false;
        const QByteArray bmp = zlibInflate(blob, &complete);
        QVERIFY2(complete, "not exactly one zlib stream with a valid checksum");
        QCOMPARE(bmp.size(), 54 + image.width() * image.height() * 4);
        QVERIFY(bmp == bmpOf(image));
        QCOMPARE(PlanImage::decode(blob), image);
        bool apart = false;
        const QImage back = PlanImage::detail::decodeInChunks(blob, size_t(chunk), threads, &apart);
        QCOMPARE(back, image);
        QCOMPARE(firstNotOpaque(back), QPoint(-1, -1));
        // Pieces of a real size are inflated a piece a core. Tiny ones may be stored raw, and raw
        // pixels can hold the flush's four bytes: those are inflated whole.
        if (bmp.size() <= chunk)
            QVERIFY(!apart);
        else if (chunk >= 4096)
            QVERIFY(apart);
        // zlib's own default header: any reader takes it for a level-6 stream.
        QCOMPARE(blob.left(2), QByteArray("\x78\x9C", 2));
    }

    // The stream handed out as it is made (straight into the database) is the same stream, in
    // order, every write on the calling thread (the database client is used from it alone).
    void streamedAsMade_data() { piecesJoinIntoOneStream_data(); }
    void streamedAsMade()
    {
        QFETCH(QImage, image);
        QFETCH(int, chunk);
        QFETCH(int, threads);
        QByteArray streamed;
        bool elsewhere = false;
        PlanImage::detail::encodeInChunksTo(image, size_t(chunk), threads, [&](const char *data, size_t n) {
            elsewhere = elsewhere || QThread::currentThread() != thread();
            streamed.append(data, qsizetype(n));
        });
        QVERIFY(!elsewhere);
        QVERIFY(streamed == PlanImage::detail::encodeInChunks(image, size_t(chunk), threads));
        bool complete = false;
        QVERIFY(zlibInflate(streamed, &complete) == bmpOf(image));
        QVERIFY(complete);
    }

    // A write that fails (the database refusing the blob) stops the compressing: its error is
    // passed on and nothing more is written, wherever it fails.
    void failedWriteStopsTheStream_data()
    {
        QTest::addColumn<int>("failingWrite");
        QTest::newRow("the header") << 1;
        QTest::newRow("the first piece") << 2;
        QTest::newRow("a later piece") << 30;
        QTest::newRow("the checksum") << -1;
    }
    void failedWriteStopsTheStream()
    {
        QFETCH(int, failingWrite);
        const QImage image = pattern(1001, 777); // 3.1 MB: 48 pieces of 64 KB and the checksum
        const int writes = 1 + 48 + 1;
        const int failing = failingWrite > 0 ? failingWrite : writes;
        int calls = 0;
        try {
            PlanImage::detail::encodeInChunksTo(image, 65536, 4, [&](const char *, size_t) {
                if (++calls == failing)
                    throw AppError(QStringLiteral("disk full"));
            });
            QFAIL("the failure was not passed on");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), QStringLiteral("disk full"));
        }
        QCOMPARE(calls, failing);
    }

    // The stored size of pieces: bitmaps (54 + 4 bytes a pixel) just short of and just past one
    // and two pieces, odd widths. Plain zlib inflates the blob to the exact bitmap, and a blob of
    // several pieces is inflated a piece a core, to the same image.
    void piecesAroundTheirBoundaries_data()
    {
        QTest::addColumn<QSize>("size");
        static_assert(PlanImage::detail::PieceBytes == 1048576, "sizes below are chosen for 1 MB pieces");
        QTest::newRow("one piece less 2 bytes") << QSize(26213, 10);
        QTest::newRow("one piece and 2 bytes") << QSize(87377, 3);
        QTest::newRow("two pieces less 2 bytes") << QSize(87379, 6);
        QTest::newRow("two pieces and 2 bytes") << QSize(1675, 313);
        QTest::newRow("odd width, several pieces") << QSize(1001, 777);
    }
    void piecesAroundTheirBoundaries()
    {
        QFETCH(QSize, size);
        const QImage image = pattern(size.width(), size.height());
        const QByteArray blob = PlanImage::encode(image);
        bool complete = false;
        const QByteArray bmp = zlibInflate(blob, &complete);
        QVERIFY2(complete, "not exactly one zlib stream with a valid checksum");
        QVERIFY(bmp == bmpOf(image));
        const quint64 total = 54 + quint64(size.width()) * quint64(size.height()) * 4;
        bool apart = false;
        const QImage back = PlanImage::detail::decodeInChunks(blob, PlanImage::detail::PieceBytes, 0, &apart);
        QCOMPARE(back, image);
        QCOMPARE(firstNotOpaque(back), QPoint(-1, -1));
        QCOMPARE(apart, total > PlanImage::detail::PieceBytes);
        QCOMPARE(PlanImage::decode(blob), image);
    }

    // Streams that only look like pieces are inflated whole, to the right image: pieces that
    // refer back across the flushes (as an earlier writer's did), pieces of another size, a
    // stream without flushes.
    void piecesThatCannotBeInflatedApart_data()
    {
        QTest::addColumn<QByteArray>("blob");
        QTest::addColumn<int>("chunk");
        const QImage image = pattern(301, 250); // 301,054 bytes
        QTest::newRow("history across the flushes") << syncFlushed(bmpOf(image), 40000) << 40000;
        QTest::newRow("pieces of another size") << PlanImage::detail::encodeInChunks(image, 40000, 4) << 30000;
        QTest::newRow("plain zlib") << zlibCompress(bmpOf(image)) << 40000;
    }
    void piecesThatCannotBeInflatedApart()
    {
        QFETCH(QByteArray, blob);
        QFETCH(int, chunk);
        bool apart = true;
        QCOMPARE(PlanImage::detail::decodeInChunks(blob, size_t(chunk), 4, &apart), pattern(301, 250));
        QVERIFY(!apart);
    }

    // The walk over a DEFLATE stream that lets libdeflate's pieces be joined: it finds the
    // final block's flag and the end of its end code, whatever kinds of blocks come before, so
    // that the stream with the flag cleared and an empty final block after the end code
    // inflates to the same data; broken streams are refused.
    void finalBlockOfAStream_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("whole");

        const QByteArray sheet = bmpOf(pattern(900, 700)); // 2.5 MB: several dynamic blocks
        QByteArray noise(300000, Qt::Uninitialized);
        quint32 seed = 12345;
        for (char &c : noise)
            c = char((seed = seed * 1103515245u + 12345u) >> 24);
        const QByteArray word("abcabcabd");
        const QByteArray mixed = sheet.left(200000) + noise.left(100000) + sheet.mid(400000, 200000);

        QTest::newRow("libdeflate, dynamic blocks") << rawDeflate(sheet, 6) << sheet << true;
        QTest::newRow("libdeflate, raw blocks of noise") << rawDeflate(noise, 6) << noise << true;
        QTest::newRow("libdeflate, a few bytes") << rawDeflate(word, 6) << word << true;
        QTest::newRow("libdeflate, mixed") << rawDeflate(mixed, 6) << mixed << true;
        QTest::newRow("zlib, fixed codes") << rawZlib(word, 6, Z_FIXED) << word << true;
        QTest::newRow("zlib, stored") << rawZlib(mixed, 0) << mixed << true;
        QTest::newRow("zlib, fast level") << rawZlib(mixed, 1) << mixed << true;
        const QByteArray good = rawDeflate(sheet, 6);
        QTest::newRow("cut short") << good.left(good.size() / 2) << QByteArray() << false;
        QByteArray badType = good;
        badType[0] = char(badType[0] | 0x06); // block type 3
        QTest::newRow("reserved block type") << badType << QByteArray() << false;
        QTest::newRow("empty") << QByteArray() << QByteArray() << false;
    }
    void finalBlockOfAStream()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QByteArray, data);
        QFETCH(bool, whole);

        const auto *p = reinterpret_cast<const uchar *>(stream.constData());
        const std::optional<DeflateBlocks::FinalBlock> found = DeflateBlocks::findFinalBlock(p, size_t(stream.size()));
        QCOMPARE(found.has_value(), whole);
        if (!whole)
            return;
        // The end code ends in the last byte; the flag found is set.
        QVERIFY(found->endBit <= quint64(stream.size()) * 8 && found->endBit > quint64(stream.size() - 1) * 8);
        QVERIFY(p[found->headerBit / 8] & (1u << (found->headerBit % 8)));
        // Cleared, and an empty final stored block put right after the end code, the stream
        // must still give the data: only the right two places allow that.
        QByteArray joined = stream;
        joined[qsizetype(found->headerBit / 8)] = char(uchar(joined[qsizetype(found->headerBit / 8)]) &
                                                       ~(1u << (found->headerBit % 8)));
        const quint64 end = found->endBit;
        joined.resize(qsizetype((end + 3 + 7) / 8), '\0');
        joined[qsizetype(end / 8)] = char(uchar(joined[qsizetype(end / 8)]) & ((1u << (end % 8)) - 1));
        joined[qsizetype(end / 8)] = char(uchar(joined[qsizetype(end / 8)]) | (1u << (end % 8))); // BFINAL
        joined.append("\x00\x00\xFF\xFF", 4);
        QCOMPARE(rawInflate(joined), data);
    }

    void sizeEstimate_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("above25");
        QTest::addColumn<bool>("above20");
        QTest::newRow("3000 x 2000") << QSize(3000, 2000) << "24.000" << false << true;
        QTest::newRow("9900 x 7000") << QSize(9900, 7000) << "277.200" << true << true;
        QTest::newRow("thousands") << QSize(20000, 20001) << "1,600.080" << true << true;
        QTest::newRow("millions") << QSize(1000000, 1000) << "4,000.000" << true << true;
        QTest::newRow("half a thousandth rounds up") << QSize(125, 1) << "0.001" << false << false;
        QTest::newRow("just under") << QSize(124, 1) << "0.000" << false << false;
        QTest::newRow("exactly at 25 does not ask") << QSize(2500, 2500) << "25.000" << false << true;
    }
    void sizeEstimate()
    {
        QFETCH(QSize, size);
        QFETCH(QString, text);
        QFETCH(bool, above25);
        QFETCH(bool, above20);
        QCOMPARE(PlanImage::formatSizeMb(size), text);
        QCOMPARE(PlanImport::aboveThreshold(size, 25), above25);
        QCOMPARE(PlanImport::aboveThreshold(size, 20), above20);
    }

    void importTexts()
    {
        QCOMPARE(PlanImport::reduceSizeQuestion(QSize(3000, 2000)),
                 QStringLiteral("This Image is 3000 pixels Wide and 2000 pixels High. \rThe Uncompressed size of this "
                                "Image is 24.000Mb.\r\rReducing the size before importing will reduce the amount of "
                                "memory and storage resources required. Note that reducing the size will REQUIRE the "
                                "plan to be Calibrated before use.\r\rWould you like to reduce the size ?"));
        QCOMPARE(PlanImport::storingErrorText("Out of memory", QSize(9900, 7000)),
                 QStringLiteral("Error Storing Image.\rInflated size of file is 277.200Mb.\rOut of memory"));
        QCOMPARE(PlanImport::storingErrorText("Blob write failed", QSize(10, 10)),
                 QStringLiteral("Error Storing Image. Blob write failed"));
        QCOMPARE(PlanImport::proposedPlanName("/plans/Level 1.rev2.PNG"), QStringLiteral("Level 1.rev2"));
        QCOMPARE(PlanImport::proposedPlanName("/tmp/Drawing_3.jpg"), QStringLiteral("Drawing_3"));
    }

    // Clockwise turns and the stored rotation: 90, 90, 180 comes back to 0 and the same pixels.
    void rotation()
    {
        const QImage original = pattern(5, 3);
        const QImage r90 = PlanImage::rotated(original, 90);
        QCOMPARE(r90.size(), QSize(3, 5));
        QCOMPARE(r90.format(), QImage::Format_RGB32);
        // Clockwise: the top-left pixel goes to the top-right, the bottom-left to the top-left.
        QCOMPARE(r90.pixel(2, 0), original.pixel(0, 0));
        QCOMPARE(r90.pixel(0, 0), original.pixel(0, 2));
        QCOMPARE(r90.pixel(0, 4), original.pixel(4, 2));
        const QImage r270 = PlanImage::rotated(original, 270);
        QCOMPARE(r270.pixel(0, 4), original.pixel(0, 0));
        const QImage r180 = PlanImage::rotated(original, 180);
        QCOMPARE(r180.pixel(4, 2), original.pixel(0, 0));
        QCOMPARE(PlanImage::rotated(original, 0), original);

        QImage img = original;
        int rotation = 0;
        for (int angle : {90, 90, 180}) {
            img = PlanImage::rotated(img, angle);
            rotation = PlanImage::nextRotation(rotation, angle);
        }
        QCOMPARE(rotation, 0);
        QCOMPARE(img, original);
        // Through the stored format as well: what is reopened is the turned image.
        QCOMPARE(PlanImage::decode(PlanImage::encode(r90)), r90);
    }

    // Turns of larger pictures, whose tiles do not divide them evenly, match Qt's own transform;
    // 1600 x 1400 also takes the path for large buffers.
    void rotationOfLargerImages_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("angle");
        for (const QSize &s : {QSize(150, 70), QSize(1600, 1400)})
            for (int angle : {90, 180, 270})
                QTest::addRow("%dx%d by %d", s.width(), s.height(), angle) << s << angle;
    }
    void rotationOfLargerImages()
    {
        QFETCH(QSize, size);
        QFETCH(int, angle);
        QImage img(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y) {
            auto *row = reinterpret_cast<quint32 *>(img.scanLine(y));
            for (int x = 0; x < size.width(); ++x)
                row[x] = 0xFF000000u | quint32(x * 2654435761u + y * 40503u) >> 8;
        }
        QCOMPARE(PlanImage::rotated(img, angle), img.transformed(QTransform().rotate(angle)));
    }

    void nextRotation_data()
    {
        QTest::addColumn<int>("previous");
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("expected");
        QTest::newRow("0 + 90") << 0 << 90 << 90;
        QTest::newRow("270 + 180 wraps") << 270 << 180 << 90;
        QTest::newRow("180 + 180") << 180 << 180 << 0;
        QTest::newRow("item 0 does nothing") << 90 << 0 << 90;
        QTest::newRow("odd stored value stays") << 45 << 90 << 45;
        QTest::newRow("not a right angle") << 0 << 45 << 0;
    }
    void nextRotation()
    {
        QFETCH(int, previous);
        QFETCH(int, angle);
        QFETCH(int, expected);
        QCOMPARE(PlanImage::nextRotation(previous, angle), expected);
    }

    void loadFailures()
    {
        QVERIFY_THROWS_EXCEPTION(AppError, PlanImage::loadImageFile(m_dir.filePath("missing.png")));
        const QString junk = m_dir.filePath("junk.png");
        QVERIFY(writeFile(junk, "this is not an image"));
        try {
            PlanImage::loadImageFile(junk);
            QFAIL("junk loaded");
        } catch (const AppError &e) {
            QVERIFY2(e.message().contains("junk.png"), qPrintable(e.message()));
        }
    }
};

QTEST_MAIN(TestPlanImage)
#include "tst_planimage.moc"
