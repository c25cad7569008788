#include "Db.h"
#include "TestEnv.h"
#include "TestServer.h"

#include <QProcess>
#include <QSet>
#include <QtTest>

// Two seats creating projects with automatic numbering at the same moment, as two processes on
// the private test server: every creation succeeds, each with a code of its own, no number is
// lost, and nobody is shown the engine's conflict text.
class TestNewProjectServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void twoSeatsAtOnce();

private:
    std::unique_ptr<TestEnv> m_env;
    QString m_database;
};

void TestNewProjectServer::initTestCase()
{
    if (!TestServer::available())
        QSKIP("No test server (QVX_TEST_SERVER, QVX_TEST_DATA)");
    m_env = std::make_unique<TestEnv>();
    QString error;
    m_database = TestServer::createDatabase(QStringLiteral("newproject"), &error);
    QVERIFY2(!m_database.isEmpty(), qPrintable(error));
    QVERIFY2(TestServer::connect(m_database, &error), qPrintable(error));
}

void TestNewProjectServer::cleanupTestCase()
{
    TestServer::disconnect();
}

void TestNewProjectServer::twoSeatsAtOnce()
{
    constexpr int kFirst = 5001;
    constexpr int kEach = 75;
    // Codes typed by hand earlier that the numbering runs into: the clash search runs on both
    // seats at once as well.
    const QStringList typed{QStringLiteral("SEAT5010"), QStringLiteral("SEAT5011"), QStringLiteral("SEAT5012"),
                            QStringLiteral("SEAT5060")};
    Db::writeStep([&] {
        Db::exec(QStringLiteral("Update Defaults Set Auto_Estimate_No = 1, Estimate_No_Prefix = 'SEAT', "
                                "NextEstimateNo = :N"),
                 {{QStringLiteral("N"), kFirst}});
        for (const QString &code : typed)
            Db::exec(QStringLiteral("Insert Into PlanHeader (Project) Values (:P)"), {{QStringLiteral("P"), code}});
    });

    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/newproject_child");
    QVERIFY2(QFileInfo::exists(program), qPrintable(program));
    QProcess seats[2];
    for (QProcess &seat : seats) {
        seat.start(program, {m_database, QString::number(kEach)});
        QVERIFY2(seat.waitForStarted(), qPrintable(seat.errorString()));
    }
    // Both seats press Insert at the same moment, again and again.
    QStringList codes, failures;
    const auto nextLine = [](QProcess &seat) {
        while (!seat.canReadLine())
            if (!seat.waitForReadyRead(30000))
                return QStringLiteral("no answer: ") + QString::fromLocal8Bit(seat.readAllStandardError());
        return QString::fromUtf8(seat.readLine()).trimmed();
    };
    for (int round = 0; round < kEach; ++round) {
        for (QProcess &seat : seats) {
            const QString line = nextLine(seat);
            QVERIFY2(line == QLatin1String("ready"), qPrintable(line));
        }
        // Written out to both before either is read from (a write waits in the buffer otherwise).
        for (QProcess &seat : seats)
            seat.write("go\n");
        for (QProcess &seat : seats)
            QVERIFY(seat.waitForBytesWritten(10000));
        for (QProcess &seat : seats) {
            const QString line = nextLine(seat);
            if (line.startsWith(QLatin1String("ok ")))
                codes << line.mid(3);
            else
                failures << line;
        }
    }
    for (QProcess &seat : seats) {
        QVERIFY(seat.waitForFinished(30000));
        QCOMPARE(seat.exitCode(), 0);
    }
    QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("%1 failed: ").arg(failures.size()) +
                                            failures.mid(0, 5).join(QLatin1String("; "))));
    QCOMPARE(codes.size(), 2 * kEach);
    const QSet<QString> distinct(codes.cbegin(), codes.cend());
    QCOMPARE(distinct.size(), codes.size());
    for (const QString &code : typed)
        QVERIFY2(!distinct.contains(code), qPrintable(code));
    QCOMPARE(Db::scalar(QStringLiteral("Select Count(*) From PlanHeader")).toInt(), 2 * kEach + int(typed.size()));
    // Every number up to the last handed out went to a project; none was lost on the way.
    QCOMPARE(Db::scalar(QStringLiteral("Select NextEstimateNo From Defaults")).toInt(),
             kFirst + 2 * kEach + int(typed.size()));
}

QTEST_GUILESS_MAIN(TestNewProjectServer)
#include "tst_newproject_server.moc"
