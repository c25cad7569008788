/*
 * Tests TPlanObjects. It turns stored takeoff rows into line and circle shapes, keeps them in
 * FLines and FCircles, lays them out for a TViewTransform, and hit-tests and paints them. It
 * reports repaints and removals to a TShapeHost. DrawShape converts one row at the transform's
 * zoom and origin. CreatePlanObjects handles a batch, renumbering ItemNo and passing each visited
 * row to an optional callback. UpdateObjects lays every shape out again for a new transform from
 * its stored geometry. The tests also check StoreOrgGeometry as the inverse of loading, and
 * TPlanItemRow::fromRecord reading a database record.
 */
#include "PlanObjects.h"
#include "PlanRowFixture.h"

#include <QPainter>
#include <QSqlField>
#include <QSqlRecord>
#include <QtTest>

#include <stdexcept>

namespace
{
// Each segment gets pen width 2 and the description "Item <id>", which drawShapeColumns expects to
// find in the shape's data.
TPlanItemRow segmentRow(int id, int shape, QRect box, QPointF sp, QPointF ep, int itemNo = 0, int multi = 0)
{
    TPlanItemRow r = placedRow(id, shape, box, sp, ep);
    r.ITEMNO = itemNo;
    r.MULTILINEID = multi;
    r.STROKEBRUSHCOLOR = 0xFF0000; // blue
    r.STROKEFILLCOLOR = 0xFF0000;
    r.STROKEBRUSHTHICKNESS = 2;
    r.DESCRIPTION = QStringLiteral("Item %1").arg(id);
    return r;
}

TPlanItemRow markerRow(int id, int shape, QPoint at, int size, int itemNo = 0)
{
    // Markers reuse segmentRow with a square box and no end points, then get separate colours so
    // outline and fill can be told apart. The pen 0x00FF00 draws green and the brush 0x0000FF red.
    TPlanItemRow r = segmentRow(id, shape, QRect(at, QSize(size, size)), {}, {}, itemNo);
    r.STROKEBRUSHCOLOR = 0x00FF00;
    r.STROKEFILLCOLOR = 0x0000FF;
    return r;
}

// Records what the objects ask of their view.
struct RecordingHost : TShapeHost {
    int repaints = 0;
    int fullRepaints = 0;
    QList<const TVexaControl *> removed;
    // A null rectangle means the whole view must repaint. Any other rectangle is counted only in
    // repaints.
    void shapeAreaChanged(const QRect &r) override
    {
        ++repaints;
        if (r.isNull())
            ++fullRepaints;
    }
    void shapeRemoved(const TVexaControl *s) override { removed << s; }
};
} // namespace

class TestPlanObjects : public QObject
{
    Q_OBJECT
private slots:
    void drawShapeGeometry_data();
    void drawShapeGeometry();
    void drawShapeColumns();
    void updateObjects_data();
    void updateObjects();
    void itemNoRenumbering_data();
    void itemNoRenumbering();
    void postFailurePropagates();
    void hitTesting_data();
    void hitTesting();
    void smallMarkersDrawnReadable_data();
    void smallMarkersDrawnReadable();
    void listsOwnAndNotify();
    void storedGeometryRoundTrip_data();
    void storedGeometryRoundTrip();
    void rowFromRecord();
};

