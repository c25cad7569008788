/*
 * Drives TMeasuring with simulated mouse presses and releases on a real PlanView, backed by a real
 * TdmPlan and test database, and checks the PlanItem, PlanItemGroup and PlanAss rows stored and
 * the objects drawn. initTestCase connects once and creates the triggers the failure cases need.
 * init empties the tables, inserts one project, plan and section, opens the data module on them
 * and puts a 3000 x 2000 white image in a 900 x 700 view. It then routes the view's mouse signals
 * to TMeasuring, collecting AppError messages in m_errors instead of letting them escape. Each
 * test sets the host's entry fields, chooses a tool, clicks in viewport pixels and reads rows back
 * through helpers whose column names are upper-cased. cleanup fails the test on unexpected prompts
 * and destroys the measuring before the host, view and data module it refers to.
 */
#include "AppError.h"
#include "DataModuleConnection.h"
#include "Db.h"
#include "Measuring.h"
#include "PlanView.h"
#include "ScriptedPrompts.h"
#include "TakeoffChild.h"
#include "TdmPlan.h"
#include "TestDatabase.h"
#include "TestEnv.h"

#include <QScrollBar>
#include <QSqlRecord>
#include <QtTest>

#include <functional>

namespace
{

// The window as the measuring sees it, with a real plan view and a real take-off data module.
class TestHost final : public TakeoffChild::Host
{
public:
    using TakeoffChild::Host::Host;

    // Returns whatever the test's kitRows gives, or 0 rows when none is set. Tests use it to add
    // PlanAss rows, or to throw inside a store.
    int storeKitComponents(int kitId, int itemId, int objId, const Decimal &planQty) override
    {
        return kitRows ? kitRows(kitId, itemId, objId, planQty) : 0;
    }
    // Only records the pixel length it is handed, so calibrationRunInsteadOfItem can compare it
    // with the drag's length.
    void Calibrate(double pixels) override { calibrationRuns << pixels; }
    // Records each selection, then forwards it so the base Host still acts on it;
    // pathOfThreeClicks reads the list.
    void selectTool(TTool tool) override
    {
        selected << tool;
        Host::selectTool(tool);
    }

    // Set per test and cleared with nullptr; the lambdas capture the test's locals or this, so
    // they must not outlive the test.
    std::function<int(int, int, int, const Decimal &)> kitRows;
    QList<double> calibrationRuns;
    QList<TTool> selected;
};

// Manual scale: `perHundred` image pixels for 100 units on every axis.
TPlanCalibration byHand(double perHundred)
{
    // The factor is perHundred image pixels per 100 units. byHand(100) gives one unit per image
    // pixel, and byHand(1000) gives one unit per ten pixels, so a 100 x 100 pixel area measures
    // 100.
    TPlanCalibration c;
    c.FCalibrationFactorX = c.FCalibrationFactorY = c.FCalibrationFactorXY = perHundred;
    c.FCalibratedX = c.FCalibratedY = c.FUseCalibration = true;
    c.indicator = TCalibrationIndicator::Calibrated;
    return c;
}

// Four decimal places let quantities be compared as strings: sqrt(10016) comes out as "100.0800".
QString dec(const QVariant &v)
{
    return Decimal::fromVariant(v).toString(4);
}

using Row = QVariantMap;

// Copies each result record into a map keyed by the upper-cased field name, so r["QTY"] works
// whatever case the driver reports. Rows keep the query's order, and an empty result gives an
// empty list.
QList<Row> rows(const QString &sql, const QVariantMap &params = {})
{
    QList<Row> out;
    QSqlQuery q = Db::exec(sql, params);
    while (q.next()) {
        Row r;
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            r.insert(rec.fieldName(i).toUpper(), q.value(i));
        out << r;
    }
    return out;
}

// Ordered by ItemNo and then ID, so a path's segments come in the order they were stored and
// it.last() is the newest item.
QList<Row> items()
{
    return rows(QStringLiteral("Select * From PlanItem Order By ItemNo, ID"));
}

// Ordered by ID, so g[0] is the group stored first and g[1] a later object's.
QList<Row> groups()
{
    return rows(QStringLiteral("Select * From PlanItemGroup Order By ID"));
}

} // namespace

// The measuring tools driven through the real plan view with the mouse, checked against the
// PlanItem and PlanItemGroup rows they store and the objects they draw.
class TestMeasuring : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void lines_data();
    void lines();
    void lineWithoutScaleIsRefused();
    void markers_data();
    void markers();
    void markerDepths_data();
    void markerDepths();
    void zeroQuantityItemGoesWhole();
    void descriptions_data();
    void descriptions();
    void pathOfThreeClicks();
    void chainKeepsItsPlaceThroughZoomAndScroll();
    void areas_data();
    void areas();
    void areaOfManyCorners();
    void switchingFromPathToArea();
    void finishingWithNothingDrawnLeavesOtherObjects_data();
    void finishingWithNothingDrawnLeavesOtherObjects();
    void calibrationRunInsteadOfItem();
    void rightPressDeletes_data();
    void rightPressDeletes();
    void pressOnObjectSelectsAndMeasures();
    void cutOut();
    void cutOutOnlyFromAnArea();
    void failedStoreLeavesNothing_data();
    void failedStoreLeavesNothing();
    void failedDeleteKeepsTheObject_data();
    void failedDeleteKeepsTheObject();

private:
    void openSection();
    void choose(TTool tool);
    void press(QPoint at, Qt::MouseButton button = Qt::LeftButton);
    void release(QPoint at, Qt::MouseButton button = Qt::LeftButton);
    // A click presses and releases at the same point. A drag sends no move events between its two
    // ends, so the tools see only the press and the release.
    void click(QPoint at) { press(at), release(at); }
    void drag(QPoint from, QPoint to) { press(from), release(to); }
    void rightPress(QPoint at) { press(at, Qt::RightButton), release(at, Qt::RightButton); }
    // Ends a path or area as a move to another tool's button does, then chooses that tool.
    void switchTo(TTool tool);
    // Area of a rectangle of image pixels at the view's zoom, drawn as four clicks and finished.
    void drawRectangle(QRect image);

    // The environment, database and connection live for the whole run. Everything from m_prompts
    // down is rebuilt by init for each test function and data row.
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TDataModuleConnection> m_conn;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<TdmPlan> m_dm;
    std::unique_ptr<PlanView> m_view;
    std::unique_ptr<TestHost> m_host;
    std::unique_ptr<TMeasuring> m_measuring;
    QStringList m_errors; // failures that reached the window
    // IDs of the Plans and PlanSection rows init inserts; openSection and the checks on SECTIONID
    // use them.
    int m_plan = 0;
    int m_section = 0;
};

void TestMeasuring::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->isValid(), qPrintable(m_db->errorString()));
    QVERIFY2(m_db->connect(), qPrintable(m_db->errorString()));
    // Created after connect has succeeded; the data module made in init works through this
    // connection.
    m_conn = std::make_unique<TDataModuleConnection>(false);
    // A group row the database refuses, for the failure cases.
    Db::exec(QStringLiteral("Create Exception E_NO_GROUP 'group refused'"));
    // Refuses to insert a group described 'refuse the group'. The row of the same name in
    // failedStoreLeavesNothing uses it to make the group step of a store fail.
    Db::exec(QStringLiteral("Create Trigger T_NO_GROUP For PlanItemGroup Before Insert As Begin If "
                            "(New.Description = 'refuse the group') Then Exception E_NO_GROUP; End"));
    // Lets a group described 'refuse the quantity' be inserted but refuses any later update to it.
    // A store that writes the group's quantity after inserting it therefore fails.
    Db::exec(QStringLiteral("Create Trigger T_NO_QTY For PlanItemGroup Before Update As Begin If "
                            "(Old.Description = 'refuse the quantity') Then Exception E_NO_GROUP; End"));
    // Refuses to delete a group only while a test asks it to, so the next test can clear the tables.
    Db::exec(QStringLiteral("Create Trigger T_KEEP For PlanItemGroup Before Delete As Begin If "
                            "(Old.Description = 'keep me' And rdb$get_context('USER_SESSION', 'KEEP') = '1') "
                            "Then Exception E_NO_GROUP; End"));
}

