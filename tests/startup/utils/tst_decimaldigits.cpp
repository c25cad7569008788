#include "DecimalDigits.h"

#include <QTest>
#include <cmath>
#include <limits>

using Rounding = DecimalDigits::Rounding;

class TestDecimalDigits : public QObject
{
    Q_OBJECT

private slots:
    // Worked ties: 0.125 to two decimals keeps 2, which is even, giving 0.12; 0.135 keeps 3, which
    // is odd, so it goes up to 0.14. Negative decimals round left of the point: 1250 to hundreds
    // is a tie and 2 is even, giving 1200. 9.995 carries into a new digit and gives 10. -0.004
    // shows as "0" with no sign.
    void rounding_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("toEven");
        QTest::addColumn<QString>("expected");

        // Ties are decided on the decimal digits, not on the binary neighbour.
        QTest::newRow("0.125 even") << 0.125 << 2 << true << "0.12";
        QTest::newRow("0.125 away") << 0.125 << 2 << false << "0.13";
        QTest::newRow("0.135 even goes up") << 0.135 << 2 << true << "0.14";
        QTest::newRow("1.005 away") << 1.005 << 2 << false << "1.01";
        QTest::newRow("2.5 even") << 2.5 << 0 << true << "2";
        QTest::newRow("3.5 even") << 3.5 << 0 << true << "4";
        QTest::newRow("-2.5 away") << -2.5 << 0 << false << "-3";
        QTest::newRow("-2.5 even") << -2.5 << 0 << true << "-2";
        QTest::newRow("more than a tie") << 0.12501 << 2 << true << "0.13";
        QTest::newRow("carry into a new digit") << 9.995 << 2 << false << "10";
        QTest::newRow("tie at the first digit away") << 0.005 << 2 << false << "0.01";
        QTest::newRow("tie at the first digit even") << 0.005 << 2 << true << "0";
        QTest::newRow("below half is zero") << 0.0004 << 2 << false << "0";
        QTest::newRow("no negative zero") << -0.004 << 2 << false << "0";
        QTest::newRow("to hundreds") << 1250.0 << -2 << true << "1200";
        QTest::newRow("nothing to round") << 1.5 << 4 << true << "1.5";
    }

    void rounding()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(bool, toEven);
        QFETCH(QString, expected);
        auto d = DecimalDigits::fromDouble(value);
        QVERIFY(d);
        // Any tie is settled by the chosen mode; values above or below half round the same way in
        // both modes.
        d->roundToDecimals(decimals, toEven ? Rounding::HalfToEven : Rounding::HalfAwayFromZero);
        QCOMPARE(d->toShortest(), expected);
        // The rounded digits must convert to exactly the double parsed from the expected text.
        QCOMPARE(d->toDouble(), expected.toDouble());
    }

    // Plain notation holds from 0.0001 up to 1e14; outside that range the text uses "E" with no
    // plus sign. Negative zero shows as "0". The largest double needs seventeen significant
    // digits.
    void shortestText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole") << 2.0 << "2";
        QTest::newRow("fraction") << 2.5 << "2.5";
        QTest::newRow("negative") << -0.75 << "-0.75";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("negative zero") << -0.0 << "0";
        QTest::newRow("14 zeros stay plain") << 1e14 << "100000000000000";
        QTest::newRow("15 zeros go exponential") << 1e15 << "1E15";
        QTest::newRow("large") << 1.5e20 << "1.5E20";
        QTest::newRow("0.0001 stays plain") << 0.0001 << "0.0001";
        QTest::newRow("0.00001 goes exponential") << 0.00001 << "1E-5";
        QTest::newRow("tiny") << 1.25e-300 << "1.25E-300";
        QTest::newRow("largest double") << std::numeric_limits<double>::max() << "1.7976931348623157E308";
    }

    void shortestText()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        const auto d = DecimalDigits::fromDouble(value);
        QVERIFY(d);
        QCOMPARE(d->toShortest(), expected);
        // What is shown reads back as the same number.
        QCOMPARE(QLocale::c().toDouble(expected), value == 0 ? 0.0 : value);
    }

    // NaN and both infinities give an empty result instead of digits.
    void notFinite()
    {
        QVERIFY(!DecimalDigits::fromDouble(std::nan("")));
        QVERIFY(!DecimalDigits::fromDouble(HUGE_VAL));
        QVERIFY(!DecimalDigits::fromDouble(-HUGE_VAL));
    }
};

QTEST_APPLESS_MAIN(TestDecimalDigits)
#include "tst_decimaldigits.moc"
