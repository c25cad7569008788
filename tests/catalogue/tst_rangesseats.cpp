#include "AppState.h"
#include "DataModuleConnection.h"
#include "Db.h"
#include "DbFieldEdit.h"
#include "RecordNavigator.h"
#include "SchemaUpdater.h"
#include "ScriptedPrompts.h"
#include "Secrets.h"
#include "TDataModuleMan.h"
#include "TDataModuleSupplier.h"
#include "TestEnv.h"
#include "TfrmProductRange.h"
#include "TfrmSupplierSearch.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QThread>
#include <QToolButton>
#include <QUuid>
#include <QtTest>

// Seats on one Firebird server, each a process of its own driving the real window. Two seats
// creating suppliers and manufacturer groups at the same moment both number their new row "the
// highest so far plus one", so they pick the same number; every row must still land, once, with
// a number of its own. A seat killed (SIGKILL) in the middle of a supplier or group delete leaves
// everything as it was. QVX_TEST_SERVER names the server, QVX_TEST_DATA a folder it writes to and
// QVX_SYSDBA_PASSWORD its administrator's password (scripts/fbserver starts one).

namespace
{

constexpr int kRounds = 12;
constexpr qint64 kRoundMs = 500;

void waitUntil(qint64 msSinceEpoch)
{
    for (;;) {
        const qint64 left = msSinceEpoch - QDateTime::currentMSecsSinceEpoch();
        if (left <= 0)
            return;
        QThread::msleep(std::min<qint64>(left, 5));
    }
}

void typeInto(DbFieldEdit *ed, const QString &text)
{
    ed->setText(text);
    emit ed->textEdited(text);
}

void connectTo(TDataModuleConnection &conn, const QString &server, const QString &path)
{
    TConnection c;
    c.ServerAddress = server;
    c.Database = path;
    conn.Connect(TUser{QStringLiteral("SYSDBA"), Secrets::sysdbaPassword(), QString()}, c);
}

// One seat: `kind` is "suppliers" or "groups"; rows are named "<tag>-<round>". In each round the
// supplier seats take their number at the same instant and post at the same later instant; the
// group seats post at the same instant (a group takes its code as it is posted). Prints how
// often its new supplier had to take a fresh number.
int runSeat(const QStringList &args)
{
    const QString kind = args.value(0), server = args.value(1), path = args.value(2), tag = args.value(4);
    const qint64 start = args.value(3).toLongLong();
    TestEnv env;
    ScriptedPrompts prompts;
    TDataModuleConnection conn(false);
    try {
        connectTo(conn, server, path);
    } catch (const AppError &e) {
        fprintf(stderr, "connect: %s\n", qPrintable(e.message()));
        return 2;
    }
    int renumbered = 0;
    if (kind == QLatin1String("delete-supplier") || kind == QLatin1String("delete-group")) {
        // "Delete record?" and, for a supplier, both warnings: yes to all.
        prompts.answer(Prompts::Answer::Yes).answer(Prompts::Answer::Yes).answer(Prompts::Answer::Yes);
        std::unique_ptr<QDialog> f;
        RecordNavigator *nav = nullptr;
        bool found = false;
        if (kind == QLatin1String("delete-supplier")) {
            auto *s = new TfrmSupplierSearch;
            found = s->dmSupplier->qrySupplier.locate(QStringLiteral("ID"), 5);
            nav = s->navSupplier;
            f.reset(s);
        } else {
            auto *g = new TfrmProductRange;
            found = g->dmMan->qryManWide.locate(QStringLiteral("CODE"), 9005);
            nav = g->navMan;
            f.reset(g);
        }
        if (!found)
            return 3;
        printf("deleting\n");
        fflush(stdout);
        nav->button(RecordNavigator::Delete)->click();
        printf("deleted\n");
        fflush(stdout);
        return prompts.unexpected.isEmpty() && prompts.pending() == 0 ? 0 : 1;
    }
    if (kind == QLatin1String("suppliers")) {
        TfrmSupplierSearch f;
        f.show();
        for (int r = 0; r < kRounds; ++r) {
            waitUntil(start + r * kRoundMs);
            f.navSupplier->button(RecordNavigator::Insert)->click();
            const int taken = f.edID->text().toInt();
            typeInto(f.edName, tag + QLatin1Char('-') + QString::number(r));
            waitUntil(start + r * kRoundMs + kRoundMs / 2);
            f.navSupplier->button(RecordNavigator::Post)->click();
            if (f.dmSupplier->qrySupplier.asInt(QStringLiteral("ID")) != taken)
                ++renumbered;
        }
        f.reject();
    } else {
        TfrmProductRange f;
        f.show();
        for (int r = 0; r < kRounds; ++r) {
            f.navMan->button(RecordNavigator::Insert)->click();
            typeInto(f.edDescription, tag + QLatin1Char('-') + QString::number(r));
            waitUntil(start + r * kRoundMs);
            f.navMan->button(RecordNavigator::Post)->click();
        }
        f.reject();
    }
    printf("renumbered=%d\n", renumbered);
    if (!prompts.messages().isEmpty() || !prompts.unexpected.isEmpty()) {
        fprintf(stderr, "shown: %s\n", qPrintable(prompts.messages().join(QLatin1Char('|'))));
        return 1;
    }
    return 0;
}

} // namespace

