/*
 * Tests the locale-aware number formatting helpers: decimal hours to minutes and back as text, and
 * reformatting a number typed as text. The time conversions keep 7 significant digits and
 * FormatStr keeps 12. Each result is rounded once to the requested decimals, then grouped and
 * separated according to the given QLocale. Non-finite values and text that does not parse come
 * out as a bare "0". The last check shows that the locale argument defaults to QLocale's default
 * locale.
 */
#include "NumberText.h"

#include <QTest>
#include <cmath>
#include <limits>

// Locales are passed explicitly so the test does not depend on the machine's settings.
class TestNumberText : public QObject
{
    Q_OBJECT

private slots:
    void decimalToAnalogue_data()
    {
        QTest::addColumn<double>("hours");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");

        // Hours are multiplied by 60, so 1.5 h gives 90 minutes, shown with the two requested
        // decimals.
        QTest::newRow("1.5 h") << 1.5 << 2 << "en_GB"
                               << "90.00";
        QTest::newRow("no decimals") << 0.25 << 0 << "en_GB"
                                     << "15";
        QTest::newRow("negative") << -0.5 << 1 << "en_GB"
                                  << "-30.0";
        // 1234567.404 minutes keep 7 significant digits, then show 2 decimals.
        QTest::newRow("7 significant digits") << 20576.1234 << 2 << "en_GB"
                                              << "1,234,567.00";
        // 0.123456789 h is 7.40740734 min, cut to 7 significant digits as 7.407407. Four decimals
        // then give 7.4074 with no second rounding step.
        QTest::newRow("rounded once, at the earlier place") << 0.123456789 << 4 << "en_GB"
                                                            << "7.4074";
        QTest::newRow("German separators") << 1.5 << 2 << "de_DE"
                                           << "90,00";
        // 100 h is 6000 minutes; German groups with a point and puts a comma before the decimal.
        QTest::newRow("German grouping") << 100.0 << 1 << "de_DE"
                                         << "6.000,0";
        QTest::newRow("NAN") << std::nan("") << 2 << "en_GB"
                             << "0";
        QTest::newRow("INF") << std::numeric_limits<double>::infinity() << 2 << "en_GB"
                             << "0";
        // 1e308 times 60 is beyond the double range and becomes infinity, so it is shown as 0 like
        // any non-finite input.
        QTest::newRow("overflows to INF") << 1e308 << 2 << "en_GB"
                                          << "0";
    }

    void decimalToAnalogue()
    {
        QFETCH(double, hours);
        QFETCH(int, decimals);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        QCOMPARE(DecimalToAnalogueTimeAsString(hours, decimals, QLocale(locale)), expected);
    }

    void analogueToDecimal_data()
    {
        QTest::addColumn<double>("minutes");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        QTest::newRow("90 min") << 90.0 << 2 << "1.50";
        // 10 minutes is 0.1666... h, which rounds to 0.167 at three decimals.
        QTest::newRow("10 min, 3 decimals") << 10.0 << 3 << "0.167";
        // 1.666666666... keeps 7 significant digits, so the 8th decimal on is 0.
        QTest::newRow("7 significant digits") << 100.0 << 10 << "1.6666670000";
        // 6000000 minutes is 100000 hours; zero decimals drop the decimal separator but keep the
        // grouping.
        QTest::newRow("large") << 6000000.0 << 0 << "100,000";
        QTest::newRow("NAN") << std::nan("") << 2 << "0";
    }

    void analogueToDecimal()
    {
        QFETCH(double, minutes);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        QCOMPARE(AnalogueToDecimalTimeAsString(minutes, decimals, QLocale(QStringLiteral("en_GB"))), expected);
        // The float variant must equal a plain division by 60 exactly; the check is skipped for
        // non-finite input.
        if (std::isfinite(minutes))
            QCOMPARE(AnalogueToDecimalTimeAsFloat(minutes), minutes / 60.0);
    }

    void formatStr_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");

