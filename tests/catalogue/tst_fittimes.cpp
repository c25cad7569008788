/*
 * Checks how labour fit times move between the decimal hours stored in the database and the text
 * shown or typed, which is in hours or in minutes depending on the DecimalFitTimes key in the
 * Default section of an ini file. Each data-driven slot pairs a _data table with a body that
 * fetches one row. mode checks that the reading function and both data modules agree on the key.
 * shown and typed call FitTimeGetText and FitTimeSetText directly, and the last case drives an
 * assembly line through a test database. The TestEnv made once in initTestCase supplies the ini
 * paths each row writes.
 */
#include "DataModuleConnection.h"
#include "Db.h"
#include "FitTimes.h"
#include "IniFile.h"
#include "ScriptedPrompts.h"
#include "TDataModuleAssembly.h"
#include "TDataModuleData.h"
#include "TestDatabase.h"
#include "TestEnv.h"

#include <QtTest>

// Labour times are stored as decimal hours and shown or typed as hours or minutes, as the
// settings say.
class TestFitTimes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void mode_data();
    void mode();
    void shown_data();
    void shown();
    void typed_data();
    void typed();
    void assemblyLineTypedInMinutesIsStoredInHours_data();
    void assemblyLineTypedInMinutesIsStoredInHours();

private:
    std::unique_ptr<TestEnv> m_env;
};

void TestFitTimes::initTestCase()
{
    // Fixed to UK English so the expected texts use a comma for thousands and a point for
    // decimals, as in "1,234.500"; under another default locale the shown and typed rows would not
    // match.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    m_env = std::make_unique<TestEnv>();
}

void TestFitTimes::cleanupTestCase()
{
    m_env.reset();
}

// Only the exact text "True" selects hours, and a missing key also gives hours; "true", "False"
// and "1" all give minutes, so the comparison is case-sensitive and the default is hours.
void TestFitTimes::mode_data()
{
    QTest::addColumn<QString>("value"); // "-" = key missing
    QTest::addColumn<bool>("hours");
    QTest::newRow("missing") << "-" << true;
    QTest::newRow("True") << "True" << true;
    QTest::newRow("true") << "true" << false;
    QTest::newRow("False") << "False" << false;
    QTest::newRow("1") << "1" << false;
}

void TestFitTimes::mode()
{
    QFETCH(QString, value);
    QFETCH(bool, hours);
    // Each row gets its own file named after its data tag, so the "missing" row starts without a
    // key that an earlier row wrote.
    const QString ini = m_env->path(QStringLiteral("mode-%1.ini").arg(QTest::currentDataTag()));
    if (value != "-")
        IniFile(ini).writeString("Default", "DecimalFitTimes", value);
    // The data and assembly modules are each built from the same path and must reach the same mode
    // as ReadDecimalFitTimes.
    QCOMPARE(ReadDecimalFitTimes(ini), hours);
    QCOMPARE(TDataModuleData(ini).FDecimalFitTimes, hours);
    QCOMPARE(TDataModuleAssembly(ini).FDecimalFitTimes, hours);
}

// Hours are rounded to three decimals before any conversion, so 0.0125 shows as 0.013 hours and,
// in minutes, as 0.013 × 60 = 0.780 rather than 0.750. Otherwise minutes are hours times 60:
// 1234.5 × 60 = "74,070.000". A null shows as "0" in hours but "0.000" in minutes, and as empty
// text when emptyWhenNull is set.
void TestFitTimes::shown_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("hours");
    QTest::addColumn<bool>("emptyWhenNull");
    QTest::addColumn<QString>("text");
    QTest::newRow("half hour in hours") << QVariant("0.5000") << true << false << "0.500";
    QTest::newRow("half hour in minutes") << QVariant("0.5000") << false << false << "30.000";
    QTest::newRow("quarter hour in minutes") << QVariant("0.2500") << false << false << "15.000";
    QTest::newRow("thousands in hours") << QVariant("1234.5") << true << false << "1,234.500";
    QTest::newRow("thousands in minutes") << QVariant("1234.5") << false << false << "74,070.000";
    QTest::newRow("hours rounded to 3 decimals") << QVariant("0.0125") << true << false << "0.013";
    QTest::newRow("minutes of the rounded hours") << QVariant("0.0125") << false << false << "0.780";
    QTest::newRow("null in hours") << QVariant() << true << false << "0";
    QTest::newRow("null in minutes") << QVariant() << false << false << "0.000";
    QTest::newRow("null of a line in hours") << QVariant() << true << true << "";
    QTest::newRow("null of a line in minutes") << QVariant() << false << true << "";
    QTest::newRow("negative in minutes") << QVariant("-0.25") << false << false << "-15.000";
}

void TestFitTimes::shown()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, hours);
    QFETCH(bool, emptyWhenNull);
    QFETCH(QString, text);
    QCOMPARE(FitTimeGetText(stored, hours, emptyWhenNull), text);
}

