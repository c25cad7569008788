/*
 * Tests for the TdmPlan take-off data module, run against a real database from TestDatabase. Rows
 * are seeded directly with Db::exec, and results are checked through count queries and the
 * module's own datasets. Before each test, init empties the six plan tables, re-adds projects P1
 * and P2, and makes a fresh TdmPlan. The environment, database and data-module connection are
 * built once and live for the whole run. The helpers add plans and sections as raw rows, and
 * open() selects a project, plan and section into the module. addItem and addObject go through the
 * module's add methods, so ids come from its own counter.
 */
#include "DataModuleConnection.h"
#include "LineDrawing.h"
#include "Db.h"
#include "PlanImage.h"
#include "ScriptedPrompts.h"
#include "SectionWatch.h"
#include "TdmPlan.h"
#include "TestDatabase.h"
#include "TestEnv.h"

#include <QtTest>

// The take-off data module on a real database: adding items and objects, finishing their
// quantities, deleting within one project, plan and section, and deleting a project.
class TestTdmPlan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void projectWithoutPlans();
    void nextItemIdsIncrease();
    void pathSegmentsShareOneGroup();
    void areaAndCutOutAreExact();
    void endOfMeasureCleanUp_data();
    void endOfMeasureCleanUp();
    void deletesStayInTheirScope_data();
    void deletesStayInTheirScope();
    void deleteProjectLeavesNothing();
    void openingFailureShowsItsText();
    void quantitiesShowThreeDecimals();
    void embeddedSeatListensToNothing();
    void insertedPlanReadsBack_data();
    void insertedPlanReadsBack();
    void failedInsertLeavesNothing_data();
    void failedInsertLeavesNothing();

private:
    int addPlan(const QString &project, const QString &name);
    int addSection(const QString &project, int plan, const QString &name);
    void open(const QString &project, int plan, int section);
    int addItem(int shape, int multi, const QString &qty, int itemNo = 1);
    int addObject(int shape, int multi, const QString &qty, int itemNo = 1, int removed = 0, int parent = 0);
    int count(const QString &table, const QString &where = "1=1");

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TDataModuleConnection> m_conn;
    std::unique_ptr<TdmPlan> m_plan;
};

void TestTdmPlan::initTestCase()
{
    // The environment is made first, then the database is connected before the data-module
    // connection is built. cleanupTestCase releases the connection and database in the opposite
    // order.
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>();
    m_db->connect();
    m_conn = std::make_unique<TDataModuleConnection>(false);
}

void TestTdmPlan::init()
{
    // Every plan table is emptied before each test, so the counts taken with count() see only rows
    // that test added.
    for (const char *t : {"PlanAss", "PlanItem", "PlanItemGroup", "PlanSection", "Plans", "PlanHeader"})
        Db::exec(QStringLiteral("Delete From %1").arg(QLatin1String(t)));
    // Both projects get the Client value 'Client'. failedInsertLeavesNothing reads that value back
    // to see that a step's update was undone.
    for (const char *p : {"P1", "P2"})
        Db::exec("Insert Into PlanHeader (Project, Client) Values (:P, 'Client')", {{"P", QString::fromLatin1(p)}});
    // A new module per test keeps datasets and selected ids from carrying over; cleanup drops it.
    m_plan = std::make_unique<TdmPlan>();
}

void TestTdmPlan::cleanup()
{
    m_plan.reset();
}

void TestTdmPlan::cleanupTestCase()
{
    m_conn.reset();
    m_db.reset();
}

int TestTdmPlan::addPlan(const QString &project, const QString &name)
{
    // SectionID is written as 0, the same value insertedPlanReadsBack expects on a plan made by
    // insertPlan.
    Db::exec("Insert Into Plans (Project, Description, SectionID) Values (:P, :D, 0)", {{"P", project}, {"D", name}});
    // Max(ID) is taken as the new row's id, which relies on the row just inserted having the
    // highest id.
    return Db::scalar("Select Max(ID) From Plans").toInt();
}

