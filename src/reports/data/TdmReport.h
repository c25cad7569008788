#pragma once

#include "Dataset.h"
#include "Decimal.h"
#include "ReportRate.h"
#include "TReportTable.h"

#include <QObject>
#include <QString>

// What a report covers: the project, and the plan and section when they are above 0 (a value
// below 1 means no restriction).
struct TReportScope {
    QString Project;
    int PlanID = 0;
    int SectionID = 0;
};

// The report data of the take-off: the grouped plan-items query, the object rows the detailed
// consolidation reads, and the report memory table it fills.
class TdmReport : public QObject
{
    Q_OBJECT
public:
    explicit TdmReport(QObject *parent = nullptr);
    ~TdmReport() override;

    // UN, DESCRIPTION, UOM, QTY, COST, FIT: the objects summed by number, description and unit,
    // cost and time extended by quantity; ordered by description.
    Dataset qryReport{QStringLiteral("qryReport")};
    // The object rows of the scope, in description order.
    Dataset qryMReport{QStringLiteral("qryMReport")};
    TReportTable mtblReport;
    // qryReport as the report engine reads it (decimals always in plain notation), with the unit
    // rate of each row as the field RATE.
    QAbstractItemModel *planItemsModel() { return &m_planItems; }

    // Sets qryReport's statement and parameters for the scope; the report command opens it.
    void ConsolidatePlanItems(const TReportScope &scope);
    // Fills mtblReport: catalogue parts at the object's cost, free-text items by description,
    // assembly components at the catalogue's NET2 (a component gone from the catalogue gives a
    // "***" row at cost 0). Passes failures on with its own queries closed.
    void ConsolidateMaterials(const TReportScope &scope);
    // Closes mtblReport and qryReport when open.
    void CloseReportData();

    // The text of a report row for an assembly component that is no longer in the catalogue.
    static QString missingComponentText(const QString &objectDescription, const QString &componentUN);
    static const QString kMissingUOM; // "***"

private:
    TRateModel m_planItems{&qryReport};

    static QString scopeClause(const TReportScope &scope, const QString &alias);
    static void bindScope(Dataset &ds, const TReportScope &scope);
};
