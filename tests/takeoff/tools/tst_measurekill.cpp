/*
 * Builds a fresh database holding one project, plan, section and a kit of three parts, then starts
 * measure_child 36 times, kills each run with SIGKILL after a random delay, and after every kill
 * runs consistency queries over everything stored so far in that section. The rows build up across
 * kills, because each child reopens the same section and keeps measuring into it. The random seed
 * is printed with qInfo, so the child seeds and delays of a failing run can be repeated. Finally
 * the test checks that every kind of object was stored at least once.
 */
#include "AppError.h"
#include "Db.h"
#include "Decimal.h"
#include "TestEnv.h"
#include "TestServer.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QtTest>

#include <csignal>

// A measuring session killed with SIGKILL at random moments never leaves half an object: after
// every kill each item has its group, each group its item, each kit item all its component
// rows, a path or area its quantity so far, and an area's cut-outs plus what is left of it
// still make the whole area.
class TestMeasureKill : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void killedSessionsLeaveWholeObjects();

private:
    // What is wrong with the stored take-off; empty when nothing is.
    QStringList halfObjects() const;
    // The named values that every query in halfObjects binds, and the final kind count too; each
    // query must use exactly :P, :Plan and :S.
    QVariantMap scope() const
    {
        return {{QStringLiteral("P"), m_project}, {QStringLiteral("Plan"), m_plan}, {QStringLiteral("S"), m_section}};
    }

    // Made only after the server check passes, so a skipped run never builds it.
    std::unique_ptr<TestEnv> m_env;
    QString m_database;
    // Every row the test writes or checks is scoped by this project.
    QString m_project = QStringLiteral("KILL");
    // Filled from the Returning ID rows in initTestCase; stays zero if setup fails.
    int m_plan = 0;
    int m_section = 0;
    int m_kit = 0;
};

namespace
{
// The kit every kit item uses: three parts.
constexpr int kKitParts = 3;
// A whole area as the child draws it: 100 x 60 image pixels, one unit per pixel, depth 1.
const char *const kWholeArea = "6000.0000";
} // namespace

void TestMeasureKill::initTestCase()
{
    // Without a configured test server the whole class is skipped rather than failed.
    if (!TestServer::available())
        QSKIP("No test server (QVX_TEST_SERVER, QVX_TEST_DATA)");
    m_env = std::make_unique<TestEnv>();
    QString error;
    m_database = TestServer::createDatabase(QStringLiteral("measurekill"), &error);
    QVERIFY2(!m_database.isEmpty(), qPrintable(error));
    QVERIFY2(TestServer::connect(m_database, &error), qPrintable(error));
    try {
        // Header, plan, section, kit and its parts are all written inside a single Db::writeStep.
        Db::writeStep([&] {
            Db::exec(QStringLiteral("Insert Into PlanHeader (Project) Values (:P)"),
                     {{QStringLiteral("P"), m_project}});
            // The plan is inserted with SectionID 0; its one section is created right after and
            // its ID is passed to every child.
            QSqlQuery plan = Db::exec(QStringLiteral("Insert Into Plans (Project, Description, SectionID) Values (:P, "
                                                     "'Ground floor', 0) Returning ID"),
                                      {{QStringLiteral("P"), m_project}});
            // next() moves onto the returned row so value(0) can read the new ID.
            plan.next();
            m_plan = plan.value(0).toInt();
            QSqlQuery section = Db::exec(QStringLiteral("Insert Into PlanSection (Project, PlanID, Description) "
                                                        "Values (:P, :Plan, 'UnSpecified') Returning ID"),
                                         {{QStringLiteral("P"), m_project}, {QStringLiteral("Plan"), m_plan}});
            section.next();
            m_section = section.value(0).toInt();
            QSqlQuery kit =
                Db::exec(QStringLiteral("Insert Into Ass (Name, UOM) Values ('Socket kit', 'Each') Returning ID"));
            kit.next();
            m_kit = kit.value(0).toInt();
            // Each part i gets Qty i and Fit 0.25, which gives the kit exactly kKitParts AssDetail
            // rows. That is the count every kit item's component rows are checked against.
            for (int i = 1; i <= kKitParts; ++i) {
                const QString un = QStringLiteral("KP%1").arg(i);
                Db::exec(QStringLiteral("Insert Into Part (UN, Catalogue, ManDesc, Description, TOM) Values (:UN, "
                                        ":UN, 'Maker', 'Kit part', 'Each')"),
                         {{QStringLiteral("UN"), un}});
                Db::exec(QStringLiteral("Insert Into AssDetail (AssID, UN, Qty, Fit) Values (:K, :UN, :Q, 0.25)"),
                         {{QStringLiteral("K"), m_kit}, {QStringLiteral("UN"), un}, {QStringLiteral("Q"), i}});
            }
        });
    } catch (const AppError &e) {
        // Only an AppError is turned into a test failure here; any other exception leaves the
        // function.
        QFAIL(qPrintable(e.message()));
    }
}

