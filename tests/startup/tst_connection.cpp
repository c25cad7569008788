/*
 * Qt Test suite for the connection data module, run against embedded databases that each test
 * creates in its own TestEnv folders. A test writes the database path into the settings file and
 * lets ScriptedPrompts record or answer every message. It then calls DataModuleCreate and checks
 * connected(), the AppState terminated flag and the exact messages shown. init clears AppState
 * before every test, and cleanup drops the program's named Qt SQL connection so no test inherits
 * the previous one's. The last three tests go past start-up: two check the cache writers, and one
 * runs the external updater while a connection stays open.
 */
#include "AppState.h"
#include "DataModuleConnection.h"
#include "Dataset.h"
#include "Db.h"
#include "FbClient.h"
#include "IniFile.h"
#include "ScriptedPrompts.h"
#include "TestDatabase.h"
#include "TestEnv.h"

#include <QProcess>

#include <QSqlDatabase>
#include <QtTest>

// The connection data module: the start-up connection paths and the two cache writers.
class TestConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void connectsEmbeddedAsFallbackUser();
    void badDatabase_data();
    void badDatabase();
    void unreachableServer();
    void noUserToConnectAs();
    void logonFallback_data();
    void logonFallback();
    void commitCacheAfterRefusedApply_data();
    void commitCacheAfterRefusedApply();
    void applyUpdatesRollsBackKeepingCache();
    void updaterOpensTheDatabaseTheProgramHolds();

private:
    QString makeDatabase(TestEnv &env);
    std::unique_ptr<TestEnv> m_base;
    void writeIni(TestEnv &env, const QString &key, const QString &value, const QString &section = "Database");
};

void TestConnection::initTestCase()
{
    // Before any database call, as the program does, so the updater can share the engine.
    m_base = std::make_unique<TestEnv>();
    // An empty result fails the whole suite here, before any test opens a database.
    QVERIFY(!FbClient::shareEmbeddedEngine().isEmpty());
}

void TestConnection::init()
{
    // Clears the terminated flag that a failed connection leaves behind, so each test's
    // AppState::terminated() check sees only its own outcome.
    AppState::reset();
}

void TestConnection::cleanup()
{
    const QString name = QLatin1String(Db::kConnectionName);
    if (QSqlDatabase::contains(name)) {
        // Fetched with open set to false so a closed connection is not reopened just to close it.
        // The temporary handle dies at the end of the statement, so removeDatabase runs with no
        // handle still referring to the connection.
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
}

// Builds a fresh database for one test. It is created as SYSDBA through the client library, then
// filled through a temporary "setup" connection with the SUPERVISOR role, table T whose CODE
// column is unique, and rows (1,'A','a') and (2,'B','b'). A failing DDL statement aborts the whole
// run with qFatal.
QString TestConnection::makeDatabase(TestEnv &env)
{
    const QString path = env.path("QX.FDB");
    FbClient::createDatabase(QString(), path, "SYSDBA", QString());
    QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "setup");
    db.setDatabaseName(path);
    db.setUserName("SYSDBA");
    if (!db.open())
        qFatal("%s", qPrintable(db.lastError().text()));
    // Granting SUPERVISOR to NONAME is what lets the fallback user come back with that role in
    // Current_Role.
    for (const char *ddl : {"Create Role SUPERVISOR", "Create Table T (ID Integer Not Null Primary Key, "
                                                       "CODE Varchar(10) Not Null Unique, NAME Varchar(20))",
                            "Grant All On T To Role SUPERVISOR", "Grant SUPERVISOR To NONAME"}) {
        QSqlQuery q(db);
        if (!q.exec(QString::fromLatin1(ddl)))
            qFatal("%s", qPrintable(q.lastError().text()));
    }
    QSqlQuery q(db);
    q.exec("Insert Into T Values (1, 'A', 'a')");
    q.exec("Insert Into T Values (2, 'B', 'b')");
    db.close();
    // The handle is cleared before removeDatabase so the "setup" connection is no longer in use
    // when it is removed.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("setup");
    return path;
}

void TestConnection::writeIni(TestEnv &env, const QString &key, const QString &value, const QString &section)
{
    // Writes into the iSettings.ini under the TestEnv documents folder that the connection module
    // reads at start-up. The section defaults to Database, where the database path is kept under
    // VexaEst.
    IniFile(env.documents() + "/Tavrino/iSettings.ini").writeString(section, key, value);
}

