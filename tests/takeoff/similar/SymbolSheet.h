#pragma once

// Generated installation drawings with known ground truth for the symbol search: electrical
// symbols (sockets with one and with two outlets, downlights, switches and their mirror images,
// fluorescent fittings) scattered over a sheet at sub-pixel positions, a quarter of them turned
// by 90, 180 or 270 degrees, thin walls drawn as pairs of lines, labels, and walls and labels
// laid across some of the symbols; the sheet is then passed through JPEG. The benchmark draws
// its large sheets with the same code.

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <random>

namespace SymbolSheet
{

enum class Symbol { SingleSocket, DoubleSocket, Downlight, Switch, MirroredSwitch, Fluorescent };

// Half the side of the square (in symbol units) every symbol fits in.
constexpr double kHalf = 14;

// Draws a symbol centred on `centre`, turned clockwise by `rotation` degrees, `scale` pixels a unit.
inline void draw(QPainter &p, Symbol s, QPointF centre, int rotation, double scale)
{
    p.save();
    p.translate(centre);
    p.rotate(rotation);
    p.scale(scale, scale);
    p.setPen(QPen(Qt::black, 1.7, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    switch (s) {
    case Symbol::SingleSocket:
    case Symbol::DoubleSocket: {
        // A half disc on its flat side with the outlet strokes standing on the arc.
        p.drawLine(QPointF(-11, 7), QPointF(11, 7));
        QPainterPath arc;
        arc.moveTo(-11, 7);
        arc.arcTo(QRectF(-11, -4, 22, 22), 180, -180);
        p.drawPath(arc);
        if (s == Symbol::SingleSocket) {
            p.drawLine(QPointF(0, -4), QPointF(0, -13));
        } else {
            p.drawLine(QPointF(-6, -2.2), QPointF(-6, -13));
            p.drawLine(QPointF(6, -2.2), QPointF(6, -13));
        }
        break;
    }
    case Symbol::Downlight:
        p.drawEllipse(QPointF(0, 0), 10, 10);
        p.drawLine(QPointF(-7, -7), QPointF(7, 7));
        p.drawLine(QPointF(-7, 7), QPointF(7, -7));
        break;
    case Symbol::Switch:
    case Symbol::MirroredSwitch: {
        const double m = s == Symbol::Switch ? 1 : -1;
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(-4 * m, 8), 3, 3);
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(-4 * m, 8), QPointF(5 * m, -11));
        p.drawLine(QPointF(5 * m, -11), QPointF(11 * m, -8));
        break;
    }
    case Symbol::Fluorescent:
        p.drawRect(QRectF(-13, -4, 26, 8));
        p.drawLine(QPointF(-13, -8), QPointF(-13, 8));
        p.drawLine(QPointF(13, -8), QPointF(13, 8));
        break;
    }
    p.restore();
}

// The pixel box a user would drag around a symbol drawn at `centre`.
inline QRect box(QPointF centre, double scale)
{
    const double h = (kHalf + 2) * scale;
    return QRect(QPoint(int(std::floor(centre.x() - h)), int(std::floor(centre.y() - h))),
                 QPoint(int(std::ceil(centre.x() + h)), int(std::ceil(centre.y() + h))));
}

struct Placed {
    Symbol symbol;
    QPointF centre;
    int rotation = 0;
    bool crossed = false; // a wall or a label runs across it
};

struct Layout {
    QSize size{2400, 1700};
    double scale = 1.25; // pixels per symbol unit
    Symbol target = Symbol::SingleSocket;
    int targets = 300;
    QList<Symbol> lookAlikes{Symbol::DoubleSocket};
    int lookAlikeCount = 150; // of each look-alike
    int others = 120;         // downlights, fluorescents and switches not asked for
    double turned = 0.25;     // share of symbols turned by 90, 180 or 270 degrees
    double crossed = 0.10;    // share of targets with a wall or label across them
    int jpegQuality = 75;     // 0: no JPEG pass
    bool rooms = false;       // a building underneath: rooms, doors, furniture, hatching, dimensions
    quint32 seed = 1;
};

struct Sheet {
    QImage image;
    QList<Placed> placed;
    QRect templateBox; // around the first target, which stands upright and uncrossed
};

inline QImage throughJpeg(const QImage &img, int quality)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, "jpeg");
    w.setQuality(quality);
    w.write(img);
    buf.close();
    QBuffer in(&bytes);
    QImageReader r(&in, "jpeg");
    r.setAllocationLimit(0);
    return r.read().convertToFormat(QImage::Format_RGB32);
}