void TestMeasuring::init()
{
    // Clears the flag failedDeleteKeepsTheObject sets. Otherwise T_KEEP would refuse the 'keep me'
    // groups and the deletes below would fail.
    Db::scalar(QStringLiteral("Select rdb$set_context('USER_SESSION', 'KEEP', Null) From rdb$database"));
    // Item-level tables are emptied first and PlanHeader last, so each test starts with no rows at
    // all.
    for (const char *t : {"PlanAss", "PlanItem", "PlanItemGroup", "PlanSection", "Plans", "PlanHeader"})
        Db::exec(QStringLiteral("Delete From %1").arg(QLatin1String(t)));
    Db::exec(QStringLiteral("Insert Into PlanHeader (Project, Client) Values ('P', 'Client')"));
    Db::exec(QStringLiteral("Insert Into Plans (Project, Description, SectionID) Values ('P', 'Ground floor', 0)"));
    // Plans was just emptied, so Max(ID) is the row just inserted; the same holds for the section
    // below.
    m_plan = Db::scalar(QStringLiteral("Select Max(ID) From Plans")).toInt();
    Db::exec(QStringLiteral("Insert Into PlanSection (Project, PlanID, Description) Values ('P', :ID, 'UnSpecified')"),
             {{QStringLiteral("ID"), m_plan}});
    m_section = Db::scalar(QStringLiteral("Select Max(ID) From PlanSection")).toInt();
    m_prompts = std::make_unique<ScriptedPrompts>();
    m_errors.clear();

    // The data module must hold the section's datasets before the host and measuring are built on
    // it.
    m_dm = std::make_unique<TdmPlan>();
    openSection();

    m_view = std::make_unique<PlanView>();
    m_view->resize(900, 700);
    // The image is larger than the view at any zoom the tests use, so setScrollPosition can reach
    // the positions they ask for.
    QImage image(3000, 2000, QImage::Format_RGB32);
    image.fill(Qt::white);
    m_view->setImage(image);
    m_view->show();
    // Mouse events sent before the window is exposed may not reach the viewport.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));

    m_host = std::make_unique<TestHost>(*m_dm, *m_view);
    m_measuring = std::make_unique<TMeasuring>(*m_host);
    // The host keeps a pointer back to the measuring, set after both exist. cleanup resets the
    // measuring first.
    m_host->measuring = m_measuring.get();
    m_host->cal = byHand(100); // one unit per image pixel
    // Defaults every test starts from: a blue pen of width 2, snapping within 5 degrees, and the
    // description used when no database item is chosen.
    m_host->entry.pen = QPen(Qt::blue, 2);
    m_host->entry.snap = true;
    m_host->entry.snapAngle = 5;
    m_host->entry.source.descText = QStringLiteral("No database item selected");

    // The window's handlers: a failure is shown, never thrown into the event loop.
    auto guarded = [this](const std::function<void()> &f) {
        try {
            f();
        } catch (const AppError &e) {
            m_errors << e.message();
        }
    };
    TMeasuring *m = m_measuring.get();
    // Each handler copies the measuring pointer and the guard. The image-point argument of the
    // view's signals is ignored, and the measuring gets the view point.
    connect(m_view.get(), &PlanView::planMousePressed, this,
            [=](Qt::MouseButton b, Qt::KeyboardModifiers, QPoint v, QPointF) {
                guarded([&] { m->IPlanMouseDown(b, v); });
            });
    connect(
        m_view.get(), &PlanView::planMouseReleased, this,
        [=](Qt::MouseButton b, Qt::KeyboardModifiers, QPoint v, QPointF) { guarded([&] { m->IPlanMouseUp(b, v); }); });
    connect(m_view.get(), &PlanView::objectPressed, this,
            [=](TVexaControl *s, Qt::MouseButton b, Qt::KeyboardModifiers, QPoint v) {
                guarded([&] { m->objectPressed(s, b, v); });
            });
    connect(m_view.get(), &PlanView::objectReleased, this,
            [=](TVexaControl *s, Qt::MouseButton b, Qt::KeyboardModifiers, QPoint v) {
                guarded([&] { m->objectReleased(s, b, v); });
            });
    connect(m_view.get(), &PlanView::objectEntered, this,
            [=](TVexaControl *s) { guarded([&] { m->objectEntered(s); }); });
}

void TestMeasuring::cleanup()
{
    // Any prompt shown that no test scripted fails the test here. The check is skipped if no
    // prompts object exists.
    if (m_prompts)
        QVERIFY2(m_prompts->unexpected.isEmpty(), qPrintable(m_prompts->unexpected.join(QLatin1Char('|'))));
    // Reset in reverse dependency order: the measuring refers to the host, and the host to the
    // data module and view.
    m_measuring.reset();
    m_host.reset();
    m_view.reset();
    m_dm.reset();
    m_prompts.reset();
}

void TestMeasuring::cleanupTestCase()
{
    // The connection goes before the database it uses.
    m_conn.reset();
    m_db.reset();
}

// Opens header, plans, sections, items, groups and kit rows for project P, plan m_plan and section
// m_section. After this, qryDetail and qryItemGroup hold exactly the rows the tests store.
void TestMeasuring::openSection()
{
    m_dm->FProject = QStringLiteral("P");
    m_dm->SelectHeader(QStringLiteral("P"));
    m_dm->SelectPlans(QStringLiteral("P"));
    m_dm->SelectPlanSections(QStringLiteral("P"), m_plan);
    m_dm->SelectPlanItems(QStringLiteral("P"), m_plan, m_section);
    m_dm->SelectPlanItemGroups(QStringLiteral("P"), m_plan, m_section);
    m_dm->SelectPlanAss(QStringLiteral("P"), m_plan, m_section);
}

void TestMeasuring::choose(TTool tool)
{
    m_measuring->chooseTool(tool);
}

void TestMeasuring::switchTo(TTool tool)
{
    m_measuring->toolEntered();
    m_measuring->chooseTool(tool);
}

// Coordinates are viewport pixels. Tests that need image pixels convert them with the view's
// transform first.
void TestMeasuring::press(QPoint at, Qt::MouseButton button)
{
    QTest::mousePress(m_view->viewport(), button, Qt::NoModifier, at);
}

void TestMeasuring::release(QPoint at, Qt::MouseButton button)
{
    QTest::mouseRelease(m_view->viewport(), button, Qt::NoModifier, at);
}

void TestMeasuring::drawRectangle(QRect image)
{
    // QRect::right() is left + width - 1, so the far corners use right() + 1 and bottom() + 1.
    // QRect(100, 100, 100, 100) gives (100, 100), (200, 100), (200, 200) and (100, 200): an area
    // of 10000 at one unit a pixel.
    const TViewTransform t = m_view->transform();
    for (const QPoint &corner :
         {image.topLeft(), QPoint(image.right() + 1, image.top()), QPoint(image.right() + 1, image.bottom() + 1),
          QPoint(image.left(), image.bottom() + 1)})
        click(t.imageToViewPoint(corner));
}

// --- Line ------------------------------------------------------------------------------------------

