/*
 * Checks a fixed-point decimal type through its public calls: parsing text with an ok flag,
 * converting from double and int, formatting with toString and plainText, rounding, and the +, -,
 * * and += operators. Each data-driven slot pairs a _data function that fills rows with a slot
 * that fetches them, so a new case needs only one more newRow line. The expected strings show four
 * places by default and half-to-even rounding wherever digits are dropped.
 */
#include "Decimal.h"

#include <QtTest>

// Exact fixed-point arithmetic for quantities, costs and times.
class TestDecimal : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void fromDouble_data();
    void fromDouble();
    void roundingIsHalfToEven_data();
    void roundingIsHalfToEven();
    void arithmeticIsExact();
    void plainText_data();
    void plainText();
};

void TestDecimal::plainText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("plain");
    QTest::newRow("unchanged") << "12.5" << "12.5";
    // plainText keeps every digit, so 9.999e-05 becomes 0.00009999 with eight places, while
    // fromString rounds the same text to 0.0001.
    QTest::newRow("small") << "1e-04" << "0.0001";
    QTest::newRow("eight places") << "9.999e-05" << "0.00009999";
    QTest::newRow("large") << "1.5e+10" << "15000000000";
    QTest::newRow("negative") << "-2.5e-3" << "-0.0025";
    QTest::newRow("zero") << "0e+00" << "0";
    // Text that is not a number, including an exponent with no digits before it, is returned
    // exactly as given.
    QTest::newRow("not a number") << "abc" << "abc";
    QTest::newRow("exponent only text") << "e5" << "e5";
}

void TestDecimal::plainText()
{
    QFETCH(QString, text);
    QFETCH(QString, plain);
    QCOMPARE(Decimal::plainText(text), plain);
}

void TestDecimal::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << "12.5" << true << "12.5000";
    QTest::newRow("negative") << "-0.0001" << true << "-0.0001";
    QTest::newRow("integer") << "1234" << true << "1234.0000";
    QTest::newRow("spaces") << " 7.25 " << true << "7.2500";
    // Halfway cases go to the even last digit: 0.00005 rounds down to 0.0000 because 0 is even,
    // and 0.00015 rounds up to 0.0002 because 1 is odd.
    QTest::newRow("extra digits to even") << "0.00005" << true << "0.0000";
    QTest::newRow("extra digits up") << "0.00015" << true << "0.0002";
    QTest::newRow("leading point") << ".5" << true << "0.5000";
    // A failed parse also yields zero, never a partial value.
    QTest::newRow("text") << "abc" << false << "0.0000";
    QTest::newRow("empty") << "" << false << "0.0000";
    QTest::newRow("two points") << "1.2.3" << false << "0.0000";
    // 922337203685477.5807 times 10^4 is 9223372036854775807, the largest signed 64-bit value; one
    // whole unit more is rejected.
    QTest::newRow("largest") << "922337203685477.5807" << true << "922337203685477.5807";
    QTest::newRow("too large") << "922337203685478" << false << "0.0000";
    QTest::newRow("huge") << QString(60, QLatin1Char('9')) << false << "0.0000";
    QTest::newRow("driver exponent") << "1e-04" << true << "0.0001";
    QTest::newRow("driver exponent, more digits") << "9.999e-05" << true << "0.0001";
    QTest::newRow("positive exponent") << "1.25E+3" << true << "1250.0000";
    QTest::newRow("negative exponent") << "-5e-04" << true << "-0.0005";
    QTest::newRow("bad exponent") << "1e" << false << "0.0000";
}

void TestDecimal::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, value);
    // Starting the flag at the opposite of the expected result makes the check fail if fromString
    // leaves the flag unset.
    bool parsed = !ok;
    const Decimal d = Decimal::fromString(text, &parsed);
    QCOMPARE(parsed, ok);
    QCOMPARE(d.toString(), value);
}

void TestDecimal::fromDouble_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("0.1") << 0.1 << "0.1000";
    QTest::newRow("1/3") << 1.0 / 3.0 << "0.3333";
    QTest::newRow("negative") << -2.00005 << "-2.0000";
    // NaN, infinity and values beyond the range all turn into zero.
    QTest::newRow("nan") << qQNaN() << "0.0000";
    QTest::newRow("inf") << qInf() << "0.0000";
    QTest::newRow("overflow") << 1e20 << "0.0000";
}

void TestDecimal::fromDouble()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(Decimal::fromDouble(value).toString(), text);
}

void TestDecimal::roundingIsHalfToEven_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("text");
    // 0.125 keeps the even 2, while 0.135 moves up to the even 4; the same rule gives 2 for 2.5, 4
    // for 3.5 and -2 for -2.5.
    QTest::newRow("0.125 to 2") << "0.125" << 2 << "0.12";
    QTest::newRow("0.135 to 2") << "0.135" << 2 << "0.14";
    QTest::newRow("2.5 to 0") << "2.5" << 0 << "2";
    QTest::newRow("3.5 to 0") << "3.5" << 0 << "4";
    QTest::newRow("-2.5 to 0") << "-2.5" << 0 << "-2";
    // -0.0004 rounds to zero and prints without a minus sign; asking for six places pads past the
    // four shown by default.
    QTest::newRow("-0.0004 to 3") << "-0.0004" << 3 << "0.000";
    QTest::newRow("more places") << "1.5" << 6 << "1.500000";
}

void TestDecimal::roundingIsHalfToEven()
{
    QFETCH(QString, value);
    QFETCH(int, places);
    QFETCH(QString, text);
    // toString(places) and rounded(places) must agree, so formatting and rounding follow the same
    // rule.
    QCOMPARE(Decimal::fromString(value).toString(places), text);
    QCOMPARE(Decimal::fromString(value).rounded(places).toString(places), text);
}

void TestDecimal::arithmeticIsExact()
{
    const Decimal area = Decimal::fromString("10.5");
    const Decimal cut = Decimal::fromString("2.25");
    QCOMPARE((area - cut).toString(), QStringLiteral("8.2500"));
    // Subtracting and then adding back the same amount returns exactly the original value.
    QCOMPARE((area - cut + cut), area);
    Decimal sum;
    // Ten steps of 0.1 sum to exactly 1, where binary doubles would drift.
    for (int i = 0; i < 10; ++i)
        sum += Decimal::fromString("0.1");
    QCOMPARE(sum, Decimal::fromInt(1));
    QCOMPARE((Decimal::fromString("1.2345") * Decimal::fromString("2")).toString(), QStringLiteral("2.4690"));
    // Products are rounded half to even back to four places: 0.00005 becomes 0.0000 and 0.00015
    // becomes 0.0002.
    QCOMPARE((Decimal::fromString("0.0001") * Decimal::fromString("0.5")).toString(), QStringLiteral("0.0000"));
    QCOMPARE((Decimal::fromString("0.0003") * Decimal::fromString("0.5")).toString(), QStringLiteral("0.0002"));
}

QTEST_GUILESS_MAIN(TestDecimal)
#include "tst_decimal.moc"