// A floor plan underneath the symbols: rooms split off one another by walls with door openings
// and swings, a few pieces of furniture, hatched shafts, dimension lines and room names.
inline QList<QRectF> roomsOf(const QRectF &outline, double symbolPx, QRandomGenerator &rng)
{
    QList<QRectF> rooms{outline};
    for (int i = 0; i < 400; ++i) {
        const int k = int(rng.bounded(int(rooms.size())));
        const QRectF r = rooms[k];
        const bool across = r.width() > r.height();
        const double side = across ? r.width() : r.height();
        if (side < symbolPx * 16)
            continue;
        const double at = side * (0.35 + 0.3 * rng.generateDouble());
        rooms.removeAt(k);
        if (across)
            rooms << QRectF(r.left(), r.top(), at, r.height())
                  << QRectF(r.left() + at, r.top(), r.width() - at, r.height());
        else
            rooms << QRectF(r.left(), r.top(), r.width(), at)
                  << QRectF(r.left(), r.top() + at, r.width(), r.height() - at);
    }
    return rooms;
}

// True when a symbol box of half side `h` at `c` would straddle a wall of the rooms.
inline bool onWall(const QList<QRectF> &rooms, QPointF c, double h)
{
    for (const QRectF &r : rooms) {
        const bool alongX = c.x() > r.left() - h && c.x() < r.right() + h;
        const bool alongY = c.y() > r.top() - h && c.y() < r.bottom() + h;
        if ((alongX && (std::abs(c.y() - r.top()) < h || std::abs(c.y() - r.bottom()) < h)) ||
            (alongY && (std::abs(c.x() - r.left()) < h || std::abs(c.x() - r.right()) < h)))
            return true;
    }
    return false;
}

template <typename Wall>
void building(QPainter &p, const QList<QRectF> &rooms, const QRectF &outline, double symbolPx, QRandomGenerator &rng,
              const Wall &wall)
{
    const double door = symbolPx * 1.8;
    for (const QRectF &r : std::as_const(rooms)) {
        // The top and left walls of each room, with a door in the top one.
        const double d = r.left() + door + rng.generateDouble() * std::max(1.0, r.width() - 3 * door);
        wall(r.topLeft(), QPointF(d, r.top()));
        wall(QPointF(d + door, r.top()), r.topRight());
        wall(r.topLeft(), r.bottomLeft());
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.drawLine(QPointF(d, r.top()), QPointF(d, r.top() + door));
        p.drawArc(QRectF(d - door, r.top() - door, 2 * door, 2 * door), 270 * 16, 90 * 16);
        // Furniture: a desk or a round table.
        const QRectF f(r.left() + r.width() * (0.2 + 0.4 * rng.generateDouble()),
                       r.top() + r.height() * (0.3 + 0.4 * rng.generateDouble()), symbolPx * 3, symbolPx * 1.6);
        p.setPen(QPen(QColor(90, 90, 90), 1));
        if (rng.bounded(2))
            p.drawRect(f);
        else
            p.drawEllipse(f.center(), symbolPx, symbolPx);
        // Now and then a hatched shaft.
        if (rng.bounded(8) == 0) {
            const QRectF h(r.right() - symbolPx * 5, r.bottom() - symbolPx * 5, symbolPx * 4, symbolPx * 4);
            p.save();
            p.setClipRect(h);
            for (double x = h.left() - h.height(); x < h.right(); x += symbolPx / 3)
                p.drawLine(QPointF(x, h.bottom()), QPointF(x + h.height(), h.top()));
            p.restore();
            p.drawRect(h);
        }
    }
    wall(outline.topRight(), outline.bottomRight());
    wall(outline.bottomLeft(), outline.bottomRight());
    // Dimension lines along the top with ticks.
    p.setPen(QPen(QColor(70, 70, 70), 1));
    const double y = outline.top() - 20;
    p.drawLine(QPointF(outline.left(), y), QPointF(outline.right(), y));
    for (const QRectF &r : std::as_const(rooms))
        if (r.top() == outline.top())
            p.drawLine(QPointF(r.left() - 5, y + 5), QPointF(r.left() + 5, y - 5));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(int(std::lround(symbolPx * 0.6)));
    p.setFont(font);
    p.setPen(QColor(60, 60, 60));
    for (int i = 0; i < rooms.size(); ++i)
        p.drawText(rooms[i].center() + QPointF(-symbolPx, symbolPx * 2), QStringLiteral("ROOM %1").arg(i + 1));
}

