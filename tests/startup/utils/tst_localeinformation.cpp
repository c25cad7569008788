/*
 * Tests GetLocaleInformation, which answers LOCALE_* queries from a QLocale, and
 * countryCallingCode, which maps a two-letter country code to its calling code. Data rows pin
 * calling codes for several locales, ISO names, separators, a 19-character cap on the English
 * country name and the fallback for unknown input. A second check walks every locale Qt knows so
 * that no country gets the fallback through a gap. A third starts a helper executable with a
 * controlled environment to show the user's locale is read from LC_ALL or LANG at start-up.
 */
#include "LocaleInformation.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

class TestLocaleInformation : public QObject
{
    Q_OBJECT

private slots:
    void values_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("expected");

        QTest::newRow("United States") << "en_US" << int(LOCALE_ICOUNTRY) << "1";
        QTest::newRow("Canada, English") << "en_CA" << int(LOCALE_ICOUNTRY) << "1";
        QTest::newRow("Canada, French") << "fr_CA" << int(LOCALE_ICOUNTRY) << "1";
        QTest::newRow("United Kingdom") << "en_GB" << int(LOCALE_ICOUNTRY) << "44";
        QTest::newRow("Ireland") << "en_IE" << int(LOCALE_ICOUNTRY) << "353";
        QTest::newRow("Germany") << "de_DE" << int(LOCALE_ICOUNTRY) << "49";
        QTest::newRow("Switzerland, French") << "fr_CH" << int(LOCALE_ICOUNTRY) << "41";
        QTest::newRow("Australia") << "en_AU" << int(LOCALE_ICOUNTRY) << "61";
        QTest::newRow("India") << "hi_IN" << int(LOCALE_ICOUNTRY) << "91";
        QTest::newRow("Brazil") << "pt_BR" << int(LOCALE_ICOUNTRY) << "55";
        QTest::newRow("Japan") << "ja_JP" << int(LOCALE_ICOUNTRY) << "81";
        QTest::newRow("Puerto Rico") << "es_PR" << int(LOCALE_ICOUNTRY) << "1";
        // The C locale and an unknown query code both give the same answer as en_GB, so that value
        // is what comes back when nothing better is known.
        QTest::newRow("C locale cannot tell") << "C" << int(LOCALE_ICOUNTRY) << "44";
        QTest::newRow("ISO country") << "de_DE" << int(LOCALE_SISO3166CTRYNAME) << "DE";
        QTest::newRow("ISO language") << "de_DE" << int(LOCALE_SISO639LANGNAME) << "de";
        QTest::newRow("decimal separator") << "de_DE" << int(LOCALE_SDECIMAL) << ",";
        QTest::newRow("thousands separator") << "en_GB" << int(LOCALE_STHOUSAND) << ",";
        // The English country name is cut to its first 19 characters.
        QTest::newRow("at most 19 characters") << "en_VC" << int(LOCALE_SENGCOUNTRY) << "Saint Vincent And G";
        QTest::newRow("unknown code") << "en_US" << 0x7777 << "44";
    }

    void values()
    {
        QFETCH(QString, locale);
        QFETCH(int, code);
        QFETCH(QString, expected);
        QCOMPARE(GetLocaleInformation(code, QLocale(locale)), expected);
    }

    void everyLocaleHasACallingCode()
    {
        // Whatever locale a user sets, the country code is that country's, never the fallback
        // by accident of a gap in the table.
        QStringList missing;
        // Matching any language, script and territory lists every locale Qt ships, so one loop
        // covers all territories.
        const auto all = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
        for (const QLocale &l : all) {
            const QString iso = QLocale::territoryToCode(l.territory());
            if (l.territory() == QLocale::AnyTerritory || iso.size() != 2)
                continue; // regions such as "001" (the world) have no calling code
            // Each missing code is listed once, however many locales share the territory, and the
            // failure message joins them with spaces.
            if (countryCallingCode(iso).isEmpty() && !missing.contains(iso))
                missing << iso;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
    }

    void systemLocale_data()
    {
        QTest::addColumn<QString>("lcAll");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("expected");
        QTest::newRow("LANG Canada") << ""
                                     << "en_CA.UTF-8"
                                     << "1";
        QTest::newRow("LANG France") << ""
                                     << "fr_FR.UTF-8"
                                     << "33";
        QTest::newRow("LC_ALL wins over LANG") << "de_DE.UTF-8"
                                               << "en_US.UTF-8"
                                               << "49";
        QTest::newRow("C") << ""
                           << "C"
                           << "44";
    }

    void systemLocale()
    {
        // The user's locale comes from the environment the program was started in.
        QFETCH(QString, lcAll);
        QFETCH(QString, lang);
        QFETCH(QString, expected);
        // Every locale variable is removed first so that only the row's LC_ALL and LANG decide the
        // result, whatever the machine running the test has set.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"LC_ALL", "LC_NUMERIC", "LC_MESSAGES", "LC_MEASUREMENT", "LANGUAGE", "LANG"})
            env.remove(QString::fromLatin1(name));
        // An empty LC_ALL in the data means the variable stays unset, not set to an empty string.
        if (!lcAll.isEmpty())
            env.insert(QStringLiteral("LC_ALL"), lcAll);
        env.insert(QStringLiteral("LANG"), lang);
        QProcess probe;
        probe.setProcessEnvironment(env);
        // The probe is expected next to the test binary and prints the calling code it computes;
        // its output is trimmed before the compare.
        probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/qvx_locale_probe"), {});
        // Up to 10000 ms are allowed; a probe that does not finish fails the row.
        QVERIFY(probe.waitForFinished(10000));
        QCOMPARE(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(), expected);
    }
};

QTEST_GUILESS_MAIN(TestLocaleInformation)
#include "tst_localeinformation.moc"
