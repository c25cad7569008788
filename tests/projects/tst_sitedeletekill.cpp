#include "AppError.h"
#include "Db.h"
#include "SchemaUpdater.h"
#include "Secrets.h"
#include "TestEnv.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

// Deleting a site takes its locations and invoice items with it in the site's own transaction:
// a program killed (SIGKILL) while the site row waits on another seat's lock leaves the site,
// its locations and its invoice items all in place. Two processes on the test server
// (QVX_TEST_SERVER, QVX_TEST_DATA, QVX_SYSDBA_PASSWORD; scripts/fbserver starts one).
class TestSiteDeleteKill : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void killedDeleteLeavesEverything();
    void finishedDeleteTakesEverything();

private:
    QSqlDatabase open(const QString &name);
    void addSite();
    QList<int> counts(); // the site's rows in Site, Location and Site_Invoice_Item
    bool childWaitsOnSite();
    QProcess *startChild();

    std::unique_ptr<TestEnv> m_env;
    QString m_server, m_path;
    const QString m_site = QStringLiteral("Doomed Yard");
    int m_siteId = 0;
};

void TestSiteDeleteKill::initTestCase()
{
    m_server = qEnvironmentVariable("QVX_TEST_SERVER");
    const QString data = qEnvironmentVariable("QVX_TEST_DATA");
    if (m_server.isEmpty() || data.isEmpty())
        QSKIP("No test server (QVX_TEST_SERVER, QVX_TEST_DATA)");
    m_env = std::make_unique<TestEnv>();
    m_path = data + "/sitekill-" + QUuid::createUuid().toString(QUuid::Id128).left(10) + ".fdb";
    try {
        SchemaUpdater updater({m_server, m_path, "SYSDBA", Secrets::sysdbaPassword()});
        updater.run();
        updater.close();
    } catch (const AppError &e) {
        QFAIL(qPrintable(e.message()));
    }
    QSqlDatabase db = open(QLatin1String(Db::kConnectionName));
    QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
}

void TestSiteDeleteKill::cleanupTestCase()
{
    for (const QString &name : QSqlDatabase::connectionNames()) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
}

QSqlDatabase TestSiteDeleteKill::open(const QString &name)
{
    QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", name);
    db.setHostName(m_server);
    db.setDatabaseName(m_path);
    db.setUserName("SYSDBA");
    db.setPassword(Secrets::sysdbaPassword());
    db.setConnectOptions("ISC_DPB_LC_CTYPE=UTF8");
    db.open();
    return db;
}

void TestSiteDeleteKill::addSite()
{
    Db::writeStep([&] {
        QSqlQuery q = Db::exec("Insert Into Site (Name) Values (:N) Returning ID", {{"N", m_site}});
        q.next();
        m_siteId = q.value(0).toInt();
        const QVariantMap p{{"S", m_siteId}};
        Db::exec("Insert Into Location (Site_ID, Description) Values (:S, 'Boiler room')", p);
        Db::exec("Insert Into Location (Site_ID, Description) Values (:S, 'Roof')", p);
        Db::exec("Insert Into Site_Invoice_Item (Site_ID, Description) Values (:S, 'Service')", p);
    });
}

QList<int> TestSiteDeleteKill::counts()
{
    const QVariantMap p{{"S", m_siteId}};
    return {Db::scalar("Select Count(*) From Site Where ID = :S", p).toInt(),
            Db::scalar("Select Count(*) From Location Where Site_ID = :S", p).toInt(),
            Db::scalar("Select Count(*) From Site_Invoice_Item Where Site_ID = :S", p).toInt()};
}

bool TestSiteDeleteKill::childWaitsOnSite()
{
    // The monitoring tables are read afresh by a connection of their own each time.
    bool waiting = false;
    {
        QSqlDatabase monitor = open("monitor");
        QSqlQuery q(monitor);
        q.exec("Select Count(*) From MON$STATEMENTS Where MON$STATE = 1 And MON$SQL_TEXT Starting With 'Delete "
               "From Site'");
        waiting = q.next() && q.value(0).toInt() > 0;
        q.finish();
        monitor.close();
    }
    QSqlDatabase::removeDatabase("monitor");
    return waiting;
}

QProcess *TestSiteDeleteKill::startChild()
{
    auto *child = new QProcess(this);
    child->setProgram(QCoreApplication::applicationDirPath() + "/sitedelete_child");
    child->setArguments({m_server, m_path, m_site});
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child->start();
    return child;
}

void TestSiteDeleteKill::killedDeleteLeavesEverything()
{
    addSite();
    QCOMPARE(counts(), (QList<int>{1, 2, 1}));

    // Another seat holds the site row: the child's delete of the site waits for it, after the
    // locations and invoice items are gone within its transaction.
    QSqlDatabase locker = open("locker");
    QVERIFY(locker.transaction());
    QSqlQuery lock(locker);
    QVERIFY2(lock.exec(QStringLiteral("Update Site Set Town = 'locked' Where Name = '%1'").arg(m_site)),
             qPrintable(lock.lastError().text()));

    QProcess *child = startChild();
    QVERIFY(child->waitForStarted());
    QElapsedTimer waited;
    waited.start();
    while (!childWaitsOnSite()) {
        QVERIFY2(child->state() == QProcess::Running, "the child ended before it reached the site row");
        QVERIFY2(waited.elapsed() < 30000, "the child never reached the site row");
        QTest::qWait(50);
    }
    // The child said so before it deleted; the words may still be in the pipe.
    QByteArray said = child->readAllStandardOutput();
    QElapsedTimer reading;
    reading.start();
    while (!said.contains("deleting") && reading.elapsed() < 10000) {
        child->waitForReadyRead(100);
        said += child->readAllStandardOutput();
    }
    QVERIFY2(said.contains("deleting"), said.constData());
    child->kill(); // SIGKILL
    QVERIFY(child->waitForFinished());
    QCOMPARE(child->exitStatus(), QProcess::CrashExit);
    locker.rollback();
    lock.finish();

    QCOMPARE(counts(), (QList<int>{1, 2, 1}));
}

void TestSiteDeleteKill::finishedDeleteTakesEverything()
{
    // The same child left alone deletes the site with its rows: the kill above is what kept them.
    QProcess *child = startChild();
    QVERIFY(child->waitForFinished(60000));
    QCOMPARE(child->exitStatus(), QProcess::NormalExit);
    QCOMPARE(child->exitCode(), 0);
    QVERIFY(child->readAllStandardOutput().contains("deleted"));
    QCOMPARE(counts(), (QList<int>{0, 0, 0}));
}

QTEST_GUILESS_MAIN(TestSiteDeleteKill)
#include "tst_sitedeletekill.moc"
