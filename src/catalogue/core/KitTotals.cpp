/*
 * Computes an assembly's time and cost totals, and reads and stores kit lines. ExactSum adds up
 * products of Decimal units in a 128-bit integer and rounds once at the end. KitTotals feeds it
 * line by line, taking each part's price from the net2 callback. PartNet2 is the callback the
 * picker passes in. StoredKitLines and StorePlanAssRows serve the picker's StoreKitComponents.
 */
#include "KitTotals.h"

#include "AppError.h"
#include "Db.h"
#include "TdmPlan.h"

#include <limits>

namespace
{

// Sum of products at eight decimals, rounded half to even to four.
class ExactSum
{
public:
    // At four decimals, 1.0 is 10000 units. Qty 2.5 × Fit 0.3333 adds 25000 × 3333 = 83325000.
    // Dividing by kOne gives 8332 remainder 5000, a tie on even 8332, so the result is 0.8332.
    void add(Decimal a, Decimal b) { m_sum += __int128(a.units()) * __int128(b.units()); }
    Decimal value() const
    {
        const __int128 d = Decimal::kOne;
        __int128 q = m_sum / d;
        __int128 r = m_sum % d;
        const __int128 twice = (r < 0 ? -r : r) * 2;
        if (twice > d || (twice == d && q % 2 != 0))
            q += r < 0 ? -1 : 1;
        // A sum outside qint64 is refused instead of wrapping.
        if (q > std::numeric_limits<qint64>::max() || q < std::numeric_limits<qint64>::min())
            throw AppError(QStringLiteral("The assembly total is too large"));
        return Decimal::fromUnits(qint64(q));
    }

private:
    __int128 m_sum = 0;
};

} // namespace

TKitTotals KitTotals(const QList<TKitLine> &lines, const std::function<Decimal(const QString &un)> &net2)
{
    ExactSum time, cost;
    for (const TKitLine &line : lines) {
        // Lines with a Qty of 0 or below add neither time nor cost.
        if (line.Qty <= Decimal())
            continue;
        time.add(line.Qty, line.Fit);
        cost.add(line.Qty, net2(line.UN));
    }
    return {time.value(), cost.value()};
}

Decimal PartNet2(const QString &un)
{
    QSqlQuery q =
        Db::exec(QStringLiteral("Select Net2, Agreed_Price FROM PART WHERE UN = :UN"), {{QStringLiteral("UN"), un}});
    // An unknown UN gives 0.
    if (!q.next())
        return Decimal();
    return Decimal::fromVariant(q.value(0));
}

QList<TKitLine> StoredKitLines(int assId)
{
    // The join drops lines whose part row no longer exists.
    QSqlQuery q = Db::exec(QStringLiteral("SELECT D.ASSID, D.UN, D.QTY, D.FIT FROM ASSDETAIL D "
                                          "JOIN PART P ON P.UN = D.UN WHERE D.ASSID = :ASSID"),
                           {{QStringLiteral("ASSID"), assId}});
    QList<TKitLine> lines;
    while (q.next())
        lines.append({q.value(0).toInt(), q.value(1).toString(), Decimal::fromVariant(q.value(2)),
                      Decimal::fromVariant(q.value(3))});
    return lines;
}

int StorePlanAssRows(TdmPlan &plan, const QList<TKitLine> &lines, int itemId, int objId, const Decimal &planQty)
{
    int added = 0;
    for (const TKitLine &line : lines) {
        // Only a Qty of exactly 0 is skipped here.
        if (line.Qty.isZero())
            continue;
        // The unit comes from one GetPartTOM call per stored line.
        plan.AddPlanItemAssDetail(itemId, objId, line.AssID, line.Qty, line.Fit, line.UN, plan.GetPartTOM(line.UN),
                                  planQty);
        ++added;
    }
    return added;
}