void TestConnection::connectsEmbeddedAsFallbackUser()
{
    TestEnv env;
    ScriptedPrompts p;
    writeIni(env, "VexaEst", makeDatabase(env));
    TDataModuleConnection conn(false);
    // An empty TUser gives no name, so the module takes the fallback user NONAME with the
    // SUPERVISOR role, as logonFallback checks for Logon alone.
    conn.DataModuleCreate(TUser{});
    QVERIFY2(p.messages().isEmpty(), qPrintable(p.messages().join('|')));
    QVERIFY(conn.connected());
    QVERIFY(!AppState::terminated());
    QCOMPARE(conn.FUser.Username, QStringLiteral("NONAME"));
    QCOMPARE(conn.FUser.Role, QStringLiteral("SUPERVISOR"));
    // The key is matched with both separators, so a longer name that merely starts with NONAME
    // would not pass.
    QVERIFY(conn.FConnectionStr.contains(";User_Name=NONAME;"));
    QSqlQuery q = Db::exec("Select Current_User, Current_Role From RDB$DATABASE");
    QVERIFY(q.next());
    // Trimmed because the server may return these names padded with spaces.
    QCOMPARE(q.value(0).toString().trimmed(), QStringLiteral("NONAME"));
    QCOMPARE(q.value(1).toString().trimmed(), QStringLiteral("SUPERVISOR"));
}

void TestConnection::badDatabase_data()
{
    QTest::addColumn<QByteArray>("contents");
    // 64 KiB of 'x' bytes is not a database file, and an empty file has no content at all; both
    // must fail the same way.
    QTest::newRow("corrupt") << QByteArray(64 * 1024, 'x');
    QTest::newRow("empty") << QByteArray();
}

void TestConnection::badDatabase()
{
    QFETCH(QByteArray, contents);
    TestEnv env;
    ScriptedPrompts p;
    const QString path = env.path("QX.FDB");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(contents);
    f.close();
    writeIni(env, "VexaEst", path);
    {
        // Kept in its own block so the module is destroyed before the file is read back below.
        TDataModuleConnection conn(false);
        conn.DataModuleCreate(TUser{});
        QVERIFY(!conn.connected());
    }
    QVERIFY(AppState::terminated());
    QCOMPARE(p.messages().size(), 1);
    // The text ends with the constant sentence and, per the next check, is longer than it, so some
    // detail comes before it.
    QVERIFY(p.messages().first().endsWith(" Unable to connect to database."));
    QVERIFY(p.messages().first().size() > QString(" Unable to connect to database.").size());
    QCOMPARE(p.shown.first().kind, Prompts::Kind::Error);
    // Nothing written to the file.
    QFile after(path);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), contents);
}

void TestConnection::unreachableServer()
{
    TestEnv env;
    ScriptedPrompts p;
    // Loopback on port 1, where nothing is expected to listen, so the attach fails without leaving
    // the machine.
    writeIni(env, "Address", "127.0.0.1/1", "fbServer");
    // With a server address set, this path is passed on as written and never checked on the local
    // disk.
    writeIni(env, "VexaEst", "/srv/QX.FDB");
    TDataModuleConnection conn(false);
    conn.DataModuleCreate(TUser{});
    QVERIFY(!conn.connected());
    QVERIFY(AppState::terminated());
    QCOMPARE(p.messages().size(), 1);
    QVERIFY(p.messages().first().endsWith(" Unable to connect to database."));
}

void TestConnection::noUserToConnectAs()
{
    TestEnv env;
    ScriptedPrompts p;
    writeIni(env, "VexaEst", makeDatabase(env));
    TDataModuleConnection conn(false);
    // Someone other than the fallback user, with no server to vouch for them.
    conn.DataModuleCreate(TUser{"BOB", "pw", "ESTIMATOR"});
    QVERIFY(!conn.connected());
    // Unlike a failed attach, a missing user leaves the module unconnected without setting the
    // terminated flag, and only the one message is shown.
    QVERIFY(!AppState::terminated());
    QCOMPARE(p.messages(), QStringList{"You need a UserName to continue! Please ask your administrator to setup a "
                                       "Username, Password and Role."});
}

void TestConnection::logonFallback_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("role");
    QTest::newRow("nobody given") << "" << "NONAME" << "SUPERVISOR";
    QTest::newRow("fallback named") << "NONAME" << "NONAME" << "SUPERVISOR";
    QTest::newRow("someone else") << "ANNE" << "" << "";
}

void TestConnection::logonFallback()
{
    QFETCH(QString, given);
    QFETCH(QString, user);
    QFETCH(QString, role);
    TestEnv env;
    TConnection c; // embedded: no services manager
    // Logon is given an empty first argument and fresh settings paths. The rows show that only an
    // empty name or NONAME maps to NONAME, and that the requested role ESTIMATOR is then replaced
    // by SUPERVISOR. Any other name yields an empty user and role.
    const TUser u = Logon(QString(), c, TUser{given, "x", "ESTIMATOR"}, env.path("i.ini"), env.path("v.ini"));
    QCOMPARE(u.Username, user);
    QCOMPARE(u.Role, role);
}

