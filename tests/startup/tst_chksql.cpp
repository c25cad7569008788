/*
 * Tests the schema version check against a Firebird database created once per run, in which the
 * administrator adds a role ESTIMATOR and grants it to CLERK. Each test shapes the SQLQVXVER table
 * through admin and opens the program's named connection with connectAs. It then replaces the
 * updater launcher with a lambda and checks the prompts shown and whether a launch was requested.
 * cleanup closes and removes that named connection after every test, so the next connectAs can add
 * it again.
 */
#include "DataModuleChkSQL.h"
#include "Db.h"
#include "FbClient.h"
#include "ScriptedPrompts.h"
#include "TestEnv.h"

#include <QSqlDatabase>
#include <QtTest>

// The schema version check: its four outcomes and a launch that fails.
class TestChkSQL : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void outcomes_data();
    void outcomes();
    void revokedPrivilegeIsAnAuthorisationProblem();
    void failedLaunchIsReported();

private:
    void connectAs(const QString &user, const QString &role);
    void admin(const QString &sql);
    std::unique_ptr<TestEnv> m_env;
    // Database file created in initTestCase and shared by every test; the tests change only the
    // SQLQVXVER table in it.
    QString m_path;
};

// Expected authorisation text, compared in full with the message carried by AppError.
static const char *const kAuthorisation =
    "You do not have the correct Authoriation.\r\rCheck that you entered your correct role at Logon.\r\r"
    "If you are Certain that your logon entry is correct, \rask you system administrator to Delete and \r"
    "Re-Add your user Name,Password and Role \rusing the \"Database Utility\" administrator on the server \r"
    "to ensure that you have all the required permissions.";

void TestChkSQL::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    m_path = m_env->path("chk.fdb");
    // One database serves the whole run, so the role and the grant made below persist across
    // tests.
    FbClient::createDatabase(QString(), m_path, "SYSDBA", QString());
    admin("Create Role ESTIMATOR");
    admin("Grant ESTIMATOR To CLERK");
}

void TestChkSQL::admin(const QString &sql)
{
    {
        // A separate connection name keeps these statements off the program's connection; the
        // inner scope releases the handle before removeDatabase is called.
        QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "admin");
        db.setDatabaseName(m_path);
        db.setUserName("SYSDBA");
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY2(q.exec(sql), qPrintable(sql + ": " + q.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase("admin");
}

void TestChkSQL::connectAs(const QString &user, const QString &role)
{
    QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", QLatin1String(Db::kConnectionName));
    db.setDatabaseName(m_path);
    db.setUserName(user);
    // The role is named when connecting, so the session has the privileges granted to that role.
    db.setConnectOptions("ISC_DPB_LC_CTYPE=UTF8;ISC_DPB_SQL_ROLE_NAME=" + role);
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));
}