        QTest::newRow("9876.5") << "9876.5" << 2 << "en_GB"
                                << "9,876.50";
        // Anything that does not parse whole in the given locale comes out as 0. That includes
        // empty text, trailing letters and the words nan or inf.
        QTest::newRow("text") << "not a number" << 2 << "en_GB"
                              << "0";
        QTest::newRow("empty") << "" << 3 << "en_GB"
                               << "0";
        QTest::newRow("trailing text") << "12abc" << 2 << "en_GB"
                                       << "0";
        QTest::newRow("nan text") << "nan" << 2 << "en_GB"
                                  << "0";
        QTest::newRow("inf text") << "inf" << 2 << "en_GB"
                                  << "0";
        // Surrounding spaces are trimmed before parsing.
        QTest::newRow("spaces around") << " 42 " << 1 << "en_GB"
                                       << "42.0";
        // Its own output reads back, so showing a value twice does not lose it.
        QTest::newRow("grouped input") << "1,234.5" << 3 << "en_GB"
                                       << "1,234.500";
        QTest::newRow("half away from zero") << "0.125" << 2 << "en_GB"
                                             << "0.13";
        // As a double, 1.005 sits just below the tie, so getting 1.01 shows that rounding works on
        // the decimal digits as written.
        QTest::newRow("decimal tie, not binary") << "1.005" << 2 << "en_GB"
                                                 << "1.01";
        // Rounding -0.001 to two decimals gives zero, shown without a minus sign.
        QTest::newRow("negative rounds to plain zero") << "-0.001" << 2 << "en_GB"
                                                       << "0.00";
        QTest::newRow("negative") << "-1234.5678" << 2 << "en_GB"
                                  << "-1,234.57";
        // Only 12 significant digits are kept, so the last three digits of this 15-digit number
        // become 000.
        QTest::newRow("12 significant digits") << "123456789012345" << 0 << "en_GB"
                                               << "123,456,789,012,000";
        // 1e20 is above the 64-bit integer range yet is still written out in full.
        QTest::newRow("beyond 64-bit integers") << "1e20" << 0 << "en_GB"
                                                << "100,000,000,000,000,000,000";
        // A negative decimal count is treated as 0, so 9876.5 rounds half away from zero to 9,877.
        QTest::newRow("negative decimals read as none") << "9876.5" << -1 << "en_GB"
                                                        << "9,877";
        // 25 decimals are asked for but only 18 appear, all zero after the 1, with no digits from
        // the binary value of 0.1.
        QTest::newRow("no binary noise in many decimals") << "0.1" << 25 << "en_GB"
                                                          << "0.100000000000000000";
        QTest::newRow("German") << "9876,5" << 2 << "de_DE"
                                << "9.876,50";
        // In de_DE the point is the group separator, so 9876.5 does not parse and the result is 0.
        QTest::newRow("German refuses the English point") << "9876.5" << 2 << "de_DE"
                                                          << "0";
        QTest::newRow("Indian grouping") << "12345678" << 2 << "en_IN"
                                         << "1,23,45,678.00";
        // de_CH groups with U+2019, the right single quotation mark.
        QTest::newRow("Swiss grouping") << "1234567.5" << 1 << "de_CH" << QString::fromUtf16(u"1\u2019234\u2019567.5");
    }

    void formatStr()
    {
        QFETCH(QString, number);
        QFETCH(int, decimals);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        QCOMPARE(FormatStr(number, decimals, QLocale(locale)), expected);
    }

    void defaultLocale()
    {
        // Without a locale argument the program's locale is used.
        const QLocale saved;
        // The default is restored before either QCOMPARE, since a failing compare returns from the
        // slot and would leave de_DE or en_US as the default for later tests.
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        const QString german = FormatStr(QStringLiteral("9876,5"), 2);
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        const QString english = DecimalToAnalogueTimeAsString(1.5, 2);
        QLocale::setDefault(saved);
        QCOMPARE(german, QStringLiteral("9.876,50"));
        QCOMPARE(english, QStringLiteral("90.00"));
    }
};

QTEST_APPLESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
