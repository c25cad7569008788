/*
 * Tests how a line drawn between two view points, or a marker placed at one, becomes a box in view
 * pixels plus a stored copy in page coordinates, and which description, UN and kit an item takes
 * from its source. MakeLineGeometry sorts a run into case A to D by direction and snaps a run that
 * lies within the snap angle of level or upright. It then sizes the box with the pen width as the
 * thin side and places start and end inside it. The stored copy subtracts the scroll origin and
 * divides by zoom / 100, rounding halves to even. MakeCircleGeometry does the same for a square
 * marker box.
 */
#include "ItemAttributes.h"
#include "ShapeGeometry.h"

#include <QTest>

class TestShapeGeometry : public QObject
{
    Q_OBJECT
private slots:
    void line_data();
    void line();
    void lineStored_data();
    void lineStored();
    void marker_data();
    void marker();
    void attributes_data();
    void attributes();
};

void TestShapeGeometry::line_data()
{
    QTest::addColumn<QPointF>("p1");
    QTest::addColumn<QPointF>("p2");
    QTest::addColumn<bool>("snap");
    QTest::addColumn<int>("snapAngle");
    QTest::addColumn<int>("pen");
    // The case is compared as 'A' plus the enum value, so the case enum must run A, B, C, D from
    // 0.
    QTest::addColumn<char>("snapCase");
    QTest::addColumn<QPointF>("end");
    // A level or upright run is given a box as thin as the pen, for example QRect(100, 100, 100,
    // 2) for pen 2.
    QTest::addColumn<QRect>("box");
    QTest::addColumn<QPoint>("localStart");
    QTest::addColumn<QPoint>("localEnd");

    // Case A: to the right and down.
    QTest::newRow("2.3 deg drawn level") << QPointF(100, 100) << QPointF(200, 104) << true << 5 << 2 << 'A'
                                         << QPointF(200, 100) << QRect(100, 100, 100, 2) << QPoint(0, 0)
                                         << QPoint(100, 0);
    // atan(20 / 100) ≈ 11.3 degrees is above the 5 degree snap angle, so the end stays. By
    // contrast, atan(4 / 100) ≈ 2.3 degrees in the row before is within it, so that end moves to
    // the start's y.
    QTest::newRow("11.3 deg kept") << QPointF(100, 100) << QPointF(200, 120) << true << 5 << 2 << 'A'
                                   << QPointF(200, 120) << QRect(100, 100, 100, 20) << QPoint(0, 0) << QPoint(100, 20);
    // At 90 − 87.7 = 2.3 degrees from upright the run is within 5, so the end takes the start's x
    // and the box is pen-wide.
    QTest::newRow("87.7 deg drawn upright")
        << QPointF(100, 100) << QPointF(104, 200) << true << 5 << 2 << 'A' << QPointF(100, 200)
        << QRect(100, 100, 2, 100) << QPoint(0, 0) << QPoint(0, 100);
    // A snap angle of 0 turns snapping off even when the flag is set.
    QTest::newRow("snap ticked, no angle set")
        << QPointF(100, 100) << QPointF(200, 104) << true << 0 << 2 << 'A' << QPointF(200, 104)
        << QRect(100, 100, 100, 4) << QPoint(0, 0) << QPoint(100, 4);
    QTest::newRow("snap off") << QPointF(100, 100) << QPointF(200, 104) << false << 5 << 2 << 'A' << QPointF(200, 104)
                              << QRect(100, 100, 100, 4) << QPoint(0, 0) << QPoint(100, 4);
    // A 45 degree run is within 60 of both level and upright. Level wins, so the end goes to (200,
    // 100).
    QTest::newRow("wide snap angle: level first")
        << QPointF(100, 100) << QPointF(200, 200) << true << 60 << 2 << 'A' << QPointF(200, 100)
        << QRect(100, 100, 100, 2) << QPoint(0, 0) << QPoint(100, 0);
    // A slanted run in a box as thin as the pen is drawn level, or upright.
    QTest::newRow("slanted, pen-high box")
        << QPointF(100, 100) << QPointF(200, 101) << false << 5 << 2 << 'A' << QPointF(200, 101)
        << QRect(100, 100, 100, 2) << QPoint(0, 0) << QPoint(100, 0);
    // Likewise, a run 1 pixel wide gets a box 2 pixels wide with both local points at x 0, while
    // the end keeps x 101.
    QTest::newRow("slanted, pen-wide box")
        << QPointF(100, 100) << QPointF(101, 200) << false << 5 << 2 << 'A' << QPointF(101, 200)
        << QRect(100, 100, 2, 100) << QPoint(0, 0) << QPoint(0, 100);
    // Case B: to the right and up (upright tested first).
    QTest::newRow("B slanted") << QPointF(100, 200) << QPointF(200, 100) << true << 5 << 2 << 'B' << QPointF(200, 100)
                               << QRect(100, 100, 100, 100) << QPoint(0, 100) << QPoint(100, 0);
    // The start is the lower point on the left. Snapping level keeps the start's y of 104, which
    // becomes the box top.
    QTest::newRow("B drawn level") << QPointF(100, 104) << QPointF(200, 100) << true << 5 << 2 << 'B'
                                   << QPointF(200, 104) << QRect(100, 104, 100, 2) << QPoint(0, 0) << QPoint(100, 0);
    // Here the end is the higher point, so the box top is the end's y of 100 and the local start
    // sits at the bottom, (0, 100).
    QTest::newRow("B drawn upright") << QPointF(100, 200) << QPointF(104, 100) << true << 5 << 2 << 'B'
                                     << QPointF(100, 100) << QRect(100, 100, 2, 100) << QPoint(0, 100) << QPoint(0, 0);
    // An exactly vertical upward run is case B even with snapping off, and pen 3 sets the box
    // width.
    QTest::newRow("B straight up") << QPointF(100, 200) << QPointF(100, 100) << false << 5 << 3 << 'B'
                                   << QPointF(100, 100) << QRect(100, 100, 3, 100) << QPoint(0, 100) << QPoint(0, 0);
    // Case C: to the left and up.
    QTest::newRow("C slanted") << QPointF(200, 120) << QPointF(100, 100) << true << 5 << 2 << 'C' << QPointF(100, 100)
                               << QRect(100, 100, 100, 20) << QPoint(100, 20) << QPoint(0, 0);
    // Going left, the start is on the box's right edge, so it sits at local (100, 0), and the
    // level end takes the start's y of 104.
    QTest::newRow("C drawn level") << QPointF(200, 104) << QPointF(100, 100) << true << 5 << 2 << 'C'
                                   << QPointF(100, 104) << QRect(100, 104, 100, 2) << QPoint(100, 0) << QPoint(0, 0);
    // An exactly level run to the left is case C.
    QTest::newRow("C straight left") << QPointF(200, 100) << QPointF(100, 100) << false << 5 << 2 << 'C'
                                     << QPointF(100, 100) << QRect(100, 100, 100, 2) << QPoint(100, 0) << QPoint(0, 0);
    // Case D: to the left and down, and straight down.
    QTest::newRow("D straight down, pen 2")
        << QPointF(100, 100) << QPointF(100, 150) << false << 5 << 2 << 'D' << QPointF(100, 150)
        << QRect(100, 100, 2, 50) << QPoint(0, 0) << QPoint(0, 50);
    // Starting at the top right, the local start is (100, 0) and the end lies at the bottom left,
    // (0, 20).
    QTest::newRow("D slanted") << QPointF(200, 100) << QPointF(100, 120) << true << 5 << 2 << 'D' << QPointF(100, 120)
                               << QRect(100, 100, 100, 20) << QPoint(100, 0) << QPoint(0, 20);
    // Level snapping moves the end up to the start's y of 100, so the box starts there.
    QTest::newRow("D drawn level") << QPointF(200, 100) << QPointF(100, 104) << true << 5 << 2 << 'D'
                                   << QPointF(100, 100) << QRect(100, 100, 100, 2) << QPoint(100, 0) << QPoint(0, 0);
    // The end lies 4 pixels left, within 5 degrees of upright, so it takes the start's x of 104,
    // which becomes the box left.
    QTest::newRow("D drawn upright") << QPointF(104, 100) << QPointF(100, 200) << true << 5 << 2 << 'D'
                                     << QPointF(104, 200) << QRect(104, 100, 2, 100) << QPoint(0, 0) << QPoint(0, 100);
}