int TestTdmPlan::addSection(const QString &project, int plan, const QString &name)
{
    Db::exec("Insert Into PlanSection (Project, PlanID, Description) Values (:P, :Plan, :D)",
             {{"P", project}, {"Plan", plan}, {"D", name}});
    return Db::scalar("Select Max(ID) From PlanSection").toInt();
}

void TestTdmPlan::open(const QString &project, int plan, int section)
{
    m_plan->SelectHeader(project);
    // open sets the current plan and section on the module and then loads its items, groups and
    // assignments. The tests call it before adding or deleting, so qryDetail and qryItemGroup show
    // that place.
    m_plan->FPlanID = plan;
    m_plan->FPlanSectionID = section;
    m_plan->SelectPlanItems(project, plan, section);
    m_plan->SelectPlanItemGroups(project, plan, section);
    m_plan->SelectPlanAss(project, plan, section);
}

int TestTdmPlan::addItem(int shape, int multi, const QString &qty, int itemNo)
{
    TPlanItemData item;
    // Each new item takes its id from the module's counter, which nextItemIdsIncrease shows grows
    // by one per call.
    item.ID = m_plan->GetNextPlanItemID();
    item.Qty = Decimal::fromString(qty);
    item.ItemNo = itemNo;
    item.ShapeType = shape;
    item.MultiLineID = multi;
    item.Description = "item";
    item.UOM = "Metre";
    m_plan->AddPlanItem(item);
    return item.ID;
}

int TestTdmPlan::addObject(int shape, int multi, const QString &qty, int itemNo, int removed, int parent)
{
    const int id = addItem(shape, multi, qty, itemNo);
    // A non-zero multi-line id makes the group multiline (first argument 1), so all segments of
    // one path share it. The 1.5 passed here is what quantitiesShowThreeDecimals reads back as
    // COST.
    m_plan->AddPlanItemGroup(multi ? 1 : 0, "object", "UN1", id, multi, 0, shape, Decimal::fromString(qty),
                             Decimal::fromString("1.5"), Decimal::fromString("0.25"), removed, parent, "Metre");
    return id;
}

int TestTdmPlan::count(const QString &table, const QString &where)
{
    // table and where are pasted into the SQL text, so callers pass only literal names and
    // conditions.
    return Db::scalar(QStringLiteral("Select Count(*) From %1 Where %2").arg(table, where)).toInt();
}

void TestTdmPlan::projectWithoutPlans()
{
    m_plan->SelectHeader("P1");
    QCOMPARE(m_plan->FProject, QStringLiteral("P1"));
    m_plan->SelectPlans("P1");
    // With no plans in P1, SelectPlans leaves FPlanID at 0, and the sections of plan 0 leave
    // FPlanSectionID at 0.
    QCOMPARE(m_plan->FPlanID, 0);
    m_plan->SelectPlanSections("P1", m_plan->FPlanID);
    QCOMPARE(m_plan->FPlanSectionID, 0);
    m_plan->SelectHeader("nobody");
    QCOMPARE(m_plan->FProject, QString());
}

void TestTdmPlan::nextItemIdsIncrease()
{
    const int a = m_plan->GetNextPlanItemID();
    const int b = m_plan->GetNextPlanItemID();
    QVERIFY(a > 0);
    QCOMPARE(b, a + 1);
}