void TestPlanObjects::drawShapeGeometry_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<TPlanItemRow>("row");
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<QPointF>("sp");
    QTest::addColumn<QPointF>("ep");

    const TPlanItemRow seg = segmentRow(1, 0, QRect(10, 20, 30, 40), QPointF(0, 0), QPointF(30, 40));
    QTest::newRow("100 %, unscrolled: exactly the stored place")
        << 100 << QPoint() << seg << QRect(10, 20, 30, 40) << QPointF(0, 0) << QPointF(30, 40);
    QTest::newRow("200 %: doubled, end points doubled")
        << 200 << QPoint() << seg << QRect(20, 40, 60, 80) << QPointF(0, 0) << QPointF(60, 80);
    // View bounds are the stored position times the zoom plus the origin: at 200 % with origin
    // (-15, -35), x 10 becomes 20 - 15 = 5 and y 20 becomes 40 - 35 = 5. The end points are
    // relative to the box and are only scaled.
    QTest::newRow("200 %, scrolled: shifted by the origin")
        << 200 << QPoint(-15, -35) << seg << QRect(5, 5, 60, 80) << QPointF(0, 0) << QPointF(60, 80);
    // 37 % of 50 is 18.5 -> 18, of 150 is 55.5 -> 56, of 70 is 25.9 -> 26; of 1 is 0.37 -> 0
    // (no one-pixel minimum while loading).
    QTest::newRow("37 %: halves to even, degenerate stays 0")
        << 37 << QPoint() << segmentRow(2, 1, QRect(50, 150, 70, 1), QPointF(50, 0), QPointF(0, 1))
        << QRect(18, 56, 26, 0) << QPointF(18, 0) << QPointF(0, 0);
    // At load, a marker's box is its stored 25 scaled, not FCircleSize: (100, 50) at 200 % with
    // origin (-1, -2) gives (199, 98) and 50 x 50.
    QTest::newRow("marker keeps its stored size at load")
        << 200 << QPoint(-1, -2) << markerRow(3, 3, QPoint(100, 50), 25) << QRect(199, 98, 50, 50) << QPointF()
        << QPointF();
}

void TestPlanObjects::drawShapeGeometry()
{
    QFETCH(int, percent);
    QFETCH(QPoint, origin);
    QFETCH(TPlanItemRow, row);
    QFETCH(QRect, bounds);
    QFETCH(QPointF, sp);
    QFETCH(QPointF, ep);
    TPlanObjects objects;
    TVexaControl *s = objects.DrawShape(row, TViewTransform(percent, origin));
    QVERIFY(s);
    QCOMPARE(QRect(s->Left(), s->Top(), s->Width(), s->Height()), bounds);
    QCOMPARE(s->ShapeData()->Scale, float(percent / 100.0));
    // Rows with shape codes 0 and 1 give a TVexaLine, and code 3 a TVexaCircle; each lands in the
    // list for its type.
    if (auto *line = dynamic_cast<TVexaLine *>(s)) {
        QCOMPARE(line->sp(), sp);
        QCOMPARE(line->ep(), ep);
        QCOMPARE(objects.FLines.Count(), 1);
    } else {
        QCOMPARE(objects.FCircles.Count(), 1);
    }
}

void TestPlanObjects::drawShapeColumns()
{
    TPlanObjects objects;
    const TViewTransform t(100, {});
    TPlanItemRow path = segmentRow(12, 1, QRect(0, 0, 10, 2), {}, QPointF(10, 0), 0, 4);
    path.STROKEBRUSHTHICKNESS = 2.5; // half to even: 2
    TPlanItemRow count = markerRow(13, 3, QPoint(5, 5), 10);
    count.MULTILINEID = 9; // markers never take it
    TPlanItemRow area = segmentRow(14, 2, QRect(0, 0, 10, 3), {}, QPointF(10, 3), 0, 5);
    area.STROKEBRUSHTHICKNESS = 3.5; // 4
    objects.DrawShape(path, t);
    objects.DrawShape(count, t);
    objects.DrawShape(area, t);

    // Lines are listed in the order they were drawn, so the area row is FLines[1].
    const TVexaLine *p = objects.FLines[0];
    QCOMPARE(p->Name, QStringLiteral("VexaLine_Item_12"));
    QCOMPARE(p->Data.ID, 12);
    QCOMPARE(p->Data.ShapeType, TShapeType::Path);
    QCOMPARE(p->Data.MultiLineID, 4);
    QCOMPARE(p->Pen().width(), 2);
    // The stored 0xFF0000 is drawn as (0, 0, 255), because red is the low byte.
    QCOMPARE(p->Pen().color(), QColor(0, 0, 255));
    // Re-created path and area segments keep their text for the delete question.
    QCOMPARE(p->Data.Description, QStringLiteral("Item 12"));
    QCOMPARE(objects.FLines[1]->Data.Description, QStringLiteral("Item 14"));
    QCOMPARE(objects.FLines[1]->Pen().width(), 4);

    const TVexaCircle *c = objects.FCircles[0];
    QCOMPARE(c->Name, QStringLiteral("VexaCircle_Item_13"));
    QCOMPARE(c->Data.ShapeType, TShapeType::Count);
    QCOMPARE(c->Data.MultiLineID, 0);
    QCOMPARE(c->Pen().color(), QColor(0, 255, 0));
    QCOMPARE(c->Brush().color(), QColor(255, 0, 0));
    QCOMPARE(c->Caption.Left, 0);
    QCOMPARE(objects.FObjCount, 3);
}

