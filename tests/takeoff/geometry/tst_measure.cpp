/*
 * Checks three angle and distance helpers with Qt's data-driven tests: each *_data slot fills a
 * table, and the slot of the same name without the suffix runs once per row, fetching the columns
 * by name. Distances are straight-line lengths. Directions are folded into 0 to 90 degrees
 * whatever the quadrant. fix_angle brings any angle into a single turn.
 */
#include "Measure.h"

#include <QTest>
#include <cmath>
#include <limits>

class TestMeasure : public QObject
{
    Q_OBJECT
private slots:
    void length_data();
    void length();
    void angle_data();
    void angle();
    void fixAngle_data();
    void fixAngle();
};

void TestMeasure::length_data()
{
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("end");
    QTest::addColumn<double>("expected");
    // The run is 100 across and 4 down, so the squared length is 100² + 4² = 10016.
    QTest::newRow("slanted") << QPointF(100, 100) << QPointF(200, 104) << std::sqrt(10016.0);
    QTest::newRow("3-4-5 backwards") << QPointF(3, 4) << QPointF(0, 0) << 5.0;
    QTest::newRow("level") << QPointF(9, 5) << QPointF(5, 5) << 4.0;
    QTest::newRow("upright") << QPointF(5, -5) << QPointF(5, 9) << 14.0;
    QTest::newRow("same point") << QPointF(7, 7) << QPointF(7, 7) << 0.0;
    // The expected value is written as the same subtraction rather than a literal 0.001, so it
    // holds the exact double difference of the two x values, which is not exactly 0.001.
    QTest::newRow("below a fuzzy compare") << QPointF(1e6, 0) << QPointF(1e6 + 1e-3, 0) << 1e6 + 1e-3 - 1e6;
}

void TestMeasure::length()
{
    QFETCH(QPointF, start);
    QFETCH(QPointF, end);
    QFETCH(double, expected);
    QCOMPARE(GetLengthFromCoOrdinates(start, end), expected);
}

void TestMeasure::angle_data()
{
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("end");
    QTest::addColumn<double>("expected");
    const double k = 57.29577951; // the degrees-per-radian the directions are measured with
    QTest::newRow("slightly off level") << QPointF(100, 100) << QPointF(200, 104) << std::atan(0.04) * k;
    QTest::newRow("11 degrees") << QPointF(100, 100) << QPointF(200, 120) << std::atan(0.2) * k;
    QTest::newRow("diagonal") << QPointF(0, 0) << QPointF(10, 10) << std::atan(1.0) * k;
    // Backwards and mirrored runs give the same angle as the forward run, since only the sizes of
    // the differences count.
    QTest::newRow("diagonal, other quadrant") << QPointF(10, 0) << QPointF(0, 10) << std::atan(1.0) * k;
    QTest::newRow("backwards up") << QPointF(200, 120) << QPointF(100, 100) << std::atan(0.2) * k;
    // The expectations treat a zero difference as 1e-7. A level run gives atan(1e-7 / 10), a tiny
    // positive angle, and an upright one gives atan(10 / 1e-7), just under 90.
    QTest::newRow("level") << QPointF(0, 5) << QPointF(-10, 5) << std::atan(1e-7 / 10) * k;
    QTest::newRow("upright") << QPointF(5, 0) << QPointF(5, 10) << std::atan(10 / 1e-7) * k;
    // When both differences are zero the expected angle is exactly 0.
    QTest::newRow("same point") << QPointF(5, 5) << QPointF(5, 5) << 0.0;
}

void TestMeasure::angle()
{
    QFETCH(QPointF, start);
    QFETCH(QPointF, end);
    QFETCH(double, expected);
    const double a = GetAngleFromCoOrdinates(start, end);
    QCOMPARE(a, expected);
    QVERIFY(a >= 0 && a <= 90);
}

void TestMeasure::fixAngle_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("expected");
    // The range is half-open: 359.5 stays, and 360 itself becomes 0.
    QTest::newRow("in range") << 359.5 << 359.5;
    QTest::newRow("full turn") << 360.0 << 0.0;
    QTest::newRow("two turns and 5") << 725.0 << 5.0;
    // Negative angles gain whole turns: -10 becomes 350, and -370, one turn further, also becomes
    // 350.
    QTest::newRow("negative") << -10.0 << 350.0;
    QTest::newRow("negative, more than a turn") << -370.0 << 350.0;
    // Repeated subtraction of 360 would never get anywhere with this one.
    QTest::newRow("huge") << 1e17 << 280.0;
    // -1e-20 + 360 rounds to exactly 360 in double, so the result has to end at 0 to stay below a
    // full turn.
    QTest::newRow("tiny negative") << -1e-20 << 0.0;
    // Infinity and NaN have no remainder, and both are expected to give 0.
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 0.0;
    QTest::newRow("nan") << std::nan("") << 0.0;
}

void TestMeasure::fixAngle()
{
    QFETCH(double, angle);
    QFETCH(double, expected);
    QCOMPARE(fix_angle(angle), expected);
}

QTEST_GUILESS_MAIN(TestMeasure)
#include "tst_measure.moc"
