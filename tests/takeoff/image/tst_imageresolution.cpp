/*
 * Tests reading and writing the JFIF density of JPEG files. jpegAt has Qt write a small JPEG at a
 * given resolution, and withDensities overwrites the units byte and the two big-endian 16-bit
 * densities at fixed offsets 13 to 17. GetJpegDpi is given files written from each row, a missing
 * file and non-JPEG data. setJfifDpi is then checked by reading the density back with jfifDpi and
 * by decoding the result with Qt.
 */
#include "ImageResolution.h"

#include <QBuffer>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

QByteArray jpegAt(int dpi)
{
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::white);
    // Qt's JPEG writer takes the JFIF density from the dots per metre.
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, "JPEG");
    w.write(img);
    return bytes;
}

QByteArray withDensities(QByteArray jpeg, int units, int x, int y)
{
    // The JFIF units byte followed by the X and Y densities, each stored high byte first.
    jpeg[13] = char(units);
    jpeg[14] = char(x >> 8);
    jpeg[15] = char(x & 0xFF);
    jpeg[16] = char(y >> 8);
    jpeg[17] = char(y & 0xFF);
    return jpeg;
}

} // namespace

class TestImageResolution : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void dpiFromFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("dpi");

        const QByteArray jpeg = jpegAt(300);
        QTest::newRow("JFIF 300/300") << withDensities(jpeg, 1, 300, 300) << 300;
        // Unequal X and Y densities give 0 rather than either value.
        QTest::newRow("JFIF 72/96") << withDensities(jpeg, 1, 72, 96) << 0;
        // A two-byte density holds 600, so values above one byte survive.
        QTest::newRow("density above 255") << withDensities(jpeg, 1, 600, 600) << 600;
        // The units byte is not examined: an aspect-ratio-only header reads as its numbers.
        QTest::newRow("units 0, 1/1") << withDensities(jpeg, 0, 1, 1) << 1;
        QTest::newRow("Qt's writer at 150 dpi") << jpegAt(150) << 150;
        QTest::newRow("Qt's writer at 200 dpi") << jpegAt(200) << 200;
        QTest::newRow("Qt's writer at 300 dpi") << jpegAt(300) << 300;

        QImage img(4, 4, QImage::Format_RGB32);
        img.fill(Qt::black);
        // 11811 dots per metre is about 300 dpi, yet a PNG has no JFIF header, so the expected
        // value is 0.
        img.setDotsPerMeterX(11811);
        img.setDotsPerMeterY(11811);
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        QVERIFY(img.save(&buf, "PNG"));
        QTest::newRow("PNG at 300 dpi") << png << 0;

        // An EXIF segment first pushes any JFIF header past the bytes that are read.
        QByteArray exifFirst = QByteArray("\xFF\xD8\xFF\xE1\x00\x30", 6) + QByteArray(46, 'x') + jpeg.mid(2);
        QTest::newRow("JFIF beyond the first 50 bytes") << exifFirst << 0;
        QTest::newRow("marker without its densities") << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\0\x01", 13) << 0;
        QTest::newRow("empty file") << QByteArray() << 0;
    }
    void dpiFromFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, dpi);
        // Data tags such as "JFIF 300/300" hold a slash, which would make a directory; replacing
        // it keeps one file per row.
        const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace('/', '_'));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        QCOMPARE(GetJpegDpi(path), dpi);
    }

    void missingFile() { QCOMPARE(GetJpegDpi(m_dir.filePath("none.jpg")), 0); }

    void settingTheDensity()
    {
        QByteArray jpeg = jpegAt(96);
        QVERIFY(setJfifDpi(jpeg, 300));
        QCOMPARE(jfifDpi(jpeg), 300);
        // After setting, the units byte reads 1.
        QCOMPARE(int(jpeg[13]), 1);
        // Still a JPEG that decodes, with the density Qt reads back.
        QImage back;
        QVERIFY(back.loadFromData(jpeg, "JPEG"));
        QCOMPARE(qRound(back.dotsPerMeterX() * 0.0254), 300);

        QByteArray notJpeg("\x89PNG\r\n\x1a\n0123456789", 18);
        QVERIFY(!setJfifDpi(notJpeg, 300));
        // A density of 0 is refused, as is data that does not start like a JPEG.
        QVERIFY(!setJfifDpi(jpeg, 0));
    }
};

QTEST_MAIN(TestImageResolution)
#include "tst_imageresolution.moc"
