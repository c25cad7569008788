/*
 * Fills a TPlanItemRow from a query record by column name. A column that is missing and one
 * holding SQL NULL both leave the field at its default. Each field's C++ type chooses how the
 * value is converted.
 */
#include "PlanItemRow.h"

#include <QSqlField>
#include <QSqlRecord>

namespace
{
// Returns an invalid QVariant for an absent column, so take treats it exactly like a NULL value.
QVariant value(const QSqlRecord &r, const char *name)
{
    const int i = r.indexOf(QLatin1String(name));
    return i < 0 ? QVariant() : r.value(i);
}

template <class T> void take(const QSqlRecord &r, const char *name, T &out)
{
    const QVariant v = value(r, name);
    if (v.isNull())
        return;
    // The conversion is chosen at compile time. Every other field type, the 32- and 64-bit
    // integers, is read as a 64-bit integer and then cast.
    if constexpr (std::is_same_v<T, QString>)
        out = v.toString();
    else if constexpr (std::is_same_v<T, double>)
        out = v.toDouble();
    else if constexpr (std::is_same_v<T, Decimal>)
        out = Decimal::fromVariant(v);
    else
        out = T(v.toLongLong());
}
} // namespace

TPlanItemRow TPlanItemRow::fromRecord(const QSqlRecord &r)
{
    TPlanItemRow row;
    take(r, "ID", row.ID);
    take(r, "PROJECT", row.PROJECT);
    take(r, "PLANID", row.PLANID);
    take(r, "SECTIONID", row.SECTIONID);
    take(r, "UN", row.UN);
    take(r, "KIT", row.KIT);
    take(r, "KITID", row.KITID);
    // SHAPETYPE is optional, so it is set by hand. A NULL leaves it empty rather than giving it a
    // number.
    const QVariant shape = value(r, "SHAPETYPE");
    if (!shape.isNull())
        row.SHAPETYPE = shape.toInt();
    take(r, "ITEMNO", row.ITEMNO);
    take(r, "MULTILINEID", row.MULTILINEID);
    take(r, "STROKEFILLCOLOR", row.STROKEFILLCOLOR);
    take(r, "STROKEBRUSHCOLOR", row.STROKEBRUSHCOLOR);
    take(r, "STROKEBRUSHTHICKNESS", row.STROKEBRUSHTHICKNESS);
    take(r, "LINETYPE", row.LINETYPE);
    take(r, "LINELENGTH", row.LINELENGTH);
    take(r, "DROPLENGTH", row.DROPLENGTH);
    take(r, "POSITIONX", row.POSITIONX);
    take(r, "POSITIONY", row.POSITIONY);
    take(r, "WIDTH", row.WIDTH);
    take(r, "HEIGHT", row.HEIGHT);
    take(r, "CAPTION_POSITIONX", row.CAPTION_POSITIONX);
    take(r, "CAPTION_POSITIONY", row.CAPTION_POSITIONY);
    take(r, "DESCRIPTION", row.DESCRIPTION);
    take(r, "QTY", row.QTY);
    take(r, "STARTPOINTX", row.STARTPOINTX);
    take(r, "STARTPOINTY", row.STARTPOINTY);
    take(r, "ENDPOINTX", row.ENDPOINTX);
    take(r, "ENDPOINTY", row.ENDPOINTY);
    take(r, "COST", row.COST);
    take(r, "FIT", row.FIT);
    take(r, "ISREMOVEDAREA", row.ISREMOVEDAREA);
    take(r, "PARENTID", row.PARENTID);
    take(r, "UOM", row.UOM);
    return row;
}