void TestPlanObjects::updateObjects_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<int>("circleSize");
    QTest::addColumn<QRect>("lineBounds");
    QTest::addColumn<QPointF>("lineEnd");
    // After UpdateObjects a marker's size is FCircleSize scaled, so size 10 at 200 % is 20 even
    // though 25 is stored.
    QTest::addColumn<QRect>("markerBounds");

    // Segment stored at (10, 20) 30 x 1 ending at (30, 1); marker stored at (40, 60) size 25.
    QTest::newRow("200 %: markers take the plan's size, not the stored one")
        << 200 << QPoint() << 10 << QRect(20, 40, 60, 2) << QPointF(60, 2) << QRect(80, 120, 20, 20);
    // With origin (-25, -41), the line's (20, 40) moves to (-5, -1) and the marker's (80, 120) to
    // (55, 79); bounds may go negative.
    QTest::newRow("200 % scrolled") << 200 << QPoint(-25, -41) << 10 << QRect(-5, -1, 60, 2) << QPointF(60, 2)
                                    << QRect(55, 79, 20, 20);
    // 25 % of 1 is 0.25 -> 0 -> 1 pixel; of 30 is 7.5 -> 8; of 10 is 2.5 -> 2; of 30 is 7.5.
    QTest::newRow("25 %: one-pixel minimum, halves to even")
        << 25 << QPoint() << 10 << QRect(2, 5, 8, 1) << QPointF(8, 0) << QRect(10, 15, 2, 2);
    // Positions round down to 0, except the marker's y (60 x 0.01 = 0.6, rounded to 1). Sizes
    // rounding to 0 are raised to one pixel.
    QTest::newRow("1 %: marker at least one pixel")
        << 1 << QPoint() << 10 << QRect(0, 0, 1, 1) << QPointF(0, 0) << QRect(0, 1, 1, 1);
    // The origin is added after rounding. The line's x is 10 x 0.37 = 3.7, rounded to 4, minus 3
    // gives 1. The marker's x is 40 x 0.37 = 14.8, rounded to 15, which gives 12.
    QTest::newRow("37 %, size 50: 18.5 -> 18")
        << 37 << QPoint(-3, 0) << 50 << QRect(1, 7, 11, 1) << QPointF(11, 0) << QRect(12, 22, 18, 18);
}