void TestMeasuring::lines_data()
{
    QTest::addColumn<bool>("snap");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QPoint>("scroll");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("stored"); // PositionX, PositionY, Width, Height
    QTest::addColumn<QLine>("local");  // StartPoint and EndPoint, image pixels
    QTest::addColumn<QSize>("drawn");  // LineLength, DropLength: the view box
    QTest::addColumn<QString>("qty");

    // Within 2.29 degrees of level: drawn level, one pen high; the quantity is the run as drawn.
    QTest::newRow("snapped level") << true << 100 << QPoint() << QPoint(100, 100) << QPoint(200, 104)
                                   << QRect(100, 100, 100, 2) << QLine(0, 0, 100, 0) << QSize(100, 2) << "100.0800";
    // atan(20/100) is about 11.3 degrees, beyond the snap angle, so the end stays at (200, 120)
    // and the quantity is sqrt(100² + 20²) = 101.9804.
    QTest::newRow("11.3 degrees stays") << true << 100 << QPoint() << QPoint(100, 100) << QPoint(200, 120)
                                        << QRect(100, 100, 100, 20) << QLine(0, 0, 100, 20) << QSize(100, 20)
                                        << "101.9804";
    // Snap off. A vertical run has no width, so its box is the pen's 2 pixels wide, and the
    // quantity is the plain 50.
    QTest::newRow("upright, box as wide as the pen")
        << false << 100 << QPoint() << QPoint(100, 100) << QPoint(100, 150) << QRect(100, 100, 2, 50)
        << QLine(0, 0, 0, 50) << QSize(2, 50) << "50.0000";
    // The box starts at the smaller corner (200, 150), and the start point lies at (100, 50)
    // inside it. The quantity is sqrt(100² + 50²) = 111.8034.
    QTest::newRow("drawn up and left") << false << 100 << QPoint() << QPoint(300, 200) << QPoint(200, 150)
                                       << QRect(200, 150, 100, 50) << QLine(100, 50, 0, 0) << QSize(100, 50)
                                       << "111.8034";
    // At 200 % scrolled by (100, 40): stored in image pixels, measured at half the view pixels.
    QTest::newRow("zoomed and scrolled") << true << 200 << QPoint(100, 40) << QPoint(100, 100) << QPoint(300, 104)
                                         << QRect(100, 70, 100, 1) << QLine(0, 0, 100, 0) << QSize(200, 2)
                                         << "100.0200";
}

void TestMeasuring::lines()
{
    QFETCH(bool, snap);
    QFETCH(int, zoom);
    QFETCH(QPoint, scroll);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QRect, stored);
    QFETCH(QLine, local);
    QFETCH(QSize, drawn);
    QFETCH(QString, qty);
    // Zoom is set before scrolling. The check confirms the view accepted the scroll, since the
    // expected image positions depend on it.
    m_view->setZoomPercent(zoom);
    m_view->setScrollPosition(scroll);
    QCOMPARE(m_view->scrollPosition(), scroll);
    m_host->entry.snap = snap;
    // Cost, fit and unit of measure are copied to the item row unchanged; they are checked further
    // down.
    m_host->entry.cost = Decimal::fromString(QStringLiteral("2.5"));
    m_host->entry.fit = Decimal::fromString(QStringLiteral("0.25"));
    m_host->entry.uom = QStringLiteral("Metre");
    choose(TTool::Line);
    drag(from, to);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('|')));

    const QList<Row> it = items();
    QCOMPARE(it.size(), 1);
    const Row &r = it[0];
    // The numbers a Line stores: shape type 0, line type 1 and no multi-line ID. ItemNo 1 because
    // the section is empty.
    QCOMPARE(r["SHAPETYPE"].toInt(), 0);
    QCOMPARE(r["LINETYPE"].toInt(), 1);
    QCOMPARE(r["MULTILINEID"].toInt(), 0);
    QCOMPARE(r["ITEMNO"].toInt(), 1);
    QCOMPARE(r["SECTIONID"].toInt(), m_section);
    QCOMPARE(dec(r["QTY"]), qty);
    QCOMPARE(QRect(r["POSITIONX"].toInt(), r["POSITIONY"].toInt(), r["WIDTH"].toInt(), r["HEIGHT"].toInt()), stored);
    QCOMPARE(QLine(r["STARTPOINTX"].toInt(), r["STARTPOINTY"].toInt(), r["ENDPOINTX"].toInt(), r["ENDPOINTY"].toInt()),
             local);
    QCOMPARE(QSize(r["LINELENGTH"].toInt(), r["DROPLENGTH"].toInt()), drawn);
    QCOMPARE(r["STROKEBRUSHTHICKNESS"].toInt(), 2);
    QCOMPARE(r["STROKEBRUSHCOLOR"].toInt(), 0xFF0000); // blue as the old colour integer
    QCOMPARE(r["STROKEFILLCOLOR"].toInt(), 0xFF0000);
    QCOMPARE(dec(r["COST"]), QStringLiteral("2.5000"));
    QCOMPARE(dec(r["FIT"]), QStringLiteral("0.2500"));
    QCOMPARE(r["UOM"].toString(), QStringLiteral("Metre"));

    const QList<Row> g = groups();
    QCOMPARE(g.size(), 1);
    // The single group points at the single item and carries the same quantity.
    QCOMPARE(g[0]["ITEMID"].toInt(), r["ID"].toInt());
    QCOMPARE(g[0]["ISMULTILINE"].toInt(), 0);
    QCOMPARE(dec(g[0]["QTY"]), qty);
    QCOMPARE(g[0]["DESCRIPTION"].toString(), QStringLiteral("No database item selected"));
    QCOMPARE(m_dm->qryItemGroup.recordCount(), 1); // the grid shows it

    // The drawn object is where the view put it, and re-created from its row it is the same.
    const TPlanObjects &o = m_view->objects();
    QCOMPARE(o.FLines.Count(), 1);
    const TVexaLine *line = o.FLines[0];
    QCOMPARE(line->Name, QStringLiteral("VexaLine_") + r["ID"].toString());
    QCOMPARE(line->Width(), drawn.width());
    QCOMPARE(line->Height(), drawn.height());
    QCOMPARE(line->Pen().width(), 2);
    QCOMPARE(line->Pen().color(), QColor(Qt::blue));
    QCOMPARE(o.FObjCount, 1);
    // Rebuilds a line from a row with the stored geometry and another ID through the same
    // transform. Matching bounds and end points show that the stored numbers reproduce what the
    // view drew.
    TPlanItemRow row;
    row.ID = 99;
    row.SHAPETYPE = 0;
    row.POSITIONX = stored.x(), row.POSITIONY = stored.y(), row.WIDTH = stored.width(), row.HEIGHT = stored.height();
    row.STARTPOINTX = local.x1(), row.STARTPOINTY = local.y1(), row.ENDPOINTX = local.x2(), row.ENDPOINTY = local.y2();
    TPlanObjects again;
    auto *reloaded = static_cast<TVexaLine *>(again.DrawShape(row, m_view->transform()));
    QCOMPARE(reloaded->BoundsRect().topLeft(), line->BoundsRect().topLeft());
    QCOMPARE(reloaded->StartView(), line->StartView());
    QCOMPARE(reloaded->EndView(), line->EndView());
}

void TestMeasuring::lineWithoutScaleIsRefused()
{
    // A default calibration has no scale, so a Line cannot measure. The user is told, nothing is
    // stored and drawing stops.
    m_host->cal = TPlanCalibration();
    choose(TTool::Line);
    drag(QPoint(100, 100), QPoint(300, 100));
    QCOMPARE(m_prompts->messages(), QStringList{CalibrationText::LineRefused});
    QVERIFY(items().isEmpty());
    QVERIFY(!m_measuring->FDrawing);
    // The other tools are not refused: a count still counts.
    choose(TTool::Count);
    click(QPoint(400, 400));
    QCOMPARE(items().size(), 1);
}

// --- Count and Drop --------------------------------------------------------------------------------

