/*
 * Runs similar_child as a separate process against a database made for the run, first to the end
 * and then killed with SIGKILL at random moments during Accept. After each kill it checks that
 * PlanItem holds none or all of the proposals, with as many PlanItemGroup rows. The whole run sets
 * the time window for the kills: each kill falls between a tenth and nine tenths of that run's
 * Accept time. The PlanItem_NO_GEN generator, read before and after each run, shows whether a kill
 * came after Accept had begun taking item numbers.
 */
#include "Db.h"
#include "TestEnv.h"
#include "TestServer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QtTest>

#include <csignal>

// Count Similar's Accept killed with SIGKILL at random moments stores all its markers or none:
// after every kill the plan holds either no marker of the run or every one, each item with its
// group; killed half-way (item numbers already drawn from the generator) it holds none.
class TestSimilarKill : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void killedAcceptStoresAllOrNothing();

private:
    // proposed stays -1 when the child fails to start, prints nothing within 120 s, or prints a
    // first line other than "ready N".
    struct Run {
        int proposed = -1;
        bool stored = false; // the child said it had stored them before it was killed
        // Counted from reading the "ready" line to the kill or to the child's end.
        qint64 acceptMs = 0;
    };
    // Starts the child and kills it `afterMs` after it starts to accept (-1: lets it finish).
    Run runChild(int afterMs);
    int count(const char *table) const;
    // Gen_Id with increment 0 reads the value without drawing a number, so the difference across a
    // run counts the numbers the child drew.
    qint64 generator() const;

    std::unique_ptr<TestEnv> m_env;
    QString m_database;
    const QString m_project = QStringLiteral("SIMILAR");
    // With 300 sockets, the whole run must propose at least 300 * 98 / 100 = 294.
    static constexpr int kSockets = 300;
};

void TestSimilarKill::initTestCase()
{
    if (!TestServer::available())
        QSKIP("No test server (QVX_TEST_SERVER, QVX_TEST_DATA)");
    m_env = std::make_unique<TestEnv>();
    QString error;
    m_database = TestServer::createDatabase(QStringLiteral("similarkill"), &error);
    QVERIFY2(!m_database.isEmpty(), qPrintable(error));
    QVERIFY2(TestServer::connect(m_database, &error), qPrintable(error));
    // The header, the plan and its section the child opens as project SIMILAR; the section takes
    // the plan ID returned by the insert.
    Db::writeStep([&] {
        const QVariantMap p{{QStringLiteral("P"), m_project}};
        Db::exec(QStringLiteral("Insert Into PlanHeader (Project) Values (:P)"), p);
        QSqlQuery plan = Db::exec(QStringLiteral("Insert Into Plans (Project, Description, SectionID) Values (:P, "
                                                 "'Ground floor', 0) Returning ID"),
                                  p);
        plan.next();
        Db::exec(QStringLiteral("Insert Into PlanSection (Project, PlanID, Description) Values (:P, :Plan, "
                                "'UnSpecified')"),
                 {{QStringLiteral("P"), m_project}, {QStringLiteral("Plan"), plan.value(0)}});
    });
}

void TestSimilarKill::cleanupTestCase()
{
    if (TestServer::available())
        TestServer::disconnect();
}

int TestSimilarKill::count(const char *table) const
{
    return Db::scalar(QStringLiteral("Select Count(*) From %1 Where Project = :P").arg(QLatin1String(table)),
                      {{QStringLiteral("P"), m_project}})
        .toInt();
}

qint64 TestSimilarKill::generator() const
{
    return Db::scalar(QStringLiteral("Select Gen_Id(PlanItem_NO_GEN, 0) From RDB$Database")).toLongLong();
}

TestSimilarKill::Run TestSimilarKill::runChild(int afterMs)
{
    Run run;
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/similar_child"),
            {m_database, m_project, QString::number(kSockets)});
    if (!p.waitForStarted())
        return run;
    // This wait covers the child's start, project opening and search, all before "ready".
    if (!p.waitForReadyRead(120000))
        return run;
    const QList<QByteArray> ready = p.readLine().trimmed().split(' ');
    if (ready.value(0) != "ready")
        return run;
    run.proposed = ready.value(1).toInt();
    QElapsedTimer t;
    t.start();
    if (afterMs >= 0) {
        QThread::msleep(afterMs);
        // canReadLine comes first because waitForReadyRead(0) reports only new data, not a line
        // already buffered. After "ready", the next stdout line is the child's "stored N".
        run.stored = p.canReadLine() || (p.waitForReadyRead(0) && p.canReadLine());
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished(10000);
    } else {
        p.waitForFinished(120000);
        // A finished run counts as stored only when the child reports the same number it proposed.
        run.stored = p.readLine().trimmed() == "stored " + QByteArray::number(run.proposed);
    }
    run.acceptMs = t.elapsed();
    return run;
}

void TestSimilarKill::killedAcceptStoresAllOrNothing()
{
    const QString child = QCoreApplication::applicationDirPath() + QStringLiteral("/similar_child");
    QVERIFY2(QFileInfo::exists(child), qPrintable(child));
    auto clear = [] {
        Db::writeStep([] {
            Db::exec(QStringLiteral("Delete From PlanItemGroup"));
            Db::exec(QStringLiteral("Delete From PlanItem"));
        });
    };

    // A whole Accept first: how long it takes, and that it stores every proposal.
    const Run whole = runChild(-1);
    QVERIFY2(whole.proposed >= kSockets * 98 / 100, qPrintable(QString::number(whole.proposed)));
    QVERIFY(whole.stored);
    QCOMPARE(count("PlanItem"), whole.proposed);
    QCOMPARE(count("PlanItemGroup"), whole.proposed);
    // The floor of 50 ms keeps the range open: an 800 ms Accept gives kills from 80 up to 719 ms.
    const int span = int(std::max<qint64>(50, whole.acceptMs));
    qInfo("a whole Accept of %d markers: %lld ms", whole.proposed, qint64(whole.acceptMs));

    QRandomGenerator random(QRandomGenerator::global()->generate());
    int halfWay = 0;
    for (int kill = 0; kill < 8; ++kill) {
        // Clears the rows of the previous run so that the counts below cover this run only; the
        // plan rows stay.
        clear();
        const qint64 before = generator();
        const Run r = runChild(random.bounded(span / 10, span * 9 / 10));
        QCOMPARE(r.proposed, whole.proposed);
        const int items = count("PlanItem");
        const qint64 drawn = generator() - before;
        QCOMPARE(count("PlanItemGroup"), items);
        QVERIFY2(items == 0 || items == r.proposed,
                 qPrintable(QStringLiteral("kill %1: %2 of %3 stored").arg(kill + 1).arg(items).arg(r.proposed)));
        // A child that printed "stored" before the kill must have left every item.
        if (r.stored)
            QCOMPARE(items, r.proposed);
        qInfo("kill %d after %lld ms: %d of %d stored, %lld numbers drawn", kill + 1, qint64(r.acceptMs), items,
              r.proposed, drawn);
        // A kill counts as half-way when nothing is stored though the child had already drawn some
        // numbers, but fewer than one per proposal.
        if (items == 0 && drawn > 0 && drawn < r.proposed)
            ++halfWay;
    }
    // Some kills did land in the middle of an Accept.
    QVERIFY2(halfWay > 0, "no kill landed half-way through an Accept");
}

QTEST_GUILESS_MAIN(TestSimilarKill)
#include "tst_similarkill.moc"