void TestConnection::commitCacheAfterRefusedApply_data()
{
    QTest::addColumn<bool>("cancelEntry");
    // Yes answers the "Cancel Entry?" question; per the final check it discards the cached change,
    // while No leaves it in the dataset.
    QTest::newRow("Yes drops the entry") << true;
    QTest::newRow("No keeps it") << false;
}

void TestConnection::commitCacheAfterRefusedApply()
{
    QFETCH(bool, cancelEntry);
    TestEnv env;
    ScriptedPrompts p;
    writeIni(env, "VexaEst", makeDatabase(env));
    TDataModuleConnection conn(false);
    conn.DataModuleCreate(TUser{});
    Dataset ds("qryT");
    ds.setSql("Select * From T Order By ID");
    ds.setUpdateTable("T");
    ds.open();
    ds.edit();
    ds.setValue("NAME", "fine");
    ds.post();
    // Row 1 gets a valid NAME change. Row 2's CODE is then set to 'A', which row 1 already holds,
    // so the unique constraint on CODE refuses the batch.
    ds.next();
    ds.edit();
    ds.setValue("CODE", "A"); // taken
    // The answer is queued before CommitCache, which asks its question while it runs.
    p.answer(cancelEntry ? Prompts::Answer::Yes : Prompts::Answer::No);
    conn.CommitCache(ds, false);
    // One failed apply counts as one error in FErrors.
    QCOMPARE(conn.FErrors, 1);
    QCOMPARE(p.messages(), QStringList{"Unable to Post qryT Updates. Cancel Entry?"});
    QCOMPARE(p.shown.first().kind, Prompts::Kind::Error);
    QCOMPARE(ds.hasCachedChanges(), !cancelEntry);
    // The good row was rolled back with the bad one.
    QCOMPARE(Db::scalar("Select Count(*) From T Where NAME = 'fine'").toInt(), 0);
    // The failed commit leaves no transaction open on the program's connection.
    QVERIFY(!Db::inTransaction());
}

void TestConnection::applyUpdatesRollsBackKeepingCache()
{
    TestEnv env;
    ScriptedPrompts p;
    writeIni(env, "VexaEst", makeDatabase(env));
    TDataModuleConnection conn(false);
    conn.DataModuleCreate(TUser{});
    Dataset ds("qryT");
    ds.setSql("Select * From T Order By ID");
    ds.setUpdateTable("T");
    ds.open();
    // Two new rows share CODE 'C', so the second breaks the unique constraint when applied.
    ds.append();
    ds.setValue("ID", 3);
    ds.setValue("CODE", "C");
    ds.post();
    ds.append();
    ds.setValue("ID", 4);
    ds.setValue("CODE", "C"); // duplicate of the row before
    ds.post();
    conn.ApplyUpdates(ds);
    // ApplyUpdates shows no message on failure, unlike CommitCache.
    QVERIFY(p.shown.isEmpty()); // silent
    // Both inserts stay cached and neither reaches the table, which still holds its 2 rows: the
    // first insert was undone along with the failing one.
    QCOMPARE(ds.changeCount(), 2);
    QCOMPARE(Db::scalar("Select Count(*) From T").toInt(), 2);
    // The current record is still the last appended one, ID 4; changing its CODE to 'D' removes
    // the clash.
    ds.edit();
    ds.setValue("CODE", "D");
    ds.post();
    conn.ApplyUpdates(ds);
    QCOMPARE(ds.changeCount(), 0);
    // The 2 original rows plus IDs 3 and 4 make 4, and the cache is empty after a clean apply.
    QCOMPARE(Db::scalar("Select Count(*) From T").toInt(), 4);
}

void TestConnection::updaterOpensTheDatabaseTheProgramHolds()
{
    TestEnv env;
    ScriptedPrompts p;
    // TestDatabase supplies a database whose PlanSize table has rows, which the checks before and
    // after the updater read.
    TestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.errorString()));
    writeIni(env, "VexaEst", db.path());
    TDataModuleConnection conn(false);
    conn.DataModuleCreate(TUser{});
    QVERIFY(conn.connected());
    QVERIFY(Db::scalar("Select Count(*) From PlanSize").toInt() > 0);
    // The schema check launches the updater while this program keeps its connection.
    QProcess updater;
    // Runs the updater found through QVX_PROG_DIR on the same file while conn still holds it open.
    // It gets 60 s to finish, and its standard error becomes the failure message.
    updater.start(qEnvironmentVariable("QVX_PROG_DIR") + "/UpdateSQLQVX", {"--database", db.path(), "--quiet"});
    QVERIFY(updater.waitForFinished(60000));
    QVERIFY2(updater.exitCode() == 0, updater.readAllStandardError().constData());
    // The program's connection can still read the table after the updater has exited.
    QVERIFY(Db::scalar("Select Count(*) From PlanSize").toInt() > 0);
}

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
