#pragma once

#include "Decimal.h"

#include <QList>
#include <QString>
#include <functional>

class TdmPlan;

// One line of an assembly as a list holds it (edits not yet written included).
struct TKitLine {
    int AssID = 0;
    QString UN;
    Decimal Qty;
    Decimal Fit; // decimal hours
};

struct TKitTotals {
    Decimal Time;
    Decimal Cost;
};

// Time = sum of Qty x Fit, Cost = sum of Qty x NET2 of the line's part, over the lines whose
// Qty is above 0, in list order. The sums are exact and rounded once, half to even, to four
// decimals. `net2` gives a part's NET2 (0 when null or missing).
TKitTotals KitTotals(const QList<TKitLine> &lines, const std::function<Decimal(const QString &un)> &net2);

// NET2 of a part as the pick reads it: "Select Net2, Agreed_Price FROM PART WHERE UN = :UN".
Decimal PartNet2(const QString &un);

// The stored lines of an assembly whose part exists.
QList<TKitLine> StoredKitLines(int assId);

// The take-off's component rows of a measured kit item: one PlanAss row per line whose Qty is
// not 0, with the part's unit. Returns the number of rows added.
int StorePlanAssRows(TdmPlan &plan, const QList<TKitLine> &lines, int itemId, int objId, const Decimal &planQty);
