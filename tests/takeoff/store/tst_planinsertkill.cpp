#include "Db.h"
#include "LineDrawing.h"
#include "PlanImage.h"
#include "TestEnv.h"
#include "TestServer.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QtTest>

#include <csignal>

// A new plan killed with SIGKILL while its image is being written into the database leaves
// neither the plan nor its section; left to finish, the plan, its section and its image are all
// there.
class TestPlanInsertKill : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void killedWhileWritingLeavesNothing();

private:
    // Starts the child; kills it `afterMs` after it says it is writing the image (-1: lets it
    // finish). Returns what it printed after "streaming".
    QByteArray runChild(int afterMs, bool *streamed);
    int count(const char *table) const;

    std::unique_ptr<TestEnv> m_env;
    QString m_database;
    const QString m_project = QStringLiteral("KILLED");
};

void TestPlanInsertKill::initTestCase()
{
    if (!TestServer::available())
        QSKIP("No test server (QVX_TEST_SERVER, QVX_TEST_DATA)");
    m_env = std::make_unique<TestEnv>();
    QString error;
    m_database = TestServer::createDatabase(QStringLiteral("planinsertkill"), &error);
    QVERIFY2(!m_database.isEmpty(), qPrintable(error));
    QVERIFY2(TestServer::connect(m_database, &error), qPrintable(error));
    Db::exec(QStringLiteral("Insert Into PlanHeader (Project) Values (:P)"), {{QStringLiteral("P"), m_project}});
}

void TestPlanInsertKill::cleanupTestCase()
{
    if (TestServer::available())
        TestServer::disconnect();
}

int TestPlanInsertKill::count(const char *table) const
{
    return Db::scalar(QStringLiteral("Select Count(*) From %1 Where Project = :P").arg(QLatin1String(table)),
                      {{QStringLiteral("P"), m_project}})
        .toInt();
}

QByteArray TestPlanInsertKill::runChild(int afterMs, bool *streamed)
{
    *streamed = false;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/plan_insert_child"), {m_database, m_project});
    if (!p.waitForStarted())
        return {};
    while (!p.canReadLine() && p.waitForReadyRead(120000)) {
    }
    *streamed = p.readLine().trimmed() == "streaming";
    if (afterMs >= 0) {
        QThread::msleep(afterMs);
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished(10000);
        return p.readAll().trimmed();
    }
    p.waitForFinished(120000);
    return p.exitCode() == 0 ? p.readAll().trimmed() : QByteArray();
}

void TestPlanInsertKill::killedWhileWritingLeavesNothing()
{
    const QString child = QCoreApplication::applicationDirPath() + QStringLiteral("/plan_insert_child");
    QVERIFY2(QFileInfo::exists(child), qPrintable(child));

    QRandomGenerator random(QRandomGenerator::global()->generate());
    for (int kill = 0; kill < 4; ++kill) {
        bool streamed = false;
        const int after = random.bounded(0, 250);
        const QByteArray said = runChild(after, &streamed);
        QVERIFY(streamed);
        // Twelve pieces 40 ms apart: the kill lands while the image is still being written.
        QVERIFY2(said.isEmpty(), said.constData());
        QCOMPARE(count("Plans"), 0);
        QCOMPARE(count("PlanSection"), 0);
        qInfo("kill %d, %d ms into the image: no plan, no section", kill + 1, after);
    }

    // Left to finish, everything is there, the image exactly as made.
    bool streamed = false;
    const QByteArray said = runChild(-1, &streamed);
    QVERIFY(streamed);
    QVERIFY2(said.startsWith("stored "), said.constData());
    const int plan = said.mid(7).toInt();
    QCOMPARE(count("Plans"), 1);
    QCOMPARE(Db::scalar(QStringLiteral("Select Count(*) From PlanSection Where Project = :P And PlanID = :ID And "
                                       "Description = 'UnSpecified'"),
                        {{QStringLiteral("P"), m_project}, {QStringLiteral("ID"), plan}})
                 .toInt(),
             1);
    const QByteArray blob =
        Db::scalar(QStringLiteral("Select IMG From Plans Where ID = :ID"), {{QStringLiteral("ID"), plan}}).toByteArray();
    QCOMPARE(PlanImage::decode(blob), lineDrawing(2000, 1500));
}

QTEST_GUILESS_MAIN(TestPlanInsertKill)
#include "tst_planinsertkill.moc"