void TestMeasuring::markers_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QPoint>("scroll");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QRect>("shown");
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QString>("qty");
    // With circle size 12 the marker is 12 x 12 at the press point, in both view and image pixels.
    QTest::newRow("count at 100 %") << int(TTool::Count) << 100 << QPoint() << QPoint(50, 60) << QRect(50, 60, 12, 12)
                                    << QRect(50, 60, 12, 12) << "1.0000";
    // View (50, 60) at 200 % scrolled by (100, 40) is image ((50 + 100) / 2, (60 + 40) / 2) = (75,
    // 50). The size is stored as 12 image pixels and shown as 24 view pixels.
    QTest::newRow("count at 200 % scrolled") << int(TTool::Count) << 200 << QPoint(100, 40) << QPoint(50, 60)
                                             << QRect(50, 60, 24, 24) << QRect(75, 50, 12, 12) << "1.0000";
    // A Drop's quantity is the entry depth, 2.75, where a Count's is 1.
    QTest::newRow("drop takes the depth") << int(TTool::Drop) << 100 << QPoint() << QPoint(50, 60)
                                          << QRect(50, 60, 12, 12) << QRect(50, 60, 12, 12) << "2.7500";
}

void TestMeasuring::markers()
{
    QFETCH(int, tool);
    QFETCH(int, zoom);
    QFETCH(QPoint, scroll);
    QFETCH(QPoint, at);
    QFETCH(QRect, shown);
    QFETCH(QRect, stored);
    QFETCH(QString, qty);
    m_view->setZoomPercent(zoom);
    m_view->setScrollPosition(scroll);
    m_host->cal.FCircleSize = 12;
    m_host->entry.depth = 2.75;
    // With a pen of width 5 the marker's outline and stored thickness still come out as 2. The
    // pen's colour becomes the marker's fill.
    m_host->entry.pen = QPen(Qt::red, 5);
    choose(TTool(tool));
    // The marker stands where the button went down, wherever it comes up.
    drag(at, at + QPoint(30, 30));
    const QList<Row> it = items();
    QCOMPARE(it.size(), 1);
    // Drop stores shape type 4 and Count shape type 3, both with line type 0.
    QCOMPARE(it[0]["SHAPETYPE"].toInt(), tool == int(TTool::Drop) ? 4 : 3);
    QCOMPARE(it[0]["LINETYPE"].toInt(), 0);
    QCOMPARE(dec(it[0]["QTY"]), qty);
    QCOMPARE(it[0]["STROKEBRUSHTHICKNESS"].toInt(), 2);
    QCOMPARE(
        QRect(it[0]["POSITIONX"].toInt(), it[0]["POSITIONY"].toInt(), it[0]["WIDTH"].toInt(), it[0]["HEIGHT"].toInt()),
        stored);
    QCOMPARE(dec(groups().value(0)["QTY"]), qty);
    const TVexaCircle *c = m_view->objects().FCircles.Last();
    QVERIFY(c);
    QCOMPARE(c->BoundsRect(), shown);
    QCOMPARE(c->Brush().color(), QColor(Qt::red));
    QCOMPARE(c->Pen().width(), 2);
}

void TestMeasuring::descriptions_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<bool>("useDbItem");
    QTest::addColumn<int>("grid");
    QTest::addColumn<QString>("desc");
    QTest::addColumn<QString>("expected"); // %1 is the item's ID
    QTest::addColumn<QString>("un");
    QTest::addColumn<int>("kitId");
    const int none = int(TSelectedGrid::NoGridSelected);
    const QString noItem = QStringLiteral("No database item selected");
    // A Line with the default text keeps that text as its description.
    QTest::newRow("segment takes the Desc text") << int(TTool::Line) << true << none << noItem << noItem << "" << 0;
    // A Count ignores the default text and is named from the tool and its item ID, e.g.
    // Count_Item_12.
    QTest::newRow("marker never does") << int(TTool::Count) << true << none << noItem << "Count_Item_%1"
                                       << "" << 0;
    // With no database item and no typed text, a Drop is named from its tool and ID.
    QTest::newRow("no db item, no text") << int(TTool::Drop) << false << none << ""
                                         << "Drop_Item_%1"
                                         << "" << 0;
    // Typed text is taken as it is when no database item is used.
    QTest::newRow("no db item, typed text") << int(TTool::Path) << false << none << "Cable tray"
                                            << "Cable tray"
                                            << "" << 0;
    // With a part chosen and the text cleared, the description joins manufacturer, catalogue
    // number and part description with spaces, and the part's UN is stored too.
    QTest::newRow("part, Desc cleared") << int(TTool::Count) << true << int(TSelectedGrid::Part) << ""
                                        << "Acme CT100 Cable tie"
                                        << "UN-7" << 0;
    // An assembly keeps the typed text and stores its assembly ID 5 as the kit, with KIT set to 1.
    QTest::newRow("assembly keeps the typed text")
        << int(TTool::Area) << true << int(TSelectedGrid::Assembly) << "Wall, 2 coats"
        << "Wall, 2 coats"
        << "" << 5;
}

void TestMeasuring::descriptions()
{
    QFETCH(int, tool);
    QFETCH(bool, useDbItem);
    QFETCH(int, grid);
    QFETCH(QString, desc);
    QFETCH(QString, expected);
    QFETCH(QString, un);
    QFETCH(int, kitId);
    TItemSource &s = m_host->entry.source;
    s.useDbItem = useDbItem;
    s.grid = TSelectedGrid(grid);
    s.descText = desc;
    // Part and assembly fields are set for every row, so each row shows which of them the chosen
    // grid actually uses.
    s.partManDesc = QStringLiteral("Acme"), s.partCatalogue = QStringLiteral("CT100");
    s.partDescription = QStringLiteral("Cable tie"), s.partUN = QStringLiteral("UN-7");
    s.assemblyName = QStringLiteral("Wall"), s.assemblyID = 5;
    QList<int> kitItems;
    // Records the item ID for kit 5 and -1 for any other kit, and returns no rows. Each item of an
    // assembly must ask exactly once, for its own kit.
    m_host->kitRows = [&](int kit, int itemId, int, const Decimal &) {
        kitItems << (kit == 5 ? itemId : -1);
        return 0;
    };
    choose(TTool(tool));
    // A drag and then a click give every tool at least one stored item. The newest item is
    // checked, and the group against the first item's ID.
    drag(QPoint(100, 100), QPoint(200, 100));
    click(QPoint(200, 200));
    const QList<Row> it = items();
    QVERIFY(!it.isEmpty());
    const Row &r = it.last();
    // Substitutes the item's ID only where the expected text has a %1 placeholder.
    auto described = [&expected](const QVariant &id) {
        return expected.contains(QLatin1String("%1")) ? expected.arg(id.toInt()) : expected;
    };
    QCOMPARE(r["DESCRIPTION"].toString(), described(r["ID"]));
    QCOMPARE(r["UN"].toString(), un);
    QCOMPARE(r["KIT"].toInt(), kitId ? 1 : 0);
    QCOMPARE(r["KITID"].toInt(), kitId);
    const Row g = groups().value(0);
    QCOMPARE(g["DESCRIPTION"].toString(), described(it.first()["ID"]));
    QCOMPARE(g["UN"].toString(), un);
    QCOMPARE(g["KITID"].toInt(), kitId);
    // A kit's component rows are asked for with every item of it.
    QCOMPARE(kitItems.size(), kitId ? it.size() : 0);
    QVERIFY(!kitItems.contains(-1));
}

