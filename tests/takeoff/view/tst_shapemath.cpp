/*
 * Checks the free shape-maths functions with data-driven Qt tests: ties-to-even rounding clamped
 * to the int range, the zoom-and-scroll mapping between stored and view positions, the byte order
 * of stored colours, and the distance from a point to a segment. Each _data slot builds a table of
 * rows, and QtTest feeds them one by one to the slot of the same name.
 */
#include "ShapeMath.h"

#include <QtTest>

class TestShapeMath : public QObject
{
    Q_OBJECT
private slots:
    void rounding_data();
    void rounding();
    void transform_data();
    void transform();
    void colours_data();
    void colours();
    void segmentDistance_data();
    void segmentDistance();
};

void TestShapeMath::rounding_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    // Ties go to the nearest even integer in both signs, so 0.5 and -0.5 both give 0, while 1.5
    // gives 2 and -1.5 gives -2.
    QTest::newRow("half down to even") << 0.5 << 0;
    QTest::newRow("half up to even") << 1.5 << 2;
    QTest::newRow("2.5") << 2.5 << 2;
    QTest::newRow("negative half") << -0.5 << 0;
    QTest::newRow("-1.5") << -1.5 << -2;
    QTest::newRow("-2.5") << -2.5 << -2;
    QTest::newRow("below half") << 2.4999 << 2;
    QTest::newRow("above half") << 2.5001 << 3;
    QTest::newRow("negative above half") << -2.5001 << -3;
    // Values beyond the int range saturate rather than wrap: 1e12 gives the largest int and -1e12
    // the smallest.
    QTest::newRow("huge clamps") << 1e12 << std::numeric_limits<int>::max();
    QTest::newRow("huge negative clamps") << -1e12 << std::numeric_limits<int>::min();
}

void TestShapeMath::rounding()
{
    QFETCH(double, value);
    QFETCH(int, expected);
    QCOMPARE(roundHalfEven(value), expected);
}

void TestShapeMath::transform_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<QPointF>("image");
    QTest::addColumn<QPointF>("view");
    QTest::newRow("100 % unscrolled is the identity") << 100 << QPoint(0, 0) << QPointF(10, 20) << QPointF(10, 20);
    QTest::newRow("200 % scrolled") << 200 << QPoint(-30, -50) << QPointF(10, 20) << QPointF(-10, -10);
    // Zoom is percent / 100, so the view x is 3 * 40 - 101 = 19 and the view y is 3 * 3 - 7 = 2.
    QTest::newRow("300 % scrolled") << 300 << QPoint(-101, -7) << QPointF(40, 3) << QPointF(19, 2);
    // 0.37 * 50 = 18.5 and 0.37 * 150 = 55.5 are both exact halves, so the rounded view point
    // exercises ties.
    QTest::newRow("37 % exact half") << 37 << QPoint(0, 0) << QPointF(50, 150) << QPointF(18.5, 55.5);
    QTest::newRow("1 %") << 1 << QPoint(-3, 0) << QPointF(900, 50) << QPointF(6, 0.5);
}

// A stored position p shows at z*p + o and the view position maps back to p.
void TestShapeMath::transform()
{
    QFETCH(int, percent);
    QFETCH(QPoint, origin);
    QFETCH(QPointF, image);
    QFETCH(QPointF, view);
    const TViewTransform t(percent, origin);
    QCOMPARE(t.imageToView(image), view);
    QCOMPARE(t.viewToImage(view), image);
    QCOMPARE(t.viewToImagePoint(view), image.toPoint());
    const QRectF r(image, QSizeF(20, 10));
    QCOMPARE(t.viewToImage(t.imageToView(r)), r);
    // Halves go to even, so 18.5 is shown at 18 and 55.5 at 56.
    QCOMPARE(t.imageToViewPoint(image), roundHalfEven(view));
}

void TestShapeMath::colours_data()
{
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("blue is stored in the high byte") << qint64(0xFF0000) << QColor(0, 0, 255);
    QTest::newRow("red in the low byte") << qint64(0x0000FF) << QColor(255, 0, 0);
    // Red sits in the low byte and blue in the high byte, so 0x102030 reads as red 0x30, green
    // 0x20 and blue 0x10.
    QTest::newRow("mixed") << qint64(0x102030) << QColor(0x30, 0x20, 0x10);
}

void TestShapeMath::colours()
{
    QFETCH(qint64, stored);
    QFETCH(QColor, colour);
    QCOMPARE(colorFromTColor(stored), colour);
    QCOMPARE(qint64(tColorFromColor(colour)), stored);
}

void TestShapeMath::segmentDistance_data()
{
    QTest::addColumn<QPointF>("p");
    QTest::addColumn<double>("expected");
    QTest::newRow("on the segment") << QPointF(5, 5) << 0.0;
    // The segment runs from (0, 0) to (10, 10); (10, 0) drops perpendicularly onto (5, 5), giving
    // sqrt(25 + 25).
    QTest::newRow("beside the middle") << QPointF(10, 0) << std::sqrt(50.0);
    // Points past either end measure to the nearest endpoint: (13, 14) is 3 and 4 away from (10,
    // 10), hence 5.
    QTest::newRow("beyond the end") << QPointF(13, 14) << 5.0;
    QTest::newRow("before the start") << QPointF(-3, -4) << 5.0;
}

void TestShapeMath::segmentDistance()
{
    QFETCH(QPointF, p);
    QFETCH(double, expected);
    // A tolerance is used because the expected values come from a square root.
    QVERIFY(qAbs(distanceToSegment(p, QPointF(0, 0), QPointF(10, 10)) - expected) < 1e-9);
}

QTEST_APPLESS_MAIN(TestShapeMath)
#include "tst_shapemath.moc"
