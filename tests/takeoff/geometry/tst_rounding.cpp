/*
 * Tests decimal rounding to a given number of places, both as text and as a double, and a
 * half-to-even conversion to int. The text form is the reference: each vexaRound row compares the
 * text, then checks that the double equals that text parsed, so the two functions must round
 * identically. Ties are broken to the even digit on the decimal text, not on the binary value.
 */
#include "RoundToEven_p.h"
#include "Rounding.h"

#include <QTest>
#include <cmath>
#include <limits>

class TestRounding : public QObject
{
    Q_OBJECT
private slots:
    void vexaRound_data();
    void vexaRound();
    void vexaRoundNotFinite();
    void roundHalfEven_data();
    void roundHalfEven();
};

void TestRounding::vexaRound_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("text");

    QTest::newRow("far decimals") << 12.3456789 << 3 << "12.346";
    // 0.0625 to 3 places is a tie after 2, which is even, so the 5 drops. 0.0635 ends on an odd 3
    // and goes up to 0.064.
    QTest::newRow("half to even, down") << 0.0625 << 3 << "0.062";
    QTest::newRow("half to even, up") << 0.0635 << 3 << "0.064";
    QTest::newRow("fewer decimals kept") << 2.5 << 3 << "2.5";
    QTest::newRow("whole number") << 1234567.0 << 3 << "1234567";
    // 0.1 * 3 is 0.30000000000000004 as a double. The noise beyond fifteen significant digits
    // goes, and trailing zeros are dropped.
    QTest::newRow("binary noise dropped") << 0.1 * 3 << 3 << "0.3";
    // 2.675 is held as 2.67499999999999982..., but its decimal text is an exact half.
    QTest::newRow("decimal half, not binary") << 2.675 << 2 << "2.68";
    // The cut after digits + 3 decimals leaves an exact half of 1.00050001.
    QTest::newRow("cut before rounding") << 1.00050001 << 3 << "1";
    // The 9 before the tie is odd, so it rounds up and carries through to 1.000.
    QTest::newRow("carry into the whole") << 0.9995 << 3 << "1";
    QTest::newRow("carry adds a digit") << 99.9996 << 3 << "100";
    QTest::newRow("negative") << -0.0625 << 3 << "-0.062";
    // A negative value that rounds to zero is written without a minus sign.
    QTest::newRow("negative to zero") << -0.0001 << 3 << "0";
    QTest::newRow("no decimals, even") << 2.5 << 0 << "2";
    QTest::newRow("no decimals, odd") << 3.5 << 0 << "4";
    // A negative digit count behaves like 0.
    QTest::newRow("negative digits count as none") << 3.5 << -2 << "4";
    // Written with an exponent, a cut after the point would chop it; here no exponent is used.
    QTest::newRow("tiny") << 1.5e-7 << 3 << "0";
    QTest::newRow("huge") << 1.5e17 << 3 << "150000000000000000";
    // Only fifteen significant digits are kept: 123456789012345|678 rounds up to ...346, and the
    // rest become zeros.
    QTest::newRow("fifteen digits") << 123456789012345678.0 << 3 << "123456789012346000";
    QTest::newRow("zero") << 0.0 << 3 << "0";
}

void TestRounding::vexaRound()
{
    QFETCH(double, value);
    QFETCH(int, digits);
    QFETCH(QString, text);
    QCOMPARE(vexaRoundText(value, digits), text);
    const double r = VexaRound(value, digits);
    QCOMPARE(r, text.toDouble());
    QVERIFY(!std::signbit(r) || r != 0); // never a negative zero
}

void TestRounding::vexaRoundNotFinite()
{
    const double inf = std::numeric_limits<double>::infinity();
    // Infinities and NaN pass straight through VexaRound, while the text form of infinity is
    // empty.
    QCOMPARE(VexaRound(inf, 3), inf);
    QCOMPARE(VexaRound(-inf, 3), -inf);
    QVERIFY(std::isnan(VexaRound(std::nan(""), 3)));
    QVERIFY(vexaRoundText(inf, 3).isEmpty());
}

void TestRounding::roundHalfEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("0.5") << 0.5 << 0;
    // Ties go to the even integer for both signs: 0.5 to 0, 1.5 and 2.5 to 2, and -1.5 to -2.
    QTest::newRow("1.5") << 1.5 << 2;
    QTest::newRow("2.5") << 2.5 << 2;
    QTest::newRow("-0.5") << -0.5 << 0;
    QTest::newRow("-1.5") << -1.5 << -2;
    QTest::newRow("2.51") << 2.51 << 3;
    // 33.11 × 300 × 0.25 / 100 = 24.8325, which is not a tie, so it rounds to 25.
    QTest::newRow("marker of A1 at 300 dpi") << 33.11 * 300 * 0.25 / 100 << 25;
    // Values outside int range saturate at its limits, and NaN gives 0.
    QTest::newRow("too big") << 1e20 << std::numeric_limits<int>::max();
    QTest::newRow("too small") << -1e20 << std::numeric_limits<int>::min();
    QTest::newRow("nan") << std::nan("") << 0;
}

void TestRounding::roundHalfEven()
{
    QFETCH(double, value);
    QFETCH(int, expected);
    QCOMPARE(qvxgeo::roundToEven(value), expected);
}

QTEST_GUILESS_MAIN(TestRounding)
#include "tst_rounding.moc"