class TestRangesSeats : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void twoSeatsCreateSuppliersAtOnce();
    void twoSeatsCreateGroupsAtOnce();
    void killedDeleteChangesNothing_data();
    void killedDeleteChangesNothing();

private:
    QSqlDatabase open(const QString &name);
    bool seatWaitsOn(const QString &statement);
    QStringList snapshot();
    // Runs two seats of `kind` at once; returns their "renumbered" counts.
    QList<int> runSeats(const QString &kind);

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TDataModuleConnection> m_conn;
    QString m_server, m_path;
};

void TestRangesSeats::initTestCase()
{
    m_server = qEnvironmentVariable("QVX_TEST_SERVER");
    const QString data = qEnvironmentVariable("QVX_TEST_DATA");
    if (m_server.isEmpty() || data.isEmpty())
        QSKIP("No test server (QVX_TEST_SERVER, QVX_TEST_DATA)");
    m_env = std::make_unique<TestEnv>();
    m_path = data + "/ranges-" + QUuid::createUuid().toString(QUuid::Id128).left(10) + ".fdb";
    try {
        SchemaUpdater updater({m_server, m_path, "SYSDBA", Secrets::sysdbaPassword()});
        updater.run();
        updater.close();
        m_conn = std::make_unique<TDataModuleConnection>(false);
        connectTo(*m_conn, m_server, m_path);
    } catch (const AppError &e) {
        QFAIL(qPrintable(e.message()));
    }
}

void TestRangesSeats::cleanupTestCase()
{
    m_conn.reset();
}

QList<int> TestRangesSeats::runSeats(const QString &kind)
{
    const qint64 start = QDateTime::currentMSecsSinceEpoch() + 3000;
    QList<QProcess *> seats;
    for (const char *tag : {"A", "B"}) {
        auto *p = new QProcess(this);
        p->start(QCoreApplication::applicationFilePath(),
                 {"--seat", kind, m_server, m_path, QString::number(start), QLatin1String(tag)});
        seats << p;
    }
    QList<int> counts;
    for (QProcess *p : seats) {
        [&] {
            QVERIFY(p->waitForFinished(120000));
            const QString out = QString::fromUtf8(p->readAllStandardOutput());
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0,
                     qPrintable(out + QString::fromUtf8(p->readAllStandardError())));
            counts << out.section(QLatin1String("renumbered="), 1).trimmed().toInt();
        }();
        delete p;
    }
    return counts;
}