void TestFitTimes::typed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hours");
    QTest::addColumn<bool>("keepWhenEmpty");
    QTest::addColumn<QString>("stored"); // "-" = left unchanged
    QTest::addColumn<bool>("errorBox");
    QTest::newRow("45 minutes") << "45" << false << false << "0.7500" << false;
    QTest::newRow("90 minutes") << "90" << false << false << "1.5000" << false;
    QTest::newRow("10 minutes to 3 decimals") << "10" << false << false << "0.1670" << false;
    QTest::newRow("minutes with thousands") << "1,200" << false << false << "20.0000" << false;
    QTest::newRow("hours as typed") << "0.75" << true << false << "0.7500" << false;
    QTest::newRow("hours to 3 decimals") << "1.23456" << true << false << "1.2350" << false;
    QTest::newRow("no number in hours is 0 silently") << "abc" << true << false << "0.0000" << false;
    QTest::newRow("empty in hours is 0 silently") << "" << true << false << "0.0000" << false;
    QTest::newRow("no number in minutes is 0 with a box") << "abc" << false << false << "0.0000" << true;
    QTest::newRow("empty in minutes is 0 with a box") << "" << false << false << "0.0000" << true;
    QTest::newRow("cleared line time left alone") << " " << false << true << "-" << false;
}

void TestFitTimes::typed()
{
    QFETCH(QString, text);
    QFETCH(bool, hours);
    QFETCH(bool, keepWhenEmpty);
    QFETCH(QString, stored);
    QFETCH(bool, errorBox);
    // Created before the call so that the message box FitTimeSetText may raise is recorded and
    // checked below.
    ScriptedPrompts prompts;
    const std::optional<Decimal> value = FitTimeSetText(text, hours, keepWhenEmpty);
    // An empty optional is turned into "-", the placeholder the data table uses for "left
    // unchanged".
    QCOMPARE(value ? value->toString() : QStringLiteral("-"), stored);
    QCOMPARE(prompts.messages(), errorBox ? QStringList{"Invalid entry. Value set to Zero"} : QStringList{});
}

void TestFitTimes::assemblyLineTypedInMinutesIsStoredInHours_data()
{
    QTest::addColumn<bool>("hours");
    QTest::addColumn<double>("typedFit");
    QTest::addColumn<QString>("storedFit");
    QTest::addColumn<QString>("shownFit");
    QTest::newRow("minutes") << false << 45.0 << "0.7500"
                             << "45.000";
    QTest::newRow("hours") << true << 0.75 << "0.7500"
                           << "0.750";
}

// Builds one part, one assembly "Kit" and one detail line whose FIT is half an hour. The line is
// then edited with a fit time typed in the current mode, and the test checks that both modes end
// at 0.7500 hours in the database.
void TestFitTimes::assemblyLineTypedInMinutesIsStoredInHours()
{
    QFETCH(bool, hours);
    QFETCH(double, typedFit);
    QFETCH(QString, storedFit);
    QFETCH(QString, shownFit);

    TestDatabase db;
    QVERIFY2(db.connect(), qPrintable(db.errorString()));
    TDataModuleConnection conn(false);
    Db::exec("INSERT INTO PART (UN, CATALOGUE, MANDESC, DESCRIPTION, FIT1) VALUES ('P1', 'C', 'M', 'Part', 0.5)");
    Db::exec("INSERT INTO ASS (NAME, UOM) VALUES ('Kit', 'Each')");
    const int assId = Db::scalar("SELECT ID FROM ASS").toInt();
    Db::exec("INSERT INTO ASSDETAIL (ASSID, UN, QTY, FIT, COM, MAINT, AVAILABLE) VALUES (:A, 'P1', 1, 0.5, 0, 0, 1)",
             {{"A", assId}});
    const QString ini = m_env->path("line.ini");
    // Written before the modules are constructed, since they take their mode from the file they
    // are built with.
    IniFile(ini).writeString("Default", "DecimalFitTimes", hours ? "True" : "False");
    {
        TDataModuleAssembly kits(ini);
        TDataModuleData data(ini);
        kits.SelectAssemblies(QString());
        QCOMPARE(kits.qryAssDetail.recordCount(), 1);
        // A stored half hour.
        QCOMPARE(data.qryAssDetailFITGetText(kits.qryAssDetail.value("FIT")), hours ? "0.500" : "30.000");
        // The typed value is passed twice, and FIT and COM both come back as 0.7500, so 45 minutes
        // is divided by 60 for each while the quantity is stored as given.
        kits.UpdateAssemblyItem(assId, "P1", 2, typedFit, typedFit, 0);
        QCOMPARE(Decimal::fromVariant(Db::scalar("SELECT FIT FROM ASSDETAIL")).toString(), storedFit);
        QCOMPARE(Decimal::fromVariant(Db::scalar("SELECT COM FROM ASSDETAIL")).toString(), storedFit);
        QCOMPARE(Decimal::fromVariant(Db::scalar("SELECT QTY FROM ASSDETAIL")).toString(), QStringLiteral("2.0000"));
        // The list is read again, on the edited line.
        QCOMPARE(kits.qryAssDetail.asString("UN"), QStringLiteral("P1"));
        // After the update the detail query is open again on the edited line, so its FIT now shows
        // as 45.000 minutes or 0.750 hours.
        QCOMPARE(data.qryAssDetailFITGetText(kits.qryAssDetail.value("FIT")), shownFit);
    }
    db.disconnect();
}

QTEST_GUILESS_MAIN(TestFitTimes)
#include "tst_fittimes.moc"
