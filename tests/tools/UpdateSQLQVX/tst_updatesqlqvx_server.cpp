/*
 * Runs the schema updater against a live Firebird server and checks the database it creates there.
 * initTestCase reads the server and the data folder from the environment, skips every test when
 * either is missing, and picks one random file name that all tests share. QtTest runs the slots in
 * the order declared. So createsAndUpdatesOnServer creates and fills the file first,
 * rolesForServerUsers then connects to that same file as a new server user, and wrongPassword
 * expects opening it to fail. target and open both build the file's path from the data folder as
 * the server sees it.
 */
#include "AppError.h"
#include "SampleData.h"
#include "SchemaUpdater.h"
#include "Secrets.h"
#include "TestEnv.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

// The updater against a Firebird server: QVX_TEST_SERVER names it ("host/port"),
// QVX_TEST_DATA a folder the server writes its databases to, and QVX_SYSDBA_PASSWORD the
// administrator's password (scripts/fbserver starts such a server).
class TestUpdateSqlQvxServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void createsAndUpdatesOnServer();
    void rolesForServerUsers();
    void wrongPassword();

private:
    // Builds the updater's target for a file in the server's data folder, always as SYSDBA with
    // the administrator's password; a test changes fields of the returned copy, as wrongPassword
    // does with its password.
    SchemaTarget target(const QString &file) const
    {
        return {m_server, m_data + QLatin1Char('/') + file, QStringLiteral("SYSDBA"), Secrets::sysdbaPassword()};
    }
    // Adds a named QIBASE connection and tries to open it, returning it even when opening failed,
    // so callers check isOpen; each name must be removed with QSqlDatabase::removeDatabase once
    // the returned handle has gone out of scope.
    QSqlDatabase open(const QString &name, const QString &file, const QString &user, const QString &password,
                      const QString &role = QString()) const
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
        db.setHostName(m_server);
        db.setDatabaseName(m_data + QLatin1Char('/') + file);
        db.setUserName(user);
        db.setPassword(password);
        // The role, when given, goes before the character set, e.g. role ESTIMATOR gives
        // "ISC_DPB_SQL_ROLE_NAME=ESTIMATOR;ISC_DPB_LC_CTYPE=UTF8"; an empty role leaves just the
        // UTF8 option.
        db.setConnectOptions((role.isEmpty() ? QString() : QStringLiteral("ISC_DPB_SQL_ROLE_NAME=%1;").arg(role))
                             + QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        db.open();
        return db;
    }

    TestEnv *m_env = nullptr;
    QString m_server;
    QString m_data;
    // The database file shared by all three tests; its random name keeps a run from meeting an
    // earlier run's file.
    QString m_file;
};

