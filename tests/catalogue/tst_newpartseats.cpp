#include "Db.h"
#include "TestEnv.h"
#include "TestServer.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QtTest>

#include <csignal>

// "Post" on the New Part page takes the next part number and inserts the part in one
// transaction: a seat killed at any moment leaves no number taken without its part, and two
// seats posting at the same moment each get numbers of their own (never 0, never one taken).
class TestNewPartSeats : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void killedSeatLeavesNoHalfPost();
    void twoSeatsPostAtOnce();

private:
    QProcess *startChild(const QString &prefix, int count);
    // The counter, the user parts and what is wrong between them; empty when nothing is.
    QStringList inconsistencies() const;
    static QStringList lines(QProcess &p, const char *kind);

    std::unique_ptr<TestEnv> m_env;
    QString m_database;
    QString m_child;
};

void TestNewPartSeats::initTestCase()
{
    if (!TestServer::available())
        QSKIP("No test server (QVX_TEST_SERVER, QVX_TEST_DATA)");
    m_env = std::make_unique<TestEnv>();
    QString error;
    m_database = TestServer::createDatabase(QStringLiteral("newpartseats"), &error);
    QVERIFY2(!m_database.isEmpty(), qPrintable(error));
    QVERIFY2(TestServer::connect(m_database, &error), qPrintable(error));
    m_child = QCoreApplication::applicationDirPath() + QStringLiteral("/newpart_child");
    QVERIFY2(QFileInfo::exists(m_child), qPrintable(m_child));
}

void TestNewPartSeats::cleanupTestCase()
{
    TestServer::disconnect();
}

void TestNewPartSeats::init()
{
    // A killed seat's last commit may still be on its way: wait until the server has let every
    // other attachment go.
    QTRY_COMPARE_WITH_TIMEOUT(
        Db::scalar(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                                  "AND MON$SYSTEM_FLAG = 0"))
            .toInt(),
        0, 30000);
    Db::exec(QStringLiteral("DELETE FROM PART"));
    Db::exec(QStringLiteral("UPDATE DEFAULTS SET UN = 1"));
}

QProcess *TestNewPartSeats::startChild(const QString &prefix, int count)
{
    auto *p = new QProcess;
    p->setProcessChannelMode(QProcess::SeparateChannels);
    p->start(m_child, {m_database, prefix, QString::number(count)});
    return p;
}

QStringList TestNewPartSeats::lines(QProcess &p, const char *kind)
{
    QStringList out;
    for (const QByteArray &l : p.readAllStandardOutput().split('\n'))
        if (l.startsWith(kind))
            out << QString::fromUtf8(l.mid(int(qstrlen(kind)) + 1)).trimmed();
    return out;
}

QStringList TestNewPartSeats::inconsistencies() const
{
    QStringList wrong;
    // One statement, so one snapshot: a killed seat's last commit may still land meanwhile.
    QSqlQuery q = Db::exec(QStringLiteral(
        "SELECT (SELECT FIRST 1 UN FROM DEFAULTS ORDER BY ID), "
        "(SELECT COUNT(*) FROM PART WHERE UN STARTING WITH 'SP'), "
        "(SELECT MAX(CAST(SUBSTRING(UN FROM 3) AS INTEGER)) FROM PART WHERE UN STARTING WITH 'SP'), "
        "(SELECT COUNT(*) FROM PART WHERE UN STARTING WITH 'SP' AND (DESCRIPTION <> CATALOGUE OR MANUFACTURER <> "
        "9000 OR MANDESC <> 'Specials' OR DATED IS NULL OR MAINTAINED <> 0)) FROM RDB$DATABASE"));
    q.next();
    const int counter = q.value(0).toInt();
    const int parts = q.value(1).toInt();
    const int highest = q.value(2).toInt();
    if (q.value(3).toInt() != 0)
        wrong << QStringLiteral("%1 parts are not whole").arg(q.value(3).toInt());
    // Each post moves the counter on by one with its part; a number taken without its part
    // would leave the counter ahead of the parts.
    if (counter != parts + 1)
        wrong << QStringLiteral("counter %1 with %2 parts").arg(counter).arg(parts);
    if (highest != parts)
        wrong << QStringLiteral("highest SP%1 with %2 parts").arg(highest).arg(parts);
    return wrong;
}

void TestNewPartSeats::killedSeatLeavesNoHalfPost()
{
    QRandomGenerator random(20240611);
    int posted = 0;
    for (int round = 0; round < 8; ++round) {
        std::unique_ptr<QProcess> child(startChild(QStringLiteral("K%1").arg(round), 0));
        QVERIFY(child->waitForReadyRead(60000));
        QTest::qWait(int(random.bounded(30, 400)));
        ::kill(pid_t(child->processId()), SIGKILL);
        QVERIFY(child->waitForFinished(30000));
        QCOMPARE(child->exitStatus(), QProcess::CrashExit);
        const QStringList failed = lines(*child, "failed");
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join('\n')));
        const QStringList wrong = inconsistencies();
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
        posted = Db::scalar(QStringLiteral("SELECT COUNT(*) FROM PART")).toInt();
    }
    QVERIFY2(posted > 0, "no seat got to post before it was killed");
}

void TestNewPartSeats::twoSeatsPostAtOnce()
{
    constexpr int kEach = 40;
    std::unique_ptr<QProcess> a(startChild(QStringLiteral("A"), kEach));
    std::unique_ptr<QProcess> b(startChild(QStringLiteral("B"), kEach));
    for (QProcess *p : {a.get(), b.get()}) {
        QVERIFY(p->waitForFinished(240000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
    }
    QStringList numbers;
    QStringList failures;
    for (QProcess *p : {a.get(), b.get()}) {
        const QByteArray out = p->readAllStandardOutput();
        for (const QByteArray &l : out.split('\n')) {
            if (l.startsWith("posted "))
                numbers << QString::fromUtf8(l.mid(7)).trimmed();
            else if (l.startsWith("failed "))
                failures << QString::fromUtf8(l.mid(7)).trimmed();
        }
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
    QCOMPARE(numbers.size() + failures.size(), 2 * kEach);
    QCOMPARE(QSet<QString>(numbers.begin(), numbers.end()).size(), numbers.size());
    QCOMPARE(Db::scalar(QStringLiteral("SELECT COUNT(*) FROM PART")).toInt(), numbers.size());
    for (const QString &un : numbers)
        QVERIFY2(Db::scalar(QStringLiteral("SELECT 1 FROM PART WHERE UN = :UN"), {{QStringLiteral("UN"), un}}).isValid(),
                 qPrintable(un));
    const QStringList wrong = inconsistencies();
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
}

QTEST_GUILESS_MAIN(TestNewPartSeats)
#include "tst_newpartseats.moc"