void TestShapeGeometry::line()
{
    QFETCH(QPointF, p1);
    QFETCH(QPointF, p2);
    QFETCH(bool, snap);
    QFETCH(int, snapAngle);
    QFETCH(int, pen);
    QFETCH(char, snapCase);
    QFETCH(QPointF, end);
    QFETCH(QRect, box);
    QFETCH(QPoint, localStart);
    QFETCH(QPoint, localEnd);
    const TLineGeometry g = MakeLineGeometry(p1, p2, snap, snapAngle, pen, 100, QPoint(0, 0));
    QCOMPARE(char('A' + int(g.snapCase)), snapCase);
    QCOMPARE(g.end, end);
    QCOMPARE(g.box, box);
    QCOMPARE(g.localStart, localStart);
    QCOMPARE(g.localEnd, localEnd);
    // At 100 % without scrolling the stored geometry is the view geometry.
    QCOMPARE(QRect(g.stored.OrgLeft, g.stored.OrgTop, g.stored.OrgWidth, g.stored.OrgHeight), box);
    QCOMPARE(g.stored.OrgSP, localStart);
    QCOMPARE(g.stored.OrgEP, localEnd);
}

void TestShapeGeometry::lineStored_data()
{
    QTest::addColumn<QPointF>("p1");
    QTest::addColumn<QPointF>("p2");
    QTest::addColumn<int>("pen");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QPoint>("storedEnd");
    // The level-snapped box (100, 100, 100, 2) minus origin (-50, -30) is (150, 130), which halves
    // to (75, 65). The size 100 × 2 halves to 50 × 1.
    QTest::newRow("200 %, scrolled") << QPointF(100, 100) << QPointF(200, 104) << 2 << 200 << QPoint(-50, -30)
                                     << QRect(75, 65, 50, 1) << QPoint(50, 0);
    // The snapped box (101, 100, 75, 3) over 1.5 gives 67.33, 66.67, 50 and 2, which round to 67,
    // 67, 50 and 2.
    QTest::newRow("150 %") << QPointF(101, 100) << QPointF(176, 103) << 3 << 150 << QPoint(0, 0) << QRect(67, 67, 50, 2)
                           << QPoint(50, 0);
    // 36.5 and 18.5 go to the even neighbour.
    QTest::newRow("halves to even") << QPointF(73, 100) << QPointF(173, 137) << 2 << 200 << QPoint(0, 0)
                                    << QRect(36, 50, 50, 18) << QPoint(50, 18);
    // The box (10, 10, 50, 25) with origin (-400, 0) gives (410, 10), doubled at 50 % to (820, 20)
    // with size 100 × 50.
    QTest::newRow("50 %") << QPointF(10, 10) << QPointF(60, 35) << 2 << 50 << QPoint(-400, 0) << QRect(820, 20, 100, 50)
                          << QPoint(100, 50);
}