void TestChkSQL::cleanup()
{
    const QString name = QLatin1String(Db::kConnectionName);
    if (QSqlDatabase::contains(name)) {
        // Fetched with open set to false, so the connection is closed without first being
        // reopened.
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
}

// Only the row that holds 4 counts as up to date; 3 alone, an empty table, or 1 and 2 each show
// the update message and launch the updater.
void TestChkSQL::outcomes_data()
{
    QTest::addColumn<QStringList>("setup"); // statements run by the administrator first
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("launched");
    QTest::newRow("up to date") << QStringList{"Recreate Table SQLQVXVER (VER_ID Integer)",
                                               "Insert Into SQLQVXVER Values (1)", "Insert Into SQLQVXVER Values (4)",
                                               "Grant Select On SQLQVXVER To Role ESTIMATOR"}
                                << QStringList{} << false;
    // Without the shared numbering of paths and areas two seats on one plan would mix objects.
    QTest::newRow("before the shared object numbers")
        << QStringList{"Recreate Table SQLQVXVER (VER_ID Integer)", "Insert Into SQLQVXVER Values (3)",
                       "Grant Select On SQLQVXVER To Role ESTIMATOR"}
        << QStringList{"SQL Requires Updating\rSQLUpdate will launch & run when you click OK"} << true;
    QTest::newRow("empty table") << QStringList{"Recreate Table SQLQVXVER (VER_ID Integer)",
                                                "Grant Select On SQLQVXVER To Role ESTIMATOR"}
                                 << QStringList{"SQL Requires Updating\rSQLUpdate will launch & run when you click OK"}
                                 << true;
    QTest::newRow("only older versions")
        << QStringList{"Recreate Table SQLQVXVER (VER_ID Integer)", "Insert Into SQLQVXVER Values (1)",
                       "Insert Into SQLQVXVER Values (2)", "Grant Select On SQLQVXVER To Role ESTIMATOR"}
        << QStringList{"SQL Requires Updating\rSQLUpdate will launch & run when you click OK"} << true;
}

void TestChkSQL::outcomes()
{
    QFETCH(QStringList, setup);
    QFETCH(QStringList, messages);
    QFETCH(bool, launched);
    for (const QString &s : setup)
        admin(s);
    // CLERK reads through the role, so the grant in each row decides whether the table can be
    // read.
    connectAs("CLERK", "ESTIMATOR");
    ScriptedPrompts p;
    QStringList started;
    TDataModuleChkSQL chk;
    // The launcher records the program and reports success, so no updater really runs.
    chk.setLauncher([&](const QString &program) {
        started << program;
        return true;
    });
    chk.Chk_SQL_QVX_Version();
    QCOMPARE(p.messages(), messages);
    QCOMPARE(started.size(), launched ? 1 : 0);
    // The program that was started must be the updater, judged by the end of its path.
    if (launched)
        QVERIFY(started.first().endsWith("/UpdateSQLQVX"));
}

void TestChkSQL::revokedPrivilegeIsAnAuthorisationProblem()
{
    admin("Recreate Table SQLQVXVER (VER_ID Integer)");
    admin("Insert Into SQLQVXVER Values (3)");
    // The table exists but this role may not read it.
    connectAs("CLERK", "ESTIMATOR");
    ScriptedPrompts p;
    bool launched = false;
    TDataModuleChkSQL chk;
    chk.setLauncher([&](const QString &) { return launched = true; });
    // Failing permission is raised as an AppError carrying the authorisation text rather than
    // shown as a prompt, and no launch follows.
    try {
        chk.Chk_SQL_QVX_Version();
        QFAIL("no error raised");
    } catch (const AppError &e) {
        QCOMPARE(e.message(), QString::fromLatin1(kAuthorisation));
    }
    QVERIFY(!launched);
    QVERIFY(p.messages().isEmpty());
}

void TestChkSQL::failedLaunchIsReported()
{
    // With the table dropped, the query itself fails; connecting as SYSDBA with no role rules out
    // a permission error.
    admin("Drop Table SQLQVXVER");
    connectAs("SYSDBA", "");
    ScriptedPrompts p;
    TDataModuleChkSQL chk;
    // The launcher reports failure, which produces the third message.
    chk.setLauncher([](const QString &) { return false; });
    chk.Chk_SQL_QVX_Version();
    // A missing table: the server's own message first, then the advice, then the failed launch.
    const QStringList m = p.messages();
    QCOMPARE(m.size(), 3);
    QVERIFY2(m[0].contains("SQLQVXVER"), qPrintable(m[0]));
    QCOMPARE(m[1], QStringLiteral("SQL May Require Updating\rSQLUpdate will launch & run when you click OK"));
    QCOMPARE(m[2], QStringLiteral("UpdateSQL_U.exe Failed to Launch. Contact Support Before Continuing"));
    // The real launcher reports a program that is not there.
    QVERIFY(!TDataModuleChkSQL::launchDetached(m_env->path("no-such-updater")));
}

// Runs under a non-GUI application, since the prompts are only recorded by ScriptedPrompts.
QTEST_GUILESS_MAIN(TestChkSQL)
#include "tst_chksql.moc"
