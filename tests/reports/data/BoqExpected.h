#pragma once

#include <QString>
#include <QStringList>
#include <cmath>
#include <string>
#include <vector>

// The bills of quantities of the "BOQ Test" project (ReportFixture.h), worked out by hand, as
// the cost-and-time templates print them: quantity, part number, description, unit, extended
// cost and extended time, two decimals.
namespace BoqExpected
{

struct Row {
    const char *qty;
    const char *un;
    const char *description;
    const char *uom;
    const char *cost;
    const char *time;
};

struct Bill {
    std::vector<Row> rows; // in the report's order
    const char *totalCost;
    const char *totalTime;
};

enum Scope { Project, GroundPlan, PowerSection };

// Plan items: the objects summed by number, description and unit exactly as written (so the
// two spellings of the labour line stay apart); the cut-out is not there; the kit counts as
// itself; SP005 is still listed, it is on the plan. Order: description, byte by byte.
inline Bill planItems(Scope scope)
{
    switch (scope) {
    case Project:
        return {{{"10.50", "SP001", "Cable 2.5mm T&E", "Metre", "12.60", "1.05"}, // 10.5 x 1.20, x 0.10
                 {"5.00", "", "Double socket kit", "Each", "44.25", "2.50"},      // (3 + 2) x 8.85, x 0.5
                 {"20.00", "SP006", "Floor tile 300x300", "Sq", "40.00", "6.00"}, // net of the cut-out
                 {"3.00", "", "Labour - testing", "Hr", "90.00", "3.00"},         // 2 + 1 over two plans
                 {"6.00", "SP005", "Old fitting", "Each", "12.00", "1.20"},
                 {"5.00", "SP002", "Socket outlet 13A", "Each", "22.50", "1.25"},
                 {"4.00", "sp001", "Twin cable run", "metre", "5.00", "0.40"},
                 {"1.50", "", "labour - TESTING", "Hr", "45.00", "1.50"}},
                "271.35",
                "16.90"};
    case GroundPlan:
        return {{{"10.50", "SP001", "Cable 2.5mm T&E", "Metre", "12.60", "1.05"},
                 {"5.00", "", "Double socket kit", "Each", "44.25", "2.50"},
                 {"20.00", "SP006", "Floor tile 300x300", "Sq", "40.00", "6.00"},
                 {"2.00", "", "Labour - testing", "Hr", "60.00", "2.00"},
                 {"6.00", "SP005", "Old fitting", "Each", "12.00", "1.20"},
                 {"4.00", "sp001", "Twin cable run", "metre", "5.00", "0.40"},
                 {"1.50", "", "labour - TESTING", "Hr", "45.00", "1.50"}},
                "218.85",
                "14.65"};
    case PowerSection:
        return {{{"10.50", "SP001", "Cable 2.5mm T&E", "Metre", "12.60", "1.05"},
                 {"3.00", "", "Double socket kit", "Each", "26.55", "1.50"},
                 {"20.00", "SP006", "Floor tile 300x300", "Sq", "40.00", "6.00"},
                 {"2.00", "", "Labour - testing", "Hr", "60.00", "2.00"},
                 {"4.00", "sp001", "Twin cable run", "metre", "5.00", "0.40"},
                 {"1.50", "", "labour - TESTING", "Hr", "45.00", "1.50"}},
                "189.15",
                "12.45"};
    }
    return {};
}

inline const char *const kMissingSP004 = "*!Item no longer in database for Kit!* - Ref: Double socket kit - SP004";

// Detailed materials: objects visited in description order. SP001 first comes from the cable
// path (its description and unit stand); the kits add 3 per kit unit at the catalogue's 1.20,
// and sp001 (a second catalogue part) joins the same row. Kits add SP002 and SP003 at 4.50 and
// 0.75; SP004 is gone, so its row has "***" and no cost. SP005 is gone and left out; the two
// labour spellings are one row, described as the first. Order: description, any case.
inline Bill materials(Scope scope)
{
    switch (scope) {
    case Project:
        // SP001: 10.5 + 3x3 + 2x3 + 4 = 29.5; 12.60 + 10.80 + 7.20 + 5.00 = 35.60; 1.05 + .45 + .30 + .40 = 2.20
        return {{{"10.00", "SP004", kMissingSP004, "***", "0.00", "0.00"},   // 3x2 + 2x2
                 {"5.00", "SP003", "Back box 35mm", "Each", "3.75", "0.50"}, // 3 + 2
                 {"29.50", "SP001", "Cable 2.5mm T&E", "Metre", "35.60", "2.20"},
                 {"20.00", "SP006", "Floor tile 300x300", "Sq", "40.00", "6.00"},
                 {"4.50", "", "Labour - testing", "Hr", "135.00", "4.50"},          // 2 + 1 + 1.5
                 {"10.00", "SP002", "Socket outlet 13A", "Each", "45.00", "2.50"}}, // 3 + 2 + 5
                "259.35",
                "15.70"};
    case GroundPlan:
        return {{{"10.00", "SP004", kMissingSP004, "***", "0.00", "0.00"},
                 {"5.00", "SP003", "Back box 35mm", "Each", "3.75", "0.50"},
                 {"29.50", "SP001", "Cable 2.5mm T&E", "Metre", "35.60", "2.20"},
                 {"20.00", "SP006", "Floor tile 300x300", "Sq", "40.00", "6.00"},
                 {"3.50", "", "Labour - testing", "Hr", "105.00", "3.50"},
                 {"5.00", "SP002", "Socket outlet 13A", "Each", "22.50", "1.25"}},
                "206.85",
                "13.45"};
    case PowerSection:
        // SP001: 10.5 + 9 + 4 = 23.5; 12.60 + 10.80 + 5.00 = 28.40; 1.05 + .45 + .40 = 1.90
        return {{{"6.00", "SP004", kMissingSP004, "***", "0.00", "0.00"},
                 {"3.00", "SP003", "Back box 35mm", "Each", "2.25", "0.30"},
                 {"23.50", "SP001", "Cable 2.5mm T&E", "Metre", "28.40", "1.90"},
                 {"20.00", "SP006", "Floor tile 300x300", "Sq", "40.00", "6.00"},
                 {"3.50", "", "Labour - testing", "Hr", "105.00", "3.50"},
                 {"3.00", "SP002", "Socket outlet 13A", "Each", "13.50", "0.75"}},
                "189.15",
                "12.45"};
    }
    return {};
}

// A quantity as the CSV writes it: the digits it was measured with, no padding ("10.50" -> "10.5").
inline QString plainQty(const char *qty)
{
    QString q = QString::fromUtf8(qty);
    if (q.contains(u'.')) {
        while (q.endsWith(u'0'))
            q.chop(1);
        if (q.endsWith(u'.'))
            q.chop(1);
    }
    return q;
}

// The unit rate column: extended cost over quantity, rounded half up to four places, shown with
// two to four decimals. Worked in hundredths and ten-thousandths, apart from the report's own
// arithmetic.
inline QString rate(const char *cost, const char *qty)
{
    const auto hundredths = [](const char *v) { return qint64(std::llround(std::stod(v) * 100)); };
    const qint64 c = hundredths(cost), q = hundredths(qty);
    if (q == 0)
        return QString();
    const qint64 r = (c * 20000 / q + 1) / 2; // ten-thousandths
    QString out = QString::number(r / 10000) + u'.' + QStringLiteral("%1").arg(r % 10000, 4, 10, QLatin1Char('0'));
    while (out.endsWith(u'0') && out.size() - out.indexOf(u'.') > 3)
        out.chop(1);
    return out;
}

// The CSV of a cost-and-time bill: column titles, a line per row, the totals line.
inline QByteArray csv(const Bill &bill)
{
    QString out = QStringLiteral("Qty,Part No,Description,Uom,Rate,Cost,Time (hrs)\r\n");
    for (const Row &r : bill.rows)
        out += QStringList{plainQty(r.qty),           QString::fromUtf8(r.un),   QString::fromUtf8(r.description),
                           QString::fromUtf8(r.uom),  rate(r.cost, r.qty),       QString::fromUtf8(r.cost),
                           QString::fromUtf8(r.time)}
                   .join(QLatin1Char(',')) +
               QStringLiteral("\r\n");
    out += QStringLiteral(",,Totals (%1 lines),,,%2,%3\r\n")
               .arg(bill.rows.size())
               .arg(QString::fromUtf8(bill.totalCost), QString::fromUtf8(bill.totalTime));
    return out.toUtf8();
}

} // namespace BoqExpected
