/*
 * Builds reproducible fixtures for the plan benchmarks: a white drawing of grid lines, rooms with
 * door arcs and thin detail lines, and a list of take-off rows placed over it. Fixed seeds give
 * the same picture and rows on every run, as long as the order of random draws is kept. The amount
 * of drawing scales with the area against 9,900 x 7,000.
 */
#include "PlanFixture.h"

#include <QPainter>
#include <QRandomGenerator>

QImage makeDrawing(int width, int height)
{
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // The fixed seed makes the picture identical between runs; adding or reordering any bounded()
    // call changes every shape after it.
    QRandomGenerator rnd(42);
    // As dense as a real A0 sheet at 300 dpi, whatever the size asked for.
    const double density = double(width) * height / (9900.0 * 7000.0);
    // Light grid.
    p.setPen(QPen(QColor(215, 215, 215), 1));
    for (int x = 0; x < width; x += 120)
        p.drawLine(x, 0, x, height - 1);
    for (int y = 0; y < height; y += 120)
        p.drawLine(0, y, width - 1, y);
    // Rooms: walls two to four pixels thick, door swings as arcs.
    for (int i = 0; i < int(900 * density); ++i) {
        // Sizes are clamped below the picture so the position range is at least 1; e.g. at width
        // 100, w = 99 and x is always 0.
        const int w = std::min(width - 1, 150 + rnd.bounded(900)), h = std::min(height - 1, 150 + rnd.bounded(700));
        const int x = rnd.bounded(std::max(1, width - w)), y = rnd.bounded(std::max(1, height - h));
        p.setPen(QPen(Qt::black, 2 + rnd.bounded(3)));
        p.drawRect(x, y, w, h);
        p.setPen(QPen(QColor(60, 60, 60), 1));
        // Angles are in sixteenths of a degree, so this is a quarter circle turning clockwise from
        // the room's top-left corner.
        p.drawArc(x + 20, y - 40, 80, 80, 0, -90 * 16);
    }
    // Thin detail lines and dimension ticks.
    p.setPen(QPen(QColor(40, 40, 40), 1));
    for (int i = 0; i < int(6000 * density); ++i) {
        const int x = rnd.bounded(width), y = rnd.bounded(height);
        if (rnd.bounded(2))
            p.drawLine(x, y, std::min(width - 1, x + rnd.bounded(400)), y);
        else
            p.drawLine(x, y, x, std::min(height - 1, y + rnd.bounded(400)));
    }
    return img;
}

QList<TPlanItemRow> makeTakeoff(int count, int width, int height)
{
    QRandomGenerator rnd(7);
    const qint64 colours[] = {0xFF0000, 0x0000FF, 0x00A000, 0x00A0FF, 0xFF00FF};
    QList<TPlanItemRow> rows;
    rows.reserve(count);
    int multi = 0;
    QPoint at;
    int chain = 0;
    for (int id = 1; id <= count; ++id) {
        TPlanItemRow r;
        r.ID = id;
        r.ITEMNO = id;
        const qint64 c = colours[rnd.bounded(5)];
        r.STROKEBRUSHCOLOR = r.STROKEFILLCOLOR = c;
        // About 3 rows in 10 become 25 x 25 markers of shape 3 or 4, and any running chain ends.
        if (rnd.bounded(10) < 3) {
            r.SHAPETYPE = 3 + rnd.bounded(2);
            r.STROKEBRUSHTHICKNESS = 2;
            r.POSITIONX = rnd.bounded(width - 30);
            r.POSITIONY = rnd.bounded(height - 30);
            r.WIDTH = r.HEIGHT = 25;
            chain = 0;
        } else {
            if (chain == 0) {
                at = QPoint(rnd.bounded(width), rnd.bounded(height));
                chain = 1 + rnd.bounded(8);
                r.SHAPETYPE = chain > 1 ? 1 + rnd.bounded(2) : 0;
                ++multi;
            }
            // Chains of 2 to 8 segments share one MULTILINEID with shape 1; a lone segment gets
            // shape 0 and id 0.
            r.SHAPETYPE = chain > 1 ? 1 : 0;
            r.MULTILINEID = chain > 1 ? multi : 0;
            --chain;
            const int pen = 2 + rnd.bounded(3);
            r.STROKEBRUSHTHICKNESS = pen;
            QPoint to = at + QPoint(rnd.bounded(800) - 400, rnd.bounded(800) - 400);
            to.setX(std::clamp(to.x(), 0, width - 1));
            to.setY(std::clamp(to.y(), 0, height - 1));
            const QRect box = QRect(at, to).normalized();
            r.POSITIONX = box.x();
            r.POSITIONY = box.y();
            // A flat box has height 1, which gives 0 here, so it is raised to the pen width.
            r.WIDTH = std::max(box.width() - 1, pen);
            r.HEIGHT = std::max(box.height() - 1, pen);
            // Start and end points are relative to the box's top-left, and the next segment starts
            // where this one ends.
            r.STARTPOINTX = at.x() - box.x();
            r.STARTPOINTY = at.y() - box.y();
            r.ENDPOINTX = to.x() - box.x();
            r.ENDPOINTY = to.y() - box.y();
            at = to;
        }
        r.DESCRIPTION = QStringLiteral("Item %1").arg(id);
        rows << r;
    }
    return rows;
}