void TestShapeGeometry::lineStored()
{
    QFETCH(QPointF, p1);
    QFETCH(QPointF, p2);
    QFETCH(int, pen);
    QFETCH(int, zoom);
    QFETCH(QPoint, origin);
    QFETCH(QRect, stored);
    QFETCH(QPoint, storedEnd);
    // Snapping is on with angle 5 in every row, so the two 2.3 degree rows are snapped level and
    // the steeper ones are kept.
    const TLineGeometry g = MakeLineGeometry(p1, p2, true, 5, pen, zoom, origin);
    QCOMPARE(QRect(g.stored.OrgLeft, g.stored.OrgTop, g.stored.OrgWidth, g.stored.OrgHeight), stored);
    // Every row runs right and down (case A), so the stored start is the box corner.
    QCOMPARE(g.stored.OrgSP, QPoint(0, 0));
    QCOMPARE(g.stored.OrgEP, storedEnd);
    // Scale stores the zoom as a factor, so 200 % is 2.0.
    QCOMPARE(g.stored.Scale, zoom / 100.0);
}

void TestShapeGeometry::marker_data()
{
    QTest::addColumn<QPointF>("press");
    QTest::addColumn<int>("circle");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<QRect>("box");
    QTest::addColumn<QRect>("stored");
    QTest::newRow("100 %") << QPointF(120, 80) << 25 << 100 << QPoint(0, 0) << QRect(120, 80, 25, 25)
                           << QRect(120, 80, 25, 25);
    // 25 × 1.5 = 37.5 rounds to even 38. The stored box is the press point over 1.5, giving 80 and
    // 53.33 → 53, with size 38 / 1.5 ≈ 25.
    QTest::newRow("150 %") << QPointF(120, 80) << 25 << 150 << QPoint(0, 0) << QRect(120, 80, 38, 38)
                           << QRect(80, 53, 25, 25);
    // 25 × 0.5 = 12.5 rounds to even 12, and the stored size is that 12 over 0.5, which is 24, not
    // the circle's 25.
    QTest::newRow("50 %, size to even") << QPointF(120, 80) << 25 << 50 << QPoint(0, 0) << QRect(120, 80, 12, 12)
                                        << QRect(240, 160, 24, 24);
    // (120 + 100) / 2 = 110 and (80 + 40) / 2 = 60. The view size 10 × 2 = 20 halves back to 10.
    QTest::newRow("200 %, scrolled") << QPointF(120, 80) << 10 << 200 << QPoint(-100, -40) << QRect(120, 80, 20, 20)
                                     << QRect(110, 60, 10, 10);
    // The press point is rounded: 120.5 ties to even 120, and 80.6 goes to 81.
    QTest::newRow("between pixels") << QPointF(120.5, 80.6) << 10 << 100 << QPoint(0, 0) << QRect(120, 81, 10, 10)
                                    << QRect(120, 81, 10, 10);
}

