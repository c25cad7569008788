/*
 * Checks that RenderExportImage draws the objects of a TPlanObjects onto a copy of the plan in the
 * plan's own pixels, whatever zoom and scroll the objects were last laid out for. Each test builds
 * rows with segment, turns them into objects with CreatePlanObjects, lays them out with
 * UpdateObjects, renders them, and compares the result with the plan or a reference render using
 * changed. The render's snap flag and angle decide whether near-level and near-upright segments
 * are straightened. ExportMarkerMinimum gives the smallest marker diameter for an image size.
 */
#include "ExportRender.h"
#include "PlanRowFixture.h"

#include <QPainter>
#include <QtTest>

namespace
{
// Pen and fill get one colour, so outline and fill pixels both show it. The integer has red in its
// low byte: the tests expect 0xFF0000 to be drawn as QColor(0, 0, 255) and 0x0000FF as red.
TPlanItemRow segment(int id, int shape, QRect box, QPointF sp, QPointF ep, double pen, qint64 colour)
{
    TPlanItemRow r = placedRow(id, shape, box, sp, ep);
    r.STROKEBRUSHCOLOR = r.STROKEFILLCOLOR = colour;
    r.STROKEBRUSHTHICKNESS = pen;
    return r;
}

// A plan with something on it, so a shifted copy would show.
QImage planImage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(QColor(120, 120, 120));
    // The grid lines are 17 pixels apart across and 13 down, so a copy shifted in either direction
    // no longer lines up with the plan.
    for (int x = 0; x < w; x += 17)
        p.drawLine(x, 0, x, h - 1);
    for (int y = 0; y < h; y += 13)
        p.drawLine(0, y, w - 1, y);
    return img;
}

// The pixels that differ from the plan.
QRect changed(const QImage &a, const QImage &plan)
{
    // A null rectangle united with a pixel's rectangle gives that pixel's rectangle. The result is
    // therefore null when the images match, and otherwise the bounding box of every differing
    // pixel. plan is read at a's coordinates, so it must be at least as large as a.
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != plan.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Shape codes 0 to 2 become line objects and 3 and 4 markers. Items 4 and 5 share one box but
// cross it on opposite diagonals.
QList<TPlanItemRow> takeoff()
{
    return {
        segment(1, 0, QRect(40, 30, 100, 2), {}, QPointF(100, 0), 2, 0xFF0000),              // level line
        segment(2, 1, QRect(140, 30, 2, 80), {}, QPointF(0, 80), 2, 0x00AA00),               // upright path segment
        segment(3, 1, QRect(60, 110, 81, 40), QPointF(81, 0), QPointF(0, 40), 3, 0x00AA00),  // slanted, case D
        segment(4, 2, QRect(200, 150, 90, 60), QPointF(0, 60), QPointF(90, 0), 1, 0x0000FF), // case B
        segment(5, 2, QRect(200, 150, 90, 60), QPointF(90, 60), QPointF(0, 0), 1, 0x0000FF), // case C
        segment(6, 3, QRect(300, 40, 10, 10), {}, {}, 2, 0x0080FF),                          // count
        segment(7, 4, QRect(33, 201, 14, 14), {}, {}, 2, 0xFF00FF),                          // drop
    };
}
} // namespace

class TestExportRender : public QObject
{
    Q_OBJECT
private slots:
    void sameAtEveryWholeZoom_data();
    void sameAtEveryWholeZoom();
    void markersTakeTheirViewSize();
    void smallMarkersExportReadable_data();
    void smallMarkersExportReadable();
    void bareImage();
    void segmentCases_data();
    void segmentCases();
};

void TestExportRender::sameAtEveryWholeZoom_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<QPoint>("scroll");
    QTest::addColumn<bool>("snap");
    // The scroll is passed negated as the transform's origin. Values such as 301 at 300 % are not
    // multiples of the zoom, so the origin falls between image pixels.
    QTest::newRow("300 %, scrolled") << 300 << QPoint(301, 95) << true;
    QTest::newRow("300 %, scrolled, no snap") << 300 << QPoint(302, 94) << false;
    QTest::newRow("200 %, odd scroll") << 200 << QPoint(7, 13) << true;
    QTest::newRow("400 %, scrolled") << 400 << QPoint(1001, 3) << false;
    QTest::newRow("100 %, scrolled") << 100 << QPoint(55, 21) << true;
}