void TestMeasuring::markerDepths_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<double>("depth");
    QTest::addColumn<QString>("qty"); // empty: refused, nothing stored
    // A depth of 0 is refused, prompting kDropWithoutDepthText.
    QTest::newRow("drop of depth 0 is refused") << int(TTool::Drop) << 0.0 << QString();
    // A negative depth is not refused and is stored as the quantity, -1.5000.
    QTest::newRow("drop of a negative depth") << int(TTool::Drop) << -1.5 << "-1.5000";
    // A Count is 1 whatever the depth.
    QTest::newRow("count whatever the depth") << int(TTool::Count) << 0.0 << "1.0000";
}

// A Drop's quantity is its depth: with none it would measure nothing, so it is refused before
// anything is stored or drawn, and the user is told why.
void TestMeasuring::markerDepths()
{
    QFETCH(int, tool);
    QFETCH(double, depth);
    QFETCH(QString, qty);
    m_host->entry.depth = depth;
    choose(TTool(tool));
    click(QPoint(100, 100));
    // An empty qty marks the refused row. After the checks the depth is set to 3 and the same
    // click must then store a quantity of 3.
    if (qty.isEmpty()) {
        QCOMPARE(m_prompts->messages(), QStringList{kDropWithoutDepthText});
        QVERIFY(items().isEmpty());
        QVERIFY(groups().isEmpty());
        QCOMPARE(m_view->objects().FCircles.Count(), 0);
        QVERIFY(!m_measuring->FDrawing);
        // With a depth the next click measures.
        m_host->entry.depth = 3;
        click(QPoint(100, 100));
        qty = QStringLiteral("3.0000");
    }
    QCOMPARE(items().size(), 1);
    QCOMPARE(dec(items().first()["QTY"]), qty);
    QCOMPARE(dec(groups().value(0)["QTY"]), qty);
    QCOMPARE(m_view->objects().FCircles.Count(), 1);
}

// The end of a measure takes out a single item of quantity 0 (here a count set to 0 in the
// item grid): its group and its drawn object go with it, never the item alone.
void TestMeasuring::zeroQuantityItemGoesWhole()
{
    choose(TTool::Count);
    click(QPoint(100, 100));
    click(QPoint(200, 100));
    const int zero = items().last()["ID"].toInt();
    // Edits the second count as the item grid would, giving it an empty Decimal quantity,
    // description 'Nothing' and unit 'Each'.
    m_dm->EditPlanItem(zero, Decimal(), QStringLiteral("Nothing"), QString(), 0, 0, Decimal(), Decimal(),
                       QStringLiteral("Each"));
    // Choosing Path and then moving to Off ends a measure, and that end is what takes out the item
    // of quantity 0.
    choose(TTool::Path);
    switchTo(TTool::Off);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('|')));
    QCOMPARE(items().size(), 1);
    QCOMPARE(groups().size(), 1);
    QVERIFY(items().first()["ID"].toInt() != zero);
    QCOMPARE(groups().first()["ITEMID"].toInt(), items().first()["ID"].toInt());
    QCOMPARE(m_view->objects().FCircles.Count(), 1);
    QVERIFY(!m_view->objects().FindCircleByItemID(zero));
}

// --- Path ------------------------------------------------------------------------------------------

void TestMeasuring::pathOfThreeClicks()
{
    // The database hands out the numbers: the next one is above every number it gave so far.
    const int before = Db::scalar(QStringLiteral("SELECT NEXT VALUE FOR PLANOBJ_NO_GEN FROM RDB$DATABASE")).toInt();
    // Choosing a tool resets this to 0, and it stays 0 until the first segment is stored.
    m_host->multiLine = 6; // the last object's
    choose(TTool::Path);
    QCOMPARE(m_host->multiLine, 0); // not numbered until something of it is stored
    click(QPoint(100, 100));
    QVERIFY(items().isEmpty()); // the first click is a run of nothing
    QCOMPARE(m_host->multiLine, 0);
    // (100, 100) to (300, 103) is under a degree off level, so it is drawn level. The quantity is
    // sqrt(200² + 3²) = 200.0225, and the next run starts from the snapped end.
    click(QPoint(300, 103)); // drawn level: the next run starts at (300, 100)
    const int number = m_host->multiLine;
    QVERIFY2(number > before, qPrintable(QString::number(number)));
    QCOMPARE(m_measuring->startPoint(), QPointF(300, 100));
    // A vertical run of 150 from (300, 100); the path so far is 200.0225 + 150 = 350.0225.
    click(QPoint(300, 250));
    // Each segment brings the path's length so far along with it, so a session that ends
    // before the path does keeps what was measured; the end writes it once more.
    QCOMPARE(dec(groups().value(0)["QTY"]), QStringLiteral("350.0225"));
    // A right press on empty plan ends the path.
    rightPress(QPoint(800, 600));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('|')));

    QList<Row> it = items();
    QCOMPARE(it.size(), 2);
    QCOMPARE(dec(it[0]["QTY"]), QStringLiteral("200.0225"));
    // The second segment is stored from (300, 100), with a width of the pen's 2 pixels and a
    // height of 150.
    QCOMPARE(
        QRect(it[1]["POSITIONX"].toInt(), it[1]["POSITIONY"].toInt(), it[1]["WIDTH"].toInt(), it[1]["HEIGHT"].toInt()),
        QRect(300, 100, 2, 150));
    QCOMPARE(dec(it[1]["QTY"]), QStringLiteral("150.0000"));
    for (const Row &r : it) {
        QCOMPARE(r["SHAPETYPE"].toInt(), 1);
        QCOMPARE(r["MULTILINEID"].toInt(), number);
    }
    QList<Row> g = groups();
    QCOMPARE(g.size(), 1);
    QCOMPARE(g[0]["OBJID"].toInt(), number);
    QCOMPARE(g[0]["ISMULTILINE"].toInt(), 1);
    // The path's single group points at its first segment and carries the path number as OBJID.
    QCOMPARE(g[0]["ITEMID"].toInt(), it[0]["ID"].toInt());
    QCOMPARE(dec(g[0]["QTY"]), QStringLiteral("350.0225"));
    // The right press chose Off and the same tool again: a new path, numbered anew.
    QCOMPARE(m_host->selected, (QList<TTool>{TTool::Off, TTool::Path}));
    QCOMPARE(m_measuring->tool(), TTool::Path);
    QCOMPARE(m_host->multiLine, 0);
    // (-1, -1) means the new path has no point yet.
    QCOMPARE(m_measuring->endPoint(), QPointF(-1, -1));

    click(QPoint(100, 400));
    click(QPoint(200, 400));
    rightPress(QPoint(800, 600));
    g = groups();
    QCOMPARE(g.size(), 2);
    // The second path draws a new number and a group of its own, 100 long, and the first group
    // keeps 350.0225.
    QVERIFY(g[1]["OBJID"].toInt() > number);
    QCOMPARE(dec(g[1]["QTY"]), QStringLiteral("100.0000"));
    QCOMPARE(dec(g[0]["QTY"]), QStringLiteral("350.0225"));
}

void TestMeasuring::chainKeepsItsPlaceThroughZoomAndScroll()
{
    choose(TTool::Path);
    click(QPoint(100, 100)); // image (100, 100)
    // At 200 % scrolled by (60, 30), image (100, 100) shows at view (2·100 - 60, 2·100 - 30) =
    // (140, 170), and image (300, 100) at (540, 170).
    m_view->setZoomPercent(200);
    m_view->setScrollPosition(QPoint(60, 30));
    // Image (300, 100) is now at view (540, 170); the run starts where the first click was.
    QCOMPARE(m_measuring->startPoint(), QPointF(140, 170));
    click(QPoint(540, 170));
    const QList<Row> it = items();
    QCOMPARE(it.size(), 1);
    // The segment is stored in image pixels, 200 across. The 2-pixel pen at 200 % is 1 image pixel
    // high.
    QCOMPARE(
        QRect(it[0]["POSITIONX"].toInt(), it[0]["POSITIONY"].toInt(), it[0]["WIDTH"].toInt(), it[0]["HEIGHT"].toInt()),
        QRect(100, 100, 200, 1));
    QCOMPARE(dec(it[0]["QTY"]), QStringLiteral("200.0000"));
}

