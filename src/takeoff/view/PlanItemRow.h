#pragma once

#include "Decimal.h"

#include <QString>
#include <optional>

class QSqlRecord;

// One PlanItem row as the section's item query reads it. Column names are kept as the table
// has them so filling it from the database is a plain copy.
struct TPlanItemRow {
    qint32 ID = 0;
    QString PROJECT;
    qint32 PLANID = 0;
    qint32 SECTIONID = 0;
    QString UN;
    qint32 KIT = 0;
    qint32 KITID = 0;
    std::optional<qint32> SHAPETYPE; // null rows get no object and keep their number
    qint32 ITEMNO = 0;
    qint32 MULTILINEID = 0;
    qint64 STROKEFILLCOLOR = 0;
    qint64 STROKEBRUSHCOLOR = 0;
    double STROKEBRUSHTHICKNESS = 0;
    qint32 LINETYPE = 0;
    double LINELENGTH = 0;
    double DROPLENGTH = 0;
    double POSITIONX = 0;
    double POSITIONY = 0;
    double WIDTH = 0;
    double HEIGHT = 0;
    double CAPTION_POSITIONX = 0;
    double CAPTION_POSITIONY = 0;
    QString DESCRIPTION;
    Decimal QTY;
    double STARTPOINTX = 0;
    double STARTPOINTY = 0;
    double ENDPOINTX = 0;
    double ENDPOINTY = 0;
    Decimal COST;
    Decimal FIT;
    qint32 ISREMOVEDAREA = 0;
    qint32 PARENTID = 0;
    QString UOM;

    // From a record of the item query; missing columns and nulls keep the defaults above
    // (a null SHAPETYPE stays null).
    static TPlanItemRow fromRecord(const QSqlRecord &record);
};
