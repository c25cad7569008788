#include "TdmReport.h"

#include "Db.h"

#include <QHash>
#include <QSqlRecord>
#include <optional>

const QString TdmReport::kMissingUOM = QStringLiteral("***");

namespace
{

// A catalogue part as the consolidation uses it.
struct PartInfo {
    QString Description;
    Decimal Net2;
    QString TOM;
};

// One stored component of an assembly object: number, quantity and time per assembly unit.
struct Component {
    QString UN;
    Decimal Qty;
    Decimal Fit;
};

// Where an object's component rows were stored: a single item by its item ID, a path or area by
// its object number, always within its own plan and section and for its own assembly.
struct ComponentKey {
    int PlanID = 0;
    int SectionID = 0;
    int KitID = 0;
    bool ByObject = false;
    int Number = 0;
    bool operator==(const ComponentKey &o) const
    {
        return PlanID == o.PlanID && SectionID == o.SectionID && KitID == o.KitID && ByObject == o.ByObject &&
               Number == o.Number;
    }
};

size_t qHash(const ComponentKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.PlanID, k.SectionID, k.KitID, k.ByObject, k.Number);
}

// a × b × c rounded half to even to four decimals, once: a component's cost and time are its
// object's quantity times the quantity per assembly unit times the unit value, and rounding the
// component quantity first would move the result by up to half a unit of it.
Decimal extended(Decimal a, Decimal b, Decimal c)
{
    const auto roundedUnits = [](__int128 v, __int128 divisor) {
        __int128 q = v / divisor;
        const __int128 r = v % divisor;
        const __int128 twice = (r < 0 ? -r : r) * 2;
        if (twice > divisor || (twice == divisor && q % 2 != 0))
            q += v < 0 ? -1 : 1;
        return q;
    };
    const __int128 ab = __int128(a.units()) * b.units();
    __int128 abc = 0;
    if (!__builtin_mul_overflow(ab, __int128(c.units()), &abc))
        return Decimal::fromUnits(qint64(roundedUnits(abc, __int128(Decimal::kOne) * Decimal::kOne)));
    // Beyond any real bill of quantities: the product of the first two is rounded first.
    return Decimal::fromUnits(qint64(roundedUnits(ab, Decimal::kOne))) * c;
}

ComponentKey keyOf(int planId, int sectionId, int kitId, int objId, int itemId)
{
    return objId < 1 ? ComponentKey{planId, sectionId, kitId, false, itemId}
                     : ComponentKey{planId, sectionId, kitId, true, objId};
}

// Looks part numbers up in the catalogue once each.
class PartLookup
{
public:
    PartLookup() : m_query(Db::connection())
    {
        m_query.setForwardOnly(true);
        m_query.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!m_query.prepare(
                QStringLiteral("Select ManDesc, Catalogue, Description, Net2, Fit1, TOM From Part Where UN = :UN")))
            Db::raise(m_query.lastError());
    }
    ~PartLookup() { m_query.finish(); }

    const PartInfo *find(const QString &un)
    {
        auto it = m_cache.constFind(un);
        if (it == m_cache.cend()) {
            m_query.bindValue(QStringLiteral(":UN"), un);
            if (!m_query.exec())
                Db::raise(m_query.lastError());
            std::optional<PartInfo> info;
            if (m_query.next())
                info = PartInfo{m_query.value(2).toString(), Decimal::fromVariant(m_query.value(3)), m_query.value(5).toString()};
            m_query.finish();
            it = m_cache.insert(un, info);
        }
        return it->has_value() ? &**it : nullptr;
    }

private:
    QSqlQuery m_query;
    QHash<QString, std::optional<PartInfo>> m_cache;
};