void TestTdmPlan::pathSegmentsShareOneGroup()
{
    const int plan = addPlan("P1", "Ground floor");
    const int section = addSection("P1", plan, "UnSpecified");
    open("P1", plan, section);
    // Three segments of path 7 with quantities that must add exactly: 1.2500 + 2.1250 + 0.0005 =
    // 3.3755.
    for (const char *q : {"1.2500", "2.1250", "0.0005"})
        addObject(1, 7, QString::fromLatin1(q), 1);
    QCOMPARE(count("PlanItem", "MultilineID = 7"), 3);
    QCOMPARE(count("PlanItemGroup", "ObjID = 7"), 1);
    QCOMPARE(count("PlanItemGroup", "ObjID = 7 And IsMultiline = 1"), 1);
    // rbPath totals the segments into the one group row. The 0.0005 survives, so the sum is kept
    // to four decimals, not rounded.
    m_plan->PopulatePlanItemGroups("rbPath");
    QCOMPARE(Decimal::fromVariant(Db::scalar("Select Qty From PlanItemGroup Where ObjID = 7")).toString(),
             QStringLiteral("3.3755"));
    QCOMPARE(m_plan->qryItemGroup.recordCount(), 1);
    QCOMPARE(m_plan->qryItemGroup.asDecimal("QTY").toString(), QStringLiteral("3.3755"));
    // Another tool writes nothing.
    Db::exec("Update PlanItemGroup Set Qty = 0 Where ObjID = 7");
    // After the quantity is zeroed by hand, rbLine must not rewrite the path group, so 0.0000 is
    // still read back.
    m_plan->PopulatePlanItemGroups("rbLine");
    QCOMPARE(Decimal::fromVariant(Db::scalar("Select Qty From PlanItemGroup Where ObjID = 7")).toString(),
             QStringLiteral("0.0000"));
}

void TestTdmPlan::areaAndCutOutAreExact()
{
    const int plan = addPlan("P1", "Roof");
    const int section = addSection("P1", plan, "UnSpecified");
    open("P1", plan, section);
    addObject(2, 1, "0", 1);
    TAreaResult area;
    area.Quantity = Decimal::fromString("10.5");
    // The area result's 10.5 is written into the group whose ObjID is 1.
    m_plan->PopulatePlanItemGroups("rbArea", &area);
    const int parent = Db::scalar("Select ID From PlanItemGroup Where ObjID = 1").toInt();
    QCOMPARE(Decimal::fromVariant(Db::scalar("Select Qty From PlanItemGroup Where ID = :I", {{"I", parent}})),
             Decimal::fromString("10.5"));

    // Object 2 is a cut-out (removed 1) under that parent group. Its 2.25 is taken off the parent:
    // 10.5 − 2.25 = 8.25.
    addObject(2, 2, "0", 2, 1, parent);
    TAreaResult cut;
    cut.Quantity = Decimal::fromString("2.25");
    cut.CutOut = true;
    cut.ParentGroupID = parent;
    m_plan->PopulatePlanItemGroups("rbArea", &cut);
    QCOMPARE(Db::scalar("Select Qty From PlanItemGroup Where ID = :I", {{"I", parent}}).toString(),
             QStringLiteral("8.25"));
    // The cut-out is hidden from the item grid.
    QCOMPARE(m_plan->qryItemGroup.recordCount(), 1);

    // Deleting the cut-out's items and group gives its 2.25 back, so the parent returns to 10.5.
    m_plan->DeletePlanItem(2, "MultilineID");
    m_plan->DeletePlanGroupItems(2, "ObjID");
    QCOMPARE(Decimal::fromVariant(Db::scalar("Select Qty From PlanItemGroup Where ID = :I", {{"I", parent}})),
             Decimal::fromString("10.5"));
    QCOMPARE(count("PlanItemGroup", "ObjID = 2"), 0);
}

void TestTdmPlan::endOfMeasureCleanUp_data()
{
    QTest::addColumn<QString>("qty");
    QTest::addColumn<bool>("kept");
    // The second item's quantity: 0.4 is kept after end-of-measure, while 0 is removed.
    QTest::newRow("0.4 survives") << "0.4" << true;
    QTest::newRow("zero is removed") << "0" << false;
}

void TestTdmPlan::endOfMeasureCleanUp()
{
    QFETCH(QString, qty);
    QFETCH(bool, kept);
    const int plan = addPlan("P1", "A");
    const int section = addSection("P1", plan, "UnSpecified");
    open("P1", plan, section);
    const int first = addItem(0, 0, "5", 1);
    const int id = addItem(0, 0, qty, 2);
    // rbLine's end-of-measure clean-up drops only the zero-quantity item. The first item of 5
    // always stays, so qryDetail holds 2 rows or 1.
    m_plan->PopulatePlanItemGroups("rbLine");
    QCOMPARE(count("PlanItem", QStringLiteral("ID = %1").arg(id)), kept ? 1 : 0);
    QCOMPARE(count("PlanItem", QStringLiteral("ID = %1").arg(first)), 1);
    QCOMPARE(m_plan->qryDetail.recordCount(), kept ? 2 : 1);
}

