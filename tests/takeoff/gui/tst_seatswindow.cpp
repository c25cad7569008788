#include "AppError.h"
#include "DataModuleConnection.h"
#include "Db.h"
#include "Measuring.h"
#include "PlanImage.h"
#include "PlanView.h"
#include "ScriptedPrompts.h"
#include "SectionWatch.h"
#include "TPlanCommands.h"
#include "TdmPlan.h"
#include "TestEnv.h"
#include "TakeoffFixture.h"
#include "TestServer.h"
#include "TfrmMain.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QtTest>

// The main window on the private test server while another seat (seat_child) measures on the
// plan and section it shows: the other seat's objects appear and go without reopening
// anything, and the window keeps its tool, zoom, scroll, the path it is drawing and the item
// grid's current row.
class TestSeatsWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void otherSeatsObjectsAppearAndGo();
    void bothSeatsPlanSettingsKept_data();
    void bothSeatsPlanSettingsKept();

private:
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<TDataModuleConnection> m_conn;
    QString m_database;
    QString m_project = QStringLiteral("LIVE");
    int m_plan = 0;
    int m_section = 0;
};

void TestSeatsWindow::initTestCase()
{
    if (!TestServer::available())
        QSKIP("No test server (QVX_TEST_SERVER, QVX_TEST_DATA)");
    m_env = std::make_unique<TestEnv>();
    m_prompts = std::make_unique<ScriptedPrompts>();
    QString error;
    m_database = TestServer::createDatabase(QStringLiteral("seatswindow"), &error);
    QVERIFY2(!m_database.isEmpty(), qPrintable(error));
    QVERIFY2(TestServer::connect(m_database, &error), qPrintable(error));
    m_conn = std::make_unique<TDataModuleConnection>(false);
    TakeoffFixture::addServerProject(m_project, TakeoffFixture::blankDrawing(QSize(1600, 1200)), &m_plan, &m_section);
}

void TestSeatsWindow::cleanupTestCase()
{
    m_conn.reset();
    TestServer::disconnect();
}