// The report rows being built, found by number or by description without regard to case.
class Accumulator
{
public:
    TReportRow *byUN(const QString &un)
    {
        const auto it = m_byUN.constFind(un.toCaseFolded());
        return it == m_byUN.cend() ? nullptr : &m_rows[size_t(*it)];
    }
    TReportRow *byDescription(const QString &description)
    {
        const auto it = m_byDescription.constFind(description.toCaseFolded());
        return it == m_byDescription.cend() ? nullptr : &m_rows[size_t(*it)];
    }
    void append(TReportRow row)
    {
        const int i = int(m_rows.size());
        // The first row with a number or description is the one later contributions find.
        if (!row.UN.isEmpty())
            m_byUN.insert(row.UN.toCaseFolded(), i);
        const QString d = row.Description.toCaseFolded();
        if (!m_byDescription.contains(d))
            m_byDescription.insert(d, i);
        m_rows.push_back(std::move(row));
    }
    std::vector<TReportRow> take() { return std::move(m_rows); }

private:
    std::vector<TReportRow> m_rows;
    QHash<QString, int> m_byUN;
    QHash<QString, int> m_byDescription;
};

} // namespace

TdmReport::TdmReport(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dmReport"));
    qryMReport.setIndexFieldNames({QStringLiteral("DESCRIPTION")});
    for (Dataset *ds : {&qryReport, &qryMReport}) {
        ds->setDisplayFormat(QStringLiteral("QTY"), QStringLiteral("0.00"));
        ds->setDisplayFormat(QStringLiteral("COST"), QStringLiteral("0.000"));
        ds->setDisplayFormat(QStringLiteral("FIT"), QStringLiteral("0.000"));
    }
}

TdmReport::~TdmReport()
{
    qryReport.close();
    qryMReport.close();
}

QString TdmReport::missingComponentText(const QString &objectDescription, const QString &componentUN)
{
    return QStringLiteral("*!Item no longer in database for Kit!* - Ref: ") + objectDescription +
           QStringLiteral(" - ") + componentUN;
}

QString TdmReport::scopeClause(const TReportScope &scope, const QString &alias)
{
    QString sql;
    if (scope.PlanID > 0)
        sql += QStringLiteral(" And %1PlanID = :PlanID").arg(alias);
    if (scope.SectionID > 0)
        sql += QStringLiteral(" And %1SectionID = :SectionID").arg(alias);
    return sql;
}

void TdmReport::bindScope(Dataset &ds, const TReportScope &scope)
{
    ds.clearParams();
    ds.setParam(QStringLiteral("Project"), scope.Project);
    if (scope.PlanID > 0)
        ds.setParam(QStringLiteral("PlanID"), scope.PlanID);
    if (scope.SectionID > 0)
        ds.setParam(QStringLiteral("SectionID"), scope.SectionID);
}

void TdmReport::ConsolidatePlanItems(const TReportScope &scope)
{
    qryReport.close();
    qryReport.setSql(QStringLiteral("Select UN, Description, UOM, sum(Qty) As Qty, sum(Qty * Cost) As Cost, "
                                    "sum(Qty * Fit) As Fit From PlanItemGroup Where Project = :Project") +
                     scopeClause(scope, QString()) + QStringLiteral(" And IsRemovedArea <> 1 ") +
                     QStringLiteral(" Group By UN, Description, UOM") + QStringLiteral(" Order By Description"));
    bindScope(qryReport, scope);
}