void TestUpdateSqlQvxServer::initTestCase()
{
    m_server = qEnvironmentVariable("QVX_TEST_SERVER");
    m_data = qEnvironmentVariable("QVX_TEST_DATA");
    // QSKIP in initTestCase skips every test of the class, not just this slot.
    if (m_server.isEmpty() || m_data.isEmpty())
        QSKIP("No test server (QVX_TEST_SERVER, QVX_TEST_DATA)");
    m_env = new TestEnv;
    // Takes the first 12 hex digits of a fresh UUID, giving a name such as
    // "updater-3f2a9c0d1e4b.fdb".
    m_file = QStringLiteral("updater-%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
}

void TestUpdateSqlQvxServer::createsAndUpdatesOnServer()
{
    try {
        // The file does not exist yet, so this run must report it as created.
        SchemaUpdater updater(target(m_file));
        updater.run();
        QVERIFY(updater.created());
        QCOMPARE(updater.version(QStringLiteral("SQLQVXVER")), 4);
        QCOMPARE(updater.version(QStringLiteral("SQLVER")), 14);
        // The sample rows go in on the first run; the same call on the second run is expected to
        // return false, once the rows are there.
        QVERIFY(SampleData::add(updater.database()));
        // Closed before the second updater opens the same file.
        updater.close();

        // The second run finds the file on the server and has nothing to do.
        SchemaUpdater again(target(m_file));
        again.run();
        QVERIFY(!again.created());
        QCOMPARE(again.applied(), QStringList());
        QVERIFY(!SampleData::add(again.database()));
    } catch (const AppError &e) {
        // An AppError from either run fails the test with its message instead of escaping the
        // slot.
        QFAIL(qPrintable(e.message()));
    }
}

void TestUpdateSqlQvxServer::rolesForServerUsers()
{
    // A fresh user for each run, "QVXEST" followed by six upper-case hex digits, so a user left
    // from an earlier run cannot clash.
    const QString user = QStringLiteral("QVXEST%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(6).toUpper());
    const QString password = QUuid::createUuid().toString(QUuid::Id128).left(12);
    {
        // Connects as SYSDBA to the file createsAndUpdatesOnServer made; the inner braces end the
        // handle's life before removeDatabase is called.
        QSqlDatabase admin = open(QStringLiteral("admin"), m_file, QStringLiteral("SYSDBA"), Secrets::sysdbaPassword());
        QVERIFY2(admin.isOpen(), qPrintable(admin.lastError().text()));
        QSqlQuery q(admin);
        // Names and passwords of our own making; DDL takes no parameters.
        QVERIFY2(q.exec(QStringLiteral("CREATE USER %1 PASSWORD '%2'").arg(user, password)), qPrintable(q.lastError().text()));
        // The grant only succeeds if the updated schema already provides the ESTIMATOR role.
        QVERIFY2(q.exec(QStringLiteral("GRANT ESTIMATOR TO %1").arg(user)), qPrintable(q.lastError().text()));
    }
    // Qt warns when a connection is removed while a QSqlDatabase handle to it still lives, hence
    // the block above.
    QSqlDatabase::removeDatabase(QStringLiteral("admin"));

    {
        // Same user, this time connecting with the ESTIMATOR role through the connect options.
        QSqlDatabase est = open(QStringLiteral("est"), m_file, user, password, QStringLiteral("ESTIMATOR"));
        QVERIFY2(est.isOpen(), qPrintable(est.lastError().text()));
        QSqlQuery q(est);
        // TRIM strips any trailing blanks the server pads the role name with, so the comparison is
        // with the bare name.
        QVERIFY(q.exec(QStringLiteral("SELECT TRIM(CURRENT_ROLE) FROM RDB$DATABASE")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("ESTIMATOR"));
        // Exactly one plan for SAMPLE-01 is expected, the one SampleData added in the first test.
        QVERIFY2(q.exec(QStringLiteral("SELECT COUNT(*) FROM PLANS WHERE PROJECT = 'SAMPLE-01'")) && q.next(),
                 qPrintable(q.lastError().text()));
        QCOMPARE(q.value(0).toInt(), 1);
        // The role must allow writing as well as reading.
        QVERIFY2(q.exec(QStringLiteral("INSERT INTO PLANSECTION (PROJECT, PLANID, DESCRIPTION) VALUES ('SAMPLE-01', 1, 'Lighting')")),
                 qPrintable(q.lastError().text()));
        QVERIFY(q.exec(QStringLiteral("Select * From SQLQVXVER where Ver_ID >= 3")) && q.next());
        // A seat measuring a path or area numbers it from the shared sequence.
        QVERIFY2(q.exec(QStringLiteral("SELECT NEXT VALUE FOR PLANOBJ_NO_GEN FROM RDB$DATABASE")) && q.next(),
                 qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("est"));

    // The same user without a role has no privileges of its own.
    {
        QSqlDatabase bare = open(QStringLiteral("bare"), m_file, user, password);
        QVERIFY2(bare.isOpen(), qPrintable(bare.lastError().text()));
        QSqlQuery q(bare);
        // Without the role, the same select that worked above must be refused.
        QVERIFY(!q.exec(QStringLiteral("Select * From SQLQVXVER where Ver_ID >= 3")));
        // The native code -551 makes sure the refusal comes from privileges and not from some
        // other error.
        QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("-551"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));

    {
        QSqlDatabase admin = open(QStringLiteral("admin"), m_file, QStringLiteral("SYSDBA"), Secrets::sysdbaPassword());
        QSqlQuery q(admin);
        // The result of the drop is not checked.
        q.exec(QStringLiteral("DROP USER %1").arg(user));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("admin"));
}

void TestUpdateSqlQvxServer::wrongPassword()
{
    SchemaTarget t = target(m_file);
    // Only the password differs from a working target.
    t.password = QStringLiteral("not-the-password");
    SchemaUpdater updater(t);
    QString error;
    try {
        updater.run();
    } catch (const AppError &e) {
        error = e.message();
    }
    // error stays empty when run does not throw, so startsWith then fails the test; with server
    // "localhost/3050" the message must begin "Unable to open the database localhost/3050:"
    // followed by the file's path.
    QVERIFY2(error.startsWith(QStringLiteral("Unable to open the database %1:%2").arg(m_server, t.database)), qPrintable(error));
    QVERIFY2(error.contains(QLatin1String("password")), qPrintable(error));
    // A failed open must not count as creating the database.
    QVERIFY(!updater.created());
}

QTEST_MAIN(TestUpdateSqlQvxServer)
#include "tst_updatesqlqvx_server.moc"
