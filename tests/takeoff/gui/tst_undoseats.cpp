#include "AppError.h"
#include "DataModuleConnection.h"
#include "Db.h"
#include "Decimal.h"
#include "Measuring.h"
#include "PlanView.h"
#include "ScriptedPrompts.h"
#include "SectionWatch.h"
#include "TPlanCommands.h"
#include "TakeoffUndo.h"
#include "TdmPlan.h"
#include "TestEnv.h"
#include "TakeoffFixture.h"
#include "TestServer.h"
#include "TfrmMain.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QSqlRecord>
#include <QtTest>

#include <algorithm>

namespace
{

// Rows of a take-off table for the test's project, every column but the display order, as
// text: two states are equal exactly when the same rows hold the same values.
QStringList tableRows(const QString &table, const QString &where = QString())
{
    QStringList out;
    QSqlQuery q = Db::exec(QStringLiteral("Select * From %1 Where Project = 'UNDO'%2 Order By ID")
                               .arg(table, where.isEmpty() ? QString() : QStringLiteral(" And ") + where));
    while (q.next()) {
        const QSqlRecord r = q.record();
        QStringList cells;
        for (int i = 0; i < r.count(); ++i) {
            if (r.fieldName(i).compare(QLatin1String("ITEMNO"), Qt::CaseInsensitive) == 0)
                continue;
            const QVariant v = r.value(i);
            cells << r.fieldName(i) + QLatin1Char('=') +
                         (v.isNull() ? QStringLiteral("null")
                          : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17)
                                                            : Decimal::plainText(v.toString()));
        }
        out << table + QLatin1Char(':') + cells.join(QLatin1Char(','));
    }
    return out;
}

QStringList state()
{
    return tableRows(QStringLiteral("PlanItem")) + tableRows(QStringLiteral("PlanItemGroup")) +
           tableRows(QStringLiteral("PlanAss"));
}

// The rows of one seat's objects (they carry its description).
QStringList rowsOf(const QString &seat)
{
    const QString where = QStringLiteral("Description = '%1'").arg(seat);
    return tableRows(QStringLiteral("PlanItem"), where) + tableRows(QStringLiteral("PlanItemGroup"), where);
}

QList<int> ids(const QString &sql)
{
    QList<int> out;
    QSqlQuery q = Db::exec(sql);
    while (q.next())
        out << q.value(0).toInt();
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// Undo on the private test server while another seat (undo_seat_child, the main window in a
// process of its own) adds, changes and deletes objects in the same section: this seat's undo
// and redo touch only its own rows, a step whose object the other seat changed or deleted is
// refused with a message and the rest of the stack goes on working, and the re-reading of the
// section when the other seat writes keeps the stack, the drawn objects and the lists in step.
class TestUndoSeats : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void undoAmongAnotherSeatsWork();

private:
    // A command to the other seat and its answer line.
    QString other(const QString &command);
    // This seat holds what the database holds: its drawn objects, its item and group lists.
    bool seesTheDatabase() const;
    void click(QPoint at)
    {
        m_w->measuring()->IPlanMouseDown(Qt::LeftButton, at);
        m_w->measuring()->IPlanMouseUp(Qt::LeftButton, at);
    }
    void finish()
    {
        m_w->measuring()->toolEntered();
        m_w->controls().rbOff->click();
    }
    void undo() { m_w->runCommand(m_w->actions().acUndo); }
    void redo() { m_w->runCommand(m_w->actions().acRedo); }

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<TDataModuleConnection> m_conn;
    std::unique_ptr<TfrmMain> m_w;
    QProcess m_other;
    QString m_database;
    int m_section = 0;
};

