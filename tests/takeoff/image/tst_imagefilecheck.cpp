/*
 * Checks that images cut short or corrupted are refused while whole ones load. The data rows build
 * files in memory from one drawn sheet: encoded by Qt as JPEG, progressive JPEG, PNG and BMP, with
 * the GIF coming from gifOf. Each row writes its bytes under its own name in a temporary
 * directory. The test then calls PlanImage::loadImageFile on that path. A damaged file must throw
 * an AppError whose message is ImageFileCheck::damagedText for that path. For a whole file,
 * ImageFileCheck::structuralDamage must find nothing and the loaded image must keep its size.
 */
#include "AppError.h"
#include "ImageFileCheck.h"
#include "ImageFixtures.h"
#include "PlanImage.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

using namespace fixtures;

namespace
{

// A drawing big enough that half of its file is half of its picture.
QImage sheet()
{
    QImage img(480, 360, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(QPen(Qt::black, 2));
    // Lines from (i,0) to (480-i,360) every 9 pixels cross the whole sheet, so coded detail is
    // spread through the file and any cut loses real picture.
    for (int i = 0; i < 480; i += 9)
        p.drawLine(i, 0, 480 - i, 360);
    p.drawEllipse(QRect(100, 80, 200, 150));
    return img;
}

// Encodes into memory with QImageWriter; `progressive` switches on progressive scan writing, which
// for JPEG gives the progressive rows.
QByteArray encoded(const QImage &img, const char *format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(img);
    return bytes;
}

} // namespace

// A file cut short or corrupt is refused, naming the file, instead of loading with its missing
// part grey; whole files, also those a decoder grumbles about or that carry data after their
// picture, load as before.
class TestImageFileCheck : public QObject
{
    Q_OBJECT

private:
    // One directory serves every row and is removed with the test object; rows use distinct names
    // so files don't clash.
    QTemporaryDir m_dir;
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        // An empty path tells the caller the write failed; the tests check for it before loading.
        return writeFile(path, bytes) ? path : QString();
    }

private slots:
    void damagedFilesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why"); // empty: any reason

        const QImage img = sheet();
        const QByteArray jpeg = encoded(img, "JPEG");
        const QByteArray progressive = encoded(img, "JPEG", true);
        const QByteArray png = encoded(img, "PNG");
        const QByteArray bmp = encoded(img, "BMP");
        const QByteArray gif = gifOf(200, 150);
        // Each "cut in half" row keeps only the first half of the encoded bytes, so the header is
        // intact but the pixel data ends early.
        QTest::newRow("jpeg cut in half") << "half.jpg" << jpeg.left(jpeg.size() / 2) << ImageFileCheck::kCutShort;
        QTest::newRow("progressive jpeg cut in half")
            << "half progressive.jpg" << progressive.left(progressive.size() / 2) << ImageFileCheck::kCutShort;
        // Thirty bytes stop inside the JPEG's header segments, before any pixel data.
        QTest::newRow("jpeg cut inside a header") << "header.jpg" << jpeg.left(30) << ImageFileCheck::kCutShort;
        QTest::newRow("png cut in half") << "half.png" << png.left(png.size() / 2) << ImageFileCheck::kCutShort;
        QTest::newRow("gif cut in half") << "half.gif" << gif.left(gif.size() / 2) << ImageFileCheck::kCutShort;
        QTest::newRow("bmp cut in half") << "half.bmp" << bmp.left(bmp.size() / 2) << ImageFileCheck::kCutShort;
        // A marker in the middle of the coded data: the decoder stops there.
        QByteArray broken = jpeg;
        const qsizetype middle = broken.size() / 2;
        // replace overwrites four bytes in place, so the file keeps its length and its end marker.
        broken.replace(middle, 4, QByteArray("\xFF\xC4\x00\x02", 4));
        QTest::newRow("jpeg with a marker in its data") << "broken.jpg" << broken << QString();
    }
    void damagedFilesAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        const QString path = file(name, bytes);
        QVERIFY(!path.isEmpty());
        QString message;
        // If loading does not throw, `message` stays empty and every check below fails.
        try {
            PlanImage::loadImageFile(path);
        } catch (const AppError &e) {
            message = e.message();
        }
        // With no expected reason, either damagedText for a cut-short file or for a corrupt one
        // passes.
        if (why.isEmpty())
            QVERIFY2(message == ImageFileCheck::damagedText(path, ImageFileCheck::kCutShort) ||
                         message == ImageFileCheck::damagedText(path, ImageFileCheck::kCorrupt),
                     qPrintable(message));
        else
            QCOMPARE(message, ImageFileCheck::damagedText(path, why));
        QVERIFY(message.contains(name));
    }

    void wholeFilesLoad_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");

        const QImage img = sheet();
        const QByteArray jpeg = encoded(img, "JPEG");
        QTest::newRow("jpeg") << "whole.jpg" << jpeg << img.size();
        QTest::newRow("progressive jpeg") << "progressive.jpg" << encoded(img, "JPEG", true) << img.size();
        QTest::newRow("png") << "whole.png" << encoded(img, "PNG") << img.size();
        QTest::newRow("bmp") << "whole.bmp" << encoded(img, "BMP") << img.size();
        QTest::newRow("gif") << "whole.gif" << gifOf(200, 150) << QSize(200, 150);
        // A phone's photo may carry a video after the picture; its bytes look like anything.
        QByteArray appended = jpeg;
        // The bytes follow a repeating pattern of i*37 mod 256 after the JPEG's own end.
        for (int i = 0; i < 20000; ++i)
            appended.append(char(i * 37 % 256));
        QTest::newRow("jpeg with data after its end") << "appended.jpg" << appended << img.size();
        // The decoder says "3 extraneous bytes before marker 0xd9", yet the picture is whole.
        QByteArray padded = jpeg;
        // Inserting two bytes before the end keeps the final two-byte end marker last.
        padded.insert(padded.size() - 2, QByteArray("\x00\x00\x00", 3));
        QTest::newRow("jpeg with bytes before its end marker") << "padded.jpg" << padded << img.size();
    }
    void wholeFilesLoad()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        const QString path = file(name, bytes);
        // The structural check must report nothing before the full load is tried.
        QCOMPARE(ImageFileCheck::structuralDamage(path), std::optional<QString>());
        try {
            QCOMPARE(PlanImage::loadImageFile(path).size(), size);
        } catch (const AppError &e) {
            QFAIL(qPrintable(e.message()));
        }
    }
};

QTEST_MAIN(TestImageFileCheck)
#include "tst_imagefilecheck.moc"
