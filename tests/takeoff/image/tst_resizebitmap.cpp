#include "AppError.h"
#include "ResizeBitmap.h"

#include <QtTest>

namespace
{

// A grey-free image from rows of pixels; each channel gets its own values so a mix-up of
// channels shows.
QImage imageOf(int width, const QList<QRgb> &pixels)
{
    const int height = int(pixels.size()) / width;
    QImage img(width, height, QImage::Format_RGB32);
    for (int i = 0; i < pixels.size(); ++i)
        img.setPixel(i % width, i / width, pixels[i]);
    return img;
}

QList<QRgb> pixelsOf(const QImage &img)
{
    QList<QRgb> out;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            out << (img.pixel(x, y) & 0x00FFFFFF);
    return out;
}

QRgb rgb(int r, int g, int b)
{
    return qRgb(r, g, b) & 0x00FFFFFF;
}

} // namespace

class TestResizeBitmap : public QObject
{
    Q_OBJECT

private slots:
    // Every expected value is worked out by hand from the covered spans and their weights.
    void averages_data()
    {
        QTest::addColumn<QImage>("source");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<QRgb>>("expected");

        // 2 -> 1: rx = 2, span 0 .. 1.9998: weights 1 and 0.9998, each / 2; the single row
        // (ry = 1) covers 0 .. 0.9999, weight 0.9999.
        // red (0*0.5 + 255*0.4999) * 0.9999 = 127.46 -> 127; green 255*0.5*0.9999 = 127.49 -> 127
        // (a plain mean, 127.5, would round to 128); blue (50 + 50.49) * 0.9999 = 100.48 -> 100.
        QTest::newRow("2 to 1, spans fall a little short")
            << imageOf(2, {rgb(0, 255, 100), rgb(255, 0, 101)}) << QSize(1, 1) << QList<QRgb>{rgb(127, 127, 100)};

        // The single row weighs 0.9999 in the next two cases; it changes no result here.
        // 3 -> 2: rx = 1.5. u=0 covers 0 .. 1.49985: col 0 (1), col 1 (0.49985), each / 1.5.
        // u=1 covers 1.5 .. 2.99985: col 1 (0.5), col 2 (0.99985), each / 1.5.
        // red [30, 90, 150]: 20 + 29.991 = 49.99 -> 50; 30 + 99.985 = 129.99 -> 130.
        // green [0, 255, 0]: 84.98 -> 85; 85 -> 85. blue [200, 0, 10]: 133.33 -> 133; 6.66 -> 7.
        QTest::newRow("3 to 2, fractional spans") << imageOf(3, {rgb(30, 0, 200), rgb(90, 255, 0), rgb(150, 0, 10)})
                                                  << QSize(2, 1) << QList<QRgb>{rgb(50, 85, 133), rgb(130, 85, 7)};

        // 4 x 4 -> 2 x 2: weights 0.5 and 0.4999 both ways. Top-left block red [0, 100; 200, 40]:
        // 0*0.25 + 100*0.24995 + 200*0.24995 + 40*0.2499 = 84.98 -> 85.
        // Top-right block red [10, 20; 30, 40]: 2.5 + 4.999 + 7.4985 + 9.996 = 24.99 -> 25.
        // Bottom blocks uniform 255 -> 255*0.9999 = 254.97 -> 255 and 8 -> 8.
        QTest::newRow("4 x 4 to 2 x 2, both axes")
            << imageOf(4, {rgb(0, 0, 0), rgb(100, 0, 0), rgb(10, 0, 0), rgb(20, 0, 0), rgb(200, 0, 0), rgb(40, 0, 0),
                           rgb(30, 0, 0), rgb(40, 0, 0), rgb(255, 255, 255), rgb(255, 255, 255), rgb(8, 8, 8),
                           rgb(8, 8, 8), rgb(255, 255, 255), rgb(255, 255, 255), rgb(8, 8, 8), rgb(8, 8, 8)})
            << QSize(2, 2) << QList<QRgb>{rgb(85, 0, 0), rgb(25, 0, 0), rgb(255, 255, 255), rgb(8, 8, 8)};

        // 5 -> 2 on a column: ry = 2.5. v=0: rows 0, 1 (1 each), row 2 (0.49975), / 2.5.
        // v=1: row 2 (0.5), row 3 (1), row 4 (0.99975), / 2.5.
        // red [10, 20, 30, 40, 50]: 4 + 8 + 5.997 = 18.00 -> 18; 6 + 16 + 19.995 = 42.00 -> 42.
        QTest::newRow("5 to 2 rows") << imageOf(1, {rgb(10, 1, 0), rgb(20, 2, 0), rgb(30, 3, 0), rgb(40, 4, 0),
                                                    rgb(50, 5, 0)})
                                     << QSize(1, 2) << QList<QRgb>{rgb(18, 2, 0), rgb(42, 4, 0)};

        // Enlarging: 1 -> 2, each result pixel covers 0.49995 of the source pixel, / 0.5.
        // 200 * 0.9999 * 0.9999 = 199.96 -> 200.
        QTest::newRow("1 x 1 to 2 x 2") << imageOf(1, {rgb(200, 7, 255)}) << QSize(2, 2)
                                        << QList<QRgb>{rgb(200, 7, 255), rgb(200, 7, 255), rgb(200, 7, 255),
                                                       rgb(200, 7, 255)};

        // The same size: every pixel stays.
        QTest::newRow("same size") << imageOf(2, {rgb(1, 2, 3), rgb(4, 5, 6), rgb(7, 8, 9), rgb(250, 251, 252)})
                                   << QSize(2, 2)
                                   << QList<QRgb>{rgb(1, 2, 3), rgb(4, 5, 6), rgb(7, 8, 9), rgb(250, 251, 252)};
    }
    void averages()
    {
        QFETCH(QImage, source);
        QFETCH(QSize, size);
        QFETCH(QList<QRgb>, expected);
        QImage result(size, QImage::Format_RGB32);
        ResizeBmp(source, result);
        QCOMPARE(result.size(), size);
        QCOMPARE(pixelsOf(result), expected);
        QCOMPARE(resizedBmp(source, size.width(), size.height()), result);
    }

    // A larger, non-integer reduction keeps a uniform image uniform and never reads outside it.
    void uniformStaysUniform()
    {
        QImage src(997, 613, QImage::Format_RGB32);
        src.fill(qRgb(12, 200, 255));
        const QImage out = resizedBmp(src, 331, 203);
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                QCOMPARE(out.pixel(x, y), qRgb(12, 200, 255));
    }

    void unusableSizes()
    {
        const QImage src = imageOf(2, {rgb(1, 2, 3), rgb(4, 5, 6)});
        QVERIFY_THROWS_EXCEPTION(AppError, resizedBmp(src, 0, 1));
        QVERIFY_THROWS_EXCEPTION(AppError, resizedBmp(src, 1, 0));
        QImage result(1, 1, QImage::Format_RGB32);
        QVERIFY_THROWS_EXCEPTION(AppError, ResizeBmp(QImage(), result));
    }
};

QTEST_MAIN(TestResizeBitmap)
#include "tst_resizebitmap.moc"