// --- Area ------------------------------------------------------------------------------------------

void TestMeasuring::areas_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QPoint>("scroll");
    QTest::addColumn<int>("zoomAfterTwo"); // 0: no change in the middle
    QTest::addColumn<double>("depth");
    QTest::addColumn<QString>("qty");
    // XY 100: one unit per image pixel; the rectangle is 200 x 100 image pixels.
    QTest::newRow("at 100 %") << 100 << QPoint() << 0 << 1.0 << "20000.0000";
    // Corners are placed through the transform, so the same 200 x 100 image rectangle gives 20000
    // at any zoom and scroll.
    QTest::newRow("the same feature at 200 %") << 200 << QPoint(50, 70) << 0 << 1.0 << "20000.0000";
    // The area is multiplied by the depth: 20000 × 0.2 = 4000.
    QTest::newRow("with a depth") << 100 << QPoint() << 0 << 0.2 << "4000.0000";
    // Zooming to 150 % after two corners must not change the result, since each later corner is
    // converted at the zoom then in force.
    QTest::newRow("zoomed in the middle") << 100 << QPoint() << 150 << 1.0 << "20000.0000";
}

void TestMeasuring::areas()
{
    QFETCH(int, zoom);
    QFETCH(QPoint, scroll);
    QFETCH(int, zoomAfterTwo);
    QFETCH(double, depth);
    QFETCH(QString, qty);
    m_view->setZoomPercent(zoom);
    m_view->setScrollPosition(scroll);
    m_host->entry.depth = depth;
    choose(TTool::Area);
    const QList<QPoint> corners{{100, 100}, {300, 100}, {300, 200}, {100, 200}};
    for (int i = 0; i < corners.size(); ++i) {
        if (i == 2 && zoomAfterTwo)
            m_view->setZoomPercent(zoomAfterTwo);
        // The transform is read at each click, so a zoom change in the middle is applied to the
        // later corners.
        click(m_view->transform().imageToViewPoint(corners[i]));
    }
    QCOMPARE(m_measuring->areaPoints().count(), 4);
    switchTo(TTool::Off); // Off ends the area
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('|')));

    const QList<Row> it = items();
    QCOMPARE(it.size(), 4); // three edges and the closing edge
    const Row &closing = it.last();
    // The closing edge runs from (100, 200) back to (100, 100): its box starts at (100, 100) and
    // is 100 high.
    QCOMPARE(QRect(closing["POSITIONX"].toInt(), closing["POSITIONY"].toInt(), closing["WIDTH"].toInt(),
                   closing["HEIGHT"].toInt())
                 .topLeft(),
             QPoint(100, 100));
    QCOMPARE(closing["HEIGHT"].toInt(), 100);
    for (const Row &r : it)
        QCOMPARE(r["SHAPETYPE"].toInt(), 2);
    const QList<Row> g = groups();
    QCOMPARE(g.size(), 1);
    QCOMPARE(g[0]["SHAPETYPE"].toInt(), 2);
    QCOMPARE(dec(g[0]["QTY"]), qty);
    // Ending the area clears its last point to (-1, -1), and the switch leaves the tool Off.
    QCOMPARE(m_measuring->areaLastPoint(), QPointF(-1, -1));
    QCOMPARE(m_measuring->tool(), TTool::Off);
}

void TestMeasuring::areaOfManyCorners()
{
    // 600 corners round a 300 x 300 square: every one counts.
    QList<QPoint> corners;
    // 150 corners per side, 600 in all, every 2 pixels along a square from 100 to 400. With
    // snapping off none is moved, and the enclosed area is 300 × 300 = 90000.
    for (int x = 100; x < 400; x += 2)
        corners << QPoint(x, 100);
    for (int y = 100; y < 400; y += 2)
        corners << QPoint(400, y);
    for (int x = 400; x > 100; x -= 2)
        corners << QPoint(x, 400);
    for (int y = 400; y > 100; y -= 2)
        corners << QPoint(100, y);
    QVERIFY(corners.size() > 501);
    m_host->entry.snap = false;
    choose(TTool::Area);
    for (const QPoint &c : corners)
        click(c);
    QCOMPARE(m_measuring->areaPoints().count(), corners.size());
    rightPress(QPoint(800, 600));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('|')));
    QCOMPARE(dec(groups().value(0)["QTY"]), QStringLiteral("90000.0000"));
}

void TestMeasuring::switchingFromPathToArea()
{
    choose(TTool::Path);
    click(QPoint(100, 100));
    // A single 150-long segment gives the path a number.
    click(QPoint(250, 100));
    const int path = m_host->multiLine;
    QVERIFY(path > 0);
    // Moving to the Area button ends the path, writing its 150, and clears the number for the
    // area.
    switchTo(TTool::Area);
    QCOMPARE(dec(groups().value(0)["QTY"]), QStringLiteral("150.0000"));
    QCOMPARE(m_host->multiLine, 0);
    // The area starts afresh: its first click draws nothing and its edges carry the new number.
    click(QPoint(400, 400));
    // The one item is still the path's segment; the area's first click stores nothing.
    QCOMPARE(items().size(), 1);
    click(QPoint(500, 400));
    // The corners (400, 400), (500, 400) and (500, 500) make a right triangle of 100 × 100 / 2 =
    // 5000.
    click(QPoint(500, 500));
    switchTo(TTool::Off);
    const QList<Row> g = groups();
    QCOMPARE(g.size(), 2);
    QVERIFY(g[1]["OBJID"].toInt() > path);
    // The area's group carries the number the host holds after the area was stored.
    QCOMPARE(g[1]["OBJID"].toInt(), m_host->multiLine);
    QCOMPARE(dec(g[1]["QTY"]), QStringLiteral("5000.0000"));
    QCOMPARE(dec(g[0]["QTY"]), QStringLiteral("150.0000"));
}

void TestMeasuring::finishingWithNothingDrawnLeavesOtherObjects_data()
{
    QTest::addColumn<int>("tool");
    QTest::newRow("a path of one click") << int(TTool::Path);
    QTest::newRow("an area of one click") << int(TTool::Area);
    QTest::newRow("an area of no click") << int(TTool::Area);
}

// The quantity written at the end of a measure belongs to the object just drawn; ending one
// that has nothing stored must not write over the object before it.
void TestMeasuring::finishingWithNothingDrawnLeavesOtherObjects()
{
    QFETCH(int, tool);
    choose(TTool::Area);
    // A 100 x 100 area of 10000 units is finished first; it is the object the later ending must
    // leave alone.
    drawRectangle(QRect(100, 100, 100, 100));
    switchTo(TTool::Off);
    QCOMPARE(dec(groups().value(0)["QTY"]), QStringLiteral("10000.0000"));
    choose(TTool(tool));
    // The third row chooses Area and ends it without any click.
    if (QByteArray(QTest::currentDataTag()) != "an area of no click")
        click(QPoint(500, 500));
    // The measure is ended twice, by a right press and then by a move to Off. Neither may touch
    // the first area's group or its four edges.
    rightPress(QPoint(800, 600));
    switchTo(TTool::Off);
    QCOMPARE(groups().size(), 1);
    QCOMPARE(dec(groups().value(0)["QTY"]), QStringLiteral("10000.0000"));
    QCOMPARE(items().size(), 4);
}