void TestPlanObjects::updateObjects()
{
    QFETCH(int, percent);
    QFETCH(QPoint, origin);
    QFETCH(int, circleSize);
    QFETCH(QRect, lineBounds);
    QFETCH(QPointF, lineEnd);
    QFETCH(QRect, markerBounds);

    TPlanObjects objects;
    RecordingHost host;
    objects.setHost(&host);
    objects.FCircleSize = circleSize;
    TPlanItemRow line = segmentRow(1, 0, QRect(10, 20, 30, 1), {}, QPointF(30, 1));
    TPlanItemRow marker = markerRow(2, 4, QPoint(40, 60), 25);
    objects.DrawShape(line, TViewTransform(100, {}));
    objects.DrawShape(marker, TViewTransform(100, {}));
    // Counters are cleared so only the UpdateObjects batch is counted.
    host.repaints = host.fullRepaints = 0;

    objects.UpdateObjects(TViewTransform(percent, origin));
    const TVexaLine *l = objects.FLines[0];
    const TVexaCircle *c = objects.FCircles[0];
    QCOMPARE(l->BoundsRect(), lineBounds);
    QCOMPARE(l->ep(), lineEnd);
    QCOMPARE(c->BoundsRect(), markerBounds);
    QCOMPARE(c->Data.Scale, float(percent / 100.0));
    // The stored geometry is left alone.
    QCOMPARE(c->Data.OrgWidth, 25);
    // One repaint for the whole batch.
    QCOMPARE(host.repaints, 1);
    QCOMPARE(host.fullRepaints, 1);
}

// Registers the row list type so QTest can store it as column data.
Q_DECLARE_METATYPE(QList<TPlanItemRow>)

void TestPlanObjects::itemNoRenumbering_data()
{
    QTest::addColumn<QList<TPlanItemRow>>("rows");
    QTest::addColumn<QList<int>>("itemNos"); // per row, in the given order
    QTest::addColumn<QList<int>>("posted");  // IDs posted, in order
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("circles");

    // In the first case the ItemNos 7, 9, 3 are visited as 3, 7, 9. IDs 12, 10, 11 are posted in
    // that order and numbered 1, 2, 3, which reads 2, 3, 1 in row order.
    const QRect b(0, 0, 10, 10);
    // Rows arrive in ID order; the visit is in ItemNo order.
    QTest::newRow("3, 7, 9 become 1, 2, 3")
        << QList<TPlanItemRow>{segmentRow(10, 0, b, {}, {}, 7), markerRow(11, 3, {}, 10, 9),
                               segmentRow(12, 1, b, {}, {}, 3)}
        << QList<int>{2, 3, 1} << QList<int>{12, 10, 11} << 2 << 1;
    // A row with no SHAPETYPE is skipped: not posted, not drawn, and its ItemNo 2 is left alone.
    // The next row takes 2, after row 20's 1.
    TPlanItemRow nullShape = segmentRow(21, 0, b, {}, {}, 2);
    nullShape.SHAPETYPE.reset();
    QTest::newRow("null shape: no object, not renumbered")
        << QList<TPlanItemRow>{segmentRow(20, 0, b, {}, {}, 1), nullShape, markerRow(22, 4, {}, 10, 5)}
        << QList<int>{1, 2, 2} << QList<int>{20, 22} << 1 << 1;
    // Code 7 is still posted but makes no shape, and it takes the number already reached (1)
    // without moving on; row 32 then gets 2.
    QTest::newRow("unknown code: no object, takes the number before it")
        << QList<TPlanItemRow>{segmentRow(30, 2, b, {}, {}, 4), segmentRow(31, 7, b, {}, {}, 6),
                               segmentRow(32, 0, b, {}, {}, 8)}
        << QList<int>{1, 1, 2} << QList<int>{30, 31, 32} << 2 << 0;
    // Equal numbers keep the given order, and a renumbered row never jumps ahead of an
    // unvisited one.
    QTest::newRow("ties and zeros") << QList<TPlanItemRow>{segmentRow(40, 0, b, {}, {}, 0),
                                                           segmentRow(41, 0, b, {}, {}, 0),
                                                           segmentRow(42, 0, b, {}, {}, 1)}
                                    << QList<int>{1, 2, 3} << QList<int>{40, 41, 42} << 3 << 0;
}

