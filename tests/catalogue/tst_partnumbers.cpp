/*
 * Checks how TDataModuleData::Check_Next_UN picks the number for a new "SP" part and moves the
 * DEFAULTS counter. Each test clears PART, sets the counter, adds parts with given UNs and calls
 * Check_Next_UN inside Db::writeStep. It then compares the number returned and the counter
 * afterwards. The second test runs two modules from the same settings file in turn and expects six
 * distinct numbers.
 */
#include "DataModuleConnection.h"
#include "Db.h"
#include "TDataModuleData.h"
#include "TestDatabase.h"
#include "TestEnv.h"

#include <QtTest>

// Numbers of parts users create: "SP" and the next number no part has taken, with the
// counter in Defaults moved past the number used.
class TestPartNumbers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void probe_data();
    void probe();
    void twoModulesAllocatingInTurnNeverCollide_data();
    void twoModulesAllocatingInTurnNeverCollide();

private:
    static void addPart(const QString &un);
    // The counter is the UN column of the DEFAULTS row.
    static int counter() { return Db::scalar("SELECT UN FROM DEFAULTS").toInt(); }

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TDataModuleConnection> m_conn;
};

void TestPartNumbers::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->connect(), qPrintable(m_db->errorString()));
    m_conn = std::make_unique<TDataModuleConnection>(false);
}

void TestPartNumbers::cleanupTestCase()
{
    m_conn.reset();
    m_db.reset();
}

void TestPartNumbers::init()
{
    Db::exec("DELETE FROM PART");
}

void TestPartNumbers::addPart(const QString &un)
{
    // CATALOGUE gets the same value as UN.
    Db::exec("INSERT INTO PART (UN, CATALOGUE, MANDESC, DESCRIPTION, MAINTAINED) VALUES (:UN, :UN, 'Specials', 'x', 0)",
             {{"UN", un}});
}

void TestPartNumbers::probe_data()
{
    QTest::addColumn<QVariant>("start"); // the counter before
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("after"); // the counter after

    // Start 5 with SP5 free: 5 is returned and the counter becomes 6.
    QTest::newRow("free") << QVariant(5) << QStringList{"SP4", "SP6"} << 5 << 6;
    // SP17 is taken, so 18 is returned and the counter is left at 19.
    QTest::newRow("taken moves on") << QVariant(17) << QStringList{"SP17"} << 18 << 19;
    // SP1 to SP3 are taken, so 4 is returned; SP5 is never reached and the counter ends at 5.
    QTest::newRow("run of taken numbers") << QVariant(1) << QStringList{"SP1", "SP2", "SP3", "SP5"} << 4 << 5;
    // A null counter starts at 1 and ends at 2.
    QTest::newRow("no counter yet") << QVariant() << QStringList{} << 1 << 2;
    // Only an exact "SP7" blocks 7; a different prefix, lower case or a leading zero do not, so 7
    // is returned.
    QTest::newRow("other prefixes do not count") << QVariant(7) << QStringList{"XSP7", "sp7", "SP07"} << 7 << 8;
    // With SP99999 and SP100000 taken, the expected result is 1 with the counter left at 100000.
    QTest::newRow("probe beyond 100000 gives up")
        << QVariant(99999) << QStringList{"SP99999", "SP100000"} << 1 << 100000;
}

void TestPartNumbers::probe()
{
    QFETCH(QVariant, start);
    QFETCH(QStringList, taken);
    QFETCH(int, number);
    QFETCH(int, after);
    Db::exec("UPDATE DEFAULTS SET UN = :UN", {{"UN", start}});
    for (const QString &un : taken)
        addPart(un);
    TDataModuleData data(m_env->path("iSettings.ini"));
    // writeStep returns the lambda's result, the number Check_Next_UN chose.
    const int n = Db::writeStep([&] { return data.Check_Next_UN(); });
    QCOMPARE(n, number);
    QCOMPARE(counter(), after);
}

void TestPartNumbers::twoModulesAllocatingInTurnNeverCollide_data()
{
    QTest::addColumn<bool>("insertBeforeTheOtherAsks");
    QTest::newRow("each inserts before the other asks") << true;
    QTest::newRow("both ask before either inserts") << false;
}

void TestPartNumbers::twoModulesAllocatingInTurnNeverCollide()
{
    QFETCH(bool, insertBeforeTheOtherAsks);
    // Counter 3 with SP4 and SP6 taken makes both modules skip over existing parts.
    Db::exec("UPDATE DEFAULTS SET UN = 3");
    addPart("SP4");
    addPart("SP6");
    TDataModuleData a(m_env->path("iSettings.ini"));
    TDataModuleData b(m_env->path("iSettings.ini"));
    QStringList made;
    for (int round = 0; round < 3; ++round) {
        if (insertBeforeTheOtherAsks) {
            for (TDataModuleData *m : {&a, &b})
                Db::writeStep([&] {
                    const QString un = QStringLiteral("SP%1").arg(m->Check_Next_UN());
                    addPart(un);
                    made << un;
                });
        } else {
            // Both numbers are taken before either part exists, so b's distinct number can only
            // come from the counter that a moved.
            Db::writeStep([&] {
                const QString first = QStringLiteral("SP%1").arg(a.Check_Next_UN());
                const QString second = QStringLiteral("SP%1").arg(b.Check_Next_UN());
                addPart(first);
                addPart(second);
                made << first << second;
            });
        }
    }
    QCOMPARE(made.size(), 6);
    QCOMPARE(QSet<QString>(made.begin(), made.end()).size(), 6);
    QVERIFY(!made.contains("SP4") && !made.contains("SP6"));
    // The first number is SP3, the counter's starting value, because SP3 was free.
    QCOMPARE(made.first(), QStringLiteral("SP3"));
}

QTEST_GUILESS_MAIN(TestPartNumbers)
#include "tst_partnumbers.moc"