void TestMeasuring::calibrationRunInsteadOfItem()
{
    m_host->cal = TPlanCalibration();
    // The plan has no scale yet and an X calibration is in progress, so the Line drag goes to
    // Calibrate instead of being refused.
    m_host->cal.StartCalibrationX();
    choose(TTool::Line);
    drag(QPoint(100, 100), QPoint(400, 140));
    // The drag spans 300 across and 40 down: sqrt(300² + 40²) = sqrt(91600) pixels.
    QCOMPARE(m_host->calibrationRuns, QList<double>{std::sqrt(91600.0)});
    QVERIFY(items().isEmpty());
    QVERIFY(m_prompts->messages().isEmpty());
}

// --- The mouse on drawn objects --------------------------------------------------------------------

void TestMeasuring::rightPressDeletes_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QPoint>("hit");
    QTest::addColumn<QString>("question"); // %1 is the ID of the item pressed
    // On the second segment of the path: the question names that segment.
    QTest::newRow("a whole path") << int(TTool::Path) << true << QPoint(300, 200) << "Delete Path_Item_%1 ? ";
    QTest::newRow("a path, answered No") << int(TTool::Path) << false << QPoint(300, 200) << "Delete Path_Item_%1 ? ";
    QTest::newRow("a line") << int(TTool::Line) << true << QPoint(200, 100) << "Delete Line_Item_%1 ?";
    // (104, 104) lies within the marker placed by a click at (100, 100).
    QTest::newRow("a count") << int(TTool::Count) << true << QPoint(104, 104) << "Delete Count_Item_%1 ?";
}

void TestMeasuring::rightPressDeletes()
{
    QFETCH(int, tool);
    QFETCH(bool, yes);
    QFETCH(QPoint, hit);
    QFETCH(QString, question);
    // No database item and no text, so descriptions are built from the tool and ID, as the
    // questions expect.
    m_host->entry.source.useDbItem = false;
    m_host->entry.source.descText.clear();
    // Another path stays whatever happens.
    choose(TTool::Path);
    click(QPoint(100, 600));
    click(QPoint(300, 600));
    switchTo(TTool(tool));
    const int before = items().size();
    // The test expects the next item stored to get GetNextPlanItemID() + 1.
    const int first = m_dm->GetNextPlanItemID() + 1;
    if (tool == int(TTool::Line)) {
        drag(QPoint(100, 100), QPoint(300, 100));
    } else if (tool == int(TTool::Count)) {
        click(QPoint(100, 100));
    } else {
        click(QPoint(100, 100));
        click(QPoint(300, 100));
        click(QPoint(300, 300));
        click(QPoint(500, 300));
    }
    const int drawn = items().size() - before;
    const int shapes = m_view->objects().FLines.Count() + m_view->objects().FCircles.Count();
    m_prompts->answer(yes ? Prompts::Answer::Yes : Prompts::Answer::No);
    rightPress(hit);
    QCOMPARE(m_prompts->messages(), QStringList{question.arg(tool == int(TTool::Path) ? first + 1 : first)});
    QCOMPARE(m_prompts->shown.last().buttons, Prompts::Buttons::YesNo);
    // Yes deletes every item the object stored, not just the segment pressed, along with its group
    // and its drawn shapes. No keeps them all.
    QCOMPARE(items().size(), yes ? before : before + drawn);
    QCOMPARE(groups().size(), yes ? 1 : 2);
    QCOMPARE(m_view->objects().FLines.Count() + m_view->objects().FCircles.Count(), yes ? shapes - drawn : shapes);
    QCOMPARE(dec(groups().value(0)["QTY"]), QStringLiteral("200.0000"));
    // A right press on an object does not end the path being drawn.
    if (tool == int(TTool::Path) && !yes)
        QCOMPARE(m_measuring->endPoint(), QPointF(500, 300));
}

void TestMeasuring::pressOnObjectSelectsAndMeasures()
{
    choose(TTool::Count);
    click(QPoint(100, 100));
    choose(TTool::Path);
    click(QPoint(100, 300));
    click(QPoint(400, 300));
    // This builds a count at (100, 100), a path from (100, 300) to (400, 300) and a count at (600,
    // 100), giving three items and three groups.
    switchTo(TTool::Count);
    click(QPoint(600, 100));
    switchTo(TTool::Off);
    Dataset &g = m_dm->qryItemGroup;
    g.first();
    // Off: a press on an object selects its row; a path's segment selects the path's row.
    press(QPoint(250, 300));
    release(QPoint(250, 300));
    QCOMPARE(g.asInt("SHAPETYPE"), 1);
    // (104, 104) lies inside the first count, so its group row, shape type 3 with that count's
    // item ID, becomes current.
    press(QPoint(104, 104));
    release(QPoint(104, 104));
    QCOMPARE(g.asInt("SHAPETYPE"), 3);
    QCOMPARE(g.asInt("ITEMID"), items().first()["ID"].toInt());
    // Entering an object makes its item row current.
    QTest::mouseMove(m_view->viewport(), QPoint(250, 300));
    QCOMPARE(m_dm->qryDetail.asInt("SHAPETYPE"), 1);
    // With a tool, a press on an object measures: a count on a count.
    choose(TTool::Count);
    // With Count chosen, a press on a drawn count stores a new count at the press point: a fourth
    // item at x 104.
    click(QPoint(104, 104));
    QCOMPARE(items().size(), 4);
    QCOMPARE(items().last()["POSITIONX"].toInt(), 104);
}

// --- Cut-out ---------------------------------------------------------------------------------------

void TestMeasuring::cutOut()
{
    // At ten image pixels a unit, a 100 x 100 pixel area is 10 × 10 = 100 units.
    m_host->cal = byHand(1000); // ten image pixels a unit
    m_host->entry.source.useDbItem = false;
    m_host->entry.source.descText.clear();
    choose(TTool::Area);
    drawRectangle(QRect(100, 100, 100, 100));
    switchTo(TTool::Off);
    Dataset &g = m_dm->qryItemGroup;
    QVERIFY(g.locate(QStringLiteral("SHAPETYPE"), 2));
    const int parent = g.asInt("ID");
    QCOMPARE(g.asDecimal("QTY").toString(4), QStringLiteral("100.0000"));

    // Starts a cut-out from the current group row, which must be an area. The parent's ID and
    // quantity are recorded and Area is chosen.
    m_measuring->RemoveAreaWithinSelectedObjectClick();
    QCOMPARE(m_host->cut.FRemoveArea, 1);
    QCOMPARE(m_host->cut.FRemoveArea_ParentID, parent);
    QCOMPARE(m_host->cut.FRemoveArea_ParentQty.toString(4), QStringLiteral("100.0000"));
    QCOMPARE(m_measuring->tool(), TTool::Area);
    drawRectangle(QRect(120, 130, 40, 30)); // 1200 square pixels: 12 units
    // Ending the cut-out's area subtracts it from the parent and clears the cut-out state.
    rightPress(QPoint(800, 600));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('|')));
    QCOMPARE(m_host->cut.FRemoveArea, 0);

    const QList<Row> all = groups();
    QCOMPARE(all.size(), 2);
    // The parent nets to 100 - 12 = 88. The cut-out's own group holds 12, is flagged as a removed
    // area and points at its parent.
    QCOMPARE(dec(all[0]["QTY"]), QStringLiteral("88.0000"));
    QCOMPARE(dec(all[1]["QTY"]), QStringLiteral("12.0000"));
    QCOMPARE(all[1]["ISREMOVEDAREA"].toInt(), 1);
    QCOMPARE(all[1]["PARENTID"].toInt(), parent);
    for (const Row &r : rows(QStringLiteral("Select * From PlanItem Where IsRemovedArea = 1")))
        QCOMPARE(r["PARENTID"].toInt(), parent);
    // All four of the cut-out's edges are flagged and point at the parent.
    QCOMPARE(rows(QStringLiteral("Select * From PlanItem Where IsRemovedArea = 1")).size(), 4);
    QCOMPARE(g.recordCount(), 1); // the grid shows the area, net of the cut-out

    // Deleting the cut-out gives its area back.
    m_prompts->answer(Prompts::Answer::Yes);
    // (140, 130) lies on the cut-out's top edge, which runs along y = 130 from x 120 to 160.
    // Deleting it gives the parent back its 100, and only the parent's four edges remain.
    rightPress(QPoint(140, 130));
    QCOMPARE(m_prompts->messages().last().left(13), QStringLiteral("Delete Area_I"));
    QCOMPARE(groups().size(), 1);
    QCOMPARE(dec(groups().value(0)["QTY"]), QStringLiteral("100.0000"));
    QCOMPARE(items().size(), 4);
}