void TestPlanObjects::itemNoRenumbering()
{
    QFETCH(QList<TPlanItemRow>, rows);
    QFETCH(QList<int>, itemNos);
    QFETCH(QList<int>, posted);
    QFETCH(int, lines);
    QFETCH(int, circles);

    TPlanObjects objects;
    QList<int> seen;
    // The callback gets each visited row; here it only records the IDs, in visiting order.
    objects.CreatePlanObjects(1, 1, rows, TViewTransform(100, {}), [&](const TPlanItemRow &r) { seen << r.ID; });
    QList<int> numbers;
    // CreatePlanObjects writes the new numbers back into the caller's rows, so they are read from
    // rows afterwards.
    for (const auto &r : rows)
        numbers << r.ITEMNO;
    QCOMPARE(numbers, itemNos);
    QCOMPARE(seen, posted);
    QCOMPARE(objects.FLines.Count(), lines);
    QCOMPARE(objects.FCircles.Count(), circles);
    QCOMPARE(objects.FObjCount, lines + circles);

    objects.Clear();
    QCOMPARE(objects.FObjCount, 0);
    QVERIFY(objects.FLines.isEmpty() && objects.FCircles.isEmpty());
}

void TestPlanObjects::postFailurePropagates()
{
    TPlanObjects objects;
    RecordingHost host;
    objects.setHost(&host);
    QList<TPlanItemRow> rows{segmentRow(1, 0, QRect(0, 0, 5, 5), {}, {}, 1),
                             segmentRow(2, 0, QRect(0, 0, 5, 5), {}, {}, 2)};
    bool thrown = false;
    try {
        // The callback throws on the second row, and the exception leaves CreatePlanObjects
        // unchanged.
        objects.CreatePlanObjects(1, 1, rows, TViewTransform(100, {}), [](const TPlanItemRow &r) {
            if (r.ID == 2)
                throw std::runtime_error("post failed");
        });
    } catch (const std::runtime_error &) {
        thrown = true;
    }
    QVERIFY(thrown);
    // The batch still ended: the view was told to repaint and is not left suspended.
    QVERIFY(!objects.isUpdating());
    QCOMPARE(host.fullRepaints, 1);
}

void TestPlanObjects::hitTesting_data()
{
    QTest::addColumn<bool>("circleFirst");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("expectedId"); // 0 = nothing

    // Diagonal segment id 1 from (0, 0) to (40, 40), pen 2; marker id 2 at (15, 15) size 10.
    QTest::newRow("segment on top of the marker") << true << QPoint(20, 20) << 1;
    QTest::newRow("marker on top of the segment") << false << QPoint(20, 20) << 2;
    // (33, 30) is about 2.1 pixels from the line y = x, near enough to the pen-2 stroke to hit.
    QTest::newRow("near the stroke") << true << QPoint(33, 30) << 1;
    // (35, 5) lies inside the 40 x 40 box but about 21 pixels from the line, so the box alone does
    // not hit.
    QTest::newRow("inside the box, off the stroke") << true << QPoint(35, 5) << 0;
    // (15, 24) is a corner of the marker's box. It is about 6.4 from the centre (20, 20), outside
    // the radius-5 disc, and about as far from the line.
    QTest::newRow("box corner outside the disc") << false << QPoint(15, 24) << 0;
    // (23, 17) is about 4.2 from the disc centre and as far from the line, so only the marker
    // takes it.
    QTest::newRow("disc beside the stroke") << false << QPoint(23, 17) << 2;
    QTest::newRow("nowhere") << false << QPoint(100, 100) << 0;
}