void TestUndoSeats::initTestCase()
{
    if (!TestServer::available())
        QSKIP("No test server (QVX_TEST_SERVER, QVX_TEST_DATA)");
    m_env = std::make_unique<TestEnv>();
    m_prompts = std::make_unique<ScriptedPrompts>();
    QString error;
    m_database = TestServer::createDatabase(QStringLiteral("undoseats"), &error);
    QVERIFY2(!m_database.isEmpty(), qPrintable(error));
    QVERIFY2(TestServer::connect(m_database, &error), qPrintable(error));
    m_conn = std::make_unique<TDataModuleConnection>(false);
    int plan = 0;
    TakeoffFixture::addServerProject(QStringLiteral("UNDO"), TakeoffFixture::blankDrawing(QSize(1600, 1200)), &plan,
                                     &m_section);
}

void TestUndoSeats::cleanupTestCase()
{
    if (m_other.state() != QProcess::NotRunning) {
        m_other.write("quit\n");
        if (!m_other.waitForFinished(10000))
            m_other.kill();
    }
    m_w.reset();
    m_conn.reset();
    TestServer::disconnect();
}

QString TestUndoSeats::other(const QString &command)
{
    m_other.write(command.toUtf8() + '\n');
    // This seat's event loop runs meanwhile: it hears the other seat's commit as a window does.
    QDeadlineTimer deadline(20000);
    while (!m_other.canReadLine() && m_other.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(10);
    const QString answer = QString::fromUtf8(m_other.readLine()).trimmed();
    if (answer.startsWith(QLatin1String("error")) || answer.isEmpty())
        qWarning("other seat: %s %s", qPrintable(answer), m_other.readAllStandardError().constData());
    return answer;
}

bool TestUndoSeats::seesTheDatabase() const
{
    const QString scope = QStringLiteral(" Where Project = 'UNDO' And SectionID = %1").arg(m_section);
    QList<int> drawn;
    for (const auto &l : m_w->pages().planView->objects().FLines)
        drawn << l->Data.ID;
    for (const auto &c : m_w->pages().planView->objects().FCircles)
        drawn << c->Data.ID;
    std::sort(drawn.begin(), drawn.end());
    Dataset &groups = m_w->dmPlan()->qryItemGroup;
    Dataset &items = m_w->dmPlan()->qryDetail;
    QList<int> listed, listedItems;
    const int keep = groups.recNo();
    for (bool row = groups.first(); row; row = groups.next())
        listed << groups.asInt(QStringLiteral("ID"));
    if (keep >= 0)
        groups.setRecNo(keep);
    for (bool row = items.first(); row; row = items.next())
        listedItems << items.asInt(QStringLiteral("ID"));
    std::sort(listed.begin(), listed.end());
    std::sort(listedItems.begin(), listedItems.end());
    const QList<int> stored = ids(QStringLiteral("Select ID From PlanItem") + scope);
    return drawn == stored && listedItems == stored &&
           listed == ids(QStringLiteral("Select ID From PlanItemGroup") + scope +
                         QStringLiteral(" And Coalesce(IsRemovedArea, 0) <> 1"));
}

void TestUndoSeats::undoAmongAnotherSeatsWork()
{
    m_w = std::make_unique<TfrmMain>();
    m_w->resize(1200, 800);
    m_w->show();
    m_w->OpenRecentProject(QStringLiteral("UNDO"));
    QCOMPARE(m_w->dmPlan()->FPlanSectionID, m_section);
    QCOMPARE(m_w->planCommands()->sectionWatch()->sectionId(), m_section);
    const TfrmMain::TControls &c = m_w->controls();
    c.cbDbItem->setChecked(false);
    c.edDbItem->setText(QStringLiteral("Seat A"));

    m_other.setProcessChannelMode(QProcess::SeparateChannels);
    m_other.start(QCoreApplication::applicationDirPath() + QStringLiteral("/undo_seat_child"),
                  {m_database, QStringLiteral("UNDO"), QStringLiteral("Seat B")});
    QVERIFY(m_other.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(m_other.canReadLine() || m_other.state() == QProcess::NotRunning, 30000);
    QCOMPARE(QString::fromUtf8(m_other.readLine()).trimmed(), QStringLiteral("ready"));

    // The two seats measure in turn: an area, a path and a count here; a path and a count there.
    m_prompts->answer(Prompts::Answer::Yes); // the area advice
    c.rbArea->click();
    for (const QPoint &p : {QPoint(100, 100), QPoint(500, 100), QPoint(500, 400), QPoint(100, 400)})
        click(p);
    const int area = m_w->FMultiLineObjCount;
    finish();
    QCOMPARE(m_prompts->messages().size(), 1); // the advice, nothing else
    m_prompts->clear();
    QVERIFY(other(QStringLiteral("path 600 100 800 100 800 300")).startsWith(QLatin1String("obj ")));
    c.rbPath->click();
    for (const QPoint &p : {QPoint(100, 500), QPoint(300, 500), QPoint(300, 700)})
        click(p);
    const int path = m_w->FMultiLineObjCount;
    finish();
    QVERIFY(other(QStringLiteral("count 900 500")).startsWith(QLatin1String("item ")));
    c.rbCount->click();
    click(QPoint(700, 600));
    c.rbOff->click();
    const int count = Db::scalar(QStringLiteral("Select Max(ItemID) From PlanItemGroup Where Description = 'Seat A' "
                                                "And ShapeType = 3"))
                          .toInt();
    QVERIFY(area > 0 && path > 0 && count > 0);
    QTRY_VERIFY_WITH_TIMEOUT(seesTheDatabase(), 10000);
    QVERIFY2(m_prompts->messages().isEmpty(), qPrintable(m_prompts->messages().join('|')));
    QVERIFY2(m_w->actions().acUndo->text().startsWith(QStringLiteral("Undo Count: Seat A")),
             qPrintable(m_w->actions().acUndo->text()));

    // Undone after the section was read again for the other seat's work: only this seat's
    // count goes, drawn and listed nowhere any more.
    const QStringList theirs = rowsOf(QStringLiteral("Seat B"));
    const QStringList mine = rowsOf(QStringLiteral("Seat A"));
    QCOMPARE(theirs.size(), 2 + 1 + 1 + 1); // a path's two segments, a marker, their groups
    undo();
    QCOMPARE(rowsOf(QStringLiteral("Seat B")), theirs);
    QCOMPARE(rowsOf(QStringLiteral("Seat A")).size(), mine.size() - 2);
    QVERIFY(seesTheDatabase());

    // The other seat adds a count; this seat reads the section again and redoes its own: the
    // very rows come back, once, beside the other seat's.
    QVERIFY(other(QStringLiteral("count 950 550")).startsWith(QLatin1String("item ")));
    QTRY_VERIFY_WITH_TIMEOUT(seesTheDatabase(), 10000);
    const QStringList theirsNow = rowsOf(QStringLiteral("Seat B"));
    QCOMPARE(theirsNow.size(), theirs.size() + 2);
    redo();
    QCOMPARE(rowsOf(QStringLiteral("Seat A")), mine);
    QCOMPARE(rowsOf(QStringLiteral("Seat B")), theirsNow);
    QVERIFY(seesTheDatabase());
    QCOMPARE(Db::scalar(QStringLiteral("Select Count(*) From PlanItemGroup Where ItemID = :ID"),
                        {{QStringLiteral("ID"), count}})
                 .toInt(),
             1);
    // A path being drawn here while the other seat writes: a point taken back after the
    // re-reading takes only this seat's segment.
    c.rbPath->click();
    for (const QPoint &p : {QPoint(100, 800), QPoint(300, 800), QPoint(300, 900)})
        click(p);
    const int drawing = m_w->FMultiLineObjCount;
    QVERIFY(other(QStringLiteral("count 1000 600")).startsWith(QLatin1String("item ")));
    QTRY_VERIFY_WITH_TIMEOUT(seesTheDatabase(), 10000);
    const QStringList theirsThen = rowsOf(QStringLiteral("Seat B"));
    m_w->UndoCommand(); // Backspace's step
    QCOMPARE(Db::scalar(QStringLiteral("Select Count(*) From PlanItem Where MultilineID = :N"),
                        {{QStringLiteral("N"), drawing}})
                 .toInt(),
             1);
    QCOMPARE(rowsOf(QStringLiteral("Seat B")), theirsThen);
    QVERIFY(seesTheDatabase());
    finish();
    QVERIFY2(m_w->actions().acUndo->text().startsWith(QStringLiteral("Undo Path: Seat A")),
             qPrintable(m_w->actions().acUndo->text()));
    undo();
    QCOMPARE(Db::scalar(QStringLiteral("Select Count(*) From PlanItem Where MultilineID = :N"),
                        {{QStringLiteral("N"), drawing}})
                 .toInt(),
             0);
    QCOMPARE(rowsOf(QStringLiteral("Seat A")), mine);

    // The other seat deletes this seat's path and cuts a piece out of its area.
    const QString groupOf = QStringLiteral("Select ID From PlanItemGroup Where ObjID = :N");
    const int pathGroup = Db::scalar(groupOf, {{QStringLiteral("N"), path}}).toInt();
    const int areaGroup = Db::scalar(groupOf, {{QStringLiteral("N"), area}}).toInt();
    const QString areaQty = Decimal::fromVariant(Db::scalar(QStringLiteral("Select Qty From PlanItemGroup Where ID = :ID"),
                                                            {{QStringLiteral("ID"), areaGroup}}))
                                .toString(4);
    QCOMPARE(other(QStringLiteral("delete %1").arg(pathGroup)), QStringLiteral("deleted"));
    QVERIFY(other(QStringLiteral("cut %1 200 200 300 200 300 300 200 300").arg(areaGroup))
                .startsWith(QLatin1String("obj ")));
    QVERIFY(Decimal::fromVariant(Db::scalar(QStringLiteral("Select Qty From PlanItemGroup Where ID = :ID"),
                                            {{QStringLiteral("ID"), areaGroup}}))
                .toString(4) != areaQty);
    QTRY_VERIFY_WITH_TIMEOUT(seesTheDatabase(), 10000);
    m_prompts->clear();

    // The count is still this seat's own, as it left it: it goes. The path and the area are
    // not: each is refused with the message, and everything stays as the other seat left it.
    undo();
    QVERIFY(m_prompts->messages().isEmpty());
    const QStringList left = state();
    QVERIFY2(m_w->actions().acUndo->text().startsWith(QStringLiteral("Undo Path: Seat A")),
             qPrintable(m_w->actions().acUndo->text()));
    undo();
    QCOMPARE(m_prompts->messages(), QStringList{TTakeoffUndo::changedElsewhereText(QStringLiteral("Path: Seat A"))});
    QCOMPARE(state(), left);
    undo();
    QCOMPARE(m_prompts->messages().last(), TTakeoffUndo::changedElsewhereText(QStringLiteral("Area: Seat A")));
    QCOMPARE(state(), left);
    QVERIFY(seesTheDatabase());

    // The stack goes on: the count can still be put back and taken away, as often as asked.
    QVERIFY(!m_w->actions().acUndo->isEnabled());
    QVERIFY2(m_w->actions().acRedo->text().startsWith(QStringLiteral("Redo Count: Seat A")),
             qPrintable(m_w->actions().acRedo->text()));
    for (int round = 0; round < 2; ++round) {
        redo();
        QCOMPARE(state().size(), left.size() + 2);
        QVERIFY(seesTheDatabase());
        undo();
        QCOMPARE(state(), left);
    }
    QCOMPARE(m_prompts->messages().size(), 2);
    QVERIFY2(m_prompts->unexpected.isEmpty(), qPrintable(m_prompts->unexpected.join('|')));
    m_other.write("quit\n");
    QVERIFY(m_other.waitForFinished(10000));
    QCOMPARE(m_other.exitCode(), 0);
}

QTEST_MAIN(TestUndoSeats)
#include "tst_undoseats.moc"