void TestTdmPlan::deletesStayInTheirScope_data()
{
    QTest::addColumn<bool>("path");
    QTest::newRow("path") << true;
    QTest::newRow("single item") << false;
}

void TestTdmPlan::deletesStayInTheirScope()
{
    QFETCH(bool, path);
    // Object number 2 (or item in its place) in four places: the one deleted and three others.
    const int planA = addPlan("P1", "A");
    const int planB = addPlan("P1", "B");
    const int planC = addPlan("P2", "A");
    const int secA1 = addSection("P1", planA, "S1");
    const int secA2 = addSection("P1", planA, "S2");
    const int secB = addSection("P1", planB, "S1");
    const int secC = addSection("P2", planC, "S1");
    struct Place {
        QString project;
        int plan, section;
    };
    // The four places differ in section only, in plan, and in project, so a delete that reaches
    // past any one scope shows up as a missing row.
    const QList<Place> places{{"P1", planA, secA1}, {"P1", planA, secA2}, {"P1", planB, secB}, {"P2", planC, secC}};
    QList<int> ids;
    for (const Place &p : places) {
        open(p.project, p.plan, p.section);
        // Path rows all use multi-line id 2, so the path case deletes by MultilineID and ObjID 2.
        // The single case deletes by the first item's ID and ItemID.
        ids << addObject(path ? 1 : 0, path ? 2 : 0, "3", 1);
        m_plan->AddPlanItemAssDetail(ids.last(), path ? 2 : 0, 5, Decimal::fromString("2"), Decimal(), "SP1", "Each",
                                     Decimal::fromString("3"));
    }
    // Reopens the first place. The deletes must touch only section secA1, even though id 2 exists
    // in all four places.
    open("P1", planA, secA1);
    if (path) {
        m_plan->DeletePlanItem(2, "MultilineID");
        m_plan->DeletePlanGroupItems(2, "ObjID");
    } else {
        m_plan->DeletePlanItem(ids.first(), "ID");
        m_plan->DeletePlanGroupItems(ids.first(), "ItemID");
    }
    // Exactly one of the four rows is gone from items, groups and assignments, and it is the one
    // in secA1.
    QCOMPARE(count("PlanItem"), 3);
    QCOMPARE(count("PlanItemGroup"), 3);
    QCOMPARE(count("PlanAss"), 3);
    QCOMPARE(count("PlanItem", QStringLiteral("SectionID = %1").arg(secA1)), 0);
    QCOMPARE(m_plan->qryDetail.recordCount(), 0);
    QCOMPARE(m_plan->qryItemGroup.recordCount(), 0);
}

void TestTdmPlan::deleteProjectLeavesNothing()
{
    const int plan = addPlan("P1", "A");
    const int section = addSection("P1", plan, "S");
    open("P1", plan, section);
    const int id = addObject(0, 0, "1");
    m_plan->AddPlanItemAssDetail(id, 0, 1, Decimal::fromString("1"), Decimal(), "SP1", "Each", Decimal::fromString("1"));
    const int other = addPlan("P2", "A");
    Db::exec("Insert Into PlanItemGroup (Project, PlanID, SectionID, Qty) Values ('P2', :P, 0, 1)", {{"P", other}});
    // CloseAll runs before DeleteProject. The P2 group row inserted by hand must survive the
    // delete of P1.
    m_plan->CloseAll();
    m_plan->DeleteProject("P1");
    for (const char *t : {"PlanAss", "PlanItem", "PlanItemGroup", "PlanSection", "Plans", "PlanHeader"})
        QCOMPARE(count(QString::fromLatin1(t), "Project = 'P1'"), 0);
    QCOMPARE(count("PlanHeader", "Project = 'P2'"), 1);
    QCOMPARE(count("PlanItemGroup", "Project = 'P2'"), 1);
}