void TestPlanObjects::hitTesting()
{
    QFETCH(bool, circleFirst);
    QFETCH(QPoint, at);
    QFETCH(int, expectedId);
    TPlanObjects objects;
    const TViewTransform t(100, {});
    TPlanItemRow line = segmentRow(1, 0, QRect(0, 0, 40, 40), {}, QPointF(40, 40));
    TPlanItemRow marker = markerRow(2, 3, QPoint(15, 15), 10);
    if (circleFirst) {
        objects.DrawShape(marker, t);
        objects.DrawShape(line, t);
    } else {
        objects.DrawShape(line, t);
        objects.DrawShape(marker, t);
    }
    const TVexaControl *hit = objects.ShapeAt(at);
    QCOMPARE(hit ? hit->ShapeData()->ID : 0, expectedId);

    // Paint order is creation order too.
    QList<int> order;
    objects.forEachInPaintOrder([&](TVexaControl *s) { order << s->ShapeData()->ID; });
    QCOMPARE(order, circleFirst ? QList<int>({2, 1}) : QList<int>({1, 2}));
}

void TestPlanObjects::smallMarkersDrawnReadable_data()
{
    QTest::addColumn<int>("stored"); // marker size in image pixels
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("drawn"); // diameter on screen
    // Markers that would show smaller than kMinMarkerDiameter are raised to it, whether stored
    // small or shrunk by zoom (20 at 25 % is 5). A size of 20 at 100 % is drawn as stored.
    QTest::newRow("3 pixels at 100 %") << 3 << 100 << kMinMarkerDiameter;
    QTest::newRow("6 pixels at 100 %") << 6 << 100 << kMinMarkerDiameter;
    QTest::newRow("20 pixels at 25 %") << 20 << 25 << kMinMarkerDiameter;
    QTest::newRow("20 pixels at 100 % as stored") << 20 << 100 << 20;
}

// A marker stored smaller than can be seen is drawn at a readable size about its centre, in
// its item's colours, while it keeps its stored size; a click lands on it where it is drawn.
void TestPlanObjects::smallMarkersDrawnReadable()
{
    QFETCH(int, stored);
    QFETCH(int, zoom);
    QFETCH(int, drawn);
    const TViewTransform t(zoom, {});
    TPlanObjects objects;
    const int at = 5000 / zoom; // about 50 view pixels in
    TPlanItemRow row = markerRow(7, 3, QPoint(at, at), stored);
    const TVexaCircle *c = static_cast<TVexaCircle *>(objects.DrawShape(row, t));
    QVERIFY(c);
    // The expected box is the stored size scaled, not the drawn size. The enlargement shows in
    // painting, hit-testing and PaintRect but not in BoundsRect.
    const QRect box(roundHalfEven(t.scale(at)), roundHalfEven(t.scale(at)), roundHalfEven(t.scale(stored)),
                    roundHalfEven(t.scale(stored)));
    QCOMPARE(c->BoundsRect(), box);
    QCOMPARE(c->Data.OrgWidth, stored);

    QImage screen(120, 120, QImage::Format_RGB32);
    screen.fill(Qt::white);
    {
        QPainter p(&screen);
        objects.Paint(p, screen.rect());
    }
    // The screen starts white and only this marker is painted, so every non-white pixel belongs to
    // it.
    QRect painted;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            if (screen.pixel(x, y) != 0xFFFFFFFF)
                painted |= QRect(x, y, 1, 1);
    // As wide as asked (the rasteriser may leave an edge row of the ellipse out), about the
    // stored box's centre.
    QVERIFY2(painted.width() >= drawn - 1 && painted.width() <= drawn, qPrintable(QString::number(painted.width())));
    QVERIFY2(painted.height() >= drawn - 1 && painted.height() <= drawn, qPrintable(QString::number(painted.height())));
    QVERIFY(std::abs(painted.center().x() - box.center().x()) <= 1);
    QVERIFY(std::abs(painted.center().y() - box.center().y()) <= 1);
    // Outlined in the pen's colour, filled with the brush's.
    const QPoint centre = painted.center();
    QCOMPARE(QColor(screen.pixel(centre)), c->Brush().color());
    // The leftmost painted pixel on the centre row is outline, so it must have the pen colour.
    QCOMPARE(QColor(screen.pixel(painted.left(), centre.y())), c->Pen().color());
    // What takes a click is what shows: every pixel well inside the drawing hits, none beyond it.
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) {
            const bool hit = objects.ShapeAt(QPointF(x, y)) == c;
            // A pixel counts as well inside only if it and its four neighbours are painted, which
            // leaves the drawing's edge pixels out of the check.
            const bool inside = screen.pixel(x, y) != 0xFFFFFFFF && screen.pixel(x - 1, y) != 0xFFFFFFFF &&
                                screen.pixel(x + 1, y) != 0xFFFFFFFF && screen.pixel(x, y - 1) != 0xFFFFFFFF &&
                                screen.pixel(x, y + 1) != 0xFFFFFFFF;
            if (inside)
                QVERIFY2(hit, qPrintable(QStringLiteral("%1,%2 drawn, not hit").arg(x).arg(y)));
            if (hit)
                QVERIFY2(painted.adjusted(-1, -1, 1, 1).contains(x, y),
                         qPrintable(QStringLiteral("%1,%2 hit, not drawn").arg(x).arg(y)));
        }
    // The area repainted when it changes covers the drawing.
    QVERIFY(c->PaintRect().contains(painted));
}