// A sheet after `layout`, drawn on white or on `background` (of the layout's size).
inline Sheet make(const Layout &layout, const QImage &background = {})
{
    Sheet sheet;
    QRandomGenerator rng(layout.seed);
    const double symbolPx = 2 * kHalf * layout.scale;
    // Symbols sit in cells of a jittered grid so that none touch.
    const double cell = symbolPx * 1.9;
    const int cols = int(layout.size.width() / cell), rows = int(layout.size.height() / cell);
    QList<int> cells(qsizetype(cols) * rows);
    for (int i = 0; i < cells.size(); ++i)
        cells[i] = i;
    std::shuffle(cells.begin(), cells.end(), std::mt19937(layout.seed));
    QList<Symbol> order;
    for (int i = 0; i < layout.targets; ++i)
        order << layout.target;
    for (Symbol s : layout.lookAlikes)
        for (int i = 0; i < layout.lookAlikeCount; ++i)
            order << s;
    const Symbol others[] = {Symbol::Downlight, Symbol::Fluorescent, Symbol::Switch};
    for (int i = 0; i < layout.others; ++i) {
        Symbol s = others[i % 3];
        if (s == layout.target || layout.lookAlikes.contains(s))
            s = Symbol::Fluorescent;
        order << s;
    }
    Q_ASSERT(order.size() <= cells.size());
    // On a floor plan symbols stand in rooms and against walls, not across them (but for the
    // crossings laid on purpose below).
    const QRectF outline = QRectF(QPointF(0, 0), QSizeF(layout.size)).adjusted(40, 40, -40, -40);
    const QList<QRectF> rooms = layout.rooms ? roomsOf(outline, symbolPx, rng) : QList<QRectF>{};
    const double slack = (cell - symbolPx) / 2 - 1;
    for (int i = 0, k = 0; i < order.size() && k < cells.size(); ++k) {
        const int c = cells[k] % cols, r = cells[k] / cols;
        Placed pl;
        pl.symbol = order[i];
        bool clear = false;
        for (int tries = 0; tries < 8 && !clear; ++tries) {
            pl.centre = QPointF((c + 0.5) * cell + (rng.generateDouble() * 2 - 1) * slack,
                                (r + 0.5) * cell + (rng.generateDouble() * 2 - 1) * slack);
            clear = !onWall(rooms, pl.centre, symbolPx / 2 + 2);
        }
        if (!clear)
            continue;
        pl.rotation = rng.generateDouble() < layout.turned ? 90 * (1 + rng.bounded(3)) : 0;
        sheet.placed << pl;
        ++i;
    }
    // The symbol the user boxes: upright and clear.
    sheet.placed[0].rotation = 0;

    QImage img = background;
    if (img.isNull()) {
        img = QImage(layout.size, QImage::Format_RGB32);
        img.fill(Qt::white);
    }
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);

    // Thin walls: pairs of 1-pixel lines, long runs across the sheet.
    auto wall = [&](QPointF a, QPointF b) {
        const QPointF d = b - a;
        const double len = std::hypot(d.x(), d.y());
        const QPointF n(-d.y() / len * 3, d.x() / len * 3);
        p.setPen(QPen(QColor(40, 40, 40), 1));
        p.drawLine(a + n, b + n);
        p.drawLine(a - n, b - n);
    };
    if (layout.rooms)
        building(p, rooms, outline, symbolPx, rng, wall);
    for (int i = 0; !layout.rooms && i < layout.size.width() / 150; ++i) {
        const double x = rng.bounded(layout.size.width()), y = rng.bounded(layout.size.height());
        const double len = 200 + rng.bounded(900);
        if (i % 2)
            wall(QPointF(x, y), QPointF(std::min<double>(layout.size.width(), x + len), y));
        else
            wall(QPointF(x, y), QPointF(x, std::min<double>(layout.size.height(), y + len)));
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(int(std::lround(symbolPx * 0.42)));
    p.setFont(font);
    const QStringList labels{"S12", "L3a", "2G", "DB-1", "E7", "FA"};
    auto label = [&](QPointF at) {
        p.setPen(Qt::black);
        p.drawText(at, labels[rng.bounded(labels.size())]);
    };
    // Labels in free space, as room and circuit names are.
    for (int i = 0; i < layout.size.width() / 40; ++i)
        label(QPointF(rng.bounded(layout.size.width()), rng.bounded(layout.size.height())));

    // Walls and labels across some of the targets; the boxed one stays clear.
    for (int i = 1; i < sheet.placed.size(); ++i) {
        Placed &pl = sheet.placed[i];
        if (pl.symbol != layout.target || rng.generateDouble() >= layout.crossed)
            continue;
        pl.crossed = true;
        const double off = (rng.generateDouble() * 2 - 1) * symbolPx * 0.3;
        const double len = symbolPx * (3 + rng.generateDouble() * 4);
        if (rng.bounded(2)) {
            if (rng.bounded(2))
                wall(pl.centre + QPointF(-len / 2, off), pl.centre + QPointF(len / 2, off));
            else
                wall(pl.centre + QPointF(off, -len / 2), pl.centre + QPointF(off, len / 2));
        } else {
            const QPointF at = pl.centre + QPointF((rng.generateDouble() * 2 - 1) * symbolPx * 0.35,
                                                   symbolPx * (0.1 + rng.generateDouble() * 0.45));
            label(at);
        }
    }
    // The symbol the user boxes is a clean one.
    sheet.templateBox = box(sheet.placed[0].centre, layout.scale);
    p.fillRect(sheet.templateBox, Qt::white);
    for (const Placed &pl : std::as_const(sheet.placed))
        draw(p, pl.symbol, pl.centre, pl.rotation, layout.scale);
    p.end();
    sheet.image = layout.jpegQuality > 0 ? throughJpeg(img, layout.jpegQuality) : img;
    return sheet;
}

} // namespace SymbolSheet