void TestMeasureKill::cleanupTestCase()
{
    TestServer::disconnect();
}

QStringList TestMeasureKill::halfObjects() const
{
    QStringList wrong;
    // Adds one message for each row the query returns, with column 0 filling %1 and column 1
    // filling %2.
    const auto list = [&](const QString &what, const QString &sql) {
        QSqlQuery q = Db::exec(sql, scope());
        while (q.next())
            wrong << what.arg(q.value(0).toString(), q.value(1).toString());
    };
    // A single object has MultilineID 0 and belongs to the group with ObjID 0 and its own ItemID.
    // A multi-segment object belongs to the group whose ObjID is its MultilineID.
    list(QStringLiteral("item %1 (object %2) has no group"),
         QStringLiteral("Select I.ID, I.MultilineID From PlanItem I Where I.Project = :P And I.PlanID = :Plan And "
                        "I.SectionID = :S And Not Exists (Select 1 From PlanItemGroup G Where G.Project = I.Project "
                        "And G.PlanID = I.PlanID And G.SectionID = I.SectionID And ((I.MultilineID = 0 And G.ObjID = "
                        "0 And G.ItemID = I.ID) Or (I.MultilineID > 0 And G.ObjID = I.MultilineID)))"));
    list(QStringLiteral("group %1 (object %2) has no item"),
         QStringLiteral("Select G.ID, G.ObjID From PlanItemGroup G Where G.Project = :P And G.PlanID = :Plan And "
                        "G.SectionID = :S And Not Exists (Select 1 From PlanItem I Where I.Project = G.Project And "
                        "I.PlanID = G.PlanID And I.SectionID = G.SectionID And ((G.ObjID = 0 And I.ID = G.ItemID) Or "
                        "(G.ObjID > 0 And I.MultilineID = G.ObjID)))"));
    // A second group for the same object number is reported together with its count.
    list(QStringLiteral("object %1 has %2 groups"),
         QStringLiteral("Select ObjID, Count(*) From PlanItemGroup Where Project = :P And PlanID = :Plan And "
                        "SectionID = :S And ObjID > 0 Group By ObjID Having Count(*) > 1"));
    // Counts the PlanAss rows of each item with Kit = 1 and reports any count other than
    // kKitParts, whether rows are missing or extra.
    list(QStringLiteral("kit item %1 has %2 component rows"),
         QStringLiteral("Select I.ID, (Select Count(*) From PlanAss A Where A.Project = I.Project And A.PlanID = "
                        "I.PlanID And A.SectionID = I.SectionID And A.ItemID = I.ID) From PlanItem I Where I.Project "
                        "= :P And I.PlanID = :Plan And I.SectionID = :S And I.Kit = 1 And (Select Count(*) From "
                        "PlanAss A Where A.Project = I.Project And A.PlanID = I.PlanID And A.SectionID = I.SectionID "
                        "And A.ItemID = I.ID) <> ") +
             QString::number(kKitParts));
    list(QStringLiteral("component row %1 of item %2 has no item"),
         QStringLiteral("Select A.ID, A.ItemID From PlanAss A Where A.Project = :P And A.PlanID = :Plan And "
                        "A.SectionID = :S And Not Exists (Select 1 From PlanItem I Where I.Project = A.Project And "
                        "I.PlanID = A.PlanID And I.SectionID = A.SectionID And I.ID = A.ItemID)"));
    // A path or area keeps its quantity as measured so far, also when the session ended before
    // it was finished.
    list(QStringLiteral("path %1 measures %2"),
         QStringLiteral("Select G.ObjID, Coalesce(Cast(G.Qty As VarChar(30)), 'nothing') From PlanItemGroup G Where "
                        "G.Project = :P And G.PlanID = :Plan And G.SectionID = :S And G.ShapeType = 1 And G.Qty Is "
                        "Distinct From (Select Sum(I.Qty) From PlanItem I Where I.Project = G.Project And I.PlanID = "
                        "G.PlanID And I.SectionID = G.SectionID And I.MultilineID = G.ObjID)"));
    // For groups with ShapeType 2 only a missing quantity is reported here; the value itself is
    // checked below, and only for areas that have cut-outs.
    list(QStringLiteral("area %1 has %2 quantity"),
         QStringLiteral("Select G.ObjID, 'no' From PlanItemGroup G Where G.Project = :P And G.PlanID = :Plan And "
                        "G.SectionID = :S And G.ShapeType = 2 And G.Qty Is Null"));
    // An area with cut-outs: what is left of it and its cut-outs make the whole area.
    QSqlQuery areas = Db::exec(
        QStringLiteral("Select P.ID, P.Qty, (Select Sum(Coalesce(C.Qty, 0)) From PlanItemGroup C Where C.ParentID "
                       "= P.ID And C.IsRemovedArea = 1) From PlanItemGroup P Where P.Project = :P And P.PlanID = "
                       ":Plan And P.SectionID = :S And Exists (Select 1 From PlanItemGroup C Where C.ParentID = P.ID "
                       "And C.IsRemovedArea = 1)"),
        scope());
    while (areas.next()) {
        // For example, the child cuts 30 x 20 out of a 100 x 60 area: a remaining 5400 plus a
        // cut-out of 600 gives 6000.0000.
        const Decimal whole = Decimal::fromVariant(areas.value(1)) + Decimal::fromVariant(areas.value(2));
        // Compared as text at four decimals, so differences past the fourth place are ignored.
        if (whole.toString(4) != QLatin1String(kWholeArea))
            wrong
                << QStringLiteral("area %1 and its cut-outs make %2").arg(areas.value(0).toString(), whole.toString(4));
    }
    return wrong;
}