void TestTdmPlan::openingFailureShowsItsText()
{
    // ScriptedPrompts records the messages the module would show, so the test can compare the
    // error text.
    ScriptedPrompts p;
    // A lost connection stands in for a failing server.
    Db::connection().close();
    bool thrown = false;
    try {
        m_plan->SelectPlans("P1");
    } catch (const std::exception &) {
        thrown = true;
    }
    // The connection is reopened before the checks, so a failing QVERIFY does not leave later
    // tests without a database.
    QVERIFY(Db::connection().open());
    QVERIFY(thrown);
    QCOMPARE(p.messages(), QStringList{"Error Opening Plans"});
}

void TestTdmPlan::quantitiesShowThreeDecimals()
{
    const int plan = addPlan("P1", "A");
    const int section = addSection("P1", plan, "S");
    open("P1", plan, section);
    addObject(0, 0, "12.5");
    Dataset &g = m_plan->qryItemGroup;
    // Values are read through the dataset's display data: QTY 12.5 shows as 12.500 and COST 1.5 as
    // 1.500.
    QCOMPARE(g.data(g.index(0, g.columnOfField("QTY"))).toString(), QStringLiteral("12.500"));
    QCOMPARE(g.data(g.index(0, g.columnOfField("COST"))).toString(), QStringLiteral("1.500"));
}

// The embedded engine (one seat) delivers no events: the watch stays idle, subscribes to
// nothing, and the section is never read again on its account.
void TestTdmPlan::embeddedSeatListensToNothing()
{
    const int plan = addPlan("P1", "Roof");
    const int section = addSection("P1", plan, "UnSpecified");
    open("P1", plan, section);
    // On the embedded engine the watch reports itself unavailable, and after watch(section) its
    // sectionId stays 0.
    QVERIFY(!TSectionWatch::available());
    TSectionWatch watch(*m_plan);
    int told = 0;
    connect(&watch, &TSectionWatch::changedElsewhere, this, [&] { ++told; });
    watch.watch(section);
    QCOMPARE(watch.sectionId(), 0);
    addObject(1, 7, "3.5");
    // Waits 300 ms so any event would have had time to arrive before check() and the counter are
    // read.
    QTest::qWait(300);
    QVERIFY(!watch.check());
    QCOMPARE(told, 0);
}

// A little over a megabyte as a bitmap: two pieces of the stored stream.
static QImage smallDrawing()
{
    // 701 × 503 pixels at four bytes each is 1,410,212 bytes.
    return lineDrawing(701, 503);
}

// A new plan written while its image is compressed: the row, its first section and the image
// as stored by the import read back; text bound as UTF-8 arrives as typed. Inside an enclosing
// step the plan is written in that step's transaction.
void TestTdmPlan::insertedPlanReadsBack_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("section");
    QTest::addColumn<bool>("inStep");
    QTest::newRow("with its section") << "Ground floor" << "UnSpecified" << false;
    // Covers characters outside Latin-1, including a CJK character, in both the plan and section
    // text.
    QTest::newRow("non-ASCII text") << QString::fromUtf8("Étage 2 – Ω ß 東") << QString::fromUtf8("Zone Ü") << false;
    QTest::newRow("no section") << "Roof" << QString() << false;
    QTest::newRow("inside a step") << "Basement" << "UnSpecified" << true;
}