void TestSeatsWindow::otherSeatsObjectsAppearAndGo()
{
    TfrmMain w;
    w.resize(1200, 800);
    w.show();
    w.OpenRecentProject(m_project);
    TdmPlan &dm = *w.dmPlan();
    QCOMPARE(dm.FPlanSectionID, m_section);
    QCOMPARE(w.planCommands()->sectionWatch()->sectionId(), m_section);
    PlanView *view = w.pages().planView;
    const TfrmMain::TControls &c = w.controls();

    // This seat: an object of its own, current in the grid; then a path begun, zoomed and
    // scrolled, with the Path tool on.
    c.cbDbItem->setChecked(false);
    c.edDbItem->setText(QStringLiteral("Mine"));
    c.rbCount->click();
    const auto click = [&](QPoint at) {
        w.measuring()->IPlanMouseDown(Qt::LeftButton, at);
        w.measuring()->IPlanMouseUp(Qt::LeftButton, at);
    };
    click(QPoint(40, 40));
    QCOMPARE(dm.qryItemGroup.recordCount(), 1);
    const int mine = dm.qryItemGroup.asInt(QStringLiteral("ID"));
    c.rbPath->click();
    click(QPoint(100, 300));
    click(QPoint(200, 300));
    QVERIFY2(m_prompts->messages().isEmpty(), qPrintable(m_prompts->messages().join('|')));
    const int path = w.FMultiLineObjCount;
    QVERIFY(path > 0);
    dm.qryItemGroup.locate(QStringLiteral("ID"), mine);
    c.sbScale->setValue(150);
    view->horizontalScrollBar()->setValue(40);
    const int scroll = view->horizontalScrollBar()->value();
    const int lines = view->objects().FLines.Count();

    QProcess other;
    other.setProcessChannelMode(QProcess::SeparateChannels);
    other.start(QCoreApplication::applicationDirPath() + QStringLiteral("/seat_child"),
                {m_database, m_project, QString::number(m_plan), QString::number(m_section)});
    QVERIFY(other.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(other.canReadLine(), 20000);
    QCOMPARE(other.readLine().trimmed(), QByteArray("ready"));
    other.write("measure 2\n");
    // A path of 3 segments and an area of 4 appear, drawn, with their two rows in the grid.
    QTRY_COMPARE_WITH_TIMEOUT(view->objects().FLines.Count(), lines + 7, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(dm.qryItemGroup.recordCount(), 4, 10000);
    QString done;
    QTRY_VERIFY_WITH_TIMEOUT((done += QString::fromUtf8(other.readAll())).contains(QLatin1String("done")), 10000);
    const int theirs = done.section(QLatin1Char(' '), 1, 1).toInt();

    // What this seat was doing is as it was.
    QCOMPARE(dm.qryItemGroup.asInt(QStringLiteral("ID")), mine);
    QCOMPARE(w.measuring()->tool(), TTool::Path);
    QCOMPARE(w.FMultiLineObjCount, path);
    QCOMPARE(c.sbScale->value(), 150);
    QCOMPARE(view->horizontalScrollBar()->value(), scroll);
    // The path goes on where it was: its next segment joins it.
    click(QPoint(200, 400));
    QCOMPARE(Db::scalar(QStringLiteral("Select Count(*) From PlanItem Where MultilineID = :N"),
                        {{QStringLiteral("N"), path}})
                 .toInt(),
             2);

    // The other seat deletes its path: it goes here too, and nothing of this seat's.
    other.write("delete " + QByteArray::number(theirs) + " grid\n");
    QTRY_COMPARE_WITH_TIMEOUT(view->objects().FLines.Count(), lines + 1 + 4, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(dm.qryItemGroup.recordCount(), 3, 10000);
    QCOMPARE(dm.qryItemGroup.asInt(QStringLiteral("ID")), mine);
    for (const auto &l : view->objects().FLines)
        QVERIFY(l->Data.MultiLineID != theirs);
    other.write("quit\n");
    QVERIFY(other.waitForFinished(10000));
    w.measuring()->toolEntered();
    QVERIFY2(m_prompts->messages().isEmpty(), qPrintable(m_prompts->messages().join('|')));
}

void TestSeatsWindow::bothSeatsPlanSettingsKept_data()
{
    // This window (seat A) and another seat's window in a process of its own (seat B) have the
    // plan open; each may change something; B closes, then A, which read the plan before B's
    // change. "calibrate": factors 2500/2400/2450 by hand; "zoom": 150 %; "dpi": 300.
    QTest::addColumn<QString>("seatA");
    QTest::addColumn<QString>("seatB");
    QTest::addColumn<QString>("stored"); // CALIBRATED|X|Y|XY|SCREENSCALE|DPI after both closed
    QTest::newRow("B calibrates, A only looks") << "" << "calibrate" << "1|2500.0000|2400.0000|2450.0000|100.00|96";
    QTest::newRow("A zooms, B calibrates") << "zoom" << "calibrate" << "1|2500.0000|2400.0000|2450.0000|150.00|96";
    QTest::newRow("A calibrates, B sets the resolution")
        << "calibrate" << "dpi" << "1|2500.0000|2400.0000|2450.0000|100.00|300";
}

// After both seats closed the plan, its row holds the calibration that was made and every other
// setting either seat changed, never a stale value the last seat to close had read.
void TestSeatsWindow::bothSeatsPlanSettingsKept()
{
    QFETCH(QString, seatA);
    QFETCH(QString, seatB);
    QFETCH(QString, stored);
    const QString project = QStringLiteral("CAL%1").arg(QTest::currentDataTag()).left(50);
    QImage drawing(370, 230, QImage::Format_RGB32);
    drawing.fill(Qt::white);
    int plan = 0;
    try {
        Db::writeStep([&] {
            Db::exec(QStringLiteral("Insert Into PlanHeader (Project) Values (:P)"), {{QStringLiteral("P"), project}});
            plan = Db::scalar(QStringLiteral("Insert Into Plans (Project, Description, SectionID, ScreenScale, Dpi, "
                                             "Calibrated, CalibrationFactorX, CalibrationFactorY, CalibrationFactorXY, "
                                             "IMG) Values (:P, 'Shared', 0, 100, 96, 0, 0, 0, 0, :IMG) Returning ID"),
                              {{QStringLiteral("P"), project}, {QStringLiteral("IMG"), PlanImage::encode(drawing)}})
                       .toInt();
            Db::exec(QStringLiteral("Insert Into PlanSection (Project, PlanID, Description) Values (:P, :Plan, "
                                    "'UnSpecified')"),
                     {{QStringLiteral("P"), project}, {QStringLiteral("Plan"), plan}});
        });
    } catch (const AppError &e) {
        QFAIL(qPrintable(e.message()));
    }

    TfrmMain a;
    a.resize(1000, 700);
    a.show();
    a.OpenRecentProject(project);
    QCOMPARE(a.dmPlan()->FPlanID, plan);

    QProcess b;
    b.setProcessChannelMode(QProcess::SeparateChannels);
    b.start(QCoreApplication::applicationDirPath() + QStringLiteral("/window_seat_child"), {m_database, project});
    QVERIFY(b.waitForStarted());
    const auto reply = [&b]() -> QByteArray {
        if (!QTest::qWaitFor([&] { return b.canReadLine() || b.state() != QProcess::Running; }, 30000) ||
            !b.canReadLine())
            return "ended: " + b.readAllStandardError();
        return b.readLine().trimmed();
    };
    QCOMPARE(reply(), QByteArray("ready"));

    if (seatA == QLatin1String("calibrate")) {
        TPlanCalibration &cal = a.FCalibration;
        cal.FCalibrationFactorX = 2500;
        cal.FCalibrationFactorY = 2400;
        cal.FCalibrationFactorXY = 2450;
        cal.FCalibratedX = cal.FCalibratedY = cal.FUseCalibration = true;
    } else if (seatA == QLatin1String("zoom")) {
        a.controls().sbScale->setValue(150);
    }
    const QByteArray command = seatB == QLatin1String("calibrate") ? "calibrate 2500 2400 2450"
                               : seatB == QLatin1String("zoom")    ? "zoom 150"
                                                                   : "dpi 300";
    b.write(command + '\n');
    QCOMPARE(reply(), QByteArray("ok"));
    b.write("close\n");
    QCOMPARE(reply(), QByteArray("ok"));
    a.CloseAllFiles();
    b.write("quit\n");
    QVERIFY(b.waitForFinished(10000));

    QCOMPARE(Db::scalar(QStringLiteral("Select Calibrated || '|' || Coalesce(CalibrationFactorX, 0) || '|' || "
                                       "Coalesce(CalibrationFactorY, 0) || '|' || Coalesce(CalibrationFactorXY, 0) || "
                                       "'|' || ScreenScale || '|' || Dpi From Plans Where ID = :ID"),
                        {{QStringLiteral("ID"), plan}})
                 .toString(),
             stored);
    QVERIFY2(m_prompts->messages().isEmpty(), qPrintable(m_prompts->messages().join('|')));
}

QTEST_MAIN(TestSeatsWindow)
#include "tst_seatswindow.moc"