void TestMeasureKill::killedSessionsLeaveWholeObjects()
{
    // The child binary is expected in the same directory as this test binary.
    const QString child = QCoreApplication::applicationDirPath() + QStringLiteral("/measure_child");
    QVERIFY2(QFileInfo::exists(child), qPrintable(child));
    // The working generator gets a fresh seed, and that seed is printed and reapplied. Every child
    // seed and delay then follows from the logged number.
    QRandomGenerator random(QRandomGenerator::global()->generate());
    const quint32 seed = random.generate();
    qInfo("seed %u", seed);
    random.seed(seed);

    constexpr int kKills = 36;
    for (int kill = 0; kill < kKills; ++kill) {
        QProcess p;
        // Separate channels keep stdout to the child's "ready" line, while stderr stays free to
        // show its failure text.
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(child, {m_database, m_project, QString::number(m_plan), QString::number(m_section),
                        QString::number(m_kit), QString::number(random.generate())});
        QVERIFY2(p.waitForStarted(), qPrintable(p.errorString()));
        // A child that fails to connect prints its error on stderr and exits with code 3; that
        // text becomes the failure message here.
        QVERIFY2(p.waitForReadyRead(20000), qPrintable(QString::fromLocal8Bit(p.readAllStandardError())));
        QCOMPARE(p.readLine().trimmed(), QByteArray("ready"));
        // Anywhere from the first write to some dozens of objects later.
        QThread::msleep(random.bounded(5, 400));
        // The child loops until it is killed, so a process that has already ended must have failed
        // by itself.
        if (p.state() != QProcess::Running)
            QFAIL(qPrintable(QStringLiteral("the child ended by itself: ") +
                             QString::fromLocal8Bit(p.readAllStandardError())));
        ::kill(pid_t(p.processId()), SIGKILL);
        QVERIFY(p.waitForFinished(10000));
        // CrashExit confirms that the signal, and not a normal return, ended the process.
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);

        // The check runs after every kill, so the first kill that leaves half an object is the one
        // reported.
        const QStringList wrong = halfObjects();
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("after kill %1: ").arg(kill + 1) +
                                             wrong.mid(0, 8).join(QStringLiteral("; "))));
    }
    // The children did measure: objects of every kind are there.
    const int kinds = Db::scalar(QStringLiteral("Select Count(Distinct ShapeType) From PlanItemGroup Where Project = "
                                                ":P And PlanID = :Plan And SectionID = :S"),
                                 scope())
                          .toInt();
    // Counted over all kills together. If the random start rounds and delays never let the
    // children store every kind of object, the test fails here even when nothing was left half
    // done.
    QCOMPARE(kinds, 5);
}

QTEST_GUILESS_MAIN(TestMeasureKill)
#include "tst_measurekill.moc"
