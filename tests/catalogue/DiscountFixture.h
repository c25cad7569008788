#pragma once

#include "Db.h"

#include <QMap>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

// A small catalogue for the discount tools:
//   Alpha (10) prices by range: Miscellaneous 5, Cable 10, Tray 20; parts A0 (range 0), A1, A2.
//   Beta (20) prices by band: Miscellaneous 7; parts B1 and B3 in band "Gold" (two sub-codes, so
//     the values statement lists "Gold" twice), B2 in "Silver".
//   Gamma (30) is not selected: part G1 in its range 1.
//   Delta (40) has an empty band flag: Miscellaneous 3, Duct 13; parts D1 (Duct) and D2 (range 0).
//   S1 in "Specials" (9000, not selected).
// Every part starts with supplier 1 and discount 1 on every level, mark-up groups 2, Favorite 1,
// Fix "1", Net1 100 and Net2 50, so whatever the sweep writes shows.
namespace DiscountFixture {

inline void exec(const QString &sql) { Db::exec(sql); }

inline void build()
{
    Db::writeStep([] {
        exec("INSERT INTO SUPPLIER (ID, NAME) VALUES (2, 'Wholesale A')");
        exec("INSERT INTO SUPPLIER (ID, NAME) VALUES (3, 'Wholesale B')");
        exec("INSERT INTO DEFAULT_MARKUP_MAT (DESCRIPTION, UPLIFT) VALUES ('Trade', 10)");
        exec("INSERT INTO DEFAULT_MARKUP_LAB (DESCRIPTION, UPLIFT, RATE) VALUES ('Install', 15, 32)");
        const auto man = [](int code, const QString &desc, const QString &sel, const QString &band) {
            Db::exec("INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC, SELECTED, USEDISCOUNTBAND, PDISC, FAVORITE) "
                     "VALUES (:C, :D, :S, :SEL, :B, 1, 0)",
                     {{"C", code}, {"D", desc}, {"S", desc.left(3).toUpper()}, {"SEL", sel}, {"B", band}});
        };
        const auto sub = [](int code, int subCode, const QString &desc, int disc) {
            Db::exec("INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION, SHORTDESC, PDISC, FAVORITE) "
                     "VALUES (:C, :S, :D, :D, :P, 0)",
                     {{"C", code}, {"S", subCode}, {"D", desc}, {"P", disc}});
        };
        man(10, "Alpha", "Y", "N");
        sub(10, 0, "Miscellaneous", 5);
        sub(10, 1, "Cable", 10);
        sub(10, 2, "Tray", 20);
        man(20, "Beta", "Y", "Y");
        sub(20, 0, "Miscellaneous", 7);
        man(30, "Gamma", "N", "N");
        sub(30, 0, "Miscellaneous", 9);
        sub(30, 1, "Gamma range", 11);
        man(40, "Delta", "Y", "");
        sub(40, 0, "Miscellaneous", 3);
        sub(40, 1, "Duct", 13);
        const auto part = [](const QString &un, int manCode, int range, const QVariant &band) {
            QStringList cols{"UN", "CATALOGUE", "MANDESC", "DESCRIPTION", "MANUFACTURER", "RANGE", "DISCOUNTBAND",
                             "NET1", "NET2", "FIT1", "FIX", "MATTYPE", "LABTYPE", "PREFSUP", "PDISC", "FAVORITE",
                             "MAINTAINED", "CHANGEDBY"};
            QStringList values{":UN", ":UN", "'M'", "'Part ' || :UN", ":MAN", ":RANGE", ":BAND", "100", "50",
                               "0.5", "'1'", "2", "2", "1", "1", "1", "0", "'nobody'"};
            for (int i = 1; i <= 10; ++i) {
                cols << QStringLiteral("SUP%1").arg(i) << QStringLiteral("DISC%1").arg(i);
                values << "1" << "1";
            }
            Db::exec(QStringLiteral("INSERT INTO PART (%1) VALUES (%2)").arg(cols.join(", "), values.join(", ")),
                     {{"UN", un}, {"MAN", manCode}, {"RANGE", range}, {"BAND", band}});
        };
        part("A0", 10, 0, QVariant());
        part("A1", 10, 1, QVariant());
        part("A2", 10, 2, QVariant());
        part("B1", 20, 0, "Gold");
        part("B2", 20, 3, "Silver");
        part("B3", 20, 5, "Gold");
        part("G1", 30, 1, QVariant());
        part("D1", 40, 1, QVariant());
        part("D2", 40, 0, QVariant());
        part("S1", 9000, 0, QVariant());
    });
}

// Every column of every row of a table, by key, as text.
using Rows = QMap<QString, QMap<QString, QString>>;

inline Rows snapshot(const QString &table, const QString &key)
{
    Rows rows;
    QSqlQuery q = Db::exec(QStringLiteral("SELECT * FROM %1").arg(table));
    while (q.next()) {
        const QSqlRecord r = q.record();
        QMap<QString, QString> row;
        for (int i = 0; i < r.count(); ++i)
            row.insert(r.fieldName(i).toUpper(), q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
        QStringList k;
        for (const QString &f : key.split(QLatin1Char(',')))
            k << row.value(f.trimmed().toUpper());
        rows.insert(k.join(QLatin1Char('/')), row);
    }
    return rows;
}

// The parts' discount (PDISC) by part, as plain numbers ("12.5").
inline QMap<QString, QString> partDiscounts()
{
    QMap<QString, QString> out;
    QSqlQuery q = Db::exec(QStringLiteral("SELECT UN, PDISC FROM PART"));
    while (q.next())
        out.insert(q.value(0).toString(), QString::number(q.value(1).toString().toDouble()));
    return out;
}

} // namespace DiscountFixture