// The export is placed by converted view bounds, so zoom and scroll do not move anything.
void TestExportRender::sameAtEveryWholeZoom()
{
    QFETCH(int, percent);
    QFETCH(QPoint, scroll);
    QFETCH(bool, snap);
    const QImage plan = planImage(400, 300);
    TPlanObjects objects;
    objects.FCircleSize = 12;
    QList<TPlanItemRow> rows = takeoff();
    // Created and laid out at 100 % with no scroll, so the reference render puts every item at its
    // stored image coordinates.
    objects.CreatePlanObjects(1, 1, rows, TViewTransform(100, {}));
    objects.UpdateObjects(TViewTransform(100, {}));
    const QImage reference = RenderExportImage(plan, objects, TViewTransform(100, {}), snap, 5);
    QCOMPARE(reference.size(), plan.size());
    QCOMPARE(reference.format(), QImage::Format_RGB32);
    QVERIFY(reference != plan);
    // The level line is on row 30 from x 40 to 140 (straightened by the snap).
    if (snap)
        QCOMPARE(QColor(reference.pixel(90, 30)), QColor(0, 0, 255));

    // View positions are image positions times the zoom plus the origin, so a scroll of s is an
    // origin of -s.
    const TViewTransform zoomed(percent, -scroll);
    objects.UpdateObjects(zoomed);
    const QImage out = RenderExportImage(plan, objects, zoomed, snap, 5);
    QCOMPARE(out.size(), plan.size());
    // On a mismatch the message gives the bounding box of the differing pixels, which shows where
    // an item moved.
    if (out != reference) {
        const QRect diff = changed(out, reference);
        QFAIL(qPrintable(
            QStringLiteral("differs in %1,%2 %3x%4").arg(diff.x()).arg(diff.y()).arg(diff.width()).arg(diff.height())));
    }
}

void TestExportRender::markersTakeTheirViewSize()
{
    // Stored 14 wide, but after a zoom every marker is the plan's marker size.
    const QImage plan = planImage(200, 200);
    TPlanObjects objects;
    objects.FCircleSize = 24;
    QList<TPlanItemRow> rows{segment(1, 3, QRect(50, 60, 14, 14), {}, {}, 1, 0x0000FF)};
    // Created at 300 % but not yet laid out again, the marker still renders at its stored 14
    // pixels, at (50, 60) in the plan.
    objects.CreatePlanObjects(1, 1, rows, TViewTransform(300, QPoint(-20, -40)));
    const QImage loaded = RenderExportImage(plan, objects, TViewTransform(300, QPoint(-20, -40)), false, 0);
    QCOMPARE(changed(loaded, plan), QRect(50, 60, 14, 14));

    // After UpdateObjects the same marker covers FCircleSize, 24 x 24, from the same top-left
    // corner.
    objects.UpdateObjects(TViewTransform(300, QPoint(-20, -40)));
    const QImage out = RenderExportImage(plan, objects, TViewTransform(300, QPoint(-20, -40)), false, 0);
    QCOMPARE(changed(out, plan), QRect(50, 60, 24, 24));
    QCOMPARE(QColor(out.pixel(62, 72)), QColor(255, 0, 0)); // filled with the brush
}

void TestExportRender::smallMarkersExportReadable_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<int>("drawn"); // diameter in the export
    // The expected diameter depends on the image size: the fixed floor for a small drawing, and 24
    // for a 3508 x 2480 page.
    QTest::newRow("small drawing") << QSize(300, 200) << kMinMarkerDiameter;
    QTest::newRow("A4 at 300 dpi") << QSize(3508, 2480) << 24;
}

// A marker stored 4 pixels wide is exported at a size that can be seen on the printed plan,
// about where it stands and in its item's colour.
void TestExportRender::smallMarkersExportReadable()
{
    QFETCH(QSize, image);
    QFETCH(int, drawn);
    QCOMPARE(ExportMarkerMinimum(image), drawn);
    QImage plan(image, QImage::Format_RGB32);
    plan.fill(Qt::white);
    TPlanObjects objects;
    objects.FCircleSize = 4;
    // Stored 4 x 4 at (100, 100), whose QRect centre is (101, 101); the disc's centre must stay
    // within a pixel of it.
    QList<TPlanItemRow> rows{segment(1, 3, QRect(100, 100, 4, 4), {}, {}, 2, 0x0000FF)};
    objects.CreatePlanObjects(1, 1, rows, TViewTransform(100, {}));
    const QImage out = RenderExportImage(plan, objects, TViewTransform(100, {}), false, 0);
    // Only the top-left 200 x 200 pixels are compared. That area holds the disc and keeps the
    // pixel scan short for the page-sized image.
    const QRect disc = changed(out.copy(0, 0, 200, 200), plan.copy(0, 0, 200, 200));
    QVERIFY2(disc.width() >= drawn - 1 && disc.width() <= drawn + 1, qPrintable(QString::number(disc.width())));
    QVERIFY2(disc.height() >= drawn - 1 && disc.height() <= drawn + 1, qPrintable(QString::number(disc.height())));
    QVERIFY(std::abs(disc.center().x() - 101) <= 1 && std::abs(disc.center().y() - 101) <= 1);
    QCOMPARE(QColor(out.pixel(disc.center())), QColor(255, 0, 0));
}