void TestShapeGeometry::marker()
{
    QFETCH(QPointF, press);
    QFETCH(int, circle);
    QFETCH(int, zoom);
    QFETCH(QPoint, origin);
    QFETCH(QRect, box);
    QFETCH(QRect, stored);
    const TMarkerGeometry m = MakeCircleGeometry(press, circle, zoom, origin);
    QCOMPARE(m.box, box);
    QCOMPARE(QRect(m.stored.OrgLeft, m.stored.OrgTop, m.stored.OrgWidth, m.stored.OrgHeight), stored);
    // A marker stores no start or end point, so both stay null.
    QCOMPARE(m.stored.OrgSP, QPoint());
    QCOMPARE(m.stored.OrgEP, QPoint());
}

void TestShapeGeometry::attributes_data()
{
    QTest::addColumn<bool>("useDbItem");
    QTest::addColumn<int>("grid");
    QTest::addColumn<QString>("desc");
    QTest::addColumn<int>("shape"); // ShapeType code
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("un");
    QTest::addColumn<int>("kit");
    QTest::addColumn<int>("kitId");
    // Grid choices go through the table as ints and are cast back in attributes().
    const int none = int(TSelectedGrid::NoGridSelected), part = int(TSelectedGrid::Part),
              assembly = int(TSelectedGrid::Assembly);
    // The placeholder is treated differently by shape: shape 0 keeps it, while counts (3) and
    // drops (4) replace it with a generated name.
    const QString nothing = "No database item selected";
    QTest::newRow("segment, no pick") << true << none << nothing << 0 << nothing << "" << 0 << 0;
    QTest::newRow("count, no pick") << true << none << nothing << 3 << "Count_Item_17"
                                    << "" << 0 << 0;
    QTest::newRow("drop, no pick") << true << none << nothing << 4 << "Drop_Item_17"
                                   << "" << 0 << 0;
    // With no pick and an empty description, the name is generated from the shape and the item
    // number: 0 Line, 1 Path, 2 Area, 3 Count, 4 Drop, each followed by _Item_17.
    QTest::newRow("path, empty desc") << true << none << "" << 1 << "Path_Item_17"
                                      << "" << 0 << 0;
    QTest::newRow("area, empty desc") << true << none << "" << 2 << "Area_Item_17"
                                      << "" << 0 << 0;
    QTest::newRow("line, empty desc") << true << none << "" << 0 << "Line_Item_17"
                                      << "" << 0 << 0;
    // A picked part's description joins manufacturer, catalogue and description with spaces, and
    // its UN is copied. A typed description replaces the joined text, but the UN stays.
    QTest::newRow("part") << true << part << "" << 0 << "ACME CAT-7 Cable 2.5mm"
                          << "P100" << 0 << 0;
    QTest::newRow("part, desc typed") << true << part << "Run A" << 3 << "Run A"
                                      << "P100" << 0 << 0;
    // An assembly gives its name, Kit 1 and its ID. A typed description wins, but Kit and KitID
    // stay.
    QTest::newRow("assembly") << true << assembly << "" << 2 << "Kitchen kit"
                              << "" << 1 << 42;
    QTest::newRow("assembly, desc typed") << true << assembly << "Kit B" << 4 << "Kit B"
                                          << "" << 1 << 42;
    // With the database item unticked, the picked grid is ignored: UN and kit stay empty, and the
    // description is either generated or typed.
    QTest::newRow("not ticked, part picked") << false << part << "" << 2 << "Area_Item_17"
                                             << "" << 0 << 0;
    QTest::newRow("not ticked, desc typed") << false << assembly << "typed" << 3 << "typed"
                                            << "" << 0 << 0;
}

void TestShapeGeometry::attributes()
{
    QFETCH(bool, useDbItem);
    QFETCH(int, grid);
    QFETCH(QString, desc);
    QFETCH(int, shape);
    QFETCH(QString, description);
    QFETCH(QString, un);
    QFETCH(int, kit);
    QFETCH(int, kitId);
    TItemSource s;
    s.useDbItem = useDbItem;
    s.grid = TSelectedGrid(grid);
    s.descText = desc;
    s.partManDesc = "ACME";
    s.partCatalogue = "CAT-7";
    s.partDescription = "Cable 2.5mm";
    s.partUN = "P100";
    s.assemblyName = "Kitchen kit";
    s.assemblyID = 42;
    // 17 is the item number that appears in generated names.
    const TItemAttributes a = itemAttributes(s, shape, 17);
    QCOMPARE(a.Description, description);
    QCOMPARE(a.UN, un);
    QCOMPARE(a.Kit, kit);
    QCOMPARE(a.KitID, kitId);
}

QTEST_GUILESS_MAIN(TestShapeGeometry)
#include "tst_shapegeometry.moc"