void TestMeasuring::cutOutOnlyFromAnArea()
{
    choose(TTool::Path);
    click(QPoint(100, 100));
    click(QPoint(200, 100));
    switchTo(TTool::Line);
    // The first group row, the path's, becomes current, so the cut-out is asked for on a non-area.
    QVERIFY(m_dm->qryItemGroup.first());
    m_measuring->RemoveAreaWithinSelectedObjectClick();
    QCOMPARE(m_prompts->messages(), QStringList{kNotAnAreaText});
    QCOMPARE(m_host->cut.FRemoveArea, 0);
    QCOMPARE(m_measuring->tool(), TTool::Line);
}

// --- Failures --------------------------------------------------------------------------------------

void TestMeasuring::failedStoreLeavesNothing_data()
{
    QTest::addColumn<QString>("desc");
    QTest::addColumn<bool>("kitFails");
    // A description of 151 characters, refused when the item row is stored.
    QTest::newRow("item refused") << QString(151, QLatin1Char('x')) << false;
    // The kit step adds a PlanAss row and then throws. That row must go back along with the item
    // and group.
    QTest::newRow("kit rows fail") << "Kit" << true;
    QTest::newRow("group refused") << "refuse the group" << false;
    QTest::newRow("path quantity refused") << "refuse the quantity" << false;
}

// Item, kit rows and group are stored together or not at all; a failure reaches the user and
// the next item stores as usual.
void TestMeasuring::failedStoreLeavesNothing()
{
    QFETCH(QString, desc);
    QFETCH(bool, kitFails);
    m_host->entry.source.useDbItem = false;
    m_host->entry.source.descText = desc;
    if (kitFails) {
        m_host->entry.source.useDbItem = true;
        m_host->entry.source.grid = TSelectedGrid::Assembly;
        m_host->entry.source.assemblyID = 3;
        // The explicit int return type lets a lambda whose only exit is a throw fit
        // std::function<int(...)>.
        m_host->kitRows = [this](int kit, int itemId, int objId, const Decimal &qty) -> int {
            m_dm->AddPlanItemAssDetail(itemId, objId, kit, Decimal::fromInt(2), Decimal(), QStringLiteral("UN1"),
                                       QStringLiteral("Each"), qty);
            throw AppError(QStringLiteral("no parts"));
        };
    }
    choose(TTool::Path);
    click(QPoint(100, 100));
    // The first click stores nothing, so the failure comes with the second, when the first segment
    // is stored.
    click(QPoint(200, 100));
    QCOMPARE(m_errors.size(), 1);
    if (kitFails)
        QCOMPARE(m_errors.first(), QStringLiteral("no parts"));
    QVERIFY(items().isEmpty());
    QVERIFY(groups().isEmpty());
    QVERIFY(rows(QStringLiteral("Select * From PlanAss")).isEmpty());
    QCOMPARE(m_view->objects().FLines.Count(), 0);
    QCOMPARE(m_view->objects().FObjCount, 0);
    // No edits may be left waiting in either dataset after the failure.
    QVERIFY(!m_dm->qryDetail.hasCachedChanges());
    QVERIFY(!m_dm->qryItemGroup.hasCachedChanges());

    // With the failure cleared, one more click and a right press store one item. Its group records
    // 200, and ItemNo starts at 1 again, so the failed store used up no numbering.
    m_host->kitRows = nullptr;
    m_host->entry.source.useDbItem = false;
    m_host->entry.source.descText = QStringLiteral("Cable");
    click(QPoint(300, 100));
    rightPress(QPoint(800, 600));
    QCOMPARE(items().size(), 1);
    QCOMPARE(dec(groups().value(0)["QTY"]), QStringLiteral("200.0000"));
    QCOMPARE(items().first()["ITEMNO"].toInt(), 1);
}

void TestMeasuring::failedDeleteKeepsTheObject_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<QPoint>("hit");
    QTest::newRow("a count") << int(TTool::Count) << QPoint(104, 104);
    // Same tool as "a count"; the body tells them apart by the data tag and gives this one kit
    // rows.
    QTest::newRow("a kit count") << int(TTool::Count) << QPoint(104, 104);
    QTest::newRow("a path") << int(TTool::Path) << QPoint(300, 200);
}

// A right press and Yes deletes an object's rows together: when the database refuses part of
// it, the item, its kit rows, its group and its drawn object all stay.
void TestMeasuring::failedDeleteKeepsTheObject()
{
    QFETCH(int, tool);
    QFETCH(QPoint, hit);
    m_host->entry.source.useDbItem = false;
    // 'keep me' is the description T_KEEP looks for, once the session flag is set.
    m_host->entry.source.descText = QStringLiteral("keep me");
    if (QByteArray(QTest::currentDataTag()) == "a kit count") {
        m_host->entry.source.useDbItem = true;
        m_host->entry.source.grid = TSelectedGrid::Assembly;
        m_host->entry.source.assemblyID = 3;
        // Adds two PlanAss rows per item and reports 2, so a refused delete has kit rows to keep.
        m_host->kitRows = [this](int kit, int itemId, int objId, const Decimal &qty) {
            for (const char *un : {"UN1", "UN2"})
                m_dm->AddPlanItemAssDetail(itemId, objId, kit, Decimal::fromInt(2), Decimal(), QLatin1String(un),
                                           QStringLiteral("Each"), qty);
            return 2;
        };
    }
    choose(TTool(tool));
    click(QPoint(100, 100));
    if (tool == int(TTool::Path)) {
        click(QPoint(300, 100));
        click(QPoint(300, 300));
    }
    // Moving to Off ends the path, so its quantity is written before the row snapshot is taken.
    switchTo(TTool::Off);
    const QList<Row> before = items();
    const QList<Row> groupsBefore = groups();
    const int kitRows = rows(QStringLiteral("Select * From PlanAss")).size();
    const int shapes = m_view->objects().FLines.Count() + m_view->objects().FCircles.Count();
    QVERIFY(!before.isEmpty());

    // From here T_KEEP refuses to delete the group; init clears the flag before the next test.
    Db::scalar(QStringLiteral("Select rdb$set_context('USER_SESSION', 'KEEP', '1') From rdb$database"));
    m_prompts->answer(Prompts::Answer::Yes);
    rightPress(hit);
    QCOMPARE(m_errors.size(), 1);
    // The item rows are compared whole, so no field may change, not just the count.
    QCOMPARE(items(), before);
    QCOMPARE(groups(), groupsBefore);
    QCOMPARE(rows(QStringLiteral("Select * From PlanAss")).size(), kitRows);
    QCOMPARE(m_view->objects().FLines.Count() + m_view->objects().FCircles.Count(), shapes);
    // The datasets must still show every row, not only the database.
    QCOMPARE(m_dm->qryDetail.recordCount(), before.size());
    QCOMPARE(m_dm->qryItemGroup.recordCount(), groupsBefore.size());
}

// Builds the test application's main, which runs each private slot in turn, with the _data slots
// supplying the rows.
QTEST_MAIN(TestMeasuring)
#include "tst_measuring.moc"