void TdmReport::ConsolidateMaterials(const TReportScope &scope)
{
    mtblReport.open();
    mtblReport.emptyTable();
    try {
        PartLookup parts;

        // The components stored for the scope's objects. Each item of a path or area stores the
        // whole list again, so repeats under one key are dropped. Rows are matched to their own
        // object (plan, section, assembly and item or object number), never to another object
        // or project that used the same assembly, perhaps with other quantities.
        QVariantMap params{{QStringLiteral("Project"), scope.Project}};
        if (scope.PlanID > 0)
            params.insert(QStringLiteral("PlanID"), scope.PlanID);
        if (scope.SectionID > 0)
            params.insert(QStringLiteral("SectionID"), scope.SectionID);
        QHash<ComponentKey, std::vector<Component>> components;
        {
            QSqlQuery q = Db::exec(
                QStringLiteral("Select Distinct a.PlanID, a.SectionID, a.KitID, a.ObjID, a.ItemID, a.UN, a.Qty, "
                               "a.Fit From PlanAss a Where a.Project = :Project") +
                    scopeClause(scope, QStringLiteral("a.")) + QStringLiteral(" And a.KitID >= 1") +
                    QStringLiteral(" Order By a.UN, a.Qty, a.Fit"),
                params);
            while (q.next()) {
                const ComponentKey key = keyOf(q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(),
                                               q.value(3).toInt(), q.value(4).toInt());
                Component c{q.value(5).toString(), Decimal::fromVariant(q.value(6)), Decimal::fromVariant(q.value(7))};
                std::vector<Component> &list = components[key];
                const bool repeat = std::any_of(list.cbegin(), list.cend(), [&](const Component &o) {
                    return o.UN == c.UN && o.Qty == c.Qty && o.Fit == c.Fit;
                });
                if (!repeat)
                    list.push_back(std::move(c));
            }
        }

        qryMReport.close();
        qryMReport.setSql(QStringLiteral("Select ID, PlanID, SectionID, KitID, ObjID, ItemID, UN, UOM, Description, "
                                         "Qty, Cost, Fit From PlanItemGroup Where Project = :Project") +
                          scopeClause(scope, QString()) + QStringLiteral(" And IsRemovedArea <> 1 "));
        bindScope(qryMReport, scope);
        qryMReport.open();

        Accumulator acc;
        for (bool more = qryMReport.first(); more; more = qryMReport.next()) {
            const int kitId = qryMReport.asInt(QStringLiteral("KITID"));
            const QString un = qryMReport.asString(QStringLiteral("UN"));
            const QString description = qryMReport.asString(QStringLiteral("DESCRIPTION"));
            const Decimal qty = Decimal::fromVariant(qryMReport.value(QStringLiteral("QTY")));

            if (kitId < 1) {
                const Decimal cost = Decimal::fromVariant(qryMReport.value(QStringLiteral("COST")));
                const Decimal fit = Decimal::fromVariant(qryMReport.value(QStringLiteral("FIT")));
                TReportRow *row = nullptr;
                if (!un.isEmpty()) {
                    // A single part: only while it is still in the catalogue.
                    if (!parts.find(un))
                        continue;
                    row = acc.byUN(un);
                } else {
                    row = acc.byDescription(description);
                }
                if (row) {
                    row->Qty += qty;
                    row->Cost += qty * cost;
                    row->Fit += qty * fit;
                } else {
                    acc.append(TReportRow{0, qty, description, qty * fit, qty * cost, un,
                                          qryMReport.asString(QStringLiteral("UOM"))});
                }
                continue;
            }

            const auto it = components.constFind(
                keyOf(qryMReport.asInt(QStringLiteral("PLANID")), qryMReport.asInt(QStringLiteral("SECTIONID")), kitId,
                      qryMReport.asInt(QStringLiteral("OBJID")), qryMReport.asInt(QStringLiteral("ITEMID"))));
            if (it == components.cend())
                continue;
            for (const Component &c : *it) {
                const Decimal q = qty * c.Qty;
                const Decimal fit = extended(qty, c.Qty, c.Fit);
                TReportRow *row = acc.byUN(c.UN);
                if (const PartInfo *part = parts.find(c.UN)) {
                    const Decimal cost = extended(qty, c.Qty, part->Net2);
                    if (row) {
                        row->Cost += cost;
                        row->Qty += q;
                        row->Fit += fit;
                    } else {
                        acc.append(TReportRow{0, q, part->Description, fit, cost, c.UN, part->TOM});
                    }
                } else if (row) {
                    // Gone from the catalogue: no price to add. What the row already holds stays.
                    row->Qty += q;
                    row->Fit += fit;
                } else {
                    acc.append(TReportRow{0, q, missingComponentText(description, c.UN), fit, Decimal(), c.UN,
                                          kMissingUOM});
                }
            }
        }
        mtblReport.setRows(acc.take());
    } catch (...) {
        qryMReport.close();
        qryReport.close();
        throw;
    }
    qryMReport.close();
    qryReport.close();
}

void TdmReport::CloseReportData()
{
    if (mtblReport.isOpen())
        mtblReport.close();
    if (qryReport.isOpen())
        qryReport.close();
}