void TestRangesSeats::twoSeatsCreateSuppliersAtOnce()
{
    const QList<int> renumbered = runSeats("suppliers");
    QCOMPARE(renumbered.size(), 2);
    // Both took the same number in each round; the one that lost took the next one.
    QVERIFY2(renumbered[0] + renumbered[1] >= 1, "the seats never collided");

    QSqlQuery q = Db::exec("SELECT ID, NAME FROM SUPPLIER ORDER BY ID");
    QStringList names;
    QList<int> ids;
    while (q.next()) {
        ids << q.value(0).toInt();
        names << q.value(1).toString();
    }
    QCOMPARE(ids.size(), 1 + 2 * kRounds);
    for (int i = 0; i < ids.size(); ++i)
        QCOMPARE(ids[i], i + 1); // highest plus one, no number twice and none skipped
    for (const char *tag : {"A", "B"})
        for (int r = 0; r < kRounds; ++r)
            QCOMPARE(names.count(QStringLiteral("%1-%2").arg(QLatin1String(tag)).arg(r)), 1);
}

void TestRangesSeats::twoSeatsCreateGroupsAtOnce()
{
    runSeats("groups");
    QSqlQuery q = Db::exec("SELECT M.CODE, M.DESCRIPTION, (SELECT COUNT(*) FROM MANSUB S WHERE S.CODE = M.CODE), "
                           "(SELECT COUNT(*) FROM MANSUB S WHERE S.CODE = M.CODE AND S.SUBCODE = 0 AND "
                           "S.DESCRIPTION = M.DESCRIPTION) FROM MAN M WHERE M.CODE > 9000 ORDER BY M.CODE");
    QStringList names;
    int code = 9000;
    while (q.next()) {
        QCOMPARE(q.value(0).toInt(), ++code);
        names << q.value(1).toString();
        // Each group has exactly its own first sub-range.
        QCOMPARE(q.value(2).toInt(), 1);
        QCOMPARE(q.value(3).toInt(), 1);
    }
    QCOMPARE(names.size(), 2 * kRounds);
    for (const char *tag : {"A", "B"})
        for (int r = 0; r < kRounds; ++r)
            QCOMPARE(names.count(QStringLiteral("%1-%2").arg(QLatin1String(tag)).arg(r)), 1);
    QCOMPARE(Db::scalar("SELECT COUNT(*) FROM MANSUB S WHERE NOT EXISTS (SELECT 1 FROM MAN M WHERE M.CODE = S.CODE)")
                 .toInt(),
             0);
}

QSqlDatabase TestRangesSeats::open(const QString &name)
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

bool TestRangesSeats::seatWaitsOn(const QString &statement)
{
    // The monitoring tables are read afresh by a connection of their own each time.
    bool waiting = false;
    {
        QSqlDatabase monitor = open("monitor");
        QSqlQuery q(monitor);
        q.prepare("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND MON$SQL_TEXT STARTING WITH :S");
        q.bindValue(":S", statement);
        waiting = q.exec() && q.next() && q.value(0).toInt() > 0;
        q.finish();
        monitor.close();
    }
    QSqlDatabase::removeDatabase("monitor");
    return waiting;
}

// Everything a supplier or group delete touches.
QStringList TestRangesSeats::snapshot()
{
    QStringList out;
    for (const char *sql : {"SELECT ID || ':' || NAME FROM SUPPLIER WHERE ID = 5",
                            "SELECT ID || ':' || SUPPLIER FROM ITEM ORDER BY ID",
                            "SELECT UN || ':' || PREFSUP || ':' || COALESCE(SUP3, 0) FROM PART ORDER BY UN",
                            "SELECT CODE || ':' || DESCRIPTION FROM MAN WHERE CODE = 9005",
                            "SELECT CODE || ':' || SUBCODE FROM MANSUB WHERE CODE = 9005 ORDER BY SUBCODE"}) {
        QSqlQuery q = Db::exec(QLatin1String(sql));
        while (q.next())
            out << q.value(0).toString();
    }
    return out;
}