void TestPlanObjects::listsOwnAndNotify()
{
    TPlanObjects objects;
    RecordingHost host;
    objects.setHost(&host);
    const TViewTransform t(100, {});
    QList<TPlanItemRow> rows{segmentRow(1, 1, QRect(0, 0, 9, 9), {}, {}, 1, 5),
                             segmentRow(2, 1, QRect(0, 0, 9, 9), {}, {}, 2, 5),
                             segmentRow(3, 0, QRect(0, 0, 9, 9), {}, {}, 3),
                             segmentRow(4, 1, QRect(0, 0, 9, 9), {}, {}, 4, 5), markerRow(5, 3, {}, 10, 5)};
    objects.CreatePlanObjects(1, 1, rows, t);
    QCOMPARE(objects.FindLineByItemID(3), objects.FLines[2]);
    QCOMPARE(objects.FindCircleByItemID(5), objects.FCircles[0]);
    QVERIFY(!objects.FindCircleByItemID(3));

    TVexaLine *keep = objects.FLines[2];
    // Only the three path segments are removed. The call returns 3, the host hears of each
    // removal, and the lone line stays as the only entry.
    QCOMPARE(objects.RemoveLinesOfMultiLine(5), 3);
    QCOMPARE(objects.FLines.Count(), 1);
    QCOMPARE(objects.FLines[0], keep);
    QCOMPARE(host.removed.size(), 3);

    TVexaCircle *c = objects.FCircles[0];
    host.repaints = 0;
    // Removing a circle tells the host which shape went and asks for a repaint.
    QVERIFY(objects.FCircles.Remove(c));
    QCOMPARE(host.removed.last(), c);
    QVERIFY(host.repaints > 0);
    QVERIFY(!objects.FCircles.Remove(c)); // gone already

    // A changed pen repaints at once outside a batch.
    host.repaints = 0;
    keep->SetPen(QPen(Qt::red, 5));
    QCOMPARE(host.repaints, 1);
    // A pen equal to the current one asks for no repaint, so the count stays at 1.
    keep->SetPen(QPen(Qt::red, 5));
    QCOMPARE(host.repaints, 1);
}

void TestPlanObjects::storedGeometryRoundTrip_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<QPoint>("origin");
    QTest::newRow("100 %") << 100 << QPoint();
    QTest::newRow("300 % scrolled") << 300 << QPoint(-301, -77);
    QTest::newRow("200 % odd scroll") << 200 << QPoint(-13, -1);
}

