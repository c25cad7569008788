#include "ImageResolution.h"
#include "PdfPages.h"
#include "TestEnv.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QtTest>

// A page rendered in bands on several threads and written to JPEG band by band gives the same
// pixels as the whole page rendered at once and written by Qt's JPEG writer. A photo scaled onto
// the page is sampled by cairo relative to the band, which may move its pixels by one level; the
// pages holding one are written the same whatever the number of threads. So are pages with
// transparency, soft masks and patterns, which cairo records as drawings inside the drawing: a
// recording shared between threads gives them wrong pixels.
class TestPdfBands : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> m_env;
    QString m_lines; // one 4 x 3 in page: lines at every angle, circles, text and fills
    QString m_photo; // the same with a photo scaled onto it
    QString m_mixed; // the lines with translucent fills, a soft-masked gradient, a pattern, an
                     // image with alpha at half opacity and translucent text

    enum Kind { Lines, Photo, Mixed };
    static bool makePdf(const QString &path, Kind kind)
    {
        QPdfWriter pdf(path);
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setResolution(300);
        pdf.setPageSize(QPageSize(QSizeF(4 * 72, 3 * 72), QPageSize::Point, QString(), QPageSize::ExactMatch));
        QPainter p;
        if (!p.begin(&pdf))
            return false;
        p.setRenderHint(QPainter::Antialiasing, true);
        for (int i = 0; i < 60; ++i) {
            p.setPen(QPen(QColor::fromHsv((i * 37) % 360, 200, 150), 1 + i % 4));
            p.drawLine(QPointF(10 + i * 19.3, 5), QPointF(1190 - i * 7.1, 895));
            p.drawEllipse(QPointF(600, 450), 20 + i * 6.7, 15 + i * 4.3);
        }
        p.fillRect(QRectF(100.5, 300.25, 333.3, 41.7), QColor(30, 120, 200));
        if (kind == Mixed) {
            QLinearGradient fade(0, 0, 1200, 900);
            fade.setColorAt(0, QColor(255, 0, 0, 40));
            fade.setColorAt(1, QColor(0, 0, 255, 220));
            p.fillRect(QRectF(50.5, 60.25, 900.3, 500.7), fade);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 128, 0, 100));
            p.drawEllipse(QPointF(600, 450), 300, 200);
            p.setBrush(QBrush(Qt::black, Qt::DiagCrossPattern));
            p.drawRect(QRectF(800.5, 500.5, 300, 300));
            QImage img(97, 61, QImage::Format_ARGB32);
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    img.setPixel(x, y, qRgba(x * 2, y * 4, (x * y) % 256, (x + y) % 256));
            p.setOpacity(0.5);
            p.drawImage(QRectF(700.3, 80.6, 401.7, 253.9), img);
            p.setOpacity(1);
        }
        if (kind == Photo) {
            QImage img(97, 61, QImage::Format_RGB32);
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    img.setPixel(x, y, qRgb(x * 2, y * 4, (x * y) % 256));
            p.drawImage(QRectF(700.3, 80.6, 401.7, 253.9), img);
        }
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(40);
        p.setFont(font);
        p.setPen(kind == Mixed ? QColor(0, 0, 0, 160) : QColor(Qt::black));
        p.drawText(QPointF(120, 820), QStringLiteral("GROUND FLOOR 1:100 - band edges"));
        return p.end();
    }

    static QImage jpegOf(const QImage &img)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(90);
        if (!writer.write(img))
            return {};
        return QImage::fromData(bytes, "JPEG");
    }

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<TestEnv>();
        m_lines = m_env->path("lines.pdf");
        m_photo = m_env->path("photo.pdf");
        m_mixed = m_env->path("mixed.pdf");
        QVERIFY(makePdf(m_lines, Lines));
        QVERIFY(makePdf(m_photo, Photo));
        QVERIFY(makePdf(m_mixed, Mixed));
    }

    static int largestDifference(const QImage &a, const QImage &b)
    {
        int most = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                 std::abs(qBlue(p) - qBlue(q))});
            }
        return most;
    }

    void bandsMatchTheWholePage_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("bandRows");
        QTest::newRow("single rows") << int(Lines) << 150 << 1;
        QTest::newRow("odd bands") << int(Lines) << 200 << 7;
        QTest::newRow("bands not dividing the page") << int(Lines) << 300 << 64;
        QTest::newRow("one band past the end") << int(Lines) << 150 << 1000;
        QTest::newRow("photo, odd bands") << int(Photo) << 200 << 7;
        QTest::newRow("photo, single rows") << int(Photo) << 150 << 1;
        QTest::newRow("transparency, odd bands") << int(Mixed) << 200 << 7;
        QTest::newRow("transparency, bands of block rows") << int(Mixed) << 300 << 128;
    }
    void bandsMatchTheWholePage()
    {
        QFETCH(int, kind);
        QFETCH(int, dpi);
        QFETCH(int, bandRows);
        PdfPages doc;
        QString error;
        QVERIFY2(doc.open(kind == Photo ? m_photo : kind == Mixed ? m_mixed : m_lines, &error), qPrintable(error));
        const QImage whole = doc.render(0, dpi, &error);
        QVERIFY2(!whole.isNull(), qPrintable(error));
        for (int top = 0; top < whole.height(); top += bandRows) {
            const QImage band = doc.renderBand(0, dpi, top, bandRows, &error);
            QVERIFY2(!band.isNull(), qPrintable(error));
            const int rows = std::min(bandRows, whole.height() - top);
            QCOMPARE(band.size(), QSize(whole.width(), rows));
            const QImage expected = whole.copy(0, top, whole.width(), rows);
            if (kind == Lines)
                QVERIFY2(band == expected, qPrintable(QString("band at row %1").arg(top)));
            else
                QVERIFY2(largestDifference(band, expected) <= 1, qPrintable(QString("band at row %1").arg(top)));
        }
        QVERIFY(doc.renderBand(0, dpi, whole.height(), 10, &error).isNull());
        QVERIFY(!error.isEmpty());
    }

    void jpegMatchesASingleThreadedRender_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("bandRows");
        QTest::newRow("one thread, whole page") << 1 << 100000;
        QTest::newRow("one thread, bands") << 1 << 50;
        QTest::newRow("four threads, thin bands") << 4 << 9;
        QTest::newRow("eight threads, chosen bands") << 8 << 0;
        QTest::newRow("more threads than bands") << 8 << 400;
        // Bands of whole rows of JPEG blocks are encoded by the workers and joined.
        QTest::newRow("four threads, bands of three block rows") << 4 << 48;
        QTest::newRow("eight threads, bands of one block row") << 8 << 16;
        QTest::newRow("one thread, bands of one block row") << 1 << 16;
        // Fewer threads than stripes: a document records again once its stripe is drawn.
        QTest::newRow("two threads, bands of one block row") << 2 << 16;
        QTest::newRow("two threads, thin bands") << 2 << 9;
    }
    void jpegMatchesASingleThreadedRender()
    {
        QFETCH(int, threads);
        QFETCH(int, bandRows);
        const int dpi = 200;
        PdfPages doc;
        QString error;
        QVERIFY2(doc.open(m_lines, &error), qPrintable(error));
        const QImage expected = jpegOf(doc.render(0, dpi, &error));
        QVERIFY2(!expected.isNull(), qPrintable(error));

        const QString base = m_env->path(QString("out/%1-%2/lines").arg(threads).arg(bandRows));
        const ExtractResult r = extractPdf(m_lines, dpi, base, {}, {threads, bandRows});
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.pages, 1);
        const QString page = base + "_1.jpg";
        QCOMPARE(GetJpegDpi(page), dpi);
        const QImage got(page, "JPEG");
        QCOMPARE(got.size(), expected.size());
        QVERIFY(got == expected);

        // With a photo, and with transparency: the same file as one thread drawing the same bands.
        for (const QString &pdf : {m_photo, m_mixed}) {
            const QString name = QFileInfo(pdf).completeBaseName();
            const QString one = m_env->path(QString("out/%1-%2/%3-one").arg(threads).arg(bandRows).arg(name));
            const QString many = m_env->path(QString("out/%1-%2/%3-many").arg(threads).arg(bandRows).arg(name));
            QVERIFY(extractPdf(pdf, dpi, one, {}, {1, bandRows}).ok);
            QVERIFY(extractPdf(pdf, dpi, many, {}, {threads, bandRows}).ok);
            QFile a(one + "_1.jpg"), b(many + "_1.jpg");
            QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            QVERIFY2(a.readAll() == b.readAll(), qPrintable(name));
        }
    }
};

QTEST_MAIN(TestPdfBands)
#include "tst_pdfbands.moc"