void TestTdmPlan::insertedPlanReadsBack()
{
    QFETCH(QString, description);
    QFETCH(QString, section);
    QFETCH(bool, inStep);
    m_plan->SelectHeader("P2");
    const QImage image = smallDrawing();
    auto insert = [&] {
        // encodeTo hands each compressed piece to write as it is produced, so the image is
        // streamed into the row, not built in full first.
        return m_plan->insertPlan(
            description, 150, [&](const auto &write) { PlanImage::encodeTo(image, write); }, section);
    };
    // Run inside Db::writeStep or alone; either way, no transaction may remain open afterwards.
    const int plan = inStep ? Db::writeStep(insert) : insert();
    QVERIFY(plan > 0);
    QVERIFY(!Db::inTransaction());
    QSqlQuery q = Db::exec("Select Project, Description, ScreenScale, Calibrated, Rotation, SectionID, IMG From "
                           "Plans Where ID = :ID",
                           {{"ID", plan}});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("P2"));
    QCOMPARE(q.value(1).toString(), description);
    QCOMPARE(q.value(2).toDouble(), 150.0);
    QCOMPARE(q.value(3).toInt(), 0);
    QCOMPARE(q.value(4).toDouble(), 0.0);
    QCOMPARE(q.value(5).toInt(), 0);
    const QByteArray blob = q.value(6).toByteArray();
    // The streamed bytes must equal PlanImage::encode of the same image, and they must decode back
    // to the same pixels.
    QVERIFY(blob == PlanImage::encode(image));
    QCOMPARE(PlanImage::decode(blob), image);
    QCOMPARE(m_plan->readPlanImage(plan), blob);
    QSqlQuery s = Db::exec("Select Project, Description From PlanSection Where PlanID = :ID", {{"ID", plan}});
    // An empty section name means no section row is written for the plan.
    if (section.isEmpty()) {
        QVERIFY(!s.next());
    } else {
        QVERIFY(s.next());
        QCOMPARE(s.value(0).toString(), QStringLiteral("P2"));
        QCOMPARE(s.value(1).toString(), section);
        QVERIFY(!s.next());
    }
}

// A failure part-way (the image cannot be made, the plan row or the section is refused) leaves
// neither a plan nor a section, passes the reason on, and leaves the connection usable; inside
// a step the step loses the plan with the rest of its work.
void TestTdmPlan::failedInsertLeavesNothing_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("inStep");
    QTest::addColumn<QString>("reason");
    QTest::newRow("image fails part-way") << "image" << false << "Out of memory";
    QTest::newRow("plan row refused") << "plan" << false << "truncation";
    QTest::newRow("section refused") << "section" << false << "truncation";
    QTest::newRow("image fails, inside a step") << "image" << true << "Out of memory";
    QTest::newRow("section refused, inside a step") << "section" << true << "truncation";
}

void TestTdmPlan::failedInsertLeavesNothing()
{
    QFETCH(QString, failure);
    QFETCH(bool, inStep);
    QFETCH(QString, reason);
    m_plan->SelectHeader("P1");
    const QImage image = smallDrawing();
    const QString tooLong(51, QLatin1Char('x')); // the columns hold 50
    int writes = 0;
    auto insert = [&] {
        return m_plan->insertPlan(
            failure == "plan" ? tooLong : QStringLiteral("Plan"), 100,
            [&](const auto &write) {
                PlanImage::encodeTo(image, [&](const char *data, size_t n) {
                    // The third piece throws after two pieces were already written, so the failure
                    // lands part-way through the image.
                    if (failure == "image" && ++writes == 3)
                        throw AppError(QStringLiteral("Out of memory"));
                    write(data, n);
                });
            },
            failure == "section" ? tooLong : QStringLiteral("UnSpecified"));
    };
    try {
        if (inStep)
            Db::writeStep([&] {
                // This update shares the step's transaction. The Client check below shows it was
                // rolled back with the plan.
                Db::exec("Update PlanHeader Set Client = 'changed' Where Project = 'P1'");
                insert();
            });
        else
            insert();
        // Reached only if insertPlan returned normally, meaning the failure was not passed on.
        QFAIL("the failure was not passed on");
    } catch (const AppError &e) {
        QVERIFY2(e.message().contains(reason, Qt::CaseInsensitive), qPrintable(e.message()));
    }
    QVERIFY(!Db::inTransaction());
    QCOMPARE(count("Plans"), 0);
    QCOMPARE(count("PlanSection"), 0);
    QCOMPARE(Db::scalar("Select Client From PlanHeader Where Project = 'P1'").toString(), QStringLiteral("Client"));
    // Nothing is left open: the next plan goes in.
    QVERIFY(m_plan->insertPlan("Next", 100, PlanImage::encode(image)) > 0);
    QCOMPARE(count("Plans"), 1);
}

QTEST_GUILESS_MAIN(TestTdmPlan)
#include "tst_tdmplan.moc"