// An object drawn at some zoom and scroll is stored so that loading it again at that zoom and
// scroll puts it where it was drawn.
void TestPlanObjects::storedGeometryRoundTrip()
{
    QFETCH(int, percent);
    QFETCH(QPoint, origin);
    const TViewTransform t(percent, origin);
    auto *drawn = new TVexaLine;
    TPlanObjects objects;
    objects.FLines.Add(drawn);
    // Drawn at a view position that is on the image grid of this zoom.
    const QPoint at = t.imageToViewPoint(QPointF(123, 45));
    // Integer division is exact for the zooms used: 60, 120 and 180 view pixels.
    const int width = percent * 60 / 100; // 60 image pixels at every zoom used here
    drawn->SetBounds(at.x(), at.y(), width, 2);
    drawn->SetSp(QPointF(0, 0));
    drawn->SetEp(QPointF(width, 0));
    // StoreOrgGeometry maps the view bounds back through t. At 300 % with origin (-301, -77), the
    // view point of (123, 45) returns to 123, 45, and 180 pixels wide returns to 60.
    StoreOrgGeometry(*drawn, t);
    QCOMPARE(drawn->Data.OrgLeft, 123);
    QCOMPARE(drawn->Data.OrgTop, 45);
    QCOMPARE(drawn->Data.OrgWidth, 60);

    // The row is made from the Org values, so DrawShape at the same transform must reproduce the
    // drawn bounds and end point.
    TPlanItemRow row =
        segmentRow(1, 0, QRect(drawn->Data.OrgLeft, drawn->Data.OrgTop, drawn->Data.OrgWidth, drawn->Data.OrgHeight),
                   drawn->Data.OrgSP, drawn->Data.OrgEP);
    TVexaControl *again = objects.DrawShape(row, t);
    QCOMPARE(again->Left(), drawn->Left());
    QCOMPARE(again->Top(), drawn->Top());
    QCOMPARE(again->Width(), drawn->Width());
    QCOMPARE(static_cast<TVexaLine *>(again)->ep(), drawn->ep());
}

void TestPlanObjects::rowFromRecord()
{
    QSqlRecord rec;
    auto add = [&rec](const char *name, const QVariant &v) {
        QSqlField f(QLatin1String(name), v.metaType());
        f.setValue(v);
        rec.append(f);
    };
    add("ID", 77);
    // An int-typed QVariant with no value makes a null field, which is read as an empty SHAPETYPE.
    add("SHAPETYPE", QVariant(QMetaType::fromType<int>())); // null
    add("ITEMNO", 4);
    add("MULTILINEID", 3);
    add("STROKEBRUSHCOLOR", 0xFF0000);
    add("STROKEBRUSHTHICKNESS", 2.0);
    add("POSITIONX", 12.0);
    add("DESCRIPTION", QStringLiteral("Cable tray"));
    // QTY is read back with toString as the same text, "12.3456".
    add("QTY", QStringLiteral("12.3456"));
    add("ENDPOINTY", 9.0);
    TPlanItemRow r = TPlanItemRow::fromRecord(rec);
    QCOMPARE(r.ID, 77);
    QVERIFY(!r.SHAPETYPE.has_value());
    QCOMPARE(r.ITEMNO, 4);
    QCOMPARE(r.MULTILINEID, 3);
    QCOMPARE(r.STROKEBRUSHCOLOR, qint64(0xFF0000));
    QCOMPARE(r.POSITIONX, 12.0);
    QCOMPARE(r.DESCRIPTION, QStringLiteral("Cable tray"));
    QCOMPARE(r.QTY.toString(), QStringLiteral("12.3456"));
    QCOMPARE(r.ENDPOINTY, 9.0);
    QCOMPARE(r.ENDPOINTX, 0.0); // missing column keeps the default

    rec.setValue(QStringLiteral("SHAPETYPE"), 2);
    QCOMPARE(TPlanItemRow::fromRecord(rec).SHAPETYPE, std::optional<qint32>(2));
}

// Runs without an application object; these tests paint only onto QImage.
QTEST_APPLESS_MAIN(TestPlanObjects)
#include "tst_planobjects.moc"
