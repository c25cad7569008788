/*
 * Checks that the plan-object painter's shortcuts leave every pixel as painting each object on its
 * own would, and that the reduced copies average correctly and are picked by zoom. takeoff()
 * builds a fixed, seeded set of crossing segments, paths, dots and markers. CreatePlanObjects
 * places them for a zoom, and TPlanObjects::Paint is then compared with painting every visible
 * object, in forEachInPaintOrder order, onto the same patterned background(). ReducedCopies is
 * checked on its own: halved against a reference average, build on a one-pixel line and on a stop
 * flag, and levelFor on a table of zooms.
 */
#include "PlanObjects.h"
#include "PlanRowFixture.h"
#include "ReducedCopies.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>

// Painting shortcuts that must not change a pixel: segments batched by pen, markers copied from
// a drawn sample; and the averaged reduced copies painted at low zoom.
class TestPlanPainting : public QObject
{
    Q_OBJECT

    // Segments and paths in several pens, dots, and markers of two sizes, all crossing.
    static QList<TPlanItemRow> takeoff()
    {
        // A fixed seed gives the same 400 rows in every run, so a failing pixel can be reproduced.
        QRandomGenerator rnd(11);
        const qint64 colours[] = {0x0000FF, 0xFF0000, 0x00A000};
        QList<TPlanItemRow> rows;
        for (int id = 1; id <= 400; ++id) {
            const QPoint at(rnd.bounded(1500), rnd.bounded(1000));
            TPlanItemRow r;
            // Every fifth id is a marker of shape 3 or 4, chosen by the id's parity. It is 25
            // pixels square when the id is also a multiple of ten, else 9.
            if (id % 5 == 0) {
                const int size = id % 10 == 0 ? 25 : 9;
                r = placedRow(id, 3 + id % 2, QRect(at, QSize(size, size)), {}, {});
            } else {
                const QPoint to(rnd.bounded(1500), rnd.bounded(1000));
                const QPoint end = id % 23 == 0 ? at : to; // a dot now and then
                // Normalizing gives the box whatever way the segment points. expandedTo keeps a
                // dot or an axis-parallel segment at least one pixel wide and high. The end points
                // are stored relative to the box's top-left.
                const QRect box = QRect(at, end).normalized();
                r = placedRow(id, id % 3 == 0 ? 1 : 0, QRect(box.topLeft(), box.size().expandedTo(QSize(1, 1))),
                              at - box.topLeft(), end - box.topLeft());
                // Multiples of three are path pieces. id / 6 + 1 puts ids 6 and 9 both on path 2,
                // so neighbouring rows join into one path.
                r.MULTILINEID = id % 3 == 0 ? id / 6 + 1 : 0;
            }
            r.ITEMNO = id;
            // Pen colour, fill colour and the thickness 1 to 4 cycle with the id, so neighbouring
            // rows rarely share a pen.
            r.STROKEBRUSHCOLOR = colours[id % 3];
            r.STROKEFILLCOLOR = colours[(id / 3) % 3];
            r.STROKEBRUSHTHICKNESS = 1 + id % 4;
            rows.append(r);
        }
        return rows;
    }