void TestExportRender::bareImage()
{
    // The input is ARGB32 and the output must be RGB32. With no objects, the result must equal the
    // converted plan whatever transform and snap settings are given.
    QImage plan = planImage(64, 48).convertToFormat(QImage::Format_ARGB32);
    TPlanObjects objects;
    const QImage out = RenderExportImage(plan, objects, TViewTransform(250, QPoint(-9, -9)), true, 5);
    QCOMPARE(out.format(), QImage::Format_RGB32);
    QCOMPARE(out, plan.convertToFormat(QImage::Format_RGB32));
}

void TestExportRender::segmentCases_data()
{
    // The letter names the box corner where the start point sits: A top-left, B bottom-left, C
    // bottom-right, D top-right. The end point takes the opposite corner.
    QTest::addColumn<QRect>("box");
    QTest::addColumn<QPointF>("sp");
    QTest::addColumn<QPointF>("ep");
    QTest::addColumn<QRect>("snapped");   // pixels drawn with snapping 5 degrees
    QTest::addColumn<QRect>("unsnapped"); // and without

    // A level or upright segment's box is one pen width deep; without snapping it runs corner
    // to corner across that box, a slight diagonal.
    QTest::newRow("A level") << QRect(10, 10, 20, 1) << QPointF(0, 0) << QPointF(20, 0) << QRect(10, 10, 21, 1)
                             << QRect(10, 10, 21, 2);
    QTest::newRow("A upright") << QRect(10, 10, 1, 30) << QPointF(0, 0) << QPointF(1, 30) << QRect(10, 10, 1, 31)
                               << QRect(10, 10, 2, 31);
    // A 45 degree diagonal is far outside a 5 degree snap, so both renders draw the same pixels.
    QTest::newRow("A slanted stays") << QRect(10, 10, 20, 20) << QPointF(0, 0) << QPointF(20, 20)
                                     << QRect(10, 10, 21, 21) << QRect(10, 10, 21, 21);
    // A snapped segment keeps its start point's row or column. B and C level segments start on the
    // lower edge and land on row 11. C and D upright ones start on the right edge and land on
    // column 11.
    QTest::newRow("B upright") << QRect(10, 10, 1, 30) << QPointF(0, 30) << QPointF(1, 0) << QRect(10, 10, 1, 31)
                               << QRect(10, 10, 2, 31);
    QTest::newRow("B level") << QRect(10, 10, 20, 1) << QPointF(0, 1) << QPointF(20, 0) << QRect(10, 11, 21, 1)
                             << QRect(10, 10, 21, 2);
    QTest::newRow("C level") << QRect(10, 10, 20, 1) << QPointF(20, 1) << QPointF(0, 0) << QRect(10, 11, 21, 1)
                             << QRect(10, 10, 21, 2);
    QTest::newRow("C upright") << QRect(10, 10, 1, 30) << QPointF(1, 30) << QPointF(0, 0) << QRect(11, 10, 1, 31)
                               << QRect(10, 10, 2, 31);
    QTest::newRow("D upright") << QRect(10, 10, 1, 30) << QPointF(1, 0) << QPointF(0, 30) << QRect(11, 10, 1, 31)
                               << QRect(10, 10, 2, 31);
    QTest::newRow("D level") << QRect(10, 10, 20, 1) << QPointF(20, 0) << QPointF(0, 1) << QRect(10, 10, 21, 1)
                             << QRect(10, 10, 21, 2);
}

void TestExportRender::segmentCases()
{
    QFETCH(QRect, box);
    QFETCH(QPointF, sp);
    QFETCH(QPointF, ep);
    QFETCH(QRect, snapped);
    QFETCH(QRect, unsnapped);
    QImage plan(60, 60, QImage::Format_RGB32);
    plan.fill(Qt::white);
    TPlanObjects objects;
    QList<TPlanItemRow> rows{segment(1, 0, box, sp, ep, 0, 0)};
    // Laid out at 200 % and scrolled, yet the expected boxes are in the plan's own pixels, so the
    // render maps the layout back to image coordinates.
    const TViewTransform t(200, QPoint(-3, -5));
    objects.CreatePlanObjects(1, 1, rows, t);
    objects.UpdateObjects(t);
    QCOMPARE(changed(RenderExportImage(plan, objects, t, true, 5), plan), snapped);
    QCOMPARE(changed(RenderExportImage(plan, objects, t, false, 5), plan), unsnapped);
    // A snap angle of 0 never straightens anything.
    QCOMPARE(changed(RenderExportImage(plan, objects, t, true, 0), plan), unsnapped);
}

QTEST_MAIN(TestExportRender)
#include "tst_exportrender.moc"
