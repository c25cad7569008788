/*
 * Qt Test suite that runs against a live server, with all its tests sharing one database and one
 * user. initTestCase skips everything when the server variables are absent. Otherwise it builds a
 * new database through SchemaUpdater as SYSDBA, creates the test user with its own password,
 * grants it ESTIMATOR and points the settings file at the server and database. admin runs each
 * administrative statement on its own short-lived connection, and cleanup resets AppState after
 * every test.
 */
#include "AppState.h"
#include "DataModuleChkSQL.h"
#include "DataModuleConnection.h"
#include "Db.h"
#include "IniFile.h"
#include "SchemaUpdater.h"
#include "ScriptedPrompts.h"
#include "Secrets.h"
#include "TestEnv.h"
#include "UserList.h"

#include <QSqlDatabase>
#include <QUuid>
#include <QtTest>

// The program's own connection path against a Firebird server on loopback: the server's user
// list, the logon of a command-line user with a role, and the schema the updater made there.
// QVX_TEST_SERVER names the server ("host/port"), QVX_TEST_DATA a folder it writes to and
// QVX_SYSDBA_PASSWORD its administrator's password (scripts/fbserver starts one).
class TestConnectionServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void serverListsItsUsers();
    void connectsWithRoleToTheSameSchema();
    void wrongPasswordIsRefused();

private:
    void admin(const QString &sql);
    std::unique_ptr<TestEnv> m_env;
    QString m_server, m_path, m_user;
};

void TestConnectionServer::initTestCase()
{
    m_server = qEnvironmentVariable("QVX_TEST_SERVER");
    const QString data = qEnvironmentVariable("QVX_TEST_DATA");
    if (m_server.isEmpty() || data.isEmpty())
        QSKIP("No test server (QVX_TEST_SERVER, QVX_TEST_DATA)");
    m_env = std::make_unique<TestEnv>();
    // Ten upper-case hex digits of a fresh UUID keep the file and user unique per run, giving for
    // example conn-1A2B3C4D5E.fdb and EST1A2B3C4D5E. Upper case matches the way the server stores
    // the unquoted name from Create User, which the Current_User check relies on.
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(10).toUpper();
    m_path = data + "/conn-" + tag + ".fdb";
    m_user = "EST" + tag;
    // Any AppError from the updater fails the suite with the updater's own message.
    try {
        SchemaUpdater updater({m_server, m_path, "SYSDBA", Secrets::sysdbaPassword()});
        updater.run();
        updater.close();
    } catch (const AppError &e) {
        QFAIL(qPrintable(e.message()));
    }
    // The password is "pw-" plus the user name, which the tests below rebuild the same way.
    admin(QStringLiteral("Create User %1 Password 'pw-%1'").arg(m_user));
    admin(QStringLiteral("Grant ESTIMATOR To %1").arg(m_user));
    IniFile ini(m_env->documents() + "/Tavrino/iSettings.ini");
    ini.writeString("fbServer", "Address", m_server);
    ini.writeString("Database", "VexaEst", m_path);
}

void TestConnectionServer::admin(const QString &sql)
{
    {
        // The handle lives in an inner block so it is destroyed before removeDatabase drops the
        // "admin" connection.
        QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "admin");
        db.setHostName(m_server);
        db.setDatabaseName(m_path);
        db.setUserName("SYSDBA");
        db.setPassword(Secrets::sysdbaPassword());
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        QVERIFY2(q.exec(sql), qPrintable(sql + ": " + q.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase("admin");
}

void TestConnectionServer::cleanup()
{
    AppState::reset();
}

void TestConnectionServer::serverListsItsUsers()
{
    TConnection c;
    c.ServerAddress = m_server;
    // Starts at Failed so the check below proves that FbServerUsers set the answer itself.
    ServiceAnswer answer = ServiceAnswer::Failed;
    const QStringList users = FbServerUsers(c, "SYSDBA", Secrets::sysdbaPassword(), &answer);
    QCOMPARE(answer, ServiceAnswer::Listed);
    QVERIFY(users.contains("SYSDBA"));
    QVERIFY(users.contains(m_user));
    // Anyone else is shown its own entry only.
    QCOMPARE(FbServerUsers(c, m_user, "pw-" + m_user, &answer), QStringList{m_user});
    // A refused logon both throws AppError and reports Refused through the out parameter.
    QVERIFY_THROWS_EXCEPTION(AppError, FbServerUsers(c, m_user, "wrong", &answer));
    QCOMPARE(answer, ServiceAnswer::Refused);
}

void TestConnectionServer::connectsWithRoleToTheSameSchema()
{
    ScriptedPrompts p;
    {
        // Scoped so the module is gone before the final check, which then also covers anything
        // shown while it closes.
        TDataModuleConnection conn(false);
        conn.DataModuleCreate(TUser{m_user, "pw-" + m_user, "ESTIMATOR"});
        QVERIFY2(conn.connected(), qPrintable(p.messages().join('|')));
        QVERIFY(!AppState::terminated());
        QSqlQuery q = Db::exec("Select Current_User, Current_Role From RDB$DATABASE");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString().trimmed(), m_user);
        QCOMPARE(q.value(1).toString().trimmed(), QStringLiteral("ESTIMATOR"));
        // The updater left 4 as the highest Ver_ID in SQLQVXVER.
        QCOMPARE(Db::scalar("Select Max(Ver_ID) From SQLQVXVER").toInt(), 4);
        QVERIFY(Db::scalar("Select Count(*) From PlanSize").toInt() > 0);
        // The schema check finds the version it needs and says nothing.
        TDataModuleChkSQL chk;
        bool launched = false;
        // The launcher is replaced so that a needed update would only set the flag instead of
        // starting a process.
        chk.setLauncher([&](const QString &) { return launched = true; });
        chk.Chk_SQL_QVX_Version();
        QVERIFY(!launched);
    }
    QVERIFY(p.messages().isEmpty());
}

void TestConnectionServer::wrongPasswordIsRefused()
{
    ScriptedPrompts p;
    {
        TDataModuleConnection conn(false);
        conn.DataModuleCreate(TUser{m_user, "wrong", "ESTIMATOR"});
        QVERIFY(!conn.connected());
    }
    QVERIFY(AppState::terminated());
    QCOMPARE(p.messages().size(), 1);
    QVERIFY(p.messages().first().endsWith(" Unable to connect to database."));
    // The refused password never appears in the text shown.
    QVERIFY(!p.messages().first().contains("wrong"));
}

QTEST_GUILESS_MAIN(TestConnectionServer)
#include "tst_connection_server.moc"
