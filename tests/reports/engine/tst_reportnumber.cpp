/*
 * Checks ReportNumber, a decimal value built from strings, numbers or variants, in three ways:
 * formatting through formatReportNumber against number patterns, exact sums of products through +=
 * and *, and rejection of input that is not a plain decimal. Each check is data-driven, so a new
 * case is one more row in its _data function.
 */
#include "ReportNumber.h"

#include <QTest>

class TestReportNumber : public QObject
{
    Q_OBJECT
private slots:
    void format_data();
    void format();
    void exactArithmetic_data();
    void exactArithmetic();
    void notANumber_data();
    void notANumber();
};

void TestReportNumber::format_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    QTest::newRow("decimal text") << QVariant("12.5000") << "0.000" << "12.500";
    // 1234567.005 has a five in the third decimal place, so it rounds up to .01, and the commas
    // fall every three digits of the integer part.
    QTest::newRow("thousands") << QVariant("1234567.005") << "#,##0.00" << "1,234,567.01";
    QTest::newRow("small with grouping") << QVariant("999.994") << "#,##0.00" << "999.99";
    QTest::newRow("half away from zero") << QVariant("2.5") << "0" << "3";
    QTest::newRow("negative half away") << QVariant("-2.345") << "0.00" << "-2.35";
    // -0.001 rounds to zero at two places and is printed without a minus sign.
    QTest::newRow("negative shown as zero") << QVariant("-0.001") << "0.00" << "0.00";
    QTest::newRow("optional decimals") << QVariant("1.20") << "0.##" << "1.2";
    QTest::newRow("optional decimals none") << QVariant("1") << "0.##" << "1";
    QTest::newRow("currency prefix") << QVariant(1234.5) << "£#,##0.00" << "£1,234.50";
    QTest::newRow("unit suffix") << QVariant(3) << "0.0 h" << "3.0 h";
    QTest::newRow("quoted literal") << QVariant("7") << "0 'No.'" << "7 No.";
    // The section after ';' formats negatives: the minus sign is dropped and the brackets come
    // from the pattern.
    QTest::newRow("negative section") << QVariant("-5") << "0.00;(0.00)" << "(5.00)";
    QTest::newRow("zero section") << QVariant("0.0000") << "0.00;-0.00;'nil'" << "nil";
    QTest::newRow("no leading zero") << QVariant("0.25") << "#.00" << ".25";
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so this row shows that a
    // qint64 keeps every digit.
    QTest::newRow("long integer") << QVariant(qint64(9007199254740993)) << "#,##0" << "9,007,199,254,740,993";
    QTest::newRow("beyond a double") << QVariant("1234567890123.4567") << "0.0000" << "1234567890123.4567";
    QTest::newRow("double shortest") << QVariant(0.1) << "0.000000" << "0.100000";
    // With an empty pattern, trailing zeros are removed, so 13.7500 gives 13.75.
    QTest::newRow("no pattern") << QVariant("13.7500") << "" << "13.75";
    QTest::newRow("no pattern negative") << QVariant("-0.5") << "" << "-0.5";
    QTest::newRow("beyond eight places") << QVariant("0.123456785") << "0.00000000" << "0.12345679";
}

void TestReportNumber::format()
{
    QFETCH(QVariant, value);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    bool ok = false;
    // ok must come back true for every row, whether the variant holds a string, a double, an int
    // or a qint64.
    const ReportNumber n = ReportNumber::fromVariant(value, &ok);
    QVERIFY(ok);
    QCOMPARE(formatReportNumber(n, pattern), expected);
}

void TestReportNumber::exactArithmetic_data()
{
    // Sums and products of the values a bill of quantities holds, against results worked out by hand.
    QTest::addColumn<QStringList>("a");
    QTest::addColumn<QStringList>("b"); // empty: plain sum of a
    QTest::addColumn<QString>("expected");
    QTest::newRow("tenths") << QStringList{"0.1", "0.2", "0.3"} << QStringList{} << "0.6";
    // Worked: 2.5 × 1.3333 = 3.33325, 0.3333 × 3 = 0.9999 and 10 × 0.0001 = 0.001; the sum 4.33415
    // needs five decimal places, more than either factor has.
    QTest::newRow("qty x cost") << QStringList{"2.5000", "0.3333", "10"} << QStringList{"1.3333", "3.0000", "0.0001"}
                                << "4.33415";
    QTest::newRow("negative") << QStringList{"-1.5", "1.25"} << QStringList{"2", "2"} << "-0.5";
    // The sum carries into a fifteenth integer digit, and toString drops the four zero decimals.
    QTest::newRow("large") << QStringList{"99999999999999.9999", "0.0001"} << QStringList{} << "100000000000000";
}

void TestReportNumber::exactArithmetic()
{
    QFETCH(QStringList, a);
    QFETCH(QStringList, b);
    QFETCH(QString, expected);
    // total must start at zero, as the tenths row relies on.
    ReportNumber total;
    for (int i = 0; i < a.size(); ++i) {
        bool ok1 = false, ok2 = true;
        const ReportNumber x = ReportNumber::fromString(a[i], &ok1);
        // ok2 starts true because the fromInt branch never sets it.
        const ReportNumber y = b.isEmpty() ? ReportNumber::fromInt(1) : ReportNumber::fromString(b[i], &ok2);
        QVERIFY(ok1 && ok2);
        total += x * y;
    }
    QCOMPARE(total.toString(), expected);
}

void TestReportNumber::notANumber_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("empty") << QVariant(QString());
    QTest::newRow("sign only") << QVariant("-");
    QTest::newRow("words") << QVariant("abc");
    QTest::newRow("two points") << QVariant("1.2.3");
    QTest::newRow("exponent") << QVariant("1e3");
    QTest::newRow("thousands separator") << QVariant("1,000");
    QTest::newRow("null") << QVariant();
    QTest::newRow("date") << QVariant(QDate(2024, 1, 1));
}

void TestReportNumber::notANumber()
{
    QFETCH(QVariant, value);
    // ok starts true, so the check proves that fromVariant clears it.
    bool ok = true;
    ReportNumber::fromVariant(value, &ok);
    QVERIFY(!ok);
}

// QTEST_APPLESS_MAIN runs the tests without creating a QApplication.
QTEST_APPLESS_MAIN(TestReportNumber)
#include "tst_reportnumber.moc"