void TestRangesSeats::killedDeleteChangesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("lockSql");      // another seat's hold on the row the delete removes last
    QTest::addColumn<QString>("waitsOn");      // the statement the killed seat waits in
    QTest::newRow("supplier") << "delete-supplier" << "UPDATE SUPPLIER SET NAME = NAME WHERE ID = 5"
                              << "DELETE FROM SUPPLIER";
    QTest::newRow("group") << "delete-group" << "UPDATE MAN SET DESCRIPTION = DESCRIPTION WHERE CODE = 9005"
                           << "DELETE FROM MAN WHERE";
}

void TestRangesSeats::killedDeleteChangesNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, lockSql);
    QFETCH(QString, waitsOn);
    Db::writeStep([] {
        for (const char *sql : {"DELETE FROM ITEM", "DELETE FROM PART", "DELETE FROM SUPPLIER WHERE ID = 5",
                                "DELETE FROM MANSUB WHERE CODE = 9005", "DELETE FROM MAN WHERE CODE = 9005"})
            Db::exec(QLatin1String(sql));
        Db::exec("INSERT INTO SUPPLIER (ID, NAME) VALUES (5, 'Doomed Supplies')");
        Db::exec("INSERT INTO ITEM (ID, ESTIMATE, UN, SUPPLIER) VALUES (1, 'E1', 'X', 5)");
        Db::exec("INSERT INTO ITEM (ID, ESTIMATE, UN, SUPPLIER) VALUES (2, 'E1', 'Y', 5)");
        Db::exec("INSERT INTO PART (UN, CATALOGUE, MANDESC, DESCRIPTION, MANUFACTURER, RANGE, PREFSUP, SUP3, "
                 "MAINTAINED) VALUES ('P1', 'P1', 'Doomed', 'Part', 9005, 1, 5, 5, 0)");
        Db::exec("INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (9005, 'Doomed Range', 'Doomed')");
        for (int sub : {0, 1, 2})
            Db::exec("INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION, SHORTDESC) VALUES (9005, :S, 'Sub', 'Doomed')",
                     {{"S", sub}});
    });
    const QStringList before = snapshot();
    QCOMPARE(before.size(), 8);

    // Another seat holds the row: the killed seat's delete waits on it after the references
    // (or sub-ranges) are already gone within its transaction.
    QSqlDatabase locker = open("locker");
    QVERIFY2(locker.isOpen(), qPrintable(locker.lastError().text()));
    QVERIFY(locker.transaction());
    QSqlQuery lock(locker);
    QVERIFY2(lock.exec(lockSql), qPrintable(lock.lastError().text()));

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {"--seat", kind, m_server, m_path, "0", "K"});
    QVERIFY(child.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    while (!seatWaitsOn(waitsOn)) {
        QVERIFY2(child.state() == QProcess::Running, "the seat ended before it reached the held row");
        QVERIFY2(waited.elapsed() < 30000, "the seat never reached the held row");
        QTest::qWait(50);
    }
    // The seat said so before it pressed Delete; the words may still be in the pipe.
    QByteArray said = child.readAllStandardOutput();
    QElapsedTimer reading;
    reading.start();
    while (!said.contains("deleting") && reading.elapsed() < 10000) {
        child.waitForReadyRead(100);
        said += child.readAllStandardOutput();
    }
    QVERIFY2(said.contains("deleting"), said.constData());
    child.kill(); // SIGKILL
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    locker.rollback();
    lock.finish();
    locker.close();
    locker = QSqlDatabase();
    QSqlDatabase::removeDatabase("locker");

    QCOMPARE(snapshot(), before);
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() > 1 && args[1] == QLatin1String("--seat"))
        return runSeat(args.mid(2));
    TestRangesSeats t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_rangesseats.moc"