    static QImage background()
    {
        // Every channel varies with x and y. A pixel drawn one pixel off, or not drawn at all,
        // therefore changes the comparison instead of landing on a matching colour.
        QImage img(700, 500, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, qRgb((x * 3) % 256, (y * 5) % 256, ((x + y) * 7) % 256));
        return img;
    }

private slots:
    void paintsAsEachObjectOnItsOwn_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QPoint>("offset");
        // Zooms on both sides of 100 %, from 5 % to 800 %.
        for (int zoom : {100, 50, 37, 25, 15, 10, 5, 300, 800}) {
            QTest::addRow("%d %%", zoom) << zoom << QPoint();
            // The painter moved, as the view's layer moves it.
            QTest::addRow("%d %%, moved", zoom) << zoom << QPoint(-37, 21);
        }
    }
    void paintsAsEachObjectOnItsOwn()
    {
        QFETCH(int, zoom);
        QFETCH(QPoint, offset);
        QList<TPlanItemRow> rows = takeoff();
        TPlanObjects objects;
        objects.CreatePlanObjects(1, 1, rows, TViewTransform(zoom, QPoint(-30, -20)));
        // Some see-through pens and fills, and a hidden object, among the rest.
        int n = 0;
        // Every 17th object in paint order gets a see-through pen of its own width, and every 13th
        // a see-through fill. The 50th is hidden. Paint must therefore blend and skip exactly as
        // the reference does; the 221st object gets both changes.
        objects.forEachInPaintOrder([&](TVexaControl *s) {
            ++n;
            if (n % 17 == 0)
                s->SetPen(QPen(QColor(255, 0, 0, 100), s->PenWidth(), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            if (n % 13 == 0)
                s->SetBrush(QColor(0, 0, 255, 90));
            if (n == 50)
                s->SetVisible(false);
        });

        // The view area painted, as the image's pixels (view + offset).
        const QRect area = QRect(0, 0, 700, 500).translated(-offset);
        QImage expected = background();
        {
            // The reference: each visible object painted alone, in paint order, with antialiasing
            // off as in the painting under check.
            QPainter p(&expected);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.translate(offset);
            objects.forEachInPaintOrder([&](TVexaControl *s) {
                if (s->Visible())
                    s->Paint(p);
            });
        }
        // Twice: the second time the marker samples already exist.
        for (int round = 0; round < 2; ++round) {
            QImage got = background();
            QPainter p(&got);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.translate(offset);
            // Paint gets the area in the painter's coordinates, before the translate, and must
            // reproduce the reference exactly.
            objects.Paint(p, area);
            p.end();
            QVERIFY2(got == expected, qPrintable(QStringLiteral("round %1").arg(round + 1)));
        }
    }

    // Every visible object opaque, or not.
    void paintsOpaque()
    {
        QList<TPlanItemRow> rows = takeoff();
        TPlanObjects objects;
        objects.CreatePlanObjects(1, 1, rows, TViewTransform(100, QPoint()));
        // The take-off's pens are solid and fully opaque, so the whole set paints opaque. Each
        // change below turns one property and checks that it alone breaks or restores that.
        QVERIFY(objects.paintsOpaque());
        TVexaLine *line = objects.FLines[3];
        // Alpha 254 is enough: any translucency counts.
        line->SetPen(QPen(QColor(255, 0, 0, 254), 2));
        QVERIFY(!objects.paintsOpaque());
        // Hidden objects do not count.
        line->SetVisible(false);
        QVERIFY(objects.paintsOpaque());
        line->SetVisible(true);
        // A dashed pen leaves gaps, so it counts as not opaque even at full alpha.
        line->SetPen(QPen(QColor(255, 0, 0), 2, Qt::DashLine));
        QVERIFY(!objects.paintsOpaque());
        line->SetPen(QPen(QColor(255, 0, 0), 2));
        QVERIFY(objects.paintsOpaque());
        TVexaCircle *marker = objects.FCircles[2];
        // A pattern brush leaves unfilled pixels between its lines.
        marker->SetBrush(QBrush(Qt::red, Qt::DiagCrossPattern));
        QVERIFY(!objects.paintsOpaque());
        // No brush, and below no pen, does not make an object see-through.
        marker->SetBrush(Qt::NoBrush);
        QVERIFY(objects.paintsOpaque());
        marker->SetPen(QPen(QColor(0, 0, 255, 128), 2));
        QVERIFY(!objects.paintsOpaque());
        marker->SetPen(Qt::NoPen);
        QVERIFY(objects.paintsOpaque());
    }

    // Each pixel of a half is the rounded average of the pixels it covers.
    void halvedAverages_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("even") << QSize(8, 6);
        QTest::newRow("odd width and height") << QSize(7, 5);
        QTest::newRow("one column") << QSize(1, 9);
        QTest::newRow("one pixel") << QSize(1, 1);
    }
    void halvedAverages()
    {
        QFETCH(QSize, size);
        QImage img(size, QImage::Format_RGB32);
        QRandomGenerator rnd(3);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                img.setPixel(x, y, 0xFF000000u | rnd.bounded(0x1000000u));
        const QImage half = ReducedCopies::halved(img);
        // Odd sizes round up: 7 x 5 halves to 4 x 3, and 1 x 1 stays 1 x 1. The last column and
        // row average only the pixels that exist.
        QCOMPARE(half.size(), QSize((size.width() + 1) / 2, (size.height() + 1) / 2));
        for (int y = 0; y < half.height(); ++y)
            for (int x = 0; x < half.width(); ++x) {
                int r = 0, g = 0, b = 0, count = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        if (2 * x + dx < size.width() && 2 * y + dy < size.height()) {
                            const QRgb c = img.pixel(2 * x + dx, 2 * y + dy);
                            r += qRed(c);
                            g += qGreen(c);
                            b += qBlue(c);
                            ++count;
                        }
                // Each channel rounds half up: two pixels summing to 3 give (3 + 1) / 2 = 2.
                const QRgb want = qRgb((r + count / 2) / count, (g + count / 2) / count, (b + count / 2) / count);
                QCOMPARE(half.pixel(x, y), want);
            }
    }

    // A one-pixel line stays a line (grey) in every copy instead of vanishing between picks.
    void thinLinesStayVisible()
    {
        QImage sheet(1000, 800, QImage::Format_RGB32);
        sheet.fill(Qt::white);
        // Row 401 is odd, so in the first half it shares an output pixel with white row 400.
        for (int x = 0; x < sheet.width(); ++x)
            sheet.setPixel(x, 401, qRgb(0, 0, 0));
        const std::vector<QImage> copies = ReducedCopies::build(sheet, nullptr, 64);
        QCOMPARE(int(copies.size()), 3); // 500 x 400, 250 x 200, 125 x 100
        for (size_t k = 0; k < copies.size(); ++k) {
            const QImage &c = copies[k];
            // The line's row in copy k + 1: 401 >> 1 = 200, then 100, then 50.
            const int row = 401 >> (k + 1);
            QVERIFY2(qGray(c.pixel(c.width() / 2, row)) < 255, qPrintable(QString("copy %1").arg(k + 1)));
            // Each step averages the line's row with a white one: (0 + 255 + 1) / 2 = 128, then
            // (128 + 255 + 1) / 2 = 192, then 224. These are 255 - 255 / 2, / 4 and / 8 in integer
            // division.
            QCOMPARE(qGray(c.pixel(c.width() / 2, row)), 255 - 255 / (2 << k));
        }
        std::atomic<bool> stop{true};
        // A stop flag that is already set makes build return no copies at all.
        QVERIFY(ReducedCopies::build(sheet, &stop).empty());
    }

    void levelForZoom_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("levels");
        QTest::addColumn<int>("level");
        // Above 50 % the full image is used. 50 % and 37 % pick level 1, 25 % level 2, and 5 %
        // level 4. The level never exceeds the number of copies, and with no copies level 0, the
        // image itself, is returned.
        QTest::newRow("100 %: the image") << 100 << 5 << 0;
        QTest::newRow("800 %: the image") << 800 << 5 << 0;
        QTest::newRow("51 %: the image") << 51 << 5 << 0;
        QTest::newRow("50 %: the half") << 50 << 5 << 1;
        QTest::newRow("37 %: the half") << 37 << 5 << 1;
        QTest::newRow("25 %: the quarter") << 25 << 5 << 2;
        QTest::newRow("5 %: the sixteenth") << 5 << 5 << 4;
        QTest::newRow("1 %: the smallest there is") << 1 << 3 << 3;
        QTest::newRow("no copies yet") << 5 << 0 << 0;
    }
    void levelForZoom()
    {
        QFETCH(int, zoom);
        QFETCH(int, levels);
        QFETCH(int, level);
        QCOMPARE(ReducedCopies::levelFor(zoom, levels), level);
    }
};

QTEST_MAIN(TestPlanPainting)
#include "tst_planpainting.moc"
